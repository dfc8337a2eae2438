// The buffered archive stream.
#include "engine/core/archive_stream.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "engine/core/exception.h"

namespace Zarngen {
namespace {

// Copying the bytes avoids an unaligned read through a cast pointer. No swap is done, so the
// assertion stops a build for a big-endian host.
template <typename T> T FromLittle(const std::uint8_t* bytes) {
    static_assert(std::endian::native == std::endian::little, "little-endian host expected");
    T value;
    std::memcpy(&value, bytes, sizeof(T));
    return value;
}

// Windows-1252 bytes 0x80 to 0x9F and the characters they stand for
// (0 where the byte is unassigned and stands for itself).
constexpr std::uint16_t kHighControls[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                             0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                             0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                             0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

} // namespace

// Maps one UTF-16 unit to a Windows-1252 byte. ASCII and 0xA0 to 0xFF pass unchanged, and the rest
// is searched in the table: 0x20AC is entry 0 and becomes 0x80.
char ConvertWideToAnsi(std::uint16_t unit) {
    if (unit < 0x80 || (unit >= 0xA0 && unit <= 0xFF)) return static_cast<char>(unit);
    for (int i = 0; i < 32; ++i) {
        if (kHighControls[i] == unit) return static_cast<char>(0x80 + i);
        // An unassigned slot keeps its own value, so 0x81 stays 0x81, while 0x80 ends as '?'
        // because its slot belongs to 0x20AC. A zero unit has already returned above and cannot
        // match the empty slots.
        if (kHighControls[i] == 0 && unit == 0x80 + i) return static_cast<char>(unit);
    }
    return '?';
}

CArchiveStream::CArchiveStream(CStreamDevice& device, Mode mode, std::size_t bufferSize)
    : m_device(device), m_mode(mode), m_buffer(std::max<std::size_t>(bufferSize, 16)) {}

CArchiveStream::~CArchiveStream() {
    if (m_mode == Mode::Store && !m_closed && m_pos != 0) {
        // Errors cannot be raised here; Close reports them.
        m_device.Write(m_buffer.data(), m_pos);
        m_device.Flush();
    }
}

void CArchiveStream::FailEnd() const {
    throw CException(Name() + ": unexpected end of data");
}
void CArchiveStream::FailWrite() const {
    throw CException(Name() + ": write failed");
}

void CArchiveStream::RequireLoad() const {
    if (m_mode != Mode::Load) throw CException(Name() + ": reading from a storing stream");
}
void CArchiveStream::RequireStore() const {
    if (m_mode != Mode::Store || m_closed)
        throw CException(Name() + ": writing to a loading or closed stream");
}

// The logical position, not the device's. When loading, the device is ahead by the unread bytes:
// after a refill of 4096 with 10 consumed, 4096 - 4086 = 10. When storing, it is behind by the
// m_pos bytes still buffered.
std::uint64_t CArchiveStream::Position() const {
    if (m_mode == Mode::Load) return m_device.Position() - (m_end - m_pos);
    return m_device.Position() + m_pos;
}

std::uint64_t CArchiveStream::BytesLeft() const {
    if (m_mode != Mode::Load) return 0;
    std::uint64_t size = m_device.Size();
    std::uint64_t pos = m_device.Position();
    // Unread buffered bytes plus what the device still holds. The comparison keeps the unsigned
    // subtraction from wrapping when the position is past the size.
    return (m_end - m_pos) + (size > pos ? size - pos : 0);
}

// ---- loading ---------------------------------------------------------------

void CArchiveStream::Read(void* buffer, std::size_t count) {
    RequireLoad();
    auto* out = static_cast<std::uint8_t*>(buffer);
    while (count != 0) {
        // Buffered bytes are used up before the device is touched, which keeps the order. With a
        // 16-byte buffer holding 4 unread bytes, a read of 30 takes those 4 and then fetches the
        // other 26 directly.
        if (m_pos == m_end) {
            if (count >= m_buffer.size()) {
                // Large blocks go straight to the caller.
                if (m_device.Read(out, count) != count) FailEnd();
                return;
            }
            m_pos = 0;
            // A short refill is accepted and the loop goes round again; a refill of nothing is the
            // end of the data. The caller's buffer may be partly filled when that throws.
            m_end = m_device.Read(m_buffer.data(), m_buffer.size());
            if (m_end == 0) FailEnd();
        }
        std::size_t n = std::min(count, m_end - m_pos);
        std::memcpy(out, m_buffer.data() + m_pos, n);
        m_pos += n;
        out += n;
        count -= n;
    }
}

std::uint8_t CArchiveStream::ReadUInt8() {
    std::uint8_t v;
    Read(&v, 1);
    return v;
}

#define BRASK_READ_LE(Type, Name)                                                                            \
    Type CArchiveStream::Name() {                                                                            \
        std::uint8_t bytes[sizeof(Type)];                                                                    \
        Read(bytes, sizeof(Type));                                                                           \
        return FromLittle<Type>(bytes);                                                                      \
    }
BRASK_READ_LE(std::int16_t, ReadInt16)
BRASK_READ_LE(std::uint16_t, ReadUInt16)
BRASK_READ_LE(std::int32_t, ReadInt32)
BRASK_READ_LE(std::uint32_t, ReadUInt32)
BRASK_READ_LE(float, ReadFloat)
BRASK_READ_LE(double, ReadDouble)
#undef BRASK_READ_LE

std::uint32_t CArchiveStream::ReadTime() {
    return ReadUInt32();
}

// Decodes the length prefix that grows with the value: one byte below 0xFF, else 0xFF and 16 bits,
// else 0xFFFF and 32 bits. The 16-bit value 0xFFFE marks two-byte characters, and the length then
// starts afresh: FF 2C 01 is 300 bytes, FF FE FF 05 is 5 wide characters.
std::uint32_t CArchiveStream::ReadStringLength(bool& wide) {
    wide = false;
    for (;;) {
        std::uint8_t b = ReadUInt8();
        if (b < 0xFF) return b;
        std::uint16_t w = ReadUInt16();
        if (w == 0xFFFE) {
            // A second marker is refused, so the loop goes round at most twice.
            if (wide) throw CException(Name() + ": invalid string length");
            wide = true;
            continue;
        }
        if (w < 0xFFFF) return w;
        return ReadUInt32();
    }
}

std::string CArchiveStream::ReadString() {
    bool wide = false;
    std::uint32_t length = ReadStringLength(wide);
    // Computed in 64 bits: a wide length of 0x80000000 would double to 0 in 32 bits and pass the
    // check below. That check comes before the allocation, so a corrupt length cannot ask for more
    // than the stream holds.
    std::uint64_t bytes = wide ? std::uint64_t(length) * 2 : length;
    if (bytes > BytesLeft()) FailEnd();
    std::string text(length, '\0');
    if (!wide) {
        Read(text.data(), length);
        return text;
    }
    // Each 16-bit unit gives one byte, so a surrogate pair becomes two question marks.
    for (std::uint32_t i = 0; i < length; ++i)
        text[i] = ConvertWideToAnsi(ReadUInt16());
    return text;
}

// A count is 16 bits, with 0xFFFF as the escape to a 32-bit value that follows.
std::uint32_t CArchiveStream::ReadCount() {
    std::uint16_t w = ReadUInt16();
    if (w != 0xFFFF) return w;
    return ReadUInt32();
}

std::vector<std::uint8_t> CArchiveStream::ReadByteArray() {
    std::uint32_t count = ReadCount();
    if (count > BytesLeft()) FailEnd();
    std::vector<std::uint8_t> bytes(count);
    Read(bytes.data(), count);
    return bytes;
}

std::vector<std::uint32_t> CArchiveStream::ReadWordArray() {
    std::uint32_t count = ReadCount();
    // Widened before multiplying, so a large count cannot wrap round and slip under the limit.
    if (std::uint64_t(count) * 4 > BytesLeft()) FailEnd();
    std::vector<std::uint32_t> words(count);
    for (std::uint32_t& w : words)
        w = ReadUInt32();
    return words;
}

std::vector<std::string> CArchiveStream::ReadStringList() {
    std::uint32_t count = ReadCount();
    // Every string takes at least its one-byte prefix.
    if (count > BytesLeft()) FailEnd();
    std::vector<std::string> strings;
    strings.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i)
        strings.push_back(ReadString());
    return strings;
}

// ---- storing ---------------------------------------------------------------

void CArchiveStream::Write(const void* buffer, std::size_t count) {
    RequireStore();
    const auto* in = static_cast<const std::uint8_t*>(buffer);
    // A block as large as the buffer bypasses it, but the pending bytes must go out first or they
    // would land after it.
    if (count >= m_buffer.size()) {
        Flush();
        if (!m_device.Write(in, count)) FailWrite();
        return;
    }
    while (count != 0) {
        if (m_pos == m_buffer.size()) Flush();
        std::size_t n = std::min(count, m_buffer.size() - m_pos);
        std::memcpy(m_buffer.data() + m_pos, in, n);
        m_pos += n;
        in += n;
        count -= n;
    }
}

void CArchiveStream::WriteUInt8(std::uint8_t value) {
    Write(&value, 1);
}
// This and the writers below store the value's memory as it is, which matches the readers on the
// little-endian host asserted in FromLittle.
void CArchiveStream::WriteInt16(std::int16_t value) {
    Write(&value, 2);
}
void CArchiveStream::WriteUInt16(std::uint16_t value) {
    Write(&value, 2);
}
void CArchiveStream::WriteInt32(std::int32_t value) {
    Write(&value, 4);
}
void CArchiveStream::WriteUInt32(std::uint32_t value) {
    Write(&value, 4);
}
void CArchiveStream::WriteFloat(float value) {
    Write(&value, 4);
}
void CArchiveStream::WriteDouble(double value) {
    Write(&value, 8);
}
void CArchiveStream::WriteTime(std::uint32_t seconds) {
    WriteUInt32(seconds);
}

void CArchiveStream::WriteString(std::string_view text) {
    if (text.size() > 0xFFFFFFFEu) throw CException(Name() + ": string too long");
    std::uint32_t n = static_cast<std::uint32_t>(text.size());
    // The limits leave the reader's escape values free: 254 is the single byte FE and 255 becomes
    // FF FF 00. A length of 65534 has to take the 32-bit form, since 0xFFFE in 16 bits would be
    // read as the wide marker.
    if (n < 0xFF) {
        WriteUInt8(static_cast<std::uint8_t>(n));
    } else if (n < 0xFFFE) {
        WriteUInt8(0xFF);
        WriteUInt16(static_cast<std::uint16_t>(n));
    } else {
        WriteUInt8(0xFF);
        WriteUInt16(0xFFFF);
        WriteUInt32(n);
    }
    Write(text.data(), text.size());
}

void CArchiveStream::WriteCount(std::uint32_t count) {
    // 65535 itself takes the long form, FF FF FF FF 00 00, because 0xFFFF is the escape in
    // ReadCount.
    if (count < 0xFFFF) {
        WriteUInt16(static_cast<std::uint16_t>(count));
    } else {
        WriteUInt16(0xFFFF);
        WriteUInt32(count);
    }
}

void CArchiveStream::WriteByteArray(std::span<const std::uint8_t> bytes) {
    if (bytes.size() > 0xFFFFFFFFu) throw CException(Name() + ": array too long");
    WriteCount(static_cast<std::uint32_t>(bytes.size()));
    Write(bytes.data(), bytes.size());
}

void CArchiveStream::WriteWordArray(std::span<const std::uint32_t> words) {
    if (words.size() > 0xFFFFFFFFu) throw CException(Name() + ": array too long");
    WriteCount(static_cast<std::uint32_t>(words.size()));
    for (std::uint32_t w : words)
        WriteUInt32(w);
}

void CArchiveStream::WriteStringList(std::span<const std::string> strings) {
    if (strings.size() > 0xFFFFFFFFu) throw CException(Name() + ": list too long");
    WriteCount(static_cast<std::uint32_t>(strings.size()));
    for (const std::string& s : strings)
        WriteString(s);
}

// Hands the buffered bytes to the device without flushing the device itself, which Close does. It
// does nothing on a loading or closed stream.
void CArchiveStream::Flush() {
    if (m_mode != Mode::Store || m_closed) return;
    if (m_pos != 0) {
        std::size_t n = m_pos;
        // Cleared before the write, so if that fails the destructor finds nothing pending and does
        // not send the same bytes again.
        m_pos = 0;
        if (!m_device.Write(m_buffer.data(), n)) FailWrite();
    }
}

// Call this on a storing stream to learn of write errors, since the destructor drops them. A
// second call does nothing more.
void CArchiveStream::Close() {
    if (m_mode == Mode::Store && !m_closed) {
        Flush();
        if (!m_device.Flush()) FailWrite();
    }
    // Reached only when both flushes succeeded; from here on RequireStore refuses writes.
    m_closed = true;
}

} // namespace Zarngen
