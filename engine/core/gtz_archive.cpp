// GTZ archive records, loading, storing and lookups.
#include "engine/core/gtz_archive.h"

#include <algorithm>
#include <new>
#include <unordered_set>

#include <libdeflate.h>

#include "engine/core/exception.h"
#include "engine/core/path_utils.h"

namespace Zarngen {
namespace {

// One zlib-stream decompressor a thread, made at its first use.
libdeflate_decompressor* Decompressor() {
    // The static object ties the decompressor to the thread: it is built when the thread first
    // gets here and freed when the thread ends, so callers must not free the pointer or pass it to
    // another thread.
    struct Holder {
        libdeflate_decompressor* d = libdeflate_alloc_decompressor();
        ~Holder() { libdeflate_free_decompressor(d); }
    };
    thread_local Holder holder;
    if (holder.d == nullptr) throw std::bad_alloc();
    return holder.d;
}

// zlib never inflates more than 1032 bytes from one packed byte.
constexpr std::uint64_t MAX_INFLATE_RATIO = 1032;
// The smallest records: a directory (two counts and an empty name) and a
// stored entry (kind, two empty texts, time, size, offset).
constexpr std::uint64_t MIN_DIRECTORY_RECORD = 9;
// Being 64-bit, these constants widen a 32-bit count before it is multiplied, so 0xFFFFFFFF * 15
// cannot wrap to a small number and pass a size check.
constexpr std::uint64_t MIN_FILE_RECORD = 15;
// Real archives are a few levels deep; deeper trees are refused.
constexpr int MAX_DEPTH = 256;

// Folds ASCII letters alone, whatever the locale; bytes above 127 stay as they are.
char Fold(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string FoldCopy(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        c = Fold(c);
    return out;
}

// The name, or the name followed by the first decimal counter from 0 that
// makes it unused.
template <typename Used> std::string UniqueName(const std::string& name, Used used) {
    // The counter is appended to the original name, not to the last candidate: with "gfx" and
    // "gfx0" in use, "gfx" becomes "gfx1".
    if (!used(name)) return name;
    for (std::uint64_t counter = 0;; ++counter) {
        std::string candidate = name + std::to_string(counter);
        if (!used(candidate)) return candidate;
    }
}

} // namespace

// ---- CGtzFile ----------------------------------------------------------------

void CGtzFile::FailEntry(const std::string& where, const std::string& what) const {
    throw CException(where.empty() ? m_name + ": " + what : where + ": " + m_name + ": " + what);
}

// The record runs kind, name, source path, time, sizes, data offset, then the data itself in a
// full archive. A stored entry has one size; a packed one has the packed size first, then the
// unpacked size. The storing and loading halves must keep the same order. When storing, lazySource
// is not read from: it merely selects the record without data.
void CGtzFile::Serialize(CArchiveStream& stream, CStreamDevice* lazySource) {
    if (stream.IsStoring()) {
        const bool full = lazySource == nullptr;
        if (full) {
            // Load finds the bytes through the old m_dataOffset, so it has to run before the new
            // offset is set further down.
            if (!m_loaded) Load();
            // Unpack may have discarded the packed bytes; they are then made again from the
            // inflated ones. With neither at hand there is nothing to write.
            if (m_kind == KIND_ZLIB && m_packed.empty()) {
                if (!m_inflated) FailEntry(stream.Name(), "packed bytes missing");
                Compress(m_level);
            }
            // The recorded sizes are those of the bytes written.
            if (m_kind == KIND_STORED)
                m_size = static_cast<std::uint32_t>(m_data.size());
            else
                m_packedSize = static_cast<std::uint32_t>(m_packed.size());
        }
        stream.WriteUInt8(m_kind);
        stream.WriteString(m_name);
        stream.WriteString(m_sourcePath);
        stream.WriteTime(m_time);
        if (m_kind == KIND_STORED) {
            stream.WriteUInt32(m_size);
        } else {
            stream.WriteUInt32(m_packedSize);
            stream.WriteUInt32(m_size);
        }
        stream.Flush();
        if (!full) {
            stream.WriteUInt32(m_dataOffset);
            return;
        }
        // The offset field takes 4 bytes itself and the data follows it: a field written at
        // position 100 holds 104.
        std::uint64_t offset = stream.Position() + 4;
        if (offset > 0xFFFFFFFFu) FailEntry(stream.Name(), "archive larger than 4 GB");
        m_dataOffset = static_cast<std::uint32_t>(offset);
        stream.WriteUInt32(m_dataOffset);
        const GtzBytes& bytes = m_kind == KIND_STORED ? m_data : m_packed;
        stream.Write(bytes.data(), bytes.size());
        return;
    }

    m_kind = stream.ReadUInt8();
    if (m_kind != KIND_STORED && m_kind != KIND_ZLIB)
        throw CException(stream.Name() + ": unknown entry kind " + std::to_string(m_kind));
    m_name = stream.ReadString();
    m_sourcePath = stream.ReadString();
    m_time = stream.ReadTime();
    if (m_kind == KIND_STORED) {
        m_size = stream.ReadUInt32();
        m_packedSize = 0;
    } else {
        m_packedSize = stream.ReadUInt32();
        m_size = stream.ReadUInt32();
        // Stops a damaged size before Unpack allocates for it: 10 packed bytes allow at most 10320
        // unpacked ones, and 0 packed bytes allow 0. The constant makes the product 64-bit.
        if (m_size > MAX_INFLATE_RATIO * m_packedSize) FailEntry(stream.Name(), "impossible unpacked size");
    }
    // In a full load the offset is recorded but not followed, since the data comes next in the
    // stream.
    m_dataOffset = stream.ReadUInt32();
    m_data.clear();
    m_packed.clear();
    m_inflated = false;
    const std::uint32_t length = m_kind == KIND_STORED ? m_size : m_packedSize;
    if (lazySource != nullptr) {
        // The sum is widened to 64 bits, as an offset near 4 GB plus a length would wrap in 32 and
        // seem to fit. The bytes stay in the source until Load fetches them.
        if (std::uint64_t(m_dataOffset) + length > lazySource->Size())
            FailEntry(stream.Name(), "data beyond the end of " + lazySource->Name());
        m_source = lazySource;
        m_loaded = false;
        return;
    }
    // Checked before the resize, so that a damaged length cannot ask for gigabytes of memory.
    if (length > stream.BytesLeft()) FailEntry(stream.Name(), "data cut short");
    GtzBytes& target = m_kind == KIND_STORED ? m_data : m_packed;
    target.resize(length);
    stream.Read(target.data(), length);
    m_source = nullptr;
    m_loaded = true;
}

// With a source, the bytes are read again even if the entry is loaded already. Without one, a
// loaded entry is left alone and an unloaded one raises CException.
void CGtzFile::Load() {
    if (m_source == nullptr) {
        if (m_loaded) return;
        FailEntry({}, "no source for the entry's bytes");
    }
    const std::uint32_t length = m_kind == KIND_STORED ? m_size : m_packedSize;
    if (std::uint64_t(m_dataOffset) + length > m_source->Size())
        FailEntry(m_source->Name(), "data beyond the end of the file");
    // Reads into a local buffer first, so a failed seek or short read leaves the entry's present
    // bytes and flags untouched.
    GtzBytes bytes(length);
    if (!m_source->Seek(m_dataOffset) || m_source->Read(bytes.data(), length) != length)
        FailEntry(m_source->Name(), "short read");
    if (m_kind == KIND_STORED)
        m_data = std::move(bytes);
    else
        m_packed = std::move(bytes);
    // Whatever m_data holds for a packed entry no longer counts as the inflated form of the bytes
    // just read.
    m_inflated = false;
    m_loaded = true;
}

// Answers a reference to one of the two buffers: m_data for a packed entry, and for a stored one
// m_data or a copy in m_packed. While the packed bytes are kept, each call inflates them afresh
// into m_data, overwriting the previous answer.
const GtzBytes& CGtzFile::Unpack(bool discardPacked, std::string_view context) {
    if (!m_loaded) Load();
    if (m_kind == KIND_ZLIB) {
        if (m_packed.empty() && m_inflated) return m_data; // packed bytes discarded before
        static const char* const kDamaged = "une Erreur est intervenue lors de la decompression tonton";
        // Repeats the ratio test against the bytes really in memory, ahead of the resize to
        // m_size.
        if (m_size > MAX_INFLATE_RATIO * m_packed.size()) FailEntry(std::string(context), kDamaged);
        m_data.resize(m_size); // no fill: the stream writes every byte kept
        // An empty vector may give a null data pointer; the dummy supplies a real address, and
        // with an output size of 0 nothing is written to it.
        std::uint8_t dummy = 0;
        std::size_t length = 0, used = 0; // bytes after the stream are ignored, as zlib does
        // Asking for the output length makes a stream shorter than m_size succeed; without it
        // libdeflate reports short output as an error. A stream that needs more than m_size bytes
        // still fails.
        const libdeflate_result rc = libdeflate_zlib_decompress_ex(
            Decompressor(), m_packed.data(), m_packed.size(), m_data.empty() ? &dummy : m_data.data(),
            m_data.size(), &used, &length);
        // The buffer may be partly written by now, so it is emptied. The packed bytes stay, and a
        // later call tries them again.
        if (rc != LIBDEFLATE_SUCCESS) {
            m_data.clear();
            m_inflated = false;
            FailEntry(std::string(context), kDamaged);
        }
        // Takes the true length as the size: an entry recorded as 100 bytes whose stream yields 80
        // ends with 80 in both the buffer and m_size.
        m_data.resize(length);
        m_size = static_cast<std::uint32_t>(length);
        m_inflated = true;
        // Swapping with a temporary gives the memory back, where clear() would keep the capacity.
        // From here on m_inflated marks m_data as the remaining copy.
        if (discardPacked) GtzBytes().swap(m_packed);
        return m_data;
    }
    // With discardPacked the caller gets the stored bytes themselves. Otherwise m_packed, which
    // has no other use in a stored entry, takes the copy, cut to m_size or to the bytes held,
    // whichever is less.
    if (discardPacked) return m_data;
    // A copy, so that the stored bytes cannot be changed through the answer.
    m_packed.assign(m_data.begin(), m_data.begin() + std::min<std::size_t>(m_size, m_data.size()));
    return m_packed;
}

void CGtzFile::ReleaseAnswer() {
    // An entry bound to a source drops both buffers and counts as unloaded, which makes the next
    // Unpack go through Load again.
    if (m_source != nullptr) {
        GtzBytes().swap(m_data);
        GtzBytes().swap(m_packed);
        m_loaded = false;
        m_inflated = false;
    } else if (m_kind == KIND_ZLIB) {
        if (m_packed.empty()) return; // the inflated bytes are all that is left
        GtzBytes().swap(m_data);
        m_inflated = false;
    } else {
        // After Unpack with discardPacked there was no copy and this frees nothing; m_data has to
        // stay, as no source could supply it again.
        GtzBytes().swap(m_packed); // the answer was a copy of the stored bytes
    }
}

// Name, time and sizes survive, but the source is forgotten too, so a later Load or Unpack raises
// CException.
void CGtzFile::Destroy() {
    GtzBytes().swap(m_data);
    GtzBytes().swap(m_packed);
    m_loaded = false;
    m_inflated = false;
    m_source = nullptr;
}

std::int64_t CGtzFile::GetPackedSize() const {
    if (m_kind != KIND_ZLIB) return -1;
    // Loaded but without packed bytes means they were discarded. A lazy entry not yet loaded has
    // none in memory either, yet answers its recorded size. The 64-bit result keeps -1 apart from
    // any 32-bit size.
    if (m_loaded && m_packed.empty()) return -1;
    return m_packedSize;
}

void CGtzFile::GetSizes(std::uint32_t& size, std::int64_t& packedSize) const {
    size = GetSize();
    packedSize = GetPackedSize();
}

// ---- CGtzDirectory -------------------------------------------------------------

CGtzDirectory::~CGtzDirectory() = default;

// A directory record is its two counts and name, then its files, then its child directories, each
// written the same way by recursion. Only loading checks the depth.
void CGtzDirectory::Serialize(CArchiveStream& stream, CStreamDevice* lazySource, int depth) {
    if (stream.IsStoring()) {
        stream.WriteUInt32(FileCount());
        stream.WriteUInt32(ChildCount());
        stream.WriteString(m_name);
        for (auto& file : m_files)
            file->Serialize(stream, lazySource);
        for (auto& child : m_children)
            child->Serialize(stream, lazySource, depth + 1);
        return;
    }
    // The root has depth 0. Checking before anything is read bounds the recursion, and with it the
    // stack a damaged file can use up.
    if (depth > MAX_DEPTH) throw CException(stream.Name() + ": directories nested too deeply");
    const std::uint32_t fileCount = stream.ReadUInt32();
    const std::uint32_t childCount = stream.ReadUInt32();
    m_name = stream.ReadString();
    // Done before the counts are used to reserve memory: 10 files and 2 children need at least 10
    // * 15 + 2 * 9 = 168 bytes.
    if (fileCount * MIN_FILE_RECORD + childCount * MIN_DIRECTORY_RECORD > stream.BytesLeft())
        throw CException(stream.Name() + ": directory " + m_name + ": counts exceed the file");

    // Loading prepends: the list order is the reverse of the file order.
    m_files.reserve(m_files.size() + fileCount);
    for (std::uint32_t i = 0; i < fileCount; ++i) {
        auto file = std::make_unique<CGtzFile>();
        file->Serialize(stream, lazySource);
        m_files.push_back(std::move(file));
    }
    // Turns round just the records read now: a, b, c in the file are listed c, b, a. Of two files
    // with the same name, lookups therefore find the later record.
    std::reverse(m_files.end() - fileCount, m_files.end());

    // Holds folded names, so that "Snd" and "snd" clash. Names are settled in file order: the
    // first record keeps "Snd" and the second becomes "snd0".
    std::unordered_set<std::string> used;
    for (const auto& child : m_children)
        used.insert(FoldCopy(child->m_name));
    m_children.reserve(m_children.size() + childCount);
    std::vector<std::unique_ptr<CGtzDirectory>> loaded;
    for (std::uint32_t i = 0; i < childCount; ++i) {
        auto child = std::make_unique<CGtzDirectory>();
        child->m_parent = this;
        // The child's name comes out of its own record, so it can be made unique only after this
        // call.
        child->Serialize(stream, lazySource, depth + 1);
        child->m_name =
            UniqueName(child->m_name, [&](const std::string& n) { return used.count(FoldCopy(n)) != 0; });
        used.insert(FoldCopy(child->m_name));
        loaded.push_back(std::move(child));
    }
    std::reverse(loaded.begin(), loaded.end());
    // Children read now go ahead of those already listed, and so win lookups by position. Only the
    // owning pointers move; the directories keep their addresses, which the parent pointers rely
    // on.
    m_children.insert(m_children.begin(), std::make_move_iterator(loaded.begin()),
                      std::make_move_iterator(loaded.end()));
}

// Goes down one component at a time; an empty path answers this directory itself, and the first
// missing component ends the search with nullptr.
CGtzDirectory* CGtzDirectory::Descend(std::string_view path) {
    CGtzDirectory* current = this;
    while (!path.empty()) {
        auto [head, rest] = SplitFirstComponent(path);
        CGtzDirectory* next = current->FindChild(head);
        if (next == nullptr) return nullptr;
        current = next;
        path = rest;
    }
    return current;
}

CGtzDirectory* CGtzDirectory::FindChild(std::string_view name) const {
    for (const auto& child : m_children)
        if (EqualsNoCase(child->m_name, name)) return child.get();
    return nullptr;
}

CGtzFile* CGtzDirectory::FindLocalFile(std::string_view name) const {
    for (const auto& file : m_files)
        if (EqualsNoCase(file->Name(), name)) return file.get();
    return nullptr;
}

// Null means there is no such file, while an empty file answers a pointer to an empty buffer. The
// directory path is built to name the place if unpacking fails.
const GtzBytes* CGtzDirectory::FindFileData(std::string_view name, bool discardPacked) {
    CGtzFile* file = FindLocalFile(name);
    if (file == nullptr) return nullptr;
    std::string path;
    GetPath(path);
    return &file->Unpack(discardPacked, path);
}

// A missing file and an empty one both answer 0.
std::uint32_t CGtzDirectory::FindFileSize(std::string_view name) const {
    CGtzFile* file = FindLocalFile(name);
    return file == nullptr ? 0 : file->GetSize();
}

CGtzDirectory* CGtzDirectory::AddChild(std::unique_ptr<CGtzDirectory> child) {
    // The name is settled before the insertion, or the child would find itself and be renamed for
    // no reason.
    child->m_name = UniqueName(child->m_name, [&](const std::string& n) { return FindChild(n) != nullptr; });
    child->m_parent = this;
    m_children.insert(m_children.begin(), std::move(child));
    return m_children.front().get();
}

// Unlike AddChild, this makes no check for duplicates: a file added under an existing name hides
// the older one from lookups, which take the first match.
CGtzFile* CGtzDirectory::AddFile(std::unique_ptr<CGtzFile> file) {
    m_files.insert(m_files.begin(), std::move(file));
    return m_files.front().get();
}

// Frees the whole subtree, so pointers to its files and directories, and to bytes they answered,
// must not be used afterwards.
void CGtzDirectory::Destroy() {
    m_files.clear();
    m_children.clear();
}

bool CGtzDirectory::Contains(const CGtzDirectory* directory) const {
    // Climbs from the given directory towards its root, so the cost depends on the depth and not
    // on the size of the tree. A null directory answers false.
    for (const CGtzDirectory* d = directory; d != nullptr; d = d->m_parent)
        if (d == this) return true;
    return false;
}

void CGtzDirectory::GetPath(std::string& path) const {
    // Recurses to the root first, which clears the string; each level then appends its own part on
    // the way back, giving "\root\sub".
    if (m_parent != nullptr)
        m_parent->GetPath(path);
    else
        path.clear();
    path += '\\';
    path += m_name;
}

// ---- CGtzArchive -----------------------------------------------------------------

CGtzArchive::CGtzArchive() = default;
CGtzArchive::~CGtzArchive() = default;

// Loading adds to the roots already present, and the new ones go in front. They are collected in a
// local list and join m_roots once all have been read.
void CGtzArchive::Serialize(CArchiveStream& stream, CStreamDevice* lazySource) {
    if (stream.IsStoring()) {
        stream.WriteUInt32(RootCount());
        for (auto& root : m_roots)
            root->Serialize(stream, lazySource);
        stream.Flush();
        return;
    }
    // Set before any reading, and taken from the data file when there is one; GetLocalFile puts it
    // in front of its error context.
    m_name = lazySource != nullptr ? lazySource->Name() : stream.Name();
    try {
        const std::uint32_t rootCount = stream.ReadUInt32();
        if (rootCount * MIN_DIRECTORY_RECORD > stream.BytesLeft())
            throw CException(stream.Name() + ": root count exceeds the file");
        // Root names are compared exactly, unlike child names, so "Data" and "data" can stand side
        // by side; FindRoot ignores case and answers whichever is listed first.
        std::unordered_set<std::string> used;
        for (const auto& root : m_roots)
            used.insert(root->m_name);
        std::vector<std::unique_ptr<CGtzDirectory>> loaded;
        for (std::uint32_t i = 0; i < rootCount; ++i) {
            auto root = std::make_unique<CGtzDirectory>();
            root->Serialize(stream, lazySource);
            root->m_name = UniqueName(root->m_name, [&](const std::string& n) { return used.count(n) != 0; });
            used.insert(root->m_name);
            loaded.push_back(std::move(root));
        }
        std::reverse(loaded.begin(), loaded.end());
        m_roots.insert(m_roots.begin(), std::make_move_iterator(loaded.begin()),
                       std::make_move_iterator(loaded.end()));
    } catch (...) {
        // A failed load empties the archive entirely, including roots and a kept source from
        // before the call, and then passes the error on.
        Clear();
        throw;
    }
}

// Destroys any source kept before, so no entry may still be bound to that one.
void CGtzArchive::KeepSource(std::unique_ptr<CStreamDevice> source) {
    m_ownedSource = std::move(source);
}

void CGtzArchive::Clear() {
    // The roots go before the source because their entries hold plain pointers to it, and
    // m_current is reset because it pointed into the freed tree.
    m_roots.clear();
    m_current = nullptr;
    m_ownedSource.reset();
}

CGtzDirectory* CGtzArchive::FindRoot(std::string_view name) const {
    for (const auto& root : m_roots)
        if (EqualsNoCase(root->Name(), name)) return root.get();
    return nullptr;
}

// The path starts at a root, not at the current directory: "data\gfx" looks for root "data", then
// its child "gfx". An empty path changes nothing, but an unknown one leaves no current directory
// at all.
void CGtzArchive::ChangeDirectory(std::string_view path) {
    if (path.empty()) return;
    auto [head, rest] = SplitFirstComponent(path);
    CGtzDirectory* start = FindRoot(head);
    m_current = start == nullptr ? nullptr : start->Descend(rest);
}

// Looks in the current directory alone, without its children. The answer belongs to the entry, so
// it lasts no longer than the entry's buffer.
const GtzBytes* CGtzArchive::GetLocalFile(std::string_view name, bool discardPacked) {
    if (m_current == nullptr) return nullptr;
    CGtzFile* file = m_current->FindLocalFile(name);
    if (file == nullptr) return nullptr;
    std::string path;
    m_current->GetPath(path);
    return &file->Unpack(discardPacked, m_name + ": " + path);
}

namespace {
// Splits at the last backslash, else the last slash; false without either.
bool SplitLast(std::string_view path, std::string_view& folder, std::string_view& name) {
    // A backslash wins over any slash: "a/b\c" gives "a/b" and "c", whereas "a\b/c" gives "a" and
    // "b/c". Both results are views into the path and need its text to stay alive.
    std::size_t sep = path.rfind('\\');
    if (sep == std::string_view::npos) sep = path.rfind('/');
    if (sep == std::string_view::npos) return false;
    folder = path.substr(0, sep);
    name = path.substr(sep + 1);
    return true;
}
} // namespace

// Moves the current directory as a side effect, and it stays moved. A path without a separator
// answers null and is not looked up; one whose only separator comes first has an empty folder and
// is looked up in the current directory.
const GtzBytes* CGtzArchive::GetFile(std::string_view path, bool discardPacked) {
    std::string_view folder, name;
    if (!SplitLast(path, folder, name)) return nullptr;
    ChangeDirectory(folder);
    return GetLocalFile(name, discardPacked);
}

// Answers from the entry's record without loading or unpacking its bytes, but moves the current
// directory as GetFile does.
std::uint32_t CGtzArchive::GetFileSize(std::string_view path) {
    std::string_view folder, name;
    if (!SplitLast(path, folder, name)) return 0;
    ChangeDirectory(folder);
    return m_current == nullptr ? 0 : m_current->FindFileSize(name);
}

// An unknown path is ignored. This too moves the current directory, even when no file is found.
void CGtzArchive::ReleaseFile(std::string_view path) {
    std::string_view folder, name;
    if (!SplitLast(path, folder, name)) return;
    ChangeDirectory(folder);
    if (m_current == nullptr) return;
    if (CGtzFile* file = m_current->FindLocalFile(name)) file->ReleaseAnswer();
}

CGtzDirectory* CGtzArchive::AddRoot(std::unique_ptr<CGtzDirectory> root) {
    root->m_name = UniqueName(root->m_name, [&](const std::string& n) {
        for (const auto& r : m_roots)
            if (r->m_name == n) return true;
        return false;
    });
    // A null parent marks a root: GetPath and Contains end their climb there.
    root->m_parent = nullptr;
    m_roots.insert(m_roots.begin(), std::move(root));
    return m_roots.front().get();
}

} // namespace Zarngen
