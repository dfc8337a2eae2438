// File and memory devices of the archive stream.
#include "engine/core/stream_device.h"

#include <algorithm>
#include <cstring>

#include "platform/system/file_system.h"

namespace Zarngen {

CStreamDevice::~CStreamDevice() = default;

CFileDevice::CFileDevice(platform::CFile& file) : m_file(file) {}
// m_owned is declared before m_file, so the pointer is already in place when the reference binds
// to *m_owned. The pointer passed in must not be null.
CFileDevice::CFileDevice(std::unique_ptr<platform::CFile> file)
    : m_owned(std::move(file)), m_file(*m_owned) {}
// Defined here because the header only forward-declares CFile, and unique_ptr needs the complete
// type to delete it.
CFileDevice::~CFileDevice() = default;
std::size_t CFileDevice::Read(void* buffer, std::size_t count) {
    return m_file.Read(buffer, count);
}
bool CFileDevice::Write(const void* buffer, std::size_t count) {
    return m_file.Write(buffer, count);
}
bool CFileDevice::Seek(std::uint64_t position) {
    return m_file.Seek(position);
}
std::uint64_t CFileDevice::Position() const {
    return m_file.Position();
}
std::uint64_t CFileDevice::Size() const {
    return m_file.Size();
}
bool CFileDevice::Flush() {
    return m_file.IsOpen();
}
std::string CFileDevice::Name() const {
    return m_file.Path().string();
}

CMemoryDevice::CMemoryDevice(std::string name) : m_writable(true), m_name(std::move(name)) {}

CMemoryDevice::CMemoryDevice(std::span<const std::uint8_t> bytes, std::string name)
    : m_view(bytes), m_writable(false), m_name(std::move(name)) {}

std::size_t CMemoryDevice::Read(void* buffer, std::size_t count) {
    // The count is clamped to what is left: with 10 bytes and the position at 8, a read of 4
    // copies 2 and the next read answers 0.
    if (m_position >= m_view.size()) return 0;
    std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(count, m_view.size() - m_position));
    if (n != 0) std::memcpy(buffer, m_view.data() + m_position, n);
    m_position += n;
    return n;
}

bool CMemoryDevice::Write(const void* buffer, std::size_t count) {
    if (!m_writable) return false;
    if (count == 0) return true;
    std::uint64_t end = m_position + count;
    // Seek refuses positions past the end, so growth leaves no gap: 4 bytes written at 8 of 10
    // overwrite two and extend the block to 12.
    if (end > m_owned.size()) m_owned.resize(static_cast<std::size_t>(end));
    std::memcpy(m_owned.data() + m_position, buffer, count);
    m_position = end;
    // Growth can move the storage, and Read, Seek and Size go by the view, so it is taken anew.
    m_view = std::span<const std::uint8_t>(m_owned);
    return true;
}

bool CMemoryDevice::Seek(std::uint64_t position) {
    if (position > m_view.size()) return false;
    m_position = position;
    return true;
}

} // namespace Zarngen
