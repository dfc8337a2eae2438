// The movie player's display side: the window (adopted or made here), the
// draw object, the primary and back buffer, the display's pixel format, the
// system-memory frame surfaces and their blits. Release frees exactly what
// was made here.
#pragma once

#include <cstdint>

#include "platform/display/display_types.h"
#include "platform/window/window.h"

namespace platform {
class DrawObject;
class Font;
class Surface;
} // namespace platform

namespace Zarngen {

constexpr const char* MOVIE_WINDOW_CLASS = "__DDMGRWC__";
constexpr const char* MOVIE_WINDOW_TITLE = "Tarrik 0.2";
// The window-long index of the window's user data.
constexpr int MOVIE_USER_DATA_INDEX = -21;

struct CPixelFormatInfo {
    std::int32_t totalBits = 0;
    std::int32_t bytesPerPixel = 0;
    std::int32_t redBits = 0, blueBits = 0, greenBits = 0, alphaBits = 0;
    std::int32_t redShift = 0, blueShift = 0, greenShift = 0, alphaShift = 0;
    std::uint32_t redMask = 0, blueMask = 0, greenMask = 0, alphaMask = 0;
    std::int32_t paletted = 0;

    bool FromSurfaceDesc(const platform::SurfaceDesc& desc);
    bool FromPixelFormat(const platform::PixelFormatDesc* format);
    void FromBits(int redBits, int greenBits, int blueBits, int redShift, int greenShift, int blueShift);
    void Update();
    std::uint32_t Pack(std::uint8_t r, std::uint8_t g, std::uint8_t b, bool withAlpha = false) const;
};

// The last result of a display-layer call made by the movie library.
extern platform::Result LastDirectXResult;

// The value stored at index -21 of a window (the layer keeps two extra words
// only), or 0.
std::intptr_t MovieWindowUserData(platform::WindowHandle window);

class CDisplayManager {
  public:
    // State flags.
    static constexpr std::uint32_t HAS_DRAW = 0x1, HAS_INSTANCE = 0x2, HAS_WINDOW = 0x4, HAS_CLASS = 0x8,
                                   HAS_PRIMARY = 0x40, HAS_PROC = 0x80, HAS_DRAW2 = 0x100,
                                   HAS_COOPERATIVE = 0x200, HOST_BACK_BUFFER = 0x1000,
                                   HAS_MOVIE_SIZE = 0x10000, HAS_PIXEL_FORMAT = 0x400000;
    // Owned flags.
    static constexpr std::uint32_t MADE_DRAW = 0x1, MADE_WINDOW = 0x4, MADE_CLASS = 0x8, MADE_PRIMARY = 0x40,
                                   DEFAULT_PROC = 0x80, MADE_DRAW2 = 0x100, MADE_COOPERATIVE = 0x200,
                                   FULL_SCREEN = 0x2000;

    CDisplayManager() { Reset(); }
    ~CDisplayManager() { Release(); }
    CDisplayManager(const CDisplayManager&) = delete;
    CDisplayManager& operator=(const CDisplayManager&) = delete;

    void Reset();
    void SetInstance(void* instance);
    void SetWindowProc(platform::WindowProc proc);
    void SetMovieSize(int width, int height, int bitsPerPixel);
    // Registers the own class (null name) or looks a class up; -31, -32.
    int RegisterClass(const char* className);
    int CreateOrAttachWindow(platform::WindowHandle host);
    int SetWindowLongAt(int index, std::intptr_t value);
    int SetDirectDraw(platform::DrawObject* draw);
    int SetDirectDraw2(platform::DrawObject* draw2);
    int SetSurfaces(platform::Surface* primary, platform::Surface* back);
    void SetCooperativeLevelOwned(bool byHost);
    int SetPixelFormat(const platform::PixelFormatDesc* format);
    int SetupWindowed();
    int SetupFullScreen();
    int Release();

    int CreateFrameSurface(int width, int height, platform::Surface** out);
    int BlitFrame(platform::Surface* surface, std::uint32_t flags);
    int Flip();
    int WaitVerticalBlank();
    int FillSurface(platform::Surface* surface, std::uint8_t r, std::uint8_t g, std::uint8_t b);
    std::uint32_t MakePixel(std::uint8_t r, std::uint8_t g, std::uint8_t b) const {
        return m_format.Pack(r, g, b);
    }
    int GetFrameBits() const;
    // A system-memory surface of the text's extent holding the text in the
    // colour (0x00BBGGRR) on black. Without a font: 18 high, bold, fixed
    // pitch, "Courier New" (the text layer's fallback when missing). -6 for
    // no text or no out surface.
    int CreateTextSurface(const char* text, platform::Font* font, std::uint32_t colour,
                          platform::Surface** out, int* width, int* height);
    void UpdateClientRect(platform::WindowHandle window);

    int GetClientWidth() const { return m_clientWidth; }
    int GetClientHeight() const { return m_clientHeight; }
    platform::WindowHandle GetWindow() const { return m_window; }
    platform::Surface* Primary() const { return m_primary; }
    platform::Surface* BackBuffer() const { return m_back; }
    platform::DrawObject* Draw() const { return m_draw; }
    const platform::WindowRect& ClientRect() const { return m_clientRect; }
    const platform::WindowRect& MovieRect() const { return m_movieRect; }
    const CPixelFormatInfo& PixelFormat() const { return m_format; }
    std::uint32_t StateFlags() const { return m_state; }
    std::uint32_t OwnedFlags() const { return m_owned; }
    const platform::WindowClass& WindowClassRecord() const { return m_class; }

  protected:
    std::uint32_t m_state = 0;
    std::uint32_t m_owned = 0;
    platform::DrawObject* m_draw = nullptr;
    void* m_instance = nullptr;
    platform::WindowClass m_class;
    platform::WindowHandle m_window = nullptr;
    platform::Surface* m_primary = nullptr;
    platform::Surface* m_back = nullptr;
    platform::WindowRect m_movieRect;
    int m_movieWidth = 0, m_movieHeight = 0, m_movieBits = 0;
    platform::WindowRect m_clientRect;
    int m_clientWidth = 0, m_clientHeight = 0;
    platform::SurfaceDesc m_desc;
    CPixelFormatInfo m_format;
};

// The full-screen mode for a movie size.
void MovieDisplayMode(int width, int height, int* modeWidth, int* modeHeight);

// Set when the manager's window moved; the next blit recomputes the client rectangle.
extern bool WindowMovedFlag;
std::intptr_t DisplayManagerWindowProc(platform::WindowHandle w, std::uint32_t msg, std::uintptr_t wp,
                                       std::intptr_t lp);

} // namespace Zarngen
