// The movie player's settings record, its process-wide defaults and its raw
// 68-byte settings file.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>

namespace Zarngen {

struct CVideoSettings {
    std::int32_t readerBlocks = 64;
    std::int32_t readerBlockKB = 8;
    std::int32_t readerPriority = 0;
    float frameRate = 15.0f;
    float soundFrameRate = 0.0f;
    std::int32_t hasSound = 0;
    std::int32_t waitVerticalBlank = 0;
    std::int32_t reservedWord7 = 0;
    std::int32_t skipLateFrames = 1;
    std::int32_t pauseRequested = 0;
    std::int32_t bltWait = 0;
    std::int32_t fullScreen = 0; // neither saved nor part of the defaults
    std::int32_t playSound = 1;
    std::int32_t soundSegments = 8;
    std::int32_t soundBufferChunks = 2;
    std::int32_t pcmQueueBlocks = 64;
    std::int32_t videoQueueBlocks = 64;
    std::int32_t frameSurfaces = 2;
    std::int32_t reservedWord18 = 0; // neither saved nor used

    // Copies the 17 default words (fullScreen and reservedWord18 untouched).
    void SetDefaults();
    // Makes this record's 17 saved words the defaults.
    void MakeDefault() const;
    // Writes the 17 words, replacing the file atomically: -1 when it cannot
    // be written, else 1.
    int SaveToFile(const std::filesystem::path& path) const;
    // Reads the words a file holds (a short file leaves the rest as they
    // were), then clamps; the defaults when the file cannot be opened.
    void LoadFromFile(const std::filesystem::path& path);

    // The 17 saved words in file order, as raw 32-bit values.
    std::array<std::uint32_t, 17> SavedWords() const;
    void SetSavedWords(const std::uint32_t* words, std::size_t count);
};

constexpr std::size_t VIDEO_SETTINGS_FILE_SIZE = 68;

// Keeps counts the player divides by or indexes with in range: frameSurfaces
// at least 2, soundSegments 1 to 64, readerBlocks and readerBlockKB 1 to 1024.
void ClampVideoSettings(CVideoSettings& settings);

// The process-wide defaults (fullScreen and reservedWord18 are not part of them).
const CVideoSettings& DefaultVideoSettings();
// The built-in defaults again (tests).
void ResetDefaultVideoSettings();

// Flat entry points.
CVideoSettings* VideoSettings_Create();
void VideoSettings_Free(CVideoSettings* settings);
void VideoSettings_SetDefaults(CVideoSettings* settings);
void VideoSettings_MakeDefault(const CVideoSettings* settings);
void VideoSettings_LoadFromFile(CVideoSettings* settings, const char* path);
int VideoSettings_SaveToFile(const CVideoSettings* settings, const char* path);

} // namespace Zarngen
