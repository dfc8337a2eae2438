/*
 * Translates between code page bytes and Unicode. Windows-1252 goes through a table built at
 * compile time; double-byte pairs go through iconv once and are then answered from a cache guarded
 * by a mutex. DecodeChar is the step a text loop repeats: it sorts a byte into ASCII, single or
 * lead, and reports how far to advance. EncodeUtf8 runs the same conversion helper the other way,
 * over a whole string.
 */
#include "platform/text/code_page.h"

#include <iconv.h>

#include <array>
#include <cerrno>
#include <mutex>
#include <unordered_map>

namespace platform {

namespace {

// 0x80 to 0x9F of Windows-1252; the rest of the page equals Latin-1.
constexpr std::array<char16_t, 32> kCp1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Pages outside the four double-byte ones encode as Windows-1252, which is also how DecodeChar
// reads them.
const char* IconvName(std::uint32_t codePage) {
    switch (codePage) {
    case 932:
        return "CP932";
    case 936:
        return "CP936";
    case 949:
        return "CP949";
    case 950:
        return "CP950";
    default:
        return "CP1252";
    }
}

// Runs one iconv conversion of the whole input; false on any failure.
bool Convert(const char* to, const char* from, std::string_view in, std::string& out) {
    out.clear();
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) return false;
    // Four output bytes per input byte plus 16: a two-byte pair gets 24. Output that still did not
    // fit would make iconv fail, so the result is refused, not cut short.
    std::string buffer(in.size() * 4 + 16, '\0');
    char* src = const_cast<char*>(in.data());
    std::size_t srcLeft = in.size();
    char* dst = buffer.data();
    std::size_t dstLeft = buffer.size();
    const std::size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
    bool ok = r != static_cast<std::size_t>(-1) && srcLeft == 0;
    // A conversion that answers a count of irreversible replacements is refused too.
    if (ok && r != 0) ok = false;
    // A call without input writes out what the converter still holds, so it has to come before the
    // output length is taken.
    if (ok) ok = iconv(cd, nullptr, nullptr, &dst, &dstLeft) != static_cast<std::size_t>(-1);
    iconv_close(cd);
    if (!ok) return false;
    out.assign(buffer.data(), buffer.size() - dstLeft);
    return true;
}

// Decoded pairs of each double-byte code page, filled as they are met.
char32_t DecodePair(std::uint32_t codePage, std::uint8_t lead, std::uint8_t trail) {
    static std::mutex mutex;
    static std::unordered_map<std::uint32_t, char32_t> cache;
    // Page, lead and trail share one key without overlap: page 932 with bytes 0x82 0xA0 gives
    // 0x03A482A0.
    const std::uint32_t key = codePage << 16 | std::uint32_t(lead) << 8 | trail;
    std::lock_guard<std::mutex> lock(mutex);
    if (auto it = cache.find(key); it != cache.end()) return it->second;
    const char pair[2] = {static_cast<char>(lead), static_cast<char>(trail)};
    std::string utf32;
    char32_t code = 0xFFFD;
    if (Convert("UTF-32LE", IconvName(codePage), std::string_view(pair, 2), utf32) && utf32.size() == 4)
        code = char32_t(std::uint8_t(utf32[0])) | char32_t(std::uint8_t(utf32[1])) << 8 |
               char32_t(std::uint8_t(utf32[2])) << 16 | char32_t(std::uint8_t(utf32[3])) << 24;
    // Failures are stored too, as U+FFFD, so an undefined pair costs one conversion and not one
    // per use.
    cache.emplace(key, code);
    return code;
}

// The whole page: bytes to Unicode.
constexpr std::array<char16_t, 256> kCp1252 = [] {
    std::array<char16_t, 256> table{};
    // Byte 0x85 takes entry 5 of the short table, 0x2026; byte 0xE9 keeps its own value.
    for (unsigned b = 0; b < 256; ++b)
        table[b] = b >= 0x80 && b < 0xA0 ? kCp1252High[b - 0x80] : static_cast<char16_t>(b);
    return table;
}();

} // namespace

char32_t Cp1252ToUnicode(std::uint8_t byte) {
    return kCp1252[byte];
}

std::uint32_t CodePageOfCharSet(std::int32_t charSet) {
    switch (charSet) {
    case charset::ShiftJis:
        return 932;
    case charset::Hangul:
        return 949;
    case charset::Gb2312:
        return 936;
    case charset::ChineseBig5:
        return 950;
    default:
        return 1252;
    }
}

bool IsDoubleByteCodePage(std::uint32_t codePage) {
    return codePage == 932 || codePage == 936 || codePage == 949 || codePage == 950;
}

bool IsLeadByte(std::uint32_t codePage, std::uint8_t byte) {
    switch (codePage) {
    case 932:
        return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
    case 936:
    case 949:
    case 950:
        return byte >= 0x81 && byte <= 0xFE;
    default:
        return false;
    }
}

DecodedChar DecodeChar(std::uint32_t codePage, const char* text, std::size_t length) {
    // The empty answer has code 0 but length 1, so a loop that adds the length still moves on.
    if (!text || length == 0) return {};
    const auto lead = static_cast<std::uint8_t>(text[0]);
    if (!IsDoubleByteCodePage(codePage)) return {Cp1252ToUnicode(lead), 1};
    if (lead < 0x80) return {lead, 1};
    // In page 932 byte 0xB1 lies 0x10 above 0xA1 and becomes 0xFF71; other stray high bytes become
    // U+FFFD.
    if (!IsLeadByte(codePage, lead)) {
        // Single-byte characters above ASCII (half-width katakana of 932).
        if (codePage == 932 && lead >= 0xA1 && lead <= 0xDF) return {char32_t(0xFF61 + (lead - 0xA1)), 1};
        return {0xFFFD, 1};
    }
    if (length < 2 || text[1] == 0) return {0xFFFD, 1};
    return {DecodePair(codePage, lead, static_cast<std::uint8_t>(text[1])), 2};
}

bool EncodeUtf8(std::uint32_t codePage, std::string_view utf8, std::string& out) {
    return Convert(IconvName(codePage), "UTF-8", utf8, out);
}

} // namespace platform
