// Fuzzes the saved character image: the checks of a restored image, then a
// read and a write that must give back the bytes (fire points are written 0).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "game/session/perso.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Brask::Perso perso;
    std::vector<std::uint8_t> image(Brask::PERSO_IMAGE_SIZE, 0);
    std::memcpy(image.data(), data, size < image.size() ? size : image.size());
    for (int i = 0; i < Brask::MAX_ATTACKS; ++i)
        std::memset(&image[9883 + Brask::ATTACK_DEF_SIZE * static_cast<std::size_t>(i) + 48], 0, 4);
    if (!Brask::CheckPersoImage(image.data()).empty()) return 0;
    Brask::DeserializePersoImage(perso, image.data());
    std::vector<std::uint8_t> again(Brask::PERSO_IMAGE_SIZE, 0);
    Brask::SerializePersoImage(perso, again.data());
    if (again != image) std::abort();
    return 0;
}
