// The movies of the sample show, rendered from code: "<Language>Intro.hnm"
// per language, "Generic.hnm" and "Logo1.hnm" to "Logo3.hnm" under the CD
// folder's "Datas/Videos/", 640 x 480 at 15 frames a second with stereo
// sound at 22050 Hz.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace Zarngen {

// File names (without folder) of the show's movies for these languages.
std::vector<std::string> SampleMovieNames(std::span<const std::string> languages);

// One movie by file name; empty for a name that is not one of the show's.
std::vector<std::uint8_t> RenderSampleMovie(const std::string& name);

// Writes every movie under cdRoot/Datas/Videos/, each replaced atomically;
// false (with the reason) on the first failure.
bool WriteSampleMovies(const std::filesystem::path& cdRoot, std::span<const std::string> languages,
                       std::string* error = nullptr);

} // namespace Zarngen
