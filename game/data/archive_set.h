// The archive set and the data-file lookup every loader uses: the current
// archive first, then the disk under the working folder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/gtz_archive.h"
#include "platform/system/file_system.h"

namespace Brask {

// Entries of ArchiveSet. Entry 0 is never used; entry 1 is the current
// archive, a reference to one of the owned entries 2 to 11, or none.
enum ArchiveSetEntry : int {
    ARCHIVE_CURRENT = 1,
    ARCHIVE_BOOKS = 2,
    ARCHIVE_LEVEL = 3,
    ARCHIVE_PERSOS = 4,
    ARCHIVE_OBJECTS = 5,
    ARCHIVE_TRAJECTS = 6,
    ARCHIVE_GENS = 7,
    ARCHIVE_SOUND = 8,
    ARCHIVE_LANGUAGE = 9,
    ARCHIVE_TEXT = 10,
    ARCHIVE_MENUS = 11,
};
constexpr int ARCHIVE_SET_SIZE = 12;

extern Zarngen::CGtzArchive* ArchiveSet[ARCHIVE_SET_SIZE];

// The owned archives. Each has its entry, the usual data path (a pattern
// for the level, "%d", and the language archives, "%s") and, for the kinds
// that load their directory from a separate file, the index path.
enum class ArchiveId { Books, Level, Persos, Objects, Trajects, Gens, Sound, Language, Text, Menus };

struct ArchiveRow {
    ArchiveId id;
    int entry;
    const char* dataPath;
    const char* indexPath; // nullptr: directory and data in the one file
};

const ArchiveRow& ArchiveRowOf(ArchiveId id);

// Closes the entry, then opens the data file (kept open until the entry is
// closed) and loads the archive: its directory from the index file for the
// kinds that have one, the whole archive from the data file otherwise. A
// file that cannot be opened is fatal (text 1700009, else a message naming
// the file); the new, empty archive then stays in its entry. Damaged
// archives raise the reader's exception.
void OpenArchive(ArchiveId id, std::string_view dataPath, std::string_view indexPath = {});
// Frees the entry's archive and closes its data file; nothing when the
// entry holds none. When it was the current archive, lookups go to the disk.
void CloseArchive(ArchiveId id);
// Closes every owned entry and selects none (exit, tests).
void CloseAllArchives();

// Makes the archive (one of ArchiveSet's owned entries, or none) the
// current one; nothing restores the previous choice.
void SelectArchive(Zarngen::CGtzArchive* archive);
inline void SelectArchive(ArchiveSetEntry entry) {
    SelectArchive(ArchiveSet[entry]);
}

// Opens a data file on disk (either separator, any letter case, below the
// working folder; absolute paths and ".." refused); none when it fails.
std::unique_ptr<platform::CFile> OpenForRead(std::string_view path);

// The size of a data file, from the current archive when it holds the path,
// else from the disk; 0 when found nowhere. A path without a separator is
// never looked up in an archive.
std::uint64_t GetFileSize(std::string_view path);

// A whole data file: size bytes followed by one zero byte.
struct FileBlock {
    std::vector<std::uint8_t> bytes; // size + 1
    std::size_t Size() const { return bytes.size() - 1; }
    const std::uint8_t* Data() const { return bytes.data(); }
    const char* Text() const { return reinterpret_cast<const char*>(bytes.data()); }
};

// Reads a data file found as GetFileSize finds it. None when it is missing,
// empty or cannot be read in full. The archive's copy of the entry is
// released after the read; a later read loads it again.
std::optional<FileBlock> LoadWholeFile(std::string_view path);

// Replaces the extension of the path's file name (the point is added when
// the extension is given without it; an empty one removes it).
void ReplaceExtension(std::string& path, std::string_view extension);
// The same, only when the file name has no extension.
void AddDefaultExtension(std::string& path, std::string_view extension);

// True when the name occurs, as a case-sensitive substring, in the list of
// rooms drawn this frame (GlobalTagString).
bool GlobalTagsContain(std::string_view name);

} // namespace Brask
