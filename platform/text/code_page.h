// Code pages of the text layer: single-byte text is Windows-1252; the
// double-byte character sets (128, 129, 134, 136) use code pages 932, 949,
// 936 and 950, decoded and encoded through the C library's iconv.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

namespace charset {
constexpr std::int32_t Ansi = 0;
constexpr std::int32_t Default = 1;
constexpr std::int32_t ShiftJis = 128;
constexpr std::int32_t Hangul = 129;
constexpr std::int32_t Gb2312 = 134;
constexpr std::int32_t ChineseBig5 = 136;
} // namespace charset

// The Unicode value of a Windows-1252 byte; the five bytes the code page
// leaves undefined map to the control characters of the same value.
char32_t Cp1252ToUnicode(std::uint8_t byte);

// The code page of a character set: 932, 949, 936, 950 for the double-byte
// sets, else 1252.
std::uint32_t CodePageOfCharSet(std::int32_t charSet);

// True for the double-byte code pages.
bool IsDoubleByteCodePage(std::uint32_t codePage);

// True when the byte starts a two-byte character in the code page (always
// false for single-byte code pages).
bool IsLeadByte(std::uint32_t codePage, std::uint8_t byte);

// One character decoded from a code page at text[0]: its Unicode value and
// its length in bytes (1 or 2). A lead byte at the end of the text, or before
// a zero byte, counts as one character. A pair the code page does not define
// decodes as U+FFFD.
struct DecodedChar {
    char32_t code = 0;
    std::uint32_t length = 1;
};
DecodedChar DecodeChar(std::uint32_t codePage, const char* text, std::size_t length);

// UTF-8 text encoded in the code page; false (out cleared) when a character
// has no place in it.
bool EncodeUtf8(std::uint32_t codePage, std::string_view utf8, std::string& out);

} // namespace platform
