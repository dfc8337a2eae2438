// GTZ archives: a tree of named directories holding files stored as they are
// or packed with zlib, read in full or lazily (".str" directory file with the
// ".gtz" kept open), looked up by path, and written back.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/archive_stream.h"
#include "engine/core/gtz_pack.h"

namespace Zarngen {

// An allocator whose resize leaves new bytes uninitialised: every buffer of
// an entry is written in full (read, unpacked or packed into) right after.
template <typename T> struct UninitialisedAllocator : std::allocator<T> {
    template <typename U> struct rebind { using other = UninitialisedAllocator<U>; };
    UninitialisedAllocator() = default;
    template <typename U> UninitialisedAllocator(const UninitialisedAllocator<U>&) noexcept {}
    template <typename U> void construct(U* p) noexcept { ::new (static_cast<void*>(p)) U; }
    template <typename U, typename... A> void construct(U* p, A&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<A>(args)...);
    }
};

using GtzBytes = std::vector<std::uint8_t, UninitialisedAllocator<std::uint8_t>>;

class CGtzFile {
  public:
    static constexpr std::uint8_t KIND_STORED = 1;
    static constexpr std::uint8_t KIND_ZLIB = 2;
    static constexpr std::uint8_t DEFAULT_LEVEL = 2;

    CGtzFile() = default;
    explicit CGtzFile(std::string name) : m_name(std::move(name)) {}

    // Loads or stores one entry record. Loading with a lazy source binds the
    // entry to it; without one the data follows in the stream. Storing with a
    // lazy source writes a directory-file record (offset kept, no data).
    void Serialize(CArchiveStream& stream, CStreamDevice* lazySource);
    // Reads a lazy entry's bytes from its source.
    void Load();
    // The entry's bytes (owned by the entry; valid until it is unpacked again
    // or destroyed). Stored entries answer a copy unless discardPacked.
    // A damaged compressed entry raises CException naming context and entry.
    const GtzBytes& Unpack(bool discardPacked, std::string_view context = {});
    // Frees the bytes Unpack answered, keeping what lets a later Unpack
    // answer them again (the source offset, the packed or stored bytes).
    void ReleaseAnswer();
    void Destroy();

    // Packing.
    // A stored entry holding the whole disk file; CException when it cannot be read.
    static std::unique_ptr<CGtzFile> FromDiskFile(const std::filesystem::path& diskPath, std::string name);
    // A stored entry holding the given bytes, with a fixed entry time.
    static std::unique_ptr<CGtzFile> FromBytes(GtzBytes bytes, std::string name, std::uint32_t time);
    // The same from bytes in a plain vector (copied).
    static std::unique_ptr<CGtzFile> FromBytes(const std::vector<std::uint8_t>& bytes, std::string name,
                                               std::uint32_t time) {
        return FromBytes(GtzBytes(bytes.begin(), bytes.end()), std::move(name), time);
    }
    // Compresses the bytes at a zlib level (nothing when already packed at it).
    void Pack(int level);
    // Re-reads the source file when it is newer; false when it cannot be opened.
    bool Refresh(int& refreshed);
    std::uint32_t GetSize() const { return m_size; }
    // The packed size, or -1 for a stored entry or one without packed bytes.
    std::int64_t GetPackedSize() const;
    void GetSizes(std::uint32_t& size, std::int64_t& packedSize) const;
    void ClearSourcePath() { m_sourcePath.clear(); }
    // Turns a packed entry into a stored one holding its unpacked bytes.
    void SetStored();

    const std::string& Name() const { return m_name; }
    std::uint8_t Kind() const { return m_kind; }
    std::uint8_t Level() const { return m_level; }
    std::uint32_t Time() const { return m_time; }
    void SetTime(std::uint32_t seconds) { m_time = seconds; }
    const std::string& SourcePath() const { return m_sourcePath; }
    std::uint32_t DataOffset() const { return m_dataOffset; }
    bool IsLoaded() const { return m_loaded; }
    // The packed size as recorded (whether or not the bytes are in memory).
    std::uint32_t RecordedPackedSize() const { return m_packedSize; }

  private:
    void Compress(int level);
    [[noreturn]] void FailEntry(const std::string& where, const std::string& what) const;

    std::uint8_t m_kind = KIND_STORED;
    std::uint8_t m_level = DEFAULT_LEVEL;
    std::uint32_t m_size = 0;
    std::uint32_t m_packedSize = 0;
    GtzBytes m_data;
    GtzBytes m_packed;
    bool m_loaded = false;
    bool m_inflated = false; // m_data holds the inflated bytes of a packed entry
    std::uint32_t m_dataOffset = 0;
    CStreamDevice* m_source = nullptr;
    std::string m_sourcePath;
    std::uint32_t m_time = 0;
    std::string m_name;
};

class CGtzDirectory {
  public:
    explicit CGtzDirectory(std::string name = {}) : m_name(std::move(name)) {}
    ~CGtzDirectory();
    CGtzDirectory(const CGtzDirectory&) = delete;
    CGtzDirectory& operator=(const CGtzDirectory&) = delete;

    void Serialize(CArchiveStream& stream, CStreamDevice* lazySource, int depth = 0);
    // The directory at a relative path (either separator), or none.
    CGtzDirectory* Descend(std::string_view path);
    // The first child of this name (case-insensitive), or none.
    CGtzDirectory* FindChild(std::string_view name) const;
    // The first file of this name (case-insensitive), or none.
    CGtzFile* FindLocalFile(std::string_view name) const;
    const GtzBytes* FindFileData(std::string_view name, bool discardPacked);
    std::uint32_t FindFileSize(std::string_view name) const;
    // Prepends a child, renamed with a counter while a child of its name
    // (case-insensitive) exists.
    CGtzDirectory* AddChild(std::unique_ptr<CGtzDirectory> child);
    // Prepends a file.
    CGtzFile* AddFile(std::unique_ptr<CGtzFile> file);
    void Destroy();

    // Packing.
    // Adds a disk file, or warns and answers none when the name exists.
    CGtzFile* AddDiskFile(const std::filesystem::path& diskPath, const std::string& name);
    // The file of exactly this name, or none.
    CGtzFile* FindFile(std::string_view name) const;
    CGtzDirectory* MakePath(std::string_view path);
    bool RemoveFile(CGtzFile* file);
    bool RemoveChild(CGtzDirectory* child);
    void RemoveAllFiles();
    void RemoveMatching(const std::string& upperText, int& count);
    void GetTotals(std::uint64_t& totalSize, std::int64_t& totalPacked) const;
    void GetPath(std::string& path) const;
    void SetAllStored();
    void PackAll(int level, std::uint64_t& progress, const GtzProgress& report);
    void UnpackAll(bool discardPacked);
    void RefreshAll(int& refreshed, int& removed, bool removeMissing);
    void ClearSourcePaths();
    // Adds an item under parent for every entry and every directory (with its
    // content), each at its sorted place.
    void FillTreeView(GtzTreeItem& parent) const;

    const std::string& Name() const { return m_name; }
    CGtzDirectory* Parent() const { return m_parent; }
    // Children and files in list order (lookups take the first match).
    const std::vector<std::unique_ptr<CGtzDirectory>>& Children() const { return m_children; }
    const std::vector<std::unique_ptr<CGtzFile>>& Files() const { return m_files; }
    std::uint32_t ChildCount() const { return static_cast<std::uint32_t>(m_children.size()); }
    std::uint32_t FileCount() const { return static_cast<std::uint32_t>(m_files.size()); }
    // True when the directory is this one or lies below it.
    bool Contains(const CGtzDirectory* directory) const;

  private:
    friend class CGtzArchive;

    std::string m_name;
    CGtzDirectory* m_parent = nullptr;
    std::vector<std::unique_ptr<CGtzDirectory>> m_children;
    std::vector<std::unique_ptr<CGtzFile>> m_files;
};

class CGtzArchive {
  public:
    CGtzArchive();
    ~CGtzArchive();
    CGtzArchive(const CGtzArchive&) = delete;
    CGtzArchive& operator=(const CGtzArchive&) = delete;

    // Loads or stores the whole tree. Loading with a lazy source reads a
    // ".str" directory file and binds every entry to the open ".gtz" (which
    // must outlive the archive, or be handed over with KeepSource); without
    // one it reads a ".gtz" with all data. Storing with a lazy source writes
    // a ".str" (offsets kept, no data); without one a full ".gtz", setting
    // every entry's data offset. Bad data raises CException.
    void Serialize(CArchiveStream& stream, CStreamDevice* lazySource = nullptr);
    // The archive keeps the lazy source open until it is cleared.
    void KeepSource(std::unique_ptr<CStreamDevice> source);
    void Clear();

    void ChangeDirectory(std::string_view path);
    const GtzBytes* GetLocalFile(std::string_view name, bool discardPacked);
    const GtzBytes* GetFile(std::string_view path, bool discardPacked);
    std::uint32_t GetFileSize(std::string_view path);
    // Releases the bytes GetFile answered for the path (see CGtzFile::ReleaseAnswer).
    void ReleaseFile(std::string_view path);
    // Prepends a root, renamed with a counter while a root of its exact name exists.
    CGtzDirectory* AddRoot(std::unique_ptr<CGtzDirectory> root);

    // Packing.
    void MakeDirectory(std::string_view path);
    // Reads pack-list lines; source paths are taken relative to baseFolder
    // when it is given. CException on a line that cannot be applied.
    void ParsePackList(const GtzPackList& lines, const std::filesystem::path& baseFolder = {});
    bool RemoveFile(CGtzFile* file);
    bool RemoveDirectory(CGtzDirectory* directory);
    void RemoveMatching(std::string_view text, int& count);
    void GetTotals(std::uint64_t& totalSize, std::int64_t& totalPacked) const;
    void SetAllStored();
    void PackAll(int level, const GtzProgress& report = {});
    void UnpackAll(bool discardPacked);
    void RefreshAll(int& refreshed, int& removed, bool removeMissing);
    void ClearSourcePaths();
    // The content of every root under parent, as each root would add it.
    void FillTreeView(GtzTreeItem& parent) const;

    std::uint32_t RootCount() const { return static_cast<std::uint32_t>(m_roots.size()); }
    const std::vector<std::unique_ptr<CGtzDirectory>>& Roots() const { return m_roots; }
    CGtzDirectory* CurrentDirectory() const { return m_current; }
    // The name of the stream last loaded (for error messages).
    const std::string& Name() const { return m_name; }

  private:
    // The first root of this name (case-insensitive), or none.
    CGtzDirectory* FindRoot(std::string_view name) const;

    std::vector<std::unique_ptr<CGtzDirectory>> m_roots;
    CGtzDirectory* m_current = nullptr;
    std::unique_ptr<CStreamDevice> m_ownedSource;
    std::string m_name;
};

} // namespace Zarngen
