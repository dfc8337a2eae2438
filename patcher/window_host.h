// The window front end: one window that holds the dialogs in turn, drawn in
// software and presented to the window.
#pragma once

#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/image/memory_image.h"
#include "patcher/patch_dialog.h"
#include "platform/display/surface.h"
#include "platform/window/window.h"

namespace platform {
class Font;
}

namespace vorlpatch {

// A rectangle of client pixels; right and bottom exclusive.
struct PixelRect {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    int32_t Width() const { return right - left; }
    int32_t Height() const { return bottom - top; }
    bool Contains(int32_t x, int32_t y) const { return x >= left && x < right && y >= top && y < bottom; }
    int32_t CenterX() const { return (left + right) / 2; }
    int32_t CenterY() const { return (top + bottom) / 2; }
};

// Dialog units to client pixels: 1.5 pixels across, 1.625 down.
PixelRect DialogRect(int32_t x, int32_t y, int32_t width, int32_t height);

class CWindowHost final : public CPatchHost {
  public:
    enum class Screen { None, Main, Licence, Browser };
    enum class Control { Yes, No, LicenceText, Ok, Cancel, FolderList, Progress };

    CWindowHost();
    ~CWindowHost() override;
    CWindowHost(const CWindowHost&) = delete;
    CWindowHost& operator=(const CWindowHost&) = delete;

    // Creates the window; false when the backend has none.
    bool Open();

    void RunMain(CPatchDialog& dialog) override;
    int RunLicence(CLicenceDialog& dialog) override;
    bool RunBrowser(CFolderBrowser& browser) override;
    void MainChanged(CPatchDialog& dialog) override;

    // Where the browser starts (the working folder by default).
    void SetStartFolder(const std::filesystem::path& folder) { m_startFolder = folder; }
    // Called, after the frame is presented, whenever no input waits; false
    // means none will come and ends the dialog as cancelled. Without it the
    // sdl backend waits for events and the null backend ends the dialog.
    std::function<bool(CWindowHost&)> onIdle;

    platform::WindowHandle Window() const { return m_window; }
    Screen CurrentScreen() const { return m_screen; }
    PixelRect ControlRect(Control control) const;
    // The frame as drawn (r5g5b5).
    const Zarngen::CMemoryImage& Canvas() const { return m_canvas; }
    // The licence's first visible line and its wrapped lines.
    size_t LicenceTop() const { return m_licenceTop; }
    const std::vector<std::string>& LicenceLines() const { return m_licenceLines; }
    // The browser's selected row: 0 the parent folder, n subfolder n - 1.
    size_t BrowserSelection() const { return m_selection; }
    // The folder the browser showed last.
    const std::filesystem::path& LastBrowserFolder() const { return m_browserFolder; }

  private:
    struct Input {
        platform::RawInputEvent event;
        platform::WindowPoint at; // client pixels
    };
    static void OnRawInput(const platform::RawInputEvent& e);
    static intptr_t WindowProc(platform::WindowHandle w, uint32_t msg, uintptr_t wparam, intptr_t lparam);

    void Show(Screen screen);
    // Runs the current dialog until `done`; `cancel` ends it when the window
    // closes or no input will come.
    void Loop(const std::function<bool()>& done, const std::function<void(const Input&)>& handle,
              const std::function<void()>& cancel);
    void Pump();
    void Present();
    void Draw();
    void DrawMain();
    void DrawLicence();
    void DrawBrowser();
    void HandleLicence(const Input& in);
    void HandleBrowser(const Input& in);
    void ScrollLicence(int64_t lines);
    size_t LicenceRows() const;
    size_t BrowserRows() const;
    void SelectRow(size_t row);

    // Drawing helpers over the canvas.
    void Fill(const PixelRect& r, uint32_t rgb);
    void Frame(const PixelRect& r, uint32_t topLeft, uint32_t bottomRight);
    void Sunken(const PixelRect& r, uint32_t fill);
    void Button(const PixelRect& r, const char* label, bool pressed);
    // One line of text clipped to the rectangle; centred when asked.
    void Text(const PixelRect& r, std::string_view text, uint32_t rgb, bool centred = false,
              uint32_t background = 0xFFFFFFFF);
    int32_t TextWidth(std::string_view text);
    std::vector<std::string> Wrap(std::string_view text, int32_t width);

    platform::WindowHandle m_window = nullptr;
    platform::Font* m_font = nullptr;
    Zarngen::CMemoryImage m_canvas;
    Zarngen::CMemoryImage m_bitmap;
    bool m_hasBitmap = false;
    std::deque<Input> m_input;
    bool m_closeRequested = false;
    bool m_dirty = true;
    Screen m_screen = Screen::None;
    std::filesystem::path m_startFolder;
    int32_t m_lineHeight = 13;

    CPatchDialog* m_main = nullptr;
    CLicenceDialog* m_licence = nullptr;
    CFolderBrowser* m_browser = nullptr;
    std::vector<std::string> m_licenceLines;
    size_t m_licenceTop = 0;
    size_t m_selection = 0;
    size_t m_browserTop = 0;
    std::filesystem::path m_browserFolder;
    int m_pressed = -1;      // the control a button press started on
    int m_browserAnswer = 0; // IDOK or IDCANCEL once the browser is answered
};

} // namespace vorlpatch
