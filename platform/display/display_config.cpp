// Defaults of the display configuration: the machine the game expects.
#include "platform/display/display_config.h"

namespace platform {

PixelFormatDesc RgbFormat(std::uint32_t bits, std::uint32_t r, std::uint32_t g, std::uint32_t b,
                          std::uint32_t a) {
    PixelFormatDesc f;
    // The alpha flag follows the mask, so omitting the last argument describes a format without
    // alpha.
    f.flags = pf::Rgb | (a ? pf::AlphaPixels : 0);
    f.bitCount = bits;
    f.redMask = r;
    f.greenMask = g;
    f.blueMask = b;
    f.alphaMask = a;
    return f;
}

// The depth mask travels in the green field, as the record shares its fields between layouts. The
// stencil fields stay 0.
PixelFormatDesc DepthPixelFormat(std::uint32_t bits, std::uint32_t mask) {
    PixelFormatDesc f;
    f.flags = pf::ZBuffer;
    f.bitCount = bits;
    f.greenMask = mask;
    return f;
}

// Fields not assigned here keep the zero defaults of DeviceDesc, so those capabilities read as
// absent.
DeviceDesc DefaultHardwareDeviceDesc() {
    DeviceDesc d;
    d.flags = 0x7FF;  // every field below is valid
    d.colorModel = 2; // RGB
    d.devCaps = devcaps::FloatTlVertex | devcaps::TlVertexSystemMemory | devcaps::TextureSystemMemory |
                devcaps::TextureVideoMemory | devcaps::DrawPrimTlVertex | devcaps::CanRenderAfterFlip |
                devcaps::DrawPrimitives2 | devcaps::HwRasterization;
    d.triCaps.rasterCaps = rastercaps::ZTest | rastercaps::Fog;
    d.triCaps.zCmpCaps = cmpcaps::Equal | cmpcaps::LessEqual | cmpcaps::Always;
    d.triCaps.alphaCmpCaps = cmpcaps::Greater | cmpcaps::GreaterEqual;
    d.triCaps.srcBlendCaps = 0x1FFF;
    d.triCaps.destBlendCaps = 0x1FFF;
    d.triCaps.shadeCaps = 0;
    d.triCaps.textureFilterCaps = 0x2 | 0x200; // linear min and mag
    d.triCaps.textureAddressCaps = 0x1 | 0x4;  // wrap, clamp
    // A copy, so it has to come after the last triangle capability is set; later changes to
    // triCaps would not reach lines.
    d.lineCaps = d.triCaps;
    d.deviceRenderBitDepth = 0x400 | 0x100; // 16 and 32 bits
    d.deviceZBufferBitDepth = 0x400 | 0x100;
    d.maxVertexCount = 65535;
    d.minTextureWidth = 1;
    d.minTextureHeight = 1;
    d.maxTextureWidth = 2048;
    d.maxTextureHeight = 2048;
    d.maxTextureRepeat = 2048;
    d.maxTextureAspectRatio = 2048;
    d.maxAnisotropy = 1;
    d.fvfCaps = 2; // two texture coordinate sets
    d.maxTextureBlendStages = 2;
    d.maxSimultaneousTextures = 2;
    return d;
}

// Zero flags mark a description that is not a hardware device, the counterpart of the nonzero
// flags above.
DeviceDesc DefaultEmulationDeviceDesc() {
    DeviceDesc d;
    d.flags = 0;
    return d;
}

namespace {
// Builds a fresh value for both first use and reset. Whatever is not assigned keeps its
// initializer from the header: calls succeed, no hook is set and the desktop is 1920 x 1080.
DisplayConfig MakeDefault() {
    DisplayConfig c;
    c.driverDescription = "Display driver";
    c.driverName = "display";
    c.hardwareCaps.caps2 = drivercaps::CanRenderWindowed | drivercaps::PrimaryGamma;
    c.hardwareCaps.zBufferBitDepths = 0x400 | 0x100;
    // 256 MiB in bytes, 268435456; all of it is reported free.
    c.hardwareCaps.videoMemoryTotal = 256u << 20;
    c.hardwareCaps.videoMemoryFree = 256u << 20;
    c.emulationCaps.caps2 = drivercaps::CanRenderWindowed;
    // Set before the loop below, which copies it into each mode; the modes are therefore all
    // 16-bit with 5 bits per colour.
    c.desktopFormat = RgbFormat(16, 0x7C00, 0x3E0, 0x1F);
    const std::uint32_t sizes[][2] = {{640, 480},  {800, 600},   {1024, 768}, {1152, 864},
                                      {1280, 960}, {1280, 1024}, {1600, 1200}};
    for (const auto& s : sizes)
        c.modes.push_back({s[0], s[1], 60, c.desktopFormat});

    DeviceEntry hal;
    hal.guid = HalDeviceGuid;
    hal.description = "Software rasterizer";
    hal.name = "Direct3D HAL";
    hal.hardware = DefaultHardwareDeviceDesc();
    hal.emulation = DefaultEmulationDeviceDesc();
    c.devices.push_back(hal);

    c.zBufferFormats = {DepthPixelFormat(16, 0xFFFF), DepthPixelFormat(32, 0xFFFFFFFF)};
    // In order, the bits for alpha, red, green and blue are 0-5-6-5, 0-5-5-5, 1-5-5-5, 4-4-4-4 and
    // 8-8-8-8.
    c.textureFormats = {RgbFormat(16, 0xF800, 0x7E0, 0x1F), RgbFormat(16, 0x7C00, 0x3E0, 0x1F),
                        RgbFormat(16, 0x7C00, 0x3E0, 0x1F, 0x8000), RgbFormat(16, 0xF00, 0xF0, 0xF, 0xF000),
                        RgbFormat(32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000)};
    return c;
}
} // namespace

// Built on the first call; later calls return the same object, so edits through the reference are
// seen by each later reader.
DisplayConfig& DisplayConfiguration() {
    static DisplayConfig config = MakeDefault();
    return config;
}

void ResetDisplayConfiguration() {
    // Assigns into the existing object, so references to the configuration stay valid, while
    // pointers and iterators into its old lists do not.
    DisplayConfiguration() = MakeDefault();
}

} // namespace platform
