// Files of the layer: data-path resolution under a root, plain binary files
// and files replaced atomically.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace platform {

// Where a data path is looked up: the data root (the working folder) or the
// CD root (BRASK_CD_ROOT, else the working folder).
enum class PathRoot { Data, Cd };

// The folder a root stands for; an override set by SetRootFolder wins.
std::filesystem::path RootFolder(PathRoot root);

// Replaces the folder of a root (tests); an empty path restores the default.
// Clears the resolution cache.
void SetRootFolder(PathRoot root, const std::filesystem::path& folder);

// Resolves a data path ("Datas\\GENs\\SFX.GEN", "datas/textes/Fr.qjt") to an
// existing entry under the root. Either separator, any letter case: each
// component is matched case-insensitively (ASCII) against the folder's
// entries; the exact spelling wins, else the first name in byte order.
// Empty and "." components are skipped. Absolute paths (a leading separator
// or a drive letter) and ".." components are refused. Answers nothing when
// refused or missing.
std::optional<std::filesystem::path> ResolveDataPath(std::string_view path, PathRoot root = PathRoot::Data);

// The same resolution under any folder.
std::optional<std::filesystem::path> ResolvePathUnder(const std::filesystem::path& folder,
                                                      std::string_view path);

// Forgets every cached folder listing.
void ClearPathCache();

// True when this process may write the file (the system's access test).
bool HasWriteAccess(const std::filesystem::path& path);

// The modification time of a file in seconds since 1970, or nothing.
std::optional<std::int64_t> FileModificationTime(const std::filesystem::path& path);

// A plain binary file. Move-only; closed by the destructor.
class CFile {
  public:
    CFile() = default;
    ~CFile();
    CFile(CFile&& other) noexcept;
    CFile& operator=(CFile&& other) noexcept;
    CFile(const CFile&) = delete;
    CFile& operator=(const CFile&) = delete;

    // Opens an existing file for reading; false when it cannot be opened.
    bool OpenRead(const std::filesystem::path& path);
    // Opens a data path resolved under a root for reading.
    bool OpenData(std::string_view dataPath, PathRoot root = PathRoot::Data);
    // Creates or truncates a file for writing (not atomic: see CAtomicFile).
    bool OpenWrite(const std::filesystem::path& path);
    void Close();
    bool IsOpen() const { return m_fd >= 0; }

    // Reads up to count bytes; answers the number read (0 at the end or on failure).
    std::size_t Read(void* buffer, std::size_t count);
    // Writes every byte; false on failure.
    bool Write(const void* buffer, std::size_t count);
    bool Seek(std::uint64_t position);
    std::uint64_t Position() const;
    std::uint64_t Size() const;
    // Flushes to the disk (fsync).
    bool Flush();

    const std::filesystem::path& Path() const { return m_path; }

  private:
    int m_fd = -1;
    std::filesystem::path m_path;
};

// Writes a file by replacing it atomically: the bytes go to a temporary file
// in the same folder, which Commit flushes and renames over the target. A
// writer destroyed without Commit removes its temporary file and leaves the
// target as it was.
class CAtomicFile {
  public:
    CAtomicFile() = default;
    ~CAtomicFile();
    CAtomicFile(const CAtomicFile&) = delete;
    CAtomicFile& operator=(const CAtomicFile&) = delete;

    // The temporary file, and so the replaced file, gets the given mode.
    bool Open(const std::filesystem::path& target, unsigned mode = 0644);
    bool Write(const void* buffer, std::size_t count);
    // Flushes, closes and renames; false (target untouched) on any failure.
    bool Commit();
    void Abort();

    // The open temporary file (for streams that write through it).
    CFile& File() { return m_file; }

  private:
    CFile m_file;
    std::filesystem::path m_target;
    std::filesystem::path m_temp;
    bool m_failed = false;
};

// Replaces a file's whole content atomically; false on failure, the old
// file then stays as it was.
bool ReplaceFile(const std::filesystem::path& target, std::span<const std::uint8_t> bytes);

// Reads a whole file; nothing when it cannot be opened or read in full.
std::optional<std::string> ReadWholeFile(const std::filesystem::path& path);

} // namespace platform
