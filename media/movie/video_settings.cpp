/*
 * Moves playback settings between objects, a process-wide set of defaults and a small binary file.
 * All these paths go through one ordered list of 17 fields, which SavedWords reads into 32-bit
 * words and SetSavedWords writes back. Fields outside that list are therefore neither copied nor
 * saved and keep the target's value. Functions that copy to or from the shared defaults hold
 * g_defaultsMutex while they do so.
 */
#include "media/movie/video_settings.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <mutex>

#include "media/movie/little_endian.h"
#include "platform/system/file_system.h"

namespace Zarngen {

namespace {

std::mutex g_defaultsMutex;
CVideoSettings g_defaults;

// The saved words, in file order.
template <typename Settings, typename Fn> void ForEachSaved(Settings& s, Fn fn) {
    // The order is the file layout: frameRate is the fourth word, so it sits at byte 12.
    // Inserting, removing or moving a field shifts those after it and misreads existing files, and
    // the 17-word arrays have to match the number of calls.
    fn(s.readerBlocks);
    fn(s.readerBlockKB);
    fn(s.readerPriority);
    fn(s.frameRate);
    fn(s.soundFrameRate);
    fn(s.hasSound);
    fn(s.waitVerticalBlank);
    fn(s.playSound);
    fn(s.soundSegments);
    fn(s.soundBufferChunks);
    fn(s.pcmQueueBlocks);
    fn(s.videoQueueBlocks);
    fn(s.frameSurfaces);
    fn(s.reservedWord7);
    fn(s.bltWait);
    fn(s.skipLateFrames);
    fn(s.pauseRequested);
}

std::uint32_t ToWord(std::int32_t v) {
    return std::uint32_t(v);
}
// Keeps the bit pattern instead of converting the number: 1.0f becomes 0x3F800000, and a fraction
// survives the round trip.
std::uint32_t ToWord(float v) {
    return std::bit_cast<std::uint32_t>(v);
}
void FromWord(std::int32_t& v, std::uint32_t w) {
    v = std::int32_t(w);
}
void FromWord(float& v, std::uint32_t w) {
    v = std::bit_cast<float>(w);
}

void CopySaved(CVideoSettings& to, const CVideoSettings& from) {
    const auto words = from.SavedWords();
    to.SetSavedWords(words.data(), words.size());
}

} // namespace

std::array<std::uint32_t, 17> CVideoSettings::SavedWords() const {
    std::array<std::uint32_t, 17> words{};
    std::size_t i = 0;
    ForEachSaved(*this, [&](const auto& field) { words[i++] = ToWord(field); });
    return words;
}

// A short array is allowed: with count 3 only the first three fields change and the rest keep
// their values.
void CVideoSettings::SetSavedWords(const std::uint32_t* words, std::size_t count) {
    std::size_t i = 0;
    ForEachSaved(*this, [&](auto& field) {
        if (i < count) FromWord(field, words[i]);
        ++i;
    });
}

void CVideoSettings::SetDefaults() {
    std::lock_guard lock(g_defaultsMutex);
    CopySaved(*this, g_defaults);
}

void CVideoSettings::MakeDefault() const {
    std::lock_guard lock(g_defaultsMutex);
    CopySaved(g_defaults, *this);
}

int CVideoSettings::SaveToFile(const std::filesystem::path& path) const {
    std::uint8_t bytes[VIDEO_SETTINGS_FILE_SIZE];
    const auto words = SavedWords();
    // Writes the low byte first whatever the host's byte order, matching LoadLe32 on loading:
    // 0x01020304 is stored as 04 03 02 01.
    for (std::size_t i = 0; i < words.size(); ++i)
        for (int b = 0; b < 4; ++b)
            bytes[i * 4 + b] = std::uint8_t(words[i] >> (8 * b));
    return platform::ReplaceFile(path, bytes) ? 1 : -1;
}

void CVideoSettings::LoadFromFile(const std::filesystem::path& path) {
    platform::CFile file;
    if (!file.OpenRead(path)) {
        SetDefaults();
        return;
    }
    std::uint8_t bytes[VIDEO_SETTINGS_FILE_SIZE];
    std::size_t got = 0;
    // One read may deliver less than was asked for, so it repeats until the buffer is full or a
    // read returns nothing.
    while (got < sizeof bytes) {
        const std::size_t n = file.Read(bytes + got, sizeof bytes - got);
        if (n == 0) break;
        got += n;
    }
    std::uint32_t words[17];
    // Only whole words count: 10 bytes give 2 words, and the last 2 bytes are dropped.
    const std::size_t count = got / 4;
    for (std::size_t i = 0; i < count; ++i)
        words[i] = LoadLe32(bytes + i * 4);
    SetSavedWords(words, count);
    ClampVideoSettings(*this);
}

// Forces values from a file into range, for example 100 sound segments become 64 and 0 reader
// blocks become 1. frameSurfaces has a lower bound only.
void ClampVideoSettings(CVideoSettings& s) {
    s.frameSurfaces = std::max(s.frameSurfaces, 2);
    s.soundSegments = std::clamp(s.soundSegments, 1, 64);
    s.readerBlocks = std::clamp(s.readerBlocks, 1, 1024);
    s.readerBlockKB = std::clamp(s.readerBlockKB, 1, 1024);
}

const CVideoSettings& DefaultVideoSettings() {
    return g_defaults;
}

void ResetDefaultVideoSettings() {
    std::lock_guard lock(g_defaultsMutex);
    CopySaved(g_defaults, CVideoSettings{});
}

CVideoSettings* VideoSettings_Create() {
    auto* s = new CVideoSettings;
    // These two are not in the saved list, so SetDefaults leaves them alone and they are set here.
    s->fullScreen = 0;
    s->reservedWord18 = 0;
    s->SetDefaults();
    return s;
}

void VideoSettings_Free(CVideoSettings* settings) {
    delete settings;
}

void VideoSettings_SetDefaults(CVideoSettings* settings) {
    if (settings) settings->SetDefaults();
}

void VideoSettings_MakeDefault(const CVideoSettings* settings) {
    if (settings) settings->MakeDefault();
}

void VideoSettings_LoadFromFile(CVideoSettings* settings, const char* path) {
    if (settings && path) settings->LoadFromFile(path);
}

int VideoSettings_SaveToFile(const CVideoSettings* settings, const char* path) {
    // A null argument gives the same -1 as a failed write; success is 1, not 0.
    if (!settings || !path) return -1;
    return settings->SaveToFile(path);
}

} // namespace Zarngen
