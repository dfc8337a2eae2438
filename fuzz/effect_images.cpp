// Fuzzes the saved images of emitters, lights, souls and dropped items: the
// first byte picks the image; an accepted image written again and read back
// must give the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "game/combat/effects.h"

namespace {

using namespace Brask;

// Compares two written images, not the input with the first one, so bytes that the reader ignores
// or changes do not count as a difference. Both callables must use the same table slot, as write
// takes its data from what read stored there.
template <typename Read, typename Write>
void RoundTrip(std::size_t size, const std::uint8_t* data, std::size_t length, Read read, Write write) {
    std::vector<std::uint8_t> image(size, 0);
    // Short input leaves the zero tail in place and long input is cut, so read has exactly size
    // bytes behind its pointer.
    std::memcpy(image.data(), data, length < size ? length : size);
    if (!read(image.data())) return;
    std::vector<std::uint8_t> first(size, 0);
    write(first.data());
    // Raw input may be refused, but an image written from an accepted record must be accepted.
    if (!read(first.data())) std::abort();
    std::vector<std::uint8_t> second(size, 0);
    write(second.data());
    if (first != second) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::uint8_t* image = data + 1;
    const std::size_t length = size - 1;
    // The remainder picks the image: a first byte of 6 gives 6 % 4 = 2, a soul. Each case reads
    // into and writes from slot 0 of its own table.
    switch (data[0] % 4) {
    case 0:
        RoundTrip(
            SFX_EMITTER_IMAGE_SIZE, image, length,
            [](const std::uint8_t* in) { return ReadSfxEmitterImage(0, in); },
            [](std::uint8_t* out) { WriteSfxEmitterImage(TabSfx[0], out); });
        break;
    case 1:
        RoundTrip(
            REAL_TIME_LIGHT_IMAGE_SIZE, image, length,
            [](const std::uint8_t* in) { return ReadRealTimeLightImage(0, in); },
            [](std::uint8_t* out) { WriteRealTimeLightImage(TabRealTimeLight[0], out); });
        break;
    case 2:
        RoundTrip(
            SOUL_IMAGE_SIZE, image, length, [](const std::uint8_t* in) { return ReadSoulImage(0, in); },
            [](std::uint8_t* out) { WriteSoulImage(TabSoul[0], out); });
        break;
    default:
        RoundTrip(
            DROPPED_ITEM_IMAGE_SIZE, image, length,
            [](const std::uint8_t* in) { return ReadDroppedItemImage(0, in); },
            [](std::uint8_t* out) { WriteDroppedItemImage(TabItems[0], out); });
        break;
    }
    return 0;
}
