/*
 * Owns the game's archives and finds data files for the loaders. Each owned archive lives in
 * g_owned together with its open data file, while ArchiveSet holds plain pointers to the same
 * objects, so the two tables have to change together. A size or load request asks the current
 * archive first and then the disk, which means a loader selects its archive before it asks.
 */
#include "game/data/archive_set.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "engine/core/archive_stream.h"
#include "engine/core/path_utils.h"
#include "engine/core/stream_device.h"
#include "game/data/fatal_error.h"
#include "game/view/scene_drawing.h"

namespace Brask {

using Zarngen::CArchiveStream;
using Zarngen::CFileDevice;
using Zarngen::CGtzArchive;
using Zarngen::CGtzFile;

CGtzArchive* ArchiveSet[ARCHIVE_SET_SIZE] = {};

namespace {

// The rows stand in the order of ArchiveId, because ArchiveRowOf uses the id as the index; a new
// archive needs its id and its row at the same position.
constexpr ArchiveRow kRows[] = {
    {ArchiveId::Books, ARCHIVE_BOOKS, "Datas/Books.gtz", "Datas/Books.str"},
    {ArchiveId::Level, ARCHIVE_LEVEL, "Datas/Level%d.gtz", nullptr},
    {ArchiveId::Persos, ARCHIVE_PERSOS, "Datas\\persos.gtz", "Datas\\persos.str"},
    {ArchiveId::Objects, ARCHIVE_OBJECTS, "Datas\\objects.gtz", nullptr},
    {ArchiveId::Trajects, ARCHIVE_TRAJECTS, "Datas\\Trajects.gtz", nullptr},
    {ArchiveId::Gens, ARCHIVE_GENS, "Datas\\Gens.gtz", nullptr},
    {ArchiveId::Sound, ARCHIVE_SOUND, "Datas\\sound.gtz", "Datas\\sound.str"},
    {ArchiveId::Language, ARCHIVE_LANGUAGE, "Datas/%s.gtz", "Datas/%s.str"},
    {ArchiveId::Text, ARCHIVE_TEXT, "Datas/%sTxt.gtz", nullptr},
    {ArchiveId::Menus, ARCHIVE_MENUS, "Datas/Menus.gtz", nullptr},
};

// What an owned entry holds beside its archive reference. The data file
// outlives the archive, whose lazy entries read from it.
struct OwnedEntry {
    // Declared first so that it is destroyed last: the device refers to this file, and the archive
    // is loaded through the device.
    std::unique_ptr<platform::CFile> dataFile;
    std::unique_ptr<CFileDevice> dataDevice;
    std::unique_ptr<CGtzArchive> archive;
};
OwnedEntry g_owned[ARCHIVE_SET_SIZE];

void CloseEntry(int entry) {
    OwnedEntry& owned = g_owned[entry];
    if (!owned.archive) return;
    // The current entry is only a reference, so it is dropped before the archive is freed;
    // otherwise the next lookup would use a dead pointer.
    if (ArchiveSet[ARCHIVE_CURRENT] == owned.archive.get()) ArchiveSet[ARCHIVE_CURRENT] = nullptr;
    owned.archive->Clear();
    owned.archive.reset();
    ArchiveSet[entry] = nullptr;
    owned.dataDevice.reset();
    owned.dataFile.reset();
}

[[noreturn]] void FailOpen(std::string_view path) {
    FatalError(TEXT_ARCHIVE_OPEN_FAILED, "Unable to open the archive " + std::string(path));
}

// The archive's entry for the path, or none; a path without a separator
// has none.
CGtzFile* FindEntry(CGtzArchive& archive, std::string_view path) {
    // The slash is tried only when the path has no backslash.
    std::size_t sep = path.rfind('\\');
    if (sep == std::string_view::npos) sep = path.rfind('/');
    if (sep == std::string_view::npos) return nullptr;
    archive.ChangeDirectory(path.substr(0, sep));
    if (archive.CurrentDirectory() == nullptr) return nullptr;
    return archive.CurrentDirectory()->FindLocalFile(path.substr(sep + 1));
}

} // namespace

const ArchiveRow& ArchiveRowOf(ArchiveId id) {
    return kRows[static_cast<int>(id)];
}

void OpenArchive(ArchiveId id, std::string_view dataPath, std::string_view indexPath) {
    const ArchiveRow& row = ArchiveRowOf(id);
    const int entry = row.entry;
    CloseEntry(entry);
    OwnedEntry& owned = g_owned[entry];
    owned.archive = std::make_unique<CGtzArchive>();
    ArchiveSet[entry] = owned.archive.get();

    // Both files are opened into locals first, so a failure leaves the entry without a file and
    // the locals close by themselves.
    std::unique_ptr<platform::CFile> data = OpenForRead(dataPath);
    if (!data) FailOpen(dataPath);
    std::unique_ptr<platform::CFile> index;
    if (row.indexPath != nullptr) {
        index = OpenForRead(indexPath);
        if (!index) FailOpen(indexPath);
    }
    owned.dataFile = std::move(data);
    owned.dataDevice = std::make_unique<CFileDevice>(*owned.dataFile);
    // With an index, the directory comes from that file and the data device is handed over for the
    // contents; the index itself closes when this function returns.
    if (index) {
        CFileDevice indexDevice(*index);
        CArchiveStream stream(indexDevice, CArchiveStream::Mode::Load);
        owned.archive->Serialize(stream, owned.dataDevice.get());
    } else {
        CArchiveStream stream(*owned.dataDevice, CArchiveStream::Mode::Load);
        owned.archive->Serialize(stream);
    }
}

void CloseArchive(ArchiveId id) {
    CloseEntry(ArchiveRowOf(id).entry);
}

void CloseAllArchives() {
    for (const ArchiveRow& row : kRows)
        CloseEntry(row.entry);
    ArchiveSet[ARCHIVE_CURRENT] = nullptr;
}

void SelectArchive(CGtzArchive* archive) {
    ArchiveSet[ARCHIVE_CURRENT] = archive;
}

std::unique_ptr<platform::CFile> OpenForRead(std::string_view path) {
    auto file = std::make_unique<platform::CFile>();
    if (!file->OpenData(path)) return nullptr;
    return file;
}

std::uint64_t GetFileSize(std::string_view path) {
    if (CGtzArchive* archive = ArchiveSet[ARCHIVE_CURRENT]) {
        if (CGtzFile* entry = FindEntry(*archive, path)) return entry->GetSize();
    }
    std::unique_ptr<platform::CFile> file = OpenForRead(path);
    return file ? file->Size() : 0;
}

std::optional<FileBlock> LoadWholeFile(std::string_view path) {
    // Zero covers both a missing and an empty file, and the upper limit keeps the size plus one
    // below from wrapping to zero.
    const std::uint64_t size = GetFileSize(path);
    if (size == 0 || size >= SIZE_MAX) return std::nullopt;
    FileBlock block;
    try {
        block.bytes.assign(static_cast<std::size_t>(size) + 1, 0);
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
    if (CGtzArchive* archive = ArchiveSet[ARCHIVE_CURRENT]) {
        if (const Zarngen::GtzBytes* bytes = archive->GetFile(path, false)) {
            // The block was sized from GetFileSize, so the lengths must agree before the copy. The
            // release follows the copy, because bytes points at the archive's own data, and it
            // also runs on a mismatch.
            const bool whole = bytes->size() == size;
            if (whole) std::copy(bytes->begin(), bytes->end(), block.bytes.begin());
            archive->ReleaseFile(path);
            if (!whole) return std::nullopt;
            return block;
        }
    }
    std::unique_ptr<platform::CFile> file = OpenForRead(path);
    if (!file) return std::nullopt;
    std::size_t done = 0;
    // A read may deliver less than asked, so reading goes on until the size is reached; a read of
    // nothing ends it.
    while (done < size) {
        const std::size_t n = file->Read(block.bytes.data() + done, static_cast<std::size_t>(size) - done);
        if (n == 0) break;
        done += n;
    }
    if (done != size) return std::nullopt;
    return block;
}

void ReplaceExtension(std::string& path, std::string_view extension) {
    path = Zarngen::StripExtension(path);
    if (extension.empty()) return;
    if (extension.front() != '.') path += '.';
    path += extension;
}

void AddDefaultExtension(std::string& path, std::string_view extension) {
    // An unchanged length after stripping means there was no extension to remove.
    if (Zarngen::StripExtension(path).size() == path.size()) ReplaceExtension(path, extension);
}

bool GlobalTagsContain(std::string_view name) {
    // The length is bounded by the buffer, so a list that fills it without a terminator is not
    // read past its end.
    const std::string_view tags(GlobalTagString, strnlen(GlobalTagString, GLOBAL_TAG_STRING_SIZE));
    return tags.find(name) != std::string_view::npos;
}

} // namespace Brask
