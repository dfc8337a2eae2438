// Byte helpers for tests that edit saved files: finding a text and a string
// as the archive stream stores it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/archive_stream.h"
#include "engine/core/stream_device.h"

namespace brask_test {

// The first place of `text` in `bytes` at or after `from`, or npos.
inline std::size_t Find(const std::vector<std::uint8_t>& bytes, const std::string& text,
                        std::size_t from = 0) {
    for (std::size_t i = from; i + text.size() <= bytes.size(); ++i)
        if (std::memcmp(bytes.data() + i, text.data(), text.size()) == 0) return i;
    return std::string::npos;
}

// A string as the archive stream writes it.
inline std::vector<std::uint8_t> Encoded(const std::string& text) {
    Zarngen::CMemoryDevice device;
    {
        Zarngen::CArchiveStream stream(device, Zarngen::CArchiveStream::Mode::Store);
        stream.WriteString(text);
        stream.Close();
    }
    return device.Bytes();
}

} // namespace brask_test
