// Reads arbitrary bytes as an installer file carrying a patch payload.
#include <cstddef>
#include <cstdint>

#include "patcher/patch_bitmap.h"
#include "patcher/patch_payload.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vorlpatch::CPatchPayload payload;
    if (!payload.Read({data, size})) return 0;
    if (const auto* picture = payload.Find(vorlpatch::ID_BITMAP_MAIN, "RT_BITMAP")) {
        Zarngen::CMemoryImage image;
        vorlpatch::DecodeBitmap(picture->bytes, image);
    }
    return 0;
}
