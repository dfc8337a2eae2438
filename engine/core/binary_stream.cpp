// Memory and file input streams.
#include "engine/core/binary_stream.h"

#include "platform/system/file_system.h"

namespace Zarngen {

CMemoryStreamBuffer::CMemoryStreamBuffer(std::span<const std::uint8_t> bytes) {
    // The get area is never written through: the buffer has no put area.
    char* begin = const_cast<char*>(reinterpret_cast<const char*>(bytes.data()));
    setg(begin, begin, begin + bytes.size());
}

CMemoryStreamBuffer::pos_type CMemoryStreamBuffer::seekoff(off_type offset, std::ios_base::seekdir dir,
                                                           std::ios_base::openmode which) {
    // The buffer has only a get position, so a seek that does not ask for input fails.
    if (!(which & std::ios_base::in)) return pos_type(off_type(-1));
    off_type base = 0;
    if (dir == std::ios_base::cur)
        base = gptr() - eback();
    else if (dir == std::ios_base::end)
        base = egptr() - eback();
    // With 10 bytes and the position at 4, an offset of -6 from the current position gives -2 and
    // is refused, while 0 from the end gives 10 and is allowed; the next read there meets end of
    // file.
    off_type target = base + offset;
    if (target < 0 || target > egptr() - eback()) return pos_type(off_type(-1));
    setg(eback(), eback() + target, egptr());
    return pos_type(target);
}

CMemoryStreamBuffer::pos_type CMemoryStreamBuffer::seekpos(pos_type position, std::ios_base::openmode which) {
    return seekoff(off_type(position), std::ios_base::beg, which);
}

std::streamsize CMemoryStreamBuffer::showmanyc() {
    std::streamsize left = egptr() - gptr();
    return left > 0 ? left : -1;
}

CMemoryInputStream::CMemoryInputStream(std::span<const std::uint8_t> bytes)
    : std::istream(nullptr), m_buffer(bytes) {
    // The base class is constructed before m_buffer, so it starts with a null buffer, which sets
    // badbit. Attaching the finished buffer here also clears that state; otherwise every read
    // would fail.
    rdbuf(&m_buffer);
}

CMemoryInputStream::CMemoryInputStream(const void* data, std::size_t size)
    : CMemoryInputStream(std::span<const std::uint8_t>(static_cast<const std::uint8_t*>(data), size)) {}

CFileInputStream::CFileInputStream(const std::filesystem::path& path) : std::istream(&m_buffer) {
    Open(path);
}

bool CFileInputStream::Open(const std::filesystem::path& path) {
    // A filebuf refuses to open while it still holds a file, so the old one goes first. Clearing
    // the flags lets a stream that hit the end or failed be used again.
    m_buffer.close();
    clear();
    if (m_buffer.open(path, std::ios_base::in | std::ios_base::binary) == nullptr) {
        setstate(std::ios_base::failbit);
        return false;
    }
    return true;
}

bool CFileInputStream::OpenData(std::string_view dataPath) {
    std::optional<std::filesystem::path> resolved = platform::ResolveDataPath(dataPath);
    if (!resolved) {
        m_buffer.close();
        setstate(std::ios_base::failbit);
        return false;
    }
    return Open(*resolved);
}

void CFileInputStream::Close() {
    m_buffer.close();
}

} // namespace Zarngen
