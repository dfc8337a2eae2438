// The patch sequence: checks and writes of the game program and archives
// under the installation folder, with the progress bar and the message boxes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>

#include "patcher/patch_payload.h"

namespace vorlpatch {

constexpr const char* APP_TITLE = "Vorlpatch";
constexpr const char* MSG_MISSING = "Resources Missings !!\nThe Patching Operation has failed";
constexpr const char* MSG_NOT_ALLOWED = "Writing is not allowed !!\nThe Patching Operation has failed";
constexpr const char* MSG_WRITE_FAILED = "failure while writing!!\nThe Patching Operation has failed";
constexpr const char* MSG_INTERRUPTED = "The Patching Operation has been interrupted ";
// Caption of a box shown without one.
constexpr const char* DEFAULT_CAPTION = "Error";

// The progress bar control: a range and a position; the owner is told of
// every change.
class CProgressBar {
  public:
    void SetRange(int32_t low, int32_t high);
    void SetPos(int32_t pos);
    int32_t Pos() const { return m_pos; }
    int32_t Low() const { return m_low; }
    int32_t High() const { return m_high; }
    std::function<void()> onChange;

  private:
    int32_t m_low = 0, m_high = 100, m_pos = 0;
};

// Where a write can be made to fail (tests).
enum class WriteStep { Create, Write, Commit };
// Answers true to make that step fail for that file.
using WriteFaultHook = bool (*)(const std::filesystem::path& target, WriteStep step);
void SetWriteFaultHook(WriteFaultHook hook);

class CPatcher {
  public:
    explicit CPatcher(const CPatchPayload& payload) : m_payload(payload) {}

    // Message and 0 when the file is missing or may not be written; 1 otherwise.
    bool CheckWritable(const std::filesystem::path& path);
    bool Exists(const std::filesystem::path& path);
    // Replaces the file with a resource of the payload, keeping its mode;
    // the error box and 0 when that fails (the old file then stays whole).
    bool WriteResource(const std::filesystem::path& path, uint32_t id, const char* type);
    bool WriteGameProgram(const std::filesystem::path& path);
    // The whole sequence into a canonical folder; true when it ran to 100.
    bool Apply(const std::filesystem::path& folder, CProgressBar& progress);

    // The file a target name stands for under the folder: an existing entry
    // matched case-insensitively, else the name as it is.
    static std::filesystem::path TargetPath(const std::filesystem::path& folder, const char* name);

  private:
    const CPatchPayload& m_payload;
    std::filesystem::path m_folder; // while Apply runs: targets must stay inside it
};

} // namespace vorlpatch
