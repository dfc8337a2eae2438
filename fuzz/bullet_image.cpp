// Fuzzes the saved bullet image: an accepted image written again and read
// back must give the same bytes; a refused one leaves the slot free.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "game/combat/bullets.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace Brask;
    std::uint8_t image[BULLET_IMAGE_SIZE] = {};
    std::memcpy(image, data, size < BULLET_IMAGE_SIZE ? size : BULLET_IMAGE_SIZE);
    if (!ReadBulletImage(0, image)) {
        if (TabBullet[0].state != BULLET_FREE) std::abort();
        return 0;
    }
    std::uint8_t first[BULLET_IMAGE_SIZE];
    WriteBulletImage(TabBullet[0], first);
    if (!ReadBulletImage(0, first)) std::abort();
    std::uint8_t second[BULLET_IMAGE_SIZE];
    WriteBulletImage(TabBullet[0], second);
    if (std::memcmp(first, second, BULLET_IMAGE_SIZE) != 0) std::abort();
    FreeBullet(0);
    return 0;
}
