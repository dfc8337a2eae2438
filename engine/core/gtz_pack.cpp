// The writer side of GTZ archives: entries from disk files, zlib packing,
// refreshing, pruning, totals and pack lists.
#include "engine/core/gtz_pack.h"

#include <algorithm>
#include <mutex>

#include <zlib.h>

#include "engine/core/exception.h"
#include "engine/core/gtz_archive.h"
#include "engine/core/path_utils.h"
#include "platform/system/file_system.h"
#include "platform/system/message_box.h"

namespace Zarngen {
namespace {

constexpr const char* kSizeMismatch = " la taille du fichier ne correspond pas !";

// A function-local static is built on first call, so a handler can be installed even during static
// initialisation of other units.
GtzWarningHandler& WarningHandler() {
    static GtzWarningHandler handler;
    return handler;
}

// Changes just the ASCII letters a to z, whatever the locale; other bytes, accented letters
// included, pass through unchanged.
std::string UpperCopy(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

// Answers false when the file can't be opened, which callers treat as a missing file. Once it is
// open, an oversized file or a short read throws instead.
bool ReadDiskFile(const std::filesystem::path& path, GtzBytes& bytes, std::uint32_t& time) {
    platform::CFile file;
    if (!file.OpenRead(path)) return false;
    std::uint64_t length = file.Size();
    // Entry sizes are held in 32 bits, so 0xFFFFFFFF bytes is the largest length accepted.
    if (length > 0xFFFFFFFFu) throw CException(path.string() + ": file too large for an archive");
    bytes.assign(static_cast<std::size_t>(length), 0);
    if (file.Read(bytes.data(), bytes.size()) != bytes.size()) throw CException(kSizeMismatch);
    // An unknown modification time becomes 0, so in Refresh a later positive time counts as newer.
    time = static_cast<std::uint32_t>(platform::FileModificationTime(path).value_or(0));
    return true;
}

} // namespace

GtzWarningHandler SetGtzWarningHandler(GtzWarningHandler handler) {
    GtzWarningHandler previous = std::move(WarningHandler());
    WarningHandler() = std::move(handler);
    return previous;
}

void RaiseGtzWarning(const std::string& text, const std::string& caption) {
    if (WarningHandler())
        WarningHandler()(text, caption);
    else
        platform::ShowMessageBox(text.c_str(), caption.c_str(), platform::MessageBoxIcon::Warning);
}

// Blank lines are kept, so that index + 1 in ParsePackList stays the line number in the text.
// "a\r\n\nb" gives "a", "" and "b"; a final newline adds no extra line.
GtzPackList SplitPackList(const std::string& text) {
    GtzPackList lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(std::move(line));
        start = end + 1;
    }
    return lines;
}

// ---- CGtzFile ----------------------------------------------------------------

std::unique_ptr<CGtzFile> CGtzFile::FromDiskFile(const std::filesystem::path& diskPath, std::string name) {
    auto file = std::make_unique<CGtzFile>(std::move(name));
    // The bytes and the time go straight into the new entry; if this throws, the unique_ptr frees
    // it.
    if (!ReadDiskFile(diskPath, file->m_data, file->m_time))
        throw CException("ZE file " + diskPath.string() + " doesn't exist");
    file->m_kind = KIND_STORED;
    file->m_level = DEFAULT_LEVEL;
    file->m_size = static_cast<std::uint32_t>(file->m_data.size());
    file->m_packedSize = 0;
    // Refresh later compares this path's modification time with m_time, and reads the file again
    // when it is newer.
    file->m_sourcePath = diskPath.string();
    file->m_loaded = true;
    file->m_dataOffset = 0;
    file->m_source = nullptr;
    return file;
}

std::unique_ptr<CGtzFile> CGtzFile::FromBytes(GtzBytes bytes, std::string name, std::uint32_t time) {
    // Checked before the move, because m_size below narrows the length to 32 bits.
    if (bytes.size() > 0xFFFFFFFFu) throw CException("ZE entry " + name + " is too large");
    auto file = std::make_unique<CGtzFile>(std::move(name));
    file->m_data = std::move(bytes);
    file->m_time = time;
    file->m_size = static_cast<std::uint32_t>(file->m_data.size());
    file->m_loaded = true;
    return file;
}

// Packs all of m_data in one deflate call, so the unpacked bytes must already be in memory. The
// members change only after deflate has succeeded; a throw before that leaves the entry as it was.
void CGtzFile::Compress(int level) {
    // Zeroed allocator fields make zlib use its own default allocation functions.
    z_stream zs{};
    if (deflateInit(&zs, level) != Z_OK)
        throw CException(" GTZpack -> une Erreur lors de l'initialisation du packer");
    // The buffer must hold the whole stream, since deflate is called once with Z_FINISH. For 1000
    // bytes the first term gives 1150 + 12 = 1162, and deflateBound raises that if zlib may need
    // more. Anything but Z_STREAM_END below is therefore an error, not a request for more room.
    std::uint64_t room = std::max<std::uint64_t>(static_cast<std::uint64_t>(m_data.size() * 1.15) + 12,
                                                 deflateBound(&zs, static_cast<uLong>(m_data.size())));
    GtzBytes packed(static_cast<std::size_t>(room));
    std::uint8_t dummy = 0;
    // An empty vector may have a null data pointer. The dummy gives zlib a real address, which it
    // doesn't read because avail_in is 0.
    zs.next_in = m_data.empty() ? &dummy : m_data.data();
    zs.avail_in = static_cast<uInt>(m_data.size());
    zs.next_out = packed.data();
    zs.avail_out = static_cast<uInt>(packed.size());
    int rc = deflate(&zs, Z_FINISH);
    std::size_t total = zs.total_out;
    deflateEnd(&zs);
    if (rc != Z_STREAM_END) throw CException(" GTZpack -> une Erreur pendant le packing");
    packed.resize(total);
    packed.shrink_to_fit();
    m_packed = std::move(packed);
    m_packedSize = static_cast<std::uint32_t>(m_packed.size());
    m_size = static_cast<std::uint32_t>(m_data.size());
    m_kind = KIND_ZLIB;
    m_level = static_cast<std::uint8_t>(level);
    // m_data is kept beside m_packed, so both forms are in memory now.
    m_inflated = true;
}

void CGtzFile::Pack(int level) {
    // The level alone isn't enough to decide: a stored entry carries DEFAULT_LEVEL too, though
    // nothing has been packed.
    if (m_kind == KIND_ZLIB && m_level == level) return;
    if (!m_loaded) Load();
    // A packed entry is repacked from its unpacked bytes.
    if (m_kind == KIND_ZLIB) Unpack(true);
    Compress(level);
}

// False means that the source file is gone or can't be opened, and RefreshAll may then drop the
// entry. An entry without a source path counts as up to date.
bool CGtzFile::Refresh(int& refreshed) {
    if (m_sourcePath.empty()) return true;
    std::optional<std::int64_t> modified = platform::FileModificationTime(m_sourcePath);
    platform::CFile probe;
    // The file is opened before the times are compared, so an unreadable file is reported even
    // when its time hasn't changed.
    if (!modified || !probe.OpenRead(m_sourcePath)) return false;
    probe.Close();
    // The disk time is cut to 32 bits, as m_time was, to compare like with like. An equal or older
    // file isn't read again.
    if (static_cast<std::uint32_t>(*modified) <= m_time) return true;
    // Reading into locals keeps the old contents intact if the read fails or throws.
    GtzBytes bytes;
    std::uint32_t time = 0;
    if (!ReadDiskFile(m_sourcePath, bytes, time)) return false;
    m_time = time;
    m_data = std::move(bytes);
    m_size = static_cast<std::uint32_t>(m_data.size());
    // Swapping with a temporary releases the buffer, whereas clear() would keep its capacity.
    GtzBytes().swap(m_packed);
    m_packedSize = 0;
    m_loaded = true;
    m_inflated = false;
    m_dataOffset = 0;
    m_source = nullptr;
    // A packed entry stays packed, but at DEFAULT_LEVEL whatever its level was before; Compress
    // records the new level.
    if (m_kind == KIND_ZLIB) Compress(DEFAULT_LEVEL);
    ++refreshed;
    return true;
}

void CGtzFile::SetStored() {
    if (m_kind == KIND_ZLIB) {
        // Must run before m_packed is released, while the packed bytes are still there to unpack
        // from.
        Unpack(true);
        GtzBytes().swap(m_packed);
        m_packedSize = 0;
    }
    m_kind = KIND_STORED;
    m_level = DEFAULT_LEVEL;
    m_inflated = false;
}

// ---- CGtzDirectory -------------------------------------------------------------

CGtzFile* CGtzDirectory::FindFile(std::string_view name) const {
    // The comparison is exact, unlike the one in RemoveMatching: "a.txt" and "A.TXT" can both be
    // in one directory.
    for (const auto& file : m_files)
        if (file->Name() == name) return file.get();
    return nullptr;
}

CGtzFile* CGtzDirectory::AddDiskFile(const std::filesystem::path& diskPath, const std::string& name) {
    // Checked before the disk is touched. A duplicate keeps the entry already there and gives
    // nullptr, so callers must test the result; a missing disk file throws from FromDiskFile
    // instead.
    if (FindFile(name) != nullptr) {
        RaiseGtzWarning(
            " Fichier \" " + name +
                " \" deja pr\351sent dans ce r\351pertoire.\n Il ne sera donc pas rajout\351 poil de nez!",
            " GTZpaker Warning");
        return nullptr;
    }
    return AddFile(CGtzFile::FromDiskFile(diskPath, name));
}

// Goes down one component at a time, reusing children that exist and adding those that don't, so
// repeated calls with one path end at the same directory. An empty path answers this directory.
CGtzDirectory* CGtzDirectory::MakePath(std::string_view path) {
    CGtzDirectory* current = this;
    while (!path.empty()) {
        auto [head, rest] = SplitFirstComponent(path);
        CGtzDirectory* next = current->FindChild(head);
        if (next == nullptr) next = current->AddChild(std::make_unique<CGtzDirectory>(std::string(head)));
        current = next;
        path = rest;
    }
    return current;
}

bool CGtzDirectory::RemoveFile(CGtzFile* file) {
    // Compares addresses, not names, and looks in this directory alone; CGtzArchive::RemoveFile
    // searches the whole tree. Erasing destroys the entry, so the caller's pointer is dead after
    // true.
    auto it = std::find_if(m_files.begin(), m_files.end(), [&](const auto& f) { return f.get() == file; });
    if (it == m_files.end()) return false;
    m_files.erase(it);
    return true;
}

bool CGtzDirectory::RemoveChild(CGtzDirectory* child) {
    auto it =
        std::find_if(m_children.begin(), m_children.end(), [&](const auto& c) { return c.get() == child; });
    if (it == m_children.end()) return false;
    // Destroys the child with everything below it; pointers into that subtree are dead afterwards.
    m_children.erase(it);
    return true;
}

void CGtzDirectory::RemoveAllFiles() {
    m_files.clear();
}

namespace {
// Removes the matching files below each directory of the list, then each directory that this emptied
// (a directory that was empty already stays).
void RemoveMatchingBelow(std::vector<std::unique_ptr<CGtzDirectory>>& list, const std::string& upperText,
                         int& count) {
    // The index moves on only when the directory stays, because erase shifts the next one into
    // slot i.
    for (std::size_t i = 0; i < list.size();) {
        CGtzDirectory* directory = list[i].get();
        // Must be taken before the call below, which may empty the directory; afterwards the two
        // cases look alike.
        const bool hadEntries = directory->FileCount() != 0 || directory->ChildCount() != 0;
        // RemoveMatching calls back into this function for the children, so the deepest levels are
        // pruned first. A directory whose last child was removed that way is then empty itself and
        // goes too.
        directory->RemoveMatching(upperText, count);
        if (hadEntries && directory->FileCount() == 0 && directory->ChildCount() == 0)
            list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
        else
            ++i;
    }
}
} // namespace

// The text must already be in upper case, as CGtzArchive::RemoveMatching makes it: "TMP" finds
// "a.tmp", but "tmp" would find nothing. File names are tested, directory names aren't. An empty
// text is found in every name and so removes every file.
void CGtzDirectory::RemoveMatching(const std::string& upperText, int& count) {
    RemoveMatchingBelow(m_children, upperText, count);
    for (std::size_t i = 0; i < m_files.size();) {
        if (UpperCopy(m_files[i]->Name()).find(upperText) != std::string::npos) {
            m_files.erase(m_files.begin() + static_cast<std::ptrdiff_t>(i));
            ++count;
        } else {
            ++i;
        }
    }
}

namespace {
// Adds a packed size to a packed total; -1 on either side stays -1.
void AddPacked(std::int64_t& total, std::int64_t packed) {
    // 100 and 50 give 150, while 100 and -1 give -1. Without the test on total, a later 50 would
    // turn -1 into 49, which looks like a real size.
    total = packed < 0 || total < 0 ? -1 : total + packed;
}
} // namespace

void CGtzDirectory::GetTotals(std::uint64_t& totalSize, std::int64_t& totalPacked) const {
    totalSize = 0;
    totalPacked = 0;
    for (const auto& file : m_files) {
        totalSize += file->GetSize();
        AddPacked(totalPacked, file->GetPackedSize());
    }
    for (const auto& child : m_children) {
        // Each child needs its own pair, since GetTotals starts by zeroing its outputs and would
        // wipe the running sums.
        std::uint64_t size = 0;
        std::int64_t packed = 0;
        child->GetTotals(size, packed);
        totalSize += size;
        AddPacked(totalPacked, packed);
    }
}

void CGtzDirectory::SetAllStored() {
    for (auto& file : m_files)
        file->SetStored();
    for (auto& child : m_children)
        child->SetAllStored();
}

// The counter is passed by reference through the recursion and so runs on across directories.
// Entries that Pack skips are counted as well, so it ends at the sum of all entry sizes.
void CGtzDirectory::PackAll(int level, std::uint64_t& progress, const GtzProgress& report) {
    for (auto& file : m_files) {
        file->Pack(level);
        progress += file->GetSize();
        if (report) report(progress);
    }
    for (auto& child : m_children)
        child->PackAll(level, progress, report);
}

void CGtzDirectory::UnpackAll(bool discardPacked) {
    std::string path;
    // Built once per directory and handed to each of its files.
    GetPath(path);
    for (auto& file : m_files)
        file->Unpack(discardPacked, path);
    for (auto& child : m_children)
        child->UnpackAll(discardPacked);
}

// Adds to both counters without resetting them. Directories left empty stay, unlike in
// RemoveMatching.
void CGtzDirectory::RefreshAll(int& refreshed, int& removed, bool removeMissing) {
    for (auto& child : m_children)
        child->RefreshAll(refreshed, removed, removeMissing);
    for (std::size_t i = 0; i < m_files.size();) {
        // Refresh must stand first: with the operands swapped, nothing would be refreshed when
        // removeMissing is false.
        if (!m_files[i]->Refresh(refreshed) && removeMissing) {
            m_files.erase(m_files.begin() + static_cast<std::ptrdiff_t>(i));
            ++removed;
        } else {
            ++i;
        }
    }
}

void CGtzDirectory::ClearSourcePaths() {
    for (auto& child : m_children)
        child->ClearSourcePaths();
    for (auto& file : m_files)
        file->ClearSourcePath();
}

void CGtzDirectory::FillTreeView(GtzTreeItem& parent) const {
    for (const auto& file : m_files) {
        GtzTreeItem item;
        item.text = file->Name();
        item.image = GtzTreeItem::FILE_IMAGE;
        item.selectedImage = GtzTreeItem::FILE_SELECTED_IMAGE;
        // The item holds a plain pointer, so the tree must not be used for this entry once it has
        // been removed.
        item.file = file.get();
        parent.InsertSorted(std::move(item));
    }
    for (const auto& child : m_children) {
        GtzTreeItem item;
        item.text = child->Name();
        item.image = GtzTreeItem::DIRECTORY_IMAGE;
        item.selectedImage = GtzTreeItem::DIRECTORY_SELECTED_IMAGE;
        item.directory = child.get();
        // The reference that InsertSorted answers stays good during the recursion, because only
        // the new item's own children grow until it returns.
        child->FillTreeView(parent.InsertSorted(std::move(item)));
    }
}

GtzTreeItem& GtzTreeItem::InsertSorted(GtzTreeItem item) {
    // The binary search needs children that are already in order, so they should be added through
    // this method alone. With "a" and "B" present, "b" lands after "B". The insert may move
    // siblings, which ends references answered by earlier calls.
    const auto later = std::upper_bound(
        children.begin(), children.end(), item,
        [](const GtzTreeItem& a, const GtzTreeItem& b) { return ToLowerCopy(a.text) < ToLowerCopy(b.text); });
    return *children.insert(later, std::move(item));
}

// ---- CGtzArchive -----------------------------------------------------------------

void CGtzArchive::MakeDirectory(std::string_view path) {
    // An empty path keeps the current directory. Otherwise the first component picks or creates a
    // root, and the deepest directory of the path becomes current.
    if (path.empty()) return;
    auto [head, rest] = SplitFirstComponent(path);
    CGtzDirectory* root = FindRoot(head);
    if (root == nullptr) root = AddRoot(std::make_unique<CGtzDirectory>(std::string(head)));
    m_current = root->MakePath(rest);
}

// Reads the list as a small state machine: "[dir]" sets the current directory, "{path}" the source
// file, a plain line the entry name, and a line with '>' adds the entry. Each value holds until
// replaced, so one directory line serves many entries. "[data]", "{x.bin}", "x.bin", ">Y" adds
// x.bin to data and packs it.
void CGtzArchive::ParsePackList(const GtzPackList& lines, const std::filesystem::path& baseFolder) {
    std::string sourcePath;
    std::string entryName;
    auto between = [](const std::string& line, char open, char close) {
        // The caller has already found the opening mark. Without a closing one, the rest of the
        // line is taken: "[data" gives "data".
        std::size_t begin = line.find(open) + 1;
        std::size_t end = line.find(close, begin);
        return line.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
    };
    for (std::size_t index = 0; index < lines.size(); ++index) {
        const std::string& line = lines[index];
        // This also skips a lone ">", so an entry line needs at least one more character, such as
        // ">N".
        if (line.size() <= 1) continue;
        // The marks are looked for anywhere in the line and in this order, so an entry name
        // containing one of them is not read as a name.
        if (line.find('[') != std::string::npos) {
            MakeDirectory(between(line, '[', ']'));
        } else if (line.find('{') != std::string::npos) {
            sourcePath = between(line, '{', '}');
        } else if (std::size_t mark = line.find('>'); mark != std::string::npos) {
            const std::string where = "pack list line " + std::to_string(index + 1);
            if (m_current == nullptr) throw CException(where + ": no directory for the entry " + entryName);
            if (entryName.empty()) throw CException(where + ": entry without a name");
            std::filesystem::path disk = sourcePath;
            if (!baseFolder.empty()) {
                std::string portable = sourcePath;
                // Lets a list written with backslashes work where '/' is the separator. Without a
                // base folder the path is used as written.
                std::replace(portable.begin(), portable.end(), '\\', '/');
                disk = std::filesystem::path(portable);
                if (disk.is_relative()) disk = baseFolder / disk;
            }
            CGtzFile* file = m_current->AddDiskFile(disk, entryName);
            // Only a capital Y right after the mark packs the entry, at level 9. A duplicate gave
            // nullptr and is passed over.
            if (file != nullptr && mark + 1 < line.size() && line[mark + 1] == 'Y') file->Pack(9);
        } else {
            // The name isn't cleared after use, so a second '>' line without a new name in the
            // same directory runs into the duplicate warning.
            entryName = line;
        }
    }
}

bool CGtzArchive::RemoveFile(CGtzFile* file) {
    // Walks the tree with its own stack instead of recursion, and stops at the first directory
    // that held the file.
    std::vector<CGtzDirectory*> pending;
    for (auto& root : m_roots)
        pending.push_back(root.get());
    while (!pending.empty()) {
        CGtzDirectory* dir = pending.back();
        pending.pop_back();
        if (dir->RemoveFile(file)) return true;
        for (const auto& child : dir->Children())
            pending.push_back(child.get());
    }
    return false;
}

bool CGtzArchive::RemoveDirectory(CGtzDirectory* directory) {
    if (directory == nullptr) return false;
    // Done before the erase, while the subtree can still be searched; otherwise m_current would
    // point to a destroyed directory.
    if (directory->Contains(m_current)) m_current = nullptr;
    // A directory without a parent is looked up among the roots below.
    if (directory->Parent() != nullptr) return directory->Parent()->RemoveChild(directory);
    auto it =
        std::find_if(m_roots.begin(), m_roots.end(), [&](const auto& r) { return r.get() == directory; });
    if (it == m_roots.end()) return false;
    m_roots.erase(it);
    return true;
}

void CGtzArchive::RemoveMatching(std::string_view text, int& count) {
    const std::string upper = UpperCopy(text);
    // The current directory's chain, to see afterwards whether it survived.
    std::vector<CGtzDirectory*> chain;
    for (CGtzDirectory* d = m_current; d != nullptr; d = d->Parent())
        chain.insert(chain.begin(), d);
    RemoveMatchingBelow(m_roots, upper, count);
    if (chain.empty()) return;
    auto holds = [](const std::vector<std::unique_ptr<CGtzDirectory>>& list, const CGtzDirectory* d) {
        return std::any_of(list.begin(), list.end(), [&](const auto& e) { return e.get() == d; });
    };
    bool alive = holds(m_roots, chain[0]);
    // Goes from the root down and reads a directory's children only after that directory was found
    // alive. Removed ones are compared by address but not dereferenced, so the test on alive must
    // come first.
    for (std::size_t i = 1; alive && i < chain.size(); ++i)
        alive = holds(chain[i - 1]->Children(), chain[i]);
    if (!alive) m_current = nullptr;
}

void CGtzArchive::GetTotals(std::uint64_t& totalSize, std::int64_t& totalPacked) const {
    totalSize = 0;
    totalPacked = 0;
    for (const auto& root : m_roots) {
        std::uint64_t size = 0;
        std::int64_t packed = 0;
        root->GetTotals(size, packed);
        totalSize += size;
        AddPacked(totalPacked, packed);
    }
}

void CGtzArchive::SetAllStored() {
    for (auto& root : m_roots)
        root->SetAllStored();
}

void CGtzArchive::PackAll(int level, const GtzProgress& report) {
    // One counter for all roots, so the reported progress doesn't restart at each.
    std::uint64_t progress = 0;
    for (auto& root : m_roots)
        root->PackAll(level, progress, report);
}

void CGtzArchive::UnpackAll(bool discardPacked) {
    for (auto& root : m_roots)
        root->UnpackAll(discardPacked);
}

void CGtzArchive::RefreshAll(int& refreshed, int& removed, bool removeMissing) {
    for (auto& root : m_roots)
        root->RefreshAll(refreshed, removed, removeMissing);
}

void CGtzArchive::ClearSourcePaths() {
    for (auto& root : m_roots)
        root->ClearSourcePaths();
}

void CGtzArchive::FillTreeView(GtzTreeItem& parent) const {
    // A root adds its contents, not itself, so the entries of all roots share one sorted level
    // under parent.
    for (const auto& root : m_roots)
        root->FillTreeView(parent);
}

} // namespace Zarngen
