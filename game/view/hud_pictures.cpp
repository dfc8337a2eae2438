// The HUD picture set: registry, corner sprites, the generated noise and band textures and the
// loaded scratch and scan-line pictures, with their release, restore and reload.
#include "game/view/hud_pictures.h"

#include <cstdlib>

#include "game/data/archive_set.h"
#include "game/data/picture.h"
#include "game/view/camera_noise.h"
#include "game/view/display_device.h"
#include "platform/display/surface.h"

namespace Brask {

// Holds the HUD's named pictures in a list, and six textures with their materials in a table: two
// filled pixel by pixel, four read from files. LoadHudPictures frees what is there, selects the
// objects archive and folder, then builds textures, registers pictures and gives the corner
// sprites theirs. After a display change, RestoreHudPictures recovers existing surfaces, while
// ReloadHudPictures builds and loads them again. All of it works on the globals below.
PictureList HudPictures;
std::int32_t HudPicturesLoaded = 0;
Sprite* CornerSprites[4] = {};
HudTexture HudTextures[HUD_TEXTURES];

namespace {

constexpr const char* HUD_FOLDER = "datas/objects/";

// Indexed by HudTextureId, so the order must follow that enum.
const char* const TEXTURE_NAMES[HUD_TEXTURES] = {"grezille", "TraitDefaut", "LBruit01",
                                                 "LBruit02", "LBruit03",    "ligne.tga"};
const char* const SCRATCH_FILES[3] = {"neige1.tga", "neige2.tga", "neige3.tga"};
// Same order as CornerSprites. Each name must match an entry of CORNER_AND_DRONE_PICTURES exactly,
// since the sprites find their pictures by it.
const char* const CORNER_NAMES[4] = {"HGcoin", "HDcoin", "BDcoin", "BGcoin"};

struct NamedFile {
    const char* name;
    const char* file;
};
const NamedFile SCREEN_PICTURES[] = {{"ecranC", "ecran_cote.tga"},
                                     {"ecranCont", "&Ecrans2.tga"},
                                     {"interphone", "&interphone.tga"},
                                     {"Logo", "&mini-logoA.tga"},
                                     {"LogoAdd", "mini-logoB.tga"}};
const NamedFile CORNER_AND_DRONE_PICTURES[] = {{"HGcoin", "coinhg.tga"},      {"HDcoin", "coinhd.tga"},
                                               {"BDcoin", "coinbd.tga"},      {"BGcoin", "coinbg.tga"},
                                               {"DroneI", "DroneInf.tga"},    {"DroneLS", "Drone_vie02.tga"},
                                               {"DroneLL", "Drone_vie01.tga"}};
const NamedFile METER_PICTURES[] = {
    {"Imeuble", "&audience_imm.tga"}, {"ImIndic", "audience_light.tga"}, {"ImAud", "audience_aud.tga"}};

// The material points at the texture in its own table entry, which is static storage, so the
// pointer stays good across reloads.
void SetUpMaterial(int id) {
    HudTexture& t = HudTextures[id];
    t.material.name = TEXTURE_NAMES[id];
    t.material.diffuse = Zarngen::Float4{1.0f, 1.0f, 1.0f, 1.0f};
    t.material.flags = HUD_TEXTURE_FLAGS;
    t.material.texture = &t.texture;
}

// A generated texture: created in the 16-bit colour format and filled through its device context.
void BuildSurface(int id, int width, int height, void (*fill)(platform::DeviceContext*, int, int)) {
    Zarngen::CDirectDrawSurface& surface = HudTextures[id].texture.surface;
    surface.Initialize(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height), TextureFormat16,
                       HUD_SURFACE_FLAGS);
    // Without a device context the surface is left unfilled, but the material is still set up.
    if (platform::DeviceContext* dc = surface.GetDC()) {
        fill(dc, width, height);
        surface.ReleaseDC(dc);
    }
    SetUpMaterial(id);
}

// Both load paths call SelectHudFolder before coming here, because the file names carry no folder.
void LoadTexture(int id, const char* file) {
    LoadPicture(file, HudTextures[id].texture.surface, 1);
    SetUpMaterial(id);
}

void SelectHudFolder() {
    SelectArchive(ARCHIVE_OBJECTS);
    DataDirectory = HUD_FOLDER;
}

void AddAll(const NamedFile* first, const NamedFile* last) {
    for (const NamedFile* p = first; p != last; ++p)
        AddHudPicture(p->name, p->file);
}

// Keeps the top five bits of each channel: red in bits 10 to 14, green in 5 to 9, blue in 0 to 4.
// Nothing is masked, so inputs must be at most 255; a larger red or green would spill out of its
// field, as would blue.
std::uint16_t Pack555(std::uint32_t r, std::uint32_t g, std::uint32_t b) {
    return static_cast<std::uint16_t>((r >> 3) << 10 | (g >> 3) << 5 | (b >> 3));
}

} // namespace

Picture* AddHudPicture(std::string_view name, std::string_view file) {
    return HudPictures.Add(name, file);
}

Picture* FindHudPicture(std::string_view name) {
    return HudPictures.Find(name);
}

void FillNoiseSurface(platform::DeviceContext* dc, int width, int height) {
    static std::uint16_t bits[NOISE_TEXTURE_SIZE * NOISE_TEXTURE_SIZE];
    // Only the product is checked against the buffer, so 256 x 64 would pass as well as 128 x 128.
    if (width <= 0 || height <= 0 || width * height > NOISE_TEXTURE_SIZE * NOISE_TEXTURE_SIZE) return;
    for (int i = 0; i < width * height; ++i) {
        // One draw feeds all three channels, which keeps the noise grey: g = 200 gives 25 in each
        // field, or 0x6739.
        const auto g = static_cast<std::uint32_t>(NoiseRandom() * 255.0f);
        bits[i] = Pack555(g, g, g);
    }
    platform::SetDIBitsToDevice(dc, 0, 0, width, height, bits);
}

void FillBandSurface(platform::DeviceContext* dc, int width, int height) {
    static std::uint16_t bits[BAND_TEXTURE_WIDTH * 64];
    if (width <= 0 || height <= 0 || width > BAND_TEXTURE_WIDTH || height > 64) return;
    for (int a = 0; a < height; ++a) {
        // A triangle peaking at row 8: b is 0 at row 0, 0.5 at row 4, 1 at row 8 and 0.125 at row
        // 15.
        const float b = 1.0f - static_cast<float>(std::abs(8 - a)) / 8.0f;
        // The ramp reaches 1 at b = 0.6 and stays flat above it. Row 4 gives about 0.83, while
        // rows 5 to 11 are at full tint: red 206, green 184, blue 63 before packing.
        const float c = b > 0.6f ? 1.0f : b * 1.6666666f;
        const float red = (1.0f - 0.1f * c) * (1.0f - 0.1f * c);
        const float green = (1.0f - 0.15f * c) * (1.0f - 0.15f * c);
        const float blue = (1.0f - 0.5f * c) * (1.0f - 0.5f * c);
        const std::uint16_t pixel =
            Pack555(static_cast<std::uint32_t>(red * 255.0f), static_cast<std::uint32_t>(green * 255.0f),
                    static_cast<std::uint32_t>(blue * 255.0f));
        for (int x = 0; x < width; ++x)
            bits[a * width + x] = pixel;
    }
    platform::SetDIBitsToDevice(dc, 0, 0, width, height, bits);
}

// The scan-line texture is not included; both callers load it themselves.
void CameraNoise() {
    BuildSurface(HUD_NOISE, NOISE_TEXTURE_SIZE, NOISE_TEXTURE_SIZE, FillNoiseSurface);
    BuildSurface(HUD_BAND, BAND_TEXTURE_WIDTH, BAND_TEXTURE_HEIGHT, FillBandSurface);
    for (int k = 0; k < 3; ++k)
        LoadTexture(HUD_SCRATCH_1 + k, SCRATCH_FILES[k]);
}

void LoadHudPictures() {
    // Starting from empty keeps a second load from leaking the corner sprites or listing the
    // pictures twice.
    FreeHudPictures(1);
    HudPicturesLoaded = 1;
    SelectHudFolder();
    CameraNoise();
    AddAll(std::begin(SCREEN_PICTURES), std::end(SCREEN_PICTURES));
    LoadTexture(HUD_SCAN_LINES, "ligne.tga");
    AddAll(std::begin(CORNER_AND_DRONE_PICTURES), std::end(CORNER_AND_DRONE_PICTURES));
    // Must follow the AddAll that registers the corner pictures, or the lookups would find none.
    for (int k = 0; k < 4; ++k) {
        CornerSprites[k] = new Sprite();
        CornerSprites[k]->SetPicture(FindHudPicture(CORNER_NAMES[k]));
    }
    AddAll(std::begin(METER_PICTURES), std::end(METER_PICTURES));
    HudPicturesLoaded = 1;
}

void FreeHudPictures(int deleteSprites) {
    // A release that keeps the sprites leaves the flag set, so ReloadHudPictures still runs
    // afterwards.
    if (deleteSprites) HudPicturesLoaded = 0;
    for (HudTexture& t : HudTextures)
        if (t.texture.surface.surface) t.texture.surface.Release();
    if (!deleteSprites) {
        HudPictures.ReleaseAll();
        return;
    }
    // The sprites go before the pictures they were given. Nulling the pointers lets this run again
    // without a double delete.
    for (Sprite*& sprite : CornerSprites) {
        delete sprite;
        sprite = nullptr;
    }
    HudPictures.Clear();
}

void RestoreHudPictures() {
    for (HudTexture& t : HudTextures)
        if (t.texture.surface.surface) t.texture.surface.RestoreIfLost();
    HudPictures.RestoreAll();
}

void ReloadHudPictures() {
    // After a full free, or before the first load, there is nothing to bring back.
    if (HudPicturesLoaded != 1) return;
    SelectHudFolder();
    CameraNoise();
    LoadTexture(HUD_SCAN_LINES, "ligne.tga");
    HudPictures.ReloadAll();
}

} // namespace Brask
