/*
 * Replaces the game program and its archives with entries from the payload, moving the progress
 * bar between stages. Apply drives the sequence: it resolves each target under the folder, lets
 * CheckWritable vet it, then has WriteResource copy the payload bytes through an atomic file. A
 * failure is shown in a message box where it is found, and a bool tells the caller. Apply and
 * CheckWritable share m_folder, which limits where targets may lie.
 */
#include "patcher/patcher.h"

#include <algorithm>
#include <system_error>

#include "platform/system/file_system.h"
#include "platform/system/message_box.h"

namespace vorlpatch {

namespace {

constexpr size_t WRITE_BUFFER = 4096;

WriteFaultHook g_faultHook = nullptr;

bool Faulted(const std::filesystem::path& target, WriteStep step) {
    return g_faultHook && g_faultHook(target, step);
}

void Box(const char* text, platform::MessageBoxIcon icon, const char* caption = DEFAULT_CAPTION) {
    platform::ShowMessageBox(text, caption, icon);
}

// The path lies inside the folder (both canonical).
bool Inside(const std::filesystem::path& folder, const std::filesystem::path& path) {
    // Compares whole path components, not characters, so /opt/game2 is not taken to be inside
    // /opt/game. Equal paths count as inside.
    auto f = folder.begin(), p = path.begin();
    for (; f != folder.end(); ++f, ++p)
        if (p == path.end() || *f != *p) return false;
    return true;
}

} // namespace

void CProgressBar::SetRange(int32_t low, int32_t high) {
    m_low = low;
    m_high = high;
    if (onChange) onChange();
}

void CProgressBar::SetPos(int32_t pos) {
    // std::clamp needs its lower bound not above its upper one, so a reversed range such as 10 to
    // 5 collapses to 10.
    m_pos = std::clamp(pos, m_low, std::max(m_low, m_high));
    if (onChange) onChange();
}

void SetWriteFaultHook(WriteFaultHook hook) {
    g_faultHook = hook;
}

std::filesystem::path CPatcher::TargetPath(const std::filesystem::path& folder, const char* name) {
    if (auto found = platform::ResolvePathUnder(folder, name)) return *found;
    return folder / name;
}

bool CPatcher::Exists(const std::filesystem::path& path) {
    std::error_code ec;
    // symlink_status does not follow links, so a dangling link counts as existing and is left to
    // CheckWritable to refuse.
    return std::filesystem::symlink_status(path, ec).type() != std::filesystem::file_type::not_found && !ec;
}

bool CPatcher::CheckWritable(const std::filesystem::path& path) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(path, ec);
    if (ec || status.type() == fs::file_type::not_found) {
        Box(MSG_MISSING, platform::MessageBoxIcon::Warning);
        return false;
    }
    // Only a plain file inside the folder is replaced; a link could point anywhere.
    bool allowed = status.type() == fs::file_type::regular;
    if (allowed && !m_folder.empty()) {
        // The parent is resolved because a folder on the way to the file could itself be a link
        // leading out of m_folder.
        const auto parent = fs::canonical(path.parent_path(), ec);
        allowed = !ec && Inside(m_folder, parent);
    }
    // A file without any write bit is read-only even for the superuser.
    const fs::perms writeBits = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
    allowed =
        allowed && (status.permissions() & writeBits) != fs::perms::none && platform::HasWriteAccess(path);
    if (!allowed) {
        Box(MSG_NOT_ALLOWED, platform::MessageBoxIcon::Warning);
        return false;
    }
    return true;
}

bool CPatcher::WriteResource(const std::filesystem::path& path, uint32_t id, const char* type) {
    const PayloadEntry* entry = m_payload.Find(id, type);
    std::error_code ec;
    const auto status = std::filesystem::symlink_status(path, ec);
    // Permissions that cannot be read fall back to 0644.
    const unsigned mode =
        ec ? 0644u : static_cast<unsigned>(status.permissions() & std::filesystem::perms::mask);
    platform::CAtomicFile file;
    bool ok = entry && !Faulted(path, WriteStep::Create) && file.Open(path, mode);
    if (ok) {
        const auto& bytes = entry->bytes;
        // ok is part of the loop condition, so the first failed chunk ends the copy. 10000 bytes
        // go out as 4096, 4096 and 1808.
        for (size_t at = 0; ok && at < bytes.size(); at += WRITE_BUFFER) {
            const size_t n = std::min(WRITE_BUFFER, bytes.size() - at);
            ok = !Faulted(path, WriteStep::Write) && file.Write(bytes.data() + at, n);
        }
        ok = ok && !Faulted(path, WriteStep::Commit) && file.Commit();
    }
    if (!ok) {
        file.Abort();
        Box(MSG_WRITE_FAILED, platform::MessageBoxIcon::Error);
    }
    return ok;
}

bool CPatcher::WriteGameProgram(const std::filesystem::path& path) {
    return WriteResource(path, ID_GAME_PROGRAM, "RT_EXE");
}

bool CPatcher::Apply(const std::filesystem::path& folder, CProgressBar& progress) {
    m_folder = folder;
    // Clears m_folder on every way out of Apply, early returns included. With it empty,
    // CheckWritable skips the containment test.
    struct Reset {
        std::filesystem::path& folder;
        ~Reset() { folder.clear(); }
    } reset{m_folder};
    auto target = [&](uint32_t id) { return TargetPath(folder, FindResourceKind(id)->target); };

    progress.SetPos(0);
    const auto program = target(ID_GAME_PROGRAM);
    // A refused check skips this file and the sequence goes on; a failed write ends it.
    if (CheckWritable(program) && !WriteGameProgram(program)) return false;
    progress.SetPos(10);
    const auto french = target(ID_FRENCH_TEXTS);
    // The text archives are optional: Exists comes first so that an absent one is passed over
    // without the missing-file box.
    if (Exists(french) && CheckWritable(french) && !WriteResource(french, ID_FRENCH_TEXTS, "RT_GTZ"))
        return false;
    const auto english = target(ID_ENGLISH_TEXTS);
    if (Exists(english) && CheckWritable(english) && !WriteResource(english, ID_ENGLISH_TEXTS, "RT_GTZ"))
        return false;
    progress.SetPos(30);
    const auto gens = target(ID_GEN_ARCHIVE);
    if (CheckWritable(gens) && !WriteResource(gens, ID_GEN_ARCHIVE, "RT_GTZ")) return false;
    progress.SetPos(40);
    progress.SetPos(100);
    return true;
}

} // namespace vorlpatch
