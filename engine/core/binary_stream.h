// TEMPORARY stand-in until the archives branch lands.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>
namespace Zarngen {
class CBinaryInputStream {
public:
    virtual ~CBinaryInputStream() = default;
    virtual std::size_t Read(void* dst, std::size_t n) = 0;
    virtual std::uint64_t Remaining() const = 0;
};
class CMemoryInputStream : public CBinaryInputStream {
public:
    CMemoryInputStream(const void* d, std::size_t n) : m_data(static_cast<const std::uint8_t*>(d)), m_size(n) {}
    std::size_t Read(void* dst, std::size_t n) override { if (n > m_size - m_pos) n = m_size - m_pos; std::memcpy(dst, m_data + m_pos, n); m_pos += n; return n; }
    std::uint64_t Remaining() const override { return m_size - m_pos; }
    std::size_t Position() const { return m_pos; }
private:
    const std::uint8_t* m_data; std::size_t m_size; std::size_t m_pos = 0;
};
class CBinaryOutputStream {
public:
    virtual ~CBinaryOutputStream() = default;
    virtual void Write(const void* src, std::size_t n) = 0;
};
class CMemoryOutputStream : public CBinaryOutputStream {
public:
    void Write(const void* src, std::size_t n) override { auto p = static_cast<const std::uint8_t*>(src); m_bytes.insert(m_bytes.end(), p, p + n); }
    std::vector<std::uint8_t> m_bytes;
};
}
