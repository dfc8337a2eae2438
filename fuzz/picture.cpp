// Loads arbitrary bytes as a picture from a memory archive the way model
// textures are loaded: the first byte picks the name's sign and the divisor.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>

#include "engine/core/direct_draw.h"
#include "engine/core/direct_draw_surface.h"
#include "engine/core/dx_registry.h"
#include "engine/core/gtz_archive.h"
#include "game/data/archive_set.h"
#include "game/data/picture.h"

using namespace Zarngen;

namespace {

// The static keeps the first answer for the whole process, so a missing driver turns every later
// input away too.
bool SelectDriverOnce() {
    static const bool selected = [] {
        DirectXRegistry.CountIn();
        auto it = CDirectDraw::DriversBegin();
        if (it == CDirectDraw::DriversEnd()) return false;
        CDirectDraw::Driver(*it);
        return true;
    }();
    return selected;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The size test comes first because the choice byte is read below.
    if (size == 0 || !SelectDriverOnce()) return 0;
    static const char* const names[] = {"FUZZ.TGA", "&FUZZ.TGA", "@FUZZ.TGA", "FU@ZZ.TGA"};
    const std::uint8_t choice = data[0];
    const std::string name = names[choice & 3];
    // Bits 0 and 1 pick the name, bits 2 and 3 the divisor from 1 to 4: a byte of 14 gives
    // "@FUZZ.TGA" and divisor 4.
    const int divisor = 1 + ((choice >> 2) & 3);

    CGtzArchive archive;
    archive.MakeDirectory("DATAS/TEX");
    archive.CurrentDirectory()->AddFile(CGtzFile::FromBytes(GtzBytes(data + 1, data + size), name, 0));
    Brask::SelectArchive(&archive);
    // Names the folder the file was just put in, with its closing slash.
    Brask::DataDirectory = "DATAS/TEX/";
    CDirectDrawSurface texture;
    try {
        Brask::LoadPicture(name, texture, divisor);
    } catch (const std::exception&) {
    }
    // Runs after success and exception alike, while the archive is still selected.
    texture.Release();
    Brask::SelectArchive(nullptr);
    return 0;
}
