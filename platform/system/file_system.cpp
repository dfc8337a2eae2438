// Data-path resolution, plain files and atomic replacement over POSIX.
#include "platform/system/file_system.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <map>
#include <mutex>
#include <unordered_map>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

// Independent of the locale; bytes outside A to Z, such as those of UTF-8 letters, pass through
// unchanged.
char FoldAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string Fold(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        c = FoldAscii(c);
    return out;
}

// One folder's entries: every name in byte order, and for each folded name
// the first name in byte order that folds to it.
struct Listing {
    std::vector<std::string> names;
    std::unordered_map<std::string, std::string> firstByFolded;
};

// The mutex guards both other members. Slot 0 of overrides is the data root and slot 1 the CD
// root; the cache is keyed by the folder's path text.
struct PathState {
    std::mutex mutex;
    std::optional<std::filesystem::path> overrides[2];
    std::unordered_map<std::string, Listing> cache;
};

PathState& State() {
    static PathState state;
    return state;
}

// When the folder cannot be opened, out keeps its old content.
bool ReadListing(const std::filesystem::path& folder, Listing& out) {
    std::error_code ec;
    std::filesystem::directory_iterator it(folder, ec);
    if (ec) return false;
    out.names.clear();
    out.firstByFolded.clear();
    for (const auto& entry : it)
        out.names.push_back(entry.path().filename().string());
    // Sorting serves the binary search in MatchComponent and decides ties: emplace keeps the first
    // key, so of "README" and "Readme" the former stands for "readme".
    std::sort(out.names.begin(), out.names.end());
    for (const std::string& name : out.names)
        out.firstByFolded.emplace(Fold(name), name);
    return true;
}

// Finds the entry of a folder for one component; caller holds the mutex.
std::optional<std::string> MatchComponent(PathState& state, const std::filesystem::path& folder,
                                          const std::string& component) {
    const std::string key = folder.string();
    auto find = [&](const Listing& listing) -> std::optional<std::string> {
        if (std::binary_search(listing.names.begin(), listing.names.end(), component)) return component;
        auto it = listing.firstByFolded.find(Fold(component));
        if (it != listing.firstByFolded.end()) return it->second;
        return std::nullopt;
    };
    // A cached hit is answered without looking at the disk. Only a miss reads the folder again,
    // which is how a newly created file is found without clearing the cache.
    auto cached = state.cache.find(key);
    if (cached != state.cache.end()) {
        if (auto hit = find(cached->second)) return hit;
    }
    // Not cached, or the folder may have changed since: read it again.
    Listing fresh;
    if (!ReadListing(folder, fresh)) {
        // The folder can no longer be read, so its old listing goes too.
        state.cache.erase(key);
        return std::nullopt;
    }
    // The hit is a copy of the name, so it stays valid when the listing is moved into the cache
    // below.
    auto hit = find(fresh);
    state.cache[key] = std::move(fresh);
    return hit;
}

std::filesystem::path DefaultRoot(PathRoot root) {
    if (root == PathRoot::Cd) {
        const char* cd = std::getenv("BRASK_CD_ROOT");
        // A variable set to empty text counts as unset.
        if (cd != nullptr && *cd != '\0') return std::filesystem::path(cd);
    }
    std::error_code ec;
    std::filesystem::path cwd = std::filesystem::current_path(ec);
    return ec ? std::filesystem::path(".") : cwd;
}

} // namespace

std::filesystem::path RootFolder(PathRoot root) {
    PathState& state = State();
    {
        std::lock_guard<std::mutex> lock(state.mutex);
        const auto& over = state.overrides[root == PathRoot::Cd ? 1 : 0];
        if (over) return *over;
    }
    // The default is worked out on each call and after the lock is released, so it follows a
    // change of the working folder.
    return DefaultRoot(root);
}

void SetRootFolder(PathRoot root, const std::filesystem::path& folder) {
    PathState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    auto& over = state.overrides[root == PathRoot::Cd ? 1 : 0];
    if (folder.empty())
        over.reset();
    else
        over = folder;
    state.cache.clear();
}

void ClearPathCache() {
    PathState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    state.cache.clear();
}

// RootFolder releases the mutex before ResolvePathUnder takes it. The mutex is not recursive, so
// neither may be called with it held.
std::optional<std::filesystem::path> ResolveDataPath(std::string_view path, PathRoot root) {
    return ResolvePathUnder(RootFolder(root), path);
}

std::optional<std::filesystem::path> ResolvePathUnder(const std::filesystem::path& folder,
                                                      std::string_view path) {
    if (path.empty() || path.front() == '/' || path.front() == '\\') return std::nullopt;
    // Also refuses drive-relative forms such as "C:file".
    if (path.size() >= 2 && path[1] == ':') return std::nullopt; // drive letter

    std::vector<std::string> components;
    std::size_t start = 0;
    // For "a/b", start goes 0, 2, 4 and the loop ends past the size of 3. The <= allows a last
    // pass after a trailing separator, which yields an empty part and is skipped.
    while (start <= path.size()) {
        std::size_t end = path.find_first_of("/\\", start);
        if (end == std::string_view::npos) end = path.size();
        std::string_view part = path.substr(start, end - start);
        if (part == "..") return std::nullopt;
        if (!part.empty() && part != ".") components.emplace_back(part);
        start = end + 1;
    }
    // Paths such as "." or "./" name no entry, so the folder itself is never the answer.
    if (components.empty()) return std::nullopt;

    std::filesystem::path current = folder;
    PathState& state = State();
    // Held for the whole walk, because MatchComponent reads and changes the cache.
    std::lock_guard<std::mutex> lock(state.mutex);
    for (const std::string& component : components) {
        std::optional<std::string> name = MatchComponent(state, current, component);
        if (!name) return std::nullopt;
        // Appends the spelling found on disk, so that the next listing opens the real folder:
        // "DATAS\gens" can become "Datas/GENs".
        current /= *name;
    }
    return current;
}

// A missing file also answers false.
bool HasWriteAccess(const std::filesystem::path& path) {
    return ::access(path.c_str(), W_OK) == 0;
}

std::optional<std::int64_t> FileModificationTime(const std::filesystem::path& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return std::nullopt;
    return static_cast<std::int64_t>(info.st_mtime);
}

// ---- CFile ---------------------------------------------------------------

CFile::~CFile() {
    Close();
}

CFile::CFile(CFile&& other) noexcept : m_fd(other.m_fd), m_path(std::move(other.m_path)) {
    // Marks the source as closed, so that its destructor does not close the descriptor now owned
    // here.
    other.m_fd = -1;
}

CFile& CFile::operator=(CFile&& other) noexcept {
    // Without this test, a self-move would close the file and lose its descriptor.
    if (this != &other) {
        Close();
        m_fd = other.m_fd;
        m_path = std::move(other.m_path);
        other.m_fd = -1;
    }
    return *this;
}

bool CFile::OpenRead(const std::filesystem::path& path) {
    // The earlier file is closed even if the new one then fails to open. The stored path changes
    // only on success.
    Close();
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat info {};
    // Opening a folder for reading can succeed, so anything but a regular file is turned away
    // here.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return false;
    }
    m_fd = fd;
    m_path = path;
    return true;
}

bool CFile::OpenData(std::string_view dataPath, PathRoot root) {
    // Needed here as well as in OpenRead, which is not reached when the path does not resolve.
    Close();
    std::optional<std::filesystem::path> resolved = ResolveDataPath(dataPath, root);
    return resolved && OpenRead(*resolved);
}

bool CFile::OpenWrite(const std::filesystem::path& path) {
    Close();
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    m_fd = fd;
    m_path = path;
    return true;
}

// May be called repeatedly. Path() keeps its last value after closing.
void CFile::Close() {
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
}

std::size_t CFile::Read(void* buffer, std::size_t count) {
    if (m_fd < 0) return 0;
    auto* out = static_cast<char*>(buffer);
    std::size_t done = 0;
    // One read may deliver less than asked, so this goes on until count, the end of the file or an
    // error. A signal's interruption is retried; bytes read before an error still count.
    while (done < count) {
        ssize_t n = ::read(m_fd, out + done, count - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    return done;
}

bool CFile::Write(const void* buffer, std::size_t count) {
    if (m_fd < 0) return false;
    const auto* in = static_cast<const char*>(buffer);
    std::size_t done = 0;
    while (done < count) {
        ssize_t n = ::write(m_fd, in + done, count - done);
        if (n < 0 && errno == EINTR) continue;
        // Treating 0 as failure keeps the loop from running forever. Some of the bytes may already
        // be in the file.
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

bool CFile::Seek(std::uint64_t position) {
    if (m_fd < 0) return false;
    return ::lseek(m_fd, static_cast<off_t>(position), SEEK_SET) == static_cast<off_t>(position);
}

std::uint64_t CFile::Position() const {
    if (m_fd < 0) return 0;
    // A move by 0 from the current place reports the position without changing it.
    off_t pos = ::lseek(m_fd, 0, SEEK_CUR);
    return pos < 0 ? 0 : static_cast<std::uint64_t>(pos);
}

std::uint64_t CFile::Size() const {
    if (m_fd < 0) return 0;
    struct stat info {};
    if (::fstat(m_fd, &info) != 0) return 0;
    return static_cast<std::uint64_t>(info.st_size);
}

bool CFile::Flush() {
    return m_fd >= 0 && ::fsync(m_fd) == 0;
}

// ---- CAtomicFile -----------------------------------------------------------

CAtomicFile::~CAtomicFile() {
    // Does nothing after Commit, which has cleared m_temp by then.
    Abort();
}

bool CAtomicFile::Open(const std::filesystem::path& target, unsigned mode) {
    // Drops an unfinished earlier replacement together with its temporary file.
    Abort();
    std::filesystem::path folder = target.parent_path();
    // A rename is atomic only within one file system, hence the target's own folder. For
    // "save/a.dat" the pattern is "save/.a.dat.XXXXXX".
    std::string pattern = (folder.empty() ? std::filesystem::path(".") : folder) /
                          ("." + target.filename().string() + ".XXXXXX");
    // mkstemp writes the unique name over the X's, so it needs a writable buffer with an ending
    // zero.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    // mkstemp creates the file for its owner alone; fchmod then sets the wanted mode, which the
    // umask does not reduce.
    int fd = ::mkstemp(name.data());
    if (fd < 0) return false;
    ::fchmod(fd, static_cast<mode_t>(mode & 07777));
    ::close(fd);
    m_temp = name.data();
    m_target = target;
    m_failed = false;
    // The file already exists, so the mode in OpenWrite has no effect and the one set above stays.
    if (!m_file.OpenWrite(m_temp)) {
        ::unlink(m_temp.c_str());
        m_temp.clear();
        return false;
    }
    return true;
}

bool CAtomicFile::Write(const void* buffer, std::size_t count) {
    if (m_temp.empty() || m_failed) return false;
    // A failure sticks: later writes are refused and Commit discards the temporary file, so a
    // partial file never replaces the target.
    if (!m_file.Write(buffer, count)) m_failed = true;
    return !m_failed;
}

bool CAtomicFile::Commit() {
    if (m_temp.empty()) return false;
    // The data reaches the disk before the rename, so that a crash cannot leave the target's name
    // on unwritten content.
    bool ok = !m_failed && m_file.Flush();
    m_file.Close();
    if (ok) ok = ::rename(m_temp.c_str(), m_target.c_str()) == 0;
    if (!ok) {
        ::unlink(m_temp.c_str());
        m_temp.clear();
        return false;
    }
    // Emptied on success too, or the destructor would try to delete a name that is no longer ours.
    m_temp.clear();
    // Make the rename itself durable.
    std::filesystem::path folder = m_target.parent_path();
    // Failure here is ignored, since the target has already been replaced.
    int dir = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    // The target may be a new entry that cached listings lack. This takes the path mutex, so
    // Commit must not run with it held.
    ClearPathCache();
    return true;
}

void CAtomicFile::Abort() {
    m_file.Close();
    if (!m_temp.empty()) ::unlink(m_temp.c_str());
    m_temp.clear();
}

bool ReplaceFile(const std::filesystem::path& target, std::span<const std::uint8_t> bytes) {
    CAtomicFile file;
    if (!file.Open(target)) return false;
    // Early returns leave the temporary file to the destructor of CAtomicFile.
    if (!file.Write(bytes.data(), bytes.size())) return false;
    return file.Commit();
}

std::optional<std::string> ReadWholeFile(const std::filesystem::path& path) {
    CFile file;
    if (!file.OpenRead(path)) return std::nullopt;
    // The size is taken once: a file that shrinks meanwhile answers nothing, and bytes appended
    // later are left out. An empty file gives an empty string, not nothing.
    std::string bytes(static_cast<std::size_t>(file.Size()), '\0');
    if (file.Read(bytes.data(), bytes.size()) != bytes.size()) return std::nullopt;
    return bytes;
}

} // namespace platform
