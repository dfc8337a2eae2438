/*
 * Reads and writes single fields of the saved images at byte offsets, passing numbers to the
 * little-endian helpers and text to a bounded copy. No offset is checked, so the caller must keep
 * each field inside its buffer.
 */
#include "game/combat/effect_support.h"

#include "game/session/record_bytes.h"

namespace Brask {

void PutImageInt(std::uint8_t* out, std::size_t offset, std::int32_t v) {
    PutLe32(out + offset, static_cast<std::uint32_t>(v));
}
void PutImageFloat(std::uint8_t* out, std::size_t offset, float v) {
    PutLeFloat(out + offset, v);
}
std::int32_t GetImageInt(const std::uint8_t* in, std::size_t offset) {
    return static_cast<std::int32_t>(GetLe32(in + offset));
}
float GetImageFloat(const std::uint8_t* in, std::size_t offset) {
    return GetLeFloat(in + offset);
}
void PutImageVector(std::uint8_t* out, std::size_t offset, const Zarngen::CVector3& v) {
    PutLeFloat(out + offset, v.x);
    PutLeFloat(out + offset + 4, v.y);
    PutLeFloat(out + offset + 8, v.z);
}
Zarngen::CVector3 GetImageVector(const std::uint8_t* in, std::size_t offset) {
    return {GetLeFloat(in + offset), GetLeFloat(in + offset + 4), GetLeFloat(in + offset + 8)};
}
void PutImageText(std::uint8_t* out, std::size_t offset, std::size_t size, const char* text) {
    CopyBounded(reinterpret_cast<char*>(out + offset), size, text);
}
void GetImageText(const std::uint8_t* in, std::size_t offset, std::size_t size, char* text) {
    std::size_t n = 0;
    // Stops one byte short of the size, so a field without a closing zero still gives ended text:
    // size 3 yields at most two letters. The rest is zeroed, which clears older text.
    while (n + 1 < size && in[offset + n] != 0) {
        text[n] = static_cast<char>(in[offset + n]);
        ++n;
    }
    std::memset(text + n, 0, size - n);
}

} // namespace Brask
