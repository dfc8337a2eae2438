// Records, flags and result codes of the display layer: what its drivers,
// surfaces and 3D devices take and answer.
#pragma once

#include <cstdint>
#include <cstring>

namespace platform {

// A call's answer: 0 for success, else a failure code.
using Result = std::uint32_t;

constexpr Result ResultOk = 0;
constexpr Result ResultFalse = 1;
constexpr Result ErrNotImplemented = 0x80004001; // also "unsupported"
constexpr Result ErrNoInterface = 0x80004002;
constexpr Result ErrGeneric = 0x80004005;
constexpr Result ErrOutOfMemory = 0x8007000E;
constexpr Result ErrInvalidParams = 0x80070057;
constexpr Result ErrNotInitialized = 0x800401F0;
constexpr Result ErrCannotAttachSurface = 0x8876000A;
constexpr Result ErrCurrentlyNotAvailable = 0x88760028;
constexpr Result ErrInvalidCaps = 0x88760064;
constexpr Result ErrInvalidMode = 0x88760078;
constexpr Result ErrInvalidObject = 0x88760082;
constexpr Result ErrInvalidPixelFormat = 0x88760091;
constexpr Result ErrInvalidRect = 0x88760096;
constexpr Result ErrNoCooperativeLevelSet = 0x887600D4;
constexpr Result ErrNoColorKey = 0x887600D7;
constexpr Result ErrNoExclusiveMode = 0x887600E1;
constexpr Result ErrNotFound = 0x887600FF;
constexpr Result ErrNoZBufferHw = 0x88760154;
constexpr Result ErrSurfaceAlreadyAttached = 0x8876019A;
constexpr Result ErrSurfaceBusy = 0x887601AE;
constexpr Result ErrSurfaceLost = 0x887601C2;
constexpr Result ErrUnsupportedFormat = 0x887601FE;
constexpr Result ErrWasStillDrawing = 0x8876021C;
constexpr Result ErrInvalidDriverGuid = 0x88760231;
constexpr Result ErrExclusiveModeAlreadySet = 0x88760245;
constexpr Result ErrNotFlippable = 0x88760246;
constexpr Result ErrNotLocked = 0x88760248;
constexpr Result ErrNoDc = 0x8876024A;
constexpr Result ErrWrongMode = 0x8876024B;
constexpr Result ErrDcAlreadyCreated = 0x8876026C;
constexpr Result ErrCannotCreateDc = 0x88760249;
constexpr Result ErrNotPalettized = 0x8876024D;
constexpr Result ErrNoPaletteAttached = 0x8876023C;
constexpr Result ErrPrimaryAlreadyExists = 0x88760234;
constexpr Result ErrImplicitlyCreated = 0x8876024C;
constexpr Result ErrNoAggregation = 0x80040110;
constexpr Result ErrTooManyVertices = 0x88760825;

// Answers of enumeration callbacks.
constexpr std::uint32_t EnumCancel = 0;
constexpr std::uint32_t EnumContinue = 1;

// A 16-byte identifier of a driver, a device or an interface.
struct Guid {
    std::uint32_t data1 = 0;
    std::uint16_t data2 = 0;
    std::uint16_t data3 = 0;
    std::uint8_t data4[8] = {};
};
inline bool operator==(const Guid& a, const Guid& b) {
    return std::memcmp(&a, &b, sizeof(Guid)) == 0;
}

// Interfaces that QueryInterface hands out.
namespace iid {
constexpr Guid Draw2{0xB3A6F3E0, 0x2B43, 0x11CF, {0xA2, 0xDE, 0x00, 0xAA, 0x00, 0xB9, 0x33, 0x56}};
constexpr Guid Draw4{0x9C59509A, 0x39BD, 0x11D1, {0x8C, 0x4A, 0x00, 0xC0, 0x4F, 0xD9, 0x30, 0xC5}};
constexpr Guid Draw7{0x15E65EC0, 0x3B9C, 0x11D2, {0xB9, 0x2F, 0x00, 0x60, 0x97, 0x97, 0xEA, 0x5B}};
constexpr Guid Surface3{0xDA044E00, 0x69B2, 0x11D0, {0xA1, 0xD5, 0x00, 0xAA, 0x00, 0xB8, 0xDF, 0xBB}};
constexpr Guid Surface4{0x0B2B8630, 0xAD35, 0x11D0, {0x8E, 0xA6, 0x00, 0x60, 0x97, 0x97, 0xEA, 0x5B}};
constexpr Guid Direct3D3{0xBB223240, 0xE72B, 0x11D0, {0xA9, 0xB4, 0x00, 0xAA, 0x00, 0xC0, 0x99, 0x3E}};
constexpr Guid Texture2{0x93281502, 0x8CF8, 0x11D0, {0x89, 0xAB, 0x00, 0xA0, 0xC9, 0x05, 0x41, 0x29}};
// The layer's own identifier for the gamma control of a primary surface.
constexpr Guid GammaControl{0x4E6B7A01, 0x5C2D, 0x4F10, {0x9A, 0x11, 0x62, 0x72, 0x61, 0x73, 0x6B, 0x01}};
// The music component and its interface (only created, never used).
constexpr Guid MusicClass{0x636B9F10, 0x0C7D, 0x11D1, {0x95, 0xB2, 0x00, 0x20, 0xAF, 0xDC, 0x74, 0x21}};
constexpr Guid Music{0x6536115A, 0x7B2D, 0x11D2, {0xBA, 0x18, 0x00, 0x00, 0xF8, 0x75, 0xAC, 0x12}};
} // namespace iid

// The device that draws nothing: listing it ends a device enumeration.
constexpr Guid NullDeviceGuid{0x8767DF22, 0xBACC, 0x11D1, {0x89, 0x69, 0x00, 0xA0, 0xC9, 0x06, 0x29, 0xA8}};
// The layer's hardware 3D device.
constexpr Guid HalDeviceGuid{0x4E6B7A02, 0x5C2D, 0x4F10, {0x9A, 0x11, 0x62, 0x72, 0x61, 0x73, 0x6B, 0x02}};

// Pixel layout of a surface (32-byte record).
struct PixelFormatDesc {
    std::uint32_t size = 32;
    std::uint32_t flags = 0;
    std::uint32_t fourCC = 0;
    std::uint32_t bitCount = 0;  // also the depth bits of a depth format
    std::uint32_t redMask = 0;   // also luminance mask, stencil bit depth
    std::uint32_t greenMask = 0; // also the depth mask
    std::uint32_t blueMask = 0;  // also the stencil mask
    std::uint32_t alphaMask = 0;
};

namespace pf {
constexpr std::uint32_t AlphaPixels = 0x1;
constexpr std::uint32_t Alpha = 0x2;
constexpr std::uint32_t FourCC = 0x4;
constexpr std::uint32_t PaletteIndexed4 = 0x8;
constexpr std::uint32_t PaletteIndexedTo8 = 0x10;
constexpr std::uint32_t PaletteIndexed8 = 0x20;
constexpr std::uint32_t Rgb = 0x40;
constexpr std::uint32_t ZBuffer = 0x400;
constexpr std::uint32_t PaletteIndexed1 = 0x800;
constexpr std::uint32_t PaletteIndexed2 = 0x1000;
constexpr std::uint32_t ZPixels = 0x2000;
constexpr std::uint32_t StencilBuffer = 0x4000;
constexpr std::uint32_t Luminance = 0x20000;
constexpr std::uint32_t BumpLuminance = 0x40000;
constexpr std::uint32_t BumpDuDv = 0x80000;
constexpr std::uint32_t AnyPaletteIndexed =
    PaletteIndexed1 | PaletteIndexed2 | PaletteIndexed4 | PaletteIndexedTo8 | PaletteIndexed8;
} // namespace pf

struct SurfaceCaps {
    std::uint32_t caps = 0;
    std::uint32_t caps2 = 0;
    std::uint32_t caps3 = 0;
    std::uint32_t caps4 = 0;
};

namespace caps {
constexpr std::uint32_t Complex = 0x8;
constexpr std::uint32_t Flip = 0x10;
constexpr std::uint32_t BackBuffer = 0x4;
constexpr std::uint32_t OffscreenPlain = 0x40;
constexpr std::uint32_t PrimarySurface = 0x200;
constexpr std::uint32_t SystemMemory = 0x800;
constexpr std::uint32_t Texture = 0x1000;
constexpr std::uint32_t Device3D = 0x2000;
constexpr std::uint32_t VideoMemory = 0x4000;
constexpr std::uint32_t ZBuffer = 0x20000;
constexpr std::uint32_t MipMap = 0x400000;
constexpr std::uint32_t AllocOnLoad = 0x4000000;
constexpr std::uint32_t LocalVideoMemory = 0x10000000;
constexpr std::uint32_t NonLocalVideoMemory = 0x20000000;
// caps2
constexpr std::uint32_t HintDynamic = 0x4;
constexpr std::uint32_t HintStatic = 0x8;
constexpr std::uint32_t TextureManage = 0x10;
constexpr std::uint32_t Opaque = 0x80;
} // namespace caps

// Description of a surface (124 bytes in the current layout; 108 in the older
// one, which the layer accepts for creation).
struct SurfaceDesc {
    std::uint32_t size = 124;
    std::uint32_t flags = 0;
    std::uint32_t height = 0;
    std::uint32_t width = 0;
    std::int32_t pitch = 0;       // bytes from one row to the next
    std::uint32_t linearSize = 0; // bytes of a compressed surface
    std::uint32_t backBufferCount = 0;
    std::uint32_t mipMapCount = 0;
    std::uint32_t alphaBitDepth = 0;
    void* surface = nullptr; // the memory, filled by Lock
    PixelFormatDesc pixelFormat;
    SurfaceCaps caps;
    std::uint32_t textureStage = 0;
};
constexpr std::uint32_t SurfaceDescSize = 124;
constexpr std::uint32_t OldSurfaceDescSize = 108;

namespace sd {
constexpr std::uint32_t Caps = 0x1;
constexpr std::uint32_t Height = 0x2;
constexpr std::uint32_t Width = 0x4;
constexpr std::uint32_t Pitch = 0x8;
constexpr std::uint32_t BackBufferCount = 0x20;
constexpr std::uint32_t LpSurface = 0x800;
constexpr std::uint32_t PixelFormat = 0x1000;
constexpr std::uint32_t MipMapCount = 0x20000;
constexpr std::uint32_t LinearSize = 0x80000;
constexpr std::uint32_t TextureStage = 0x100000;
} // namespace sd

// A rectangle with exclusive right and bottom edges.
struct Rect {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;
};

// Extra arguments of Blt (100 bytes in the original layout).
struct BltFx {
    std::uint32_t size = 100;
    std::uint32_t fillColor = 0; // a pixel of the destination's format
};

// A colour-key range, pixels of the surface's format (low to high inclusive).
struct ColorKey {
    std::uint32_t low = 0;
    std::uint32_t high = 0;
};
namespace ckey {
constexpr std::uint32_t SrcBlt = 0x8;
} // namespace ckey

namespace blt {
constexpr std::uint32_t ColorFill = 0x400;
constexpr std::uint32_t Wait = 0x01000000;
} // namespace blt

namespace lockf {
constexpr std::uint32_t Wait = 0x1;
}
namespace flipf {
constexpr std::uint32_t Wait = 0x1;
}

// Capabilities of a driver (380 bytes in the original layout).
struct DriverCaps {
    std::uint32_t size = 380;
    std::uint32_t caps = 0;
    std::uint32_t caps2 = 0;
    std::uint32_t ckeyCaps = 0;
    std::uint32_t fxCaps = 0;
    std::uint32_t paletteCaps = 0;
    std::uint32_t zBufferBitDepths = 0;
    std::uint32_t videoMemoryTotal = 0;
    std::uint32_t videoMemoryFree = 0;
    SurfaceCaps surfaceCaps;
};
constexpr std::uint32_t DriverCapsSize = 380;

namespace drivercaps {
constexpr std::uint32_t PrimaryGamma = 0x00020000;
constexpr std::uint32_t CanRenderWindowed = 0x00080000;
} // namespace drivercaps

namespace coop {
constexpr std::uint32_t FullScreen = 0x1;
constexpr std::uint32_t AllowReboot = 0x2;
constexpr std::uint32_t Normal = 0x8;
constexpr std::uint32_t Exclusive = 0x10;
} // namespace coop

namespace enumdrivers {
constexpr std::uint32_t AttachedSecondary = 0x1;
constexpr std::uint32_t DetachedSecondary = 0x2;
constexpr std::uint32_t NonDisplay = 0x4;
} // namespace enumdrivers
namespace enummodes {
constexpr std::uint32_t RefreshRates = 0x1;
constexpr std::uint32_t StandardVgaModes = 0x2;
} // namespace enummodes

namespace palcaps {
constexpr std::uint32_t Bits4 = 0x1;
constexpr std::uint32_t Bits8 = 0x4;
constexpr std::uint32_t Allow256 = 0x40;
constexpr std::uint32_t Bits1 = 0x100;
constexpr std::uint32_t Bits2 = 0x200;
} // namespace palcaps

// One palette entry as the palette stores it: red, green, blue, flags.
struct PaletteEntry {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    std::uint8_t flags = 0;
};

// Three tables of 256 16-bit levels; presentation maps each 8-bit channel
// value v to (table[v] >> 8).
struct GammaRamp {
    std::uint16_t red[256];
    std::uint16_t green[256];
    std::uint16_t blue[256];
};

// The display adapter's identity.
struct DeviceIdentifier {
    char driver[512] = {};
    char description[512] = {};
    std::uint32_t driverVersionLow = 0;
    std::uint32_t driverVersionHigh = 0;
    std::uint32_t vendorId = 0;
    std::uint32_t deviceId = 0;
    std::uint32_t subSysId = 0;
    std::uint32_t revision = 0;
    Guid deviceIdentifier;
};

// Triangle (or line) capabilities of a 3D device.
struct PrimitiveCaps {
    std::uint32_t size = 56;
    std::uint32_t miscCaps = 0;
    std::uint32_t rasterCaps = 0;
    std::uint32_t zCmpCaps = 0;
    std::uint32_t srcBlendCaps = 0;
    std::uint32_t destBlendCaps = 0;
    std::uint32_t alphaCmpCaps = 0;
    std::uint32_t shadeCaps = 0;
    std::uint32_t textureCaps = 0;
    std::uint32_t textureFilterCaps = 0;
    std::uint32_t textureBlendCaps = 0;
    std::uint32_t textureAddressCaps = 0;
    std::uint32_t stippleWidth = 0;
    std::uint32_t stippleHeight = 0;
};

// Description of a 3D device (252 bytes in the original layout).
struct DeviceDesc {
    std::uint32_t size = 252;
    std::uint32_t flags = 0; // nonzero: a hardware device
    std::uint32_t colorModel = 0;
    std::uint32_t devCaps = 0;
    std::uint32_t transformCaps = 0;
    std::uint32_t clipping = 0;
    std::uint32_t lightingCaps = 0;
    PrimitiveCaps lineCaps;
    PrimitiveCaps triCaps;
    std::uint32_t deviceRenderBitDepth = 0;
    std::uint32_t deviceZBufferBitDepth = 0;
    std::uint32_t maxBufferSize = 0;
    std::uint32_t maxVertexCount = 0;
    std::uint32_t minTextureWidth = 0;
    std::uint32_t minTextureHeight = 0;
    std::uint32_t maxTextureWidth = 0;
    std::uint32_t maxTextureHeight = 0;
    std::uint32_t minStippleWidth = 0;
    std::uint32_t maxStippleWidth = 0;
    std::uint32_t minStippleHeight = 0;
    std::uint32_t maxStippleHeight = 0;
    std::uint32_t maxTextureRepeat = 0;
    std::uint32_t maxTextureAspectRatio = 0;
    std::uint32_t maxAnisotropy = 0;
    float guardBandLeft = 0;
    float guardBandTop = 0;
    float guardBandRight = 0;
    float guardBandBottom = 0;
    float extentsAdjust = 0;
    std::uint32_t stencilCaps = 0;
    std::uint32_t fvfCaps = 0;
    std::uint32_t textureOpCaps = 0;
    std::uint16_t maxTextureBlendStages = 0;
    std::uint16_t maxSimultaneousTextures = 0;
};
constexpr std::uint32_t DeviceDescSize = 252;

namespace devcaps {
constexpr std::uint32_t FloatTlVertex = 0x1;
constexpr std::uint32_t TlVertexSystemMemory = 0x40;
constexpr std::uint32_t TlVertexVideoMemory = 0x80;
constexpr std::uint32_t TextureSystemMemory = 0x100;
constexpr std::uint32_t TextureVideoMemory = 0x200;
constexpr std::uint32_t DrawPrimTlVertex = 0x400;
constexpr std::uint32_t CanRenderAfterFlip = 0x800;
constexpr std::uint32_t TextureNonLocalVidMem = 0x1000;
constexpr std::uint32_t DrawPrimitives2 = 0x2000;
constexpr std::uint32_t HwRasterization = 0x80000;
} // namespace devcaps

namespace rastercaps {
constexpr std::uint32_t ZTest = 0x10;
constexpr std::uint32_t Fog = 0x80; // vertex fog
constexpr std::uint32_t ZBufferLessHsr = 0x8000;
constexpr std::uint32_t WBuffer = 0x40000;
} // namespace rastercaps
namespace cmpcaps {
constexpr std::uint32_t Never = 0x1;
constexpr std::uint32_t Less = 0x2;
constexpr std::uint32_t Equal = 0x4;
constexpr std::uint32_t LessEqual = 0x8;
constexpr std::uint32_t Greater = 0x10;
constexpr std::uint32_t NotEqual = 0x20;
constexpr std::uint32_t GreaterEqual = 0x40;
constexpr std::uint32_t Always = 0x80;
} // namespace cmpcaps

// The viewport rectangle and its clip volume (44 bytes).
struct ViewportDesc {
    std::uint32_t size = 44;
    std::uint32_t x = 0;
    std::uint32_t y = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    float clipX = 0;
    float clipY = 0;
    float clipWidth = 0;
    float clipHeight = 0;
    float minZ = 0;
    float maxZ = 0;
};
constexpr std::uint32_t ViewportDescSize = 44;

// A clear rectangle, exclusive at x2 and y2.
struct ClearRect {
    std::int32_t x1 = 0;
    std::int32_t y1 = 0;
    std::int32_t x2 = 0;
    std::int32_t y2 = 0;
};

namespace clearf {
constexpr std::uint32_t Target = 0x1;
constexpr std::uint32_t ZBuffer = 0x2;
constexpr std::uint32_t Stencil = 0x4;
} // namespace clearf

// A 4 x 4 matrix, row-major.
struct Matrix4 {
    float m[4][4] = {};
};

// The window a cooperative level or a clipper is given; the window layer's
// own handle, opaque here.
using WindowHandle = void*;

} // namespace platform
