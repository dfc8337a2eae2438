// The serialisation stream shared by GTZ archives, index lists, level files,
// scripts, saves and text tables: little-endian values through a buffer over
// a file or a memory block, in load or store mode.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/stream_device.h"

namespace Zarngen {

class CArchiveStream {
  public:
    enum class Mode { Load, Store };
    static constexpr std::size_t DEFAULT_BUFFER_SIZE = 4096;

    // The stream starts at the device's current position.
    CArchiveStream(CStreamDevice& device, Mode mode, std::size_t bufferSize = DEFAULT_BUFFER_SIZE);
    // A storing stream flushes what is left; call Close to see write errors.
    ~CArchiveStream();
    CArchiveStream(const CArchiveStream&) = delete;
    CArchiveStream& operator=(const CArchiveStream&) = delete;

    bool IsLoading() const { return m_mode == Mode::Load; }
    bool IsStoring() const { return m_mode == Mode::Store; }
    CStreamDevice& Device() { return m_device; }
    // The device's name, for error messages.
    std::string Name() const { return m_device.Name(); }

    // The absolute position on the device of the next byte read or written.
    std::uint64_t Position() const;

    // Loading. Every read raises CException when the data ends before the
    // value does; nothing is read outside the device's bytes.
    void Read(void* buffer, std::size_t count);
    std::uint8_t ReadUInt8();
    std::int16_t ReadInt16();
    std::uint16_t ReadUInt16();
    std::int32_t ReadInt32();
    std::uint32_t ReadUInt32();
    float ReadFloat();
    double ReadDouble();
    // A time as 4-byte seconds since 1970.
    std::uint32_t ReadTime();
    // A length-prefixed string (the wide form is converted to Windows-1252).
    std::string ReadString();
    // A count: 16 bits below 0xFFFF, else 0xFFFF and 32 bits.
    std::uint32_t ReadCount();
    std::vector<std::uint8_t> ReadByteArray();
    // A count, then that many 32-bit words.
    std::vector<std::uint32_t> ReadWordArray();
    std::vector<std::string> ReadStringList();
    // Bytes between the position and the end of the device.
    std::uint64_t BytesLeft() const;

    // Storing. A failing write raises CException.
    void Write(const void* buffer, std::size_t count);
    void WriteUInt8(std::uint8_t value);
    void WriteInt16(std::int16_t value);
    void WriteUInt16(std::uint16_t value);
    void WriteInt32(std::int32_t value);
    void WriteUInt32(std::uint32_t value);
    void WriteFloat(float value);
    void WriteDouble(double value);
    void WriteTime(std::uint32_t seconds);
    void WriteString(std::string_view text);
    void WriteCount(std::uint32_t count);
    void WriteByteArray(std::span<const std::uint8_t> bytes);
    void WriteWordArray(std::span<const std::uint32_t> words);
    void WriteStringList(std::span<const std::string> strings);

    // Storing: hands the buffered bytes to the device. Loading: nothing.
    void Flush();
    // Flushes; the stream is not used afterwards.
    void Close();

  private:
    [[noreturn]] void FailEnd() const;
    [[noreturn]] void FailWrite() const;
    void RequireLoad() const;
    void RequireStore() const;
    std::uint32_t ReadStringLength(bool& wide);

    CStreamDevice& m_device;
    Mode m_mode;
    std::vector<std::uint8_t> m_buffer;
    std::size_t m_pos = 0; // next byte in the buffer
    std::size_t m_end = 0; // end of the loaded bytes (load mode)
    bool m_closed = false;
};

// Converts one UTF-16 code unit to its Windows-1252 byte ('?' when none).
char ConvertWideToAnsi(std::uint16_t unit);

} // namespace Zarngen
