// The builder of the sample show: writes the game's working folder ("Datas"
// with every archive the game opens, the fonts, level 11) and the folder
// that stands for the CD. It replaces only its own files.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace BraskShow {

// The time of every archive entry, so that builds give the same bytes.
inline constexpr std::uint32_t SHOW_ENTRY_TIME = 946684800; // 2000-01-01 00:00:00
// The folder, inside the output, that stands for the CD.
inline constexpr const char* SHOW_CD_FOLDER = "CD";

struct ShowOptions {
    std::filesystem::path output;
    // Script texts, one folder per level ("Level11/Main.txt").
    std::filesystem::path scriptFolder;
    // Where the DejaVu fonts of the system are.
    std::filesystem::path fontFolder = "/usr/share/fonts/truetype/dejavu";
};

// The script folder of the source tree.
std::filesystem::path DefaultScriptFolder();

// Builds the show; std::runtime_error with a message naming the file at fault.
void BuildShow(const ShowOptions& options);

} // namespace BraskShow
