/*
 * Runs the patcher's dialogs in one window, drawing the controls itself on a 16-bit canvas.
 * Platform callbacks find the host through g_active and merely queue input or set flags; Loop
 * later takes these up, hands input to the current dialog's handler and repaints when the queue is
 * empty. Open must succeed before a dialog is run, since it creates the window and the font used
 * for measuring and drawing. The licence and browser dialogs can run while the main one is active,
 * and Show then brings the main screen back.
 */
#include "patcher/window_host.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

#include "engine/image/blit.h"
#include "engine/image/draw.h"
#include "patcher/patch_bitmap.h"
#include "platform/text/device_text.h"
#include "platform/text/font.h"

namespace vorlpatch {

namespace {

using Zarngen::ClipRect;

constexpr const char* WINDOW_CLASS = "VorlpatchDialog";
constexpr uint32_t WINDOW_STYLE = platform::WS_CAPTION | platform::WS_SYSMENU | platform::WS_MINIMIZEBOX;

// Colours as 0xRRGGBB.
constexpr uint32_t FACE = 0xC0C0C0, WHITE = 0xFFFFFF, BLACK = 0x000000, SHADOW = 0x808080, DARK = 0x404040,
                   HIGHLIGHT = 0x000080;

// Keyboard scan codes.
enum : uint32_t {
    KEY_ESCAPE = 0x01,
    KEY_BACKSPACE = 0x0E,
    KEY_ENTER = 0x1C,
    KEY_Y = 0x15,
    KEY_N = 0x31,
    // Extended keys have 0x80 added to the base scan code, so keypad Enter is 0x1C + 0x80 = 0x9C.
    KEY_PAD_ENTER = 0x9C,
    KEY_HOME = 0xC7,
    KEY_UP = 0xC8,
    KEY_PAGE_UP = 0xC9,
    KEY_END = 0xCF,
    KEY_DOWN = 0xD0,
    KEY_PAGE_DOWN = 0xD1,
};

constexpr int32_t SCROLL_WIDTH = 16;
// Rows moved for each 120 units of wheel travel.
constexpr int32_t WHEEL_LINES = 3;

// The window procedure and the input listener are plain functions without a context argument, so
// they reach the host through this pointer.
CWindowHost* g_active = nullptr;

// Client sizes of the dialogs, in dialog units.
struct DialogSize {
    int32_t width, height;
};
// DialogRect turns these into pixels: the main dialog's 200 by 151 becomes 300 by 245.
constexpr DialogSize MAIN_SIZE{200, 151}, LICENCE_SIZE{367, 215}, BROWSER_SIZE{200, 200};

int32_t Round(double v) {
    return static_cast<int32_t>(std::lround(v));
}

// Swaps red and blue for the text calls, which take 0xBBGGRR: 0x123456 becomes 0x563412.
uint32_t Bgr(uint32_t rgb) {
    return ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF);
}

// The control a press can start on.
enum PressTarget { PRESS_YES, PRESS_NO, PRESS_OK, PRESS_CANCEL };

} // namespace

// Rounds the edges rather than the size, so rectangles that touch in dialog units also touch in
// pixels. (0, 143, 199, 8) gives left 0, top 232, right 299, bottom 245; 298.5 rounds away from
// zero.
PixelRect DialogRect(int32_t x, int32_t y, int32_t width, int32_t height) {
    return PixelRect{Round(x * 1.5), Round(y * 1.625), Round((x + width) * 1.5), Round((y + height) * 1.625)};
}

CWindowHost::CWindowHost() = default;

CWindowHost::~CWindowHost() {
    if (m_window) platform::DestroyWindow(m_window);
    // A host whose Open was refused must not take the listener away from the one that is active.
    if (g_active == this) {
        platform::SetRawInputListener(nullptr);
        g_active = nullptr;
    }
    if (m_font) platform::DeleteFont(m_font);
}

bool CWindowHost::Open() {
    // The callbacks can serve a single host, so a second one is refused while another is active.
    if (g_active && g_active != this) return false;
    platform::WindowClass wc;
    wc.proc = &CWindowHost::WindowProc;
    wc.className = WINDOW_CLASS;
    // The class may remain from an earlier host, so it is registered only when it is not yet
    // known.
    if (!platform::GetClassInfo(WINDOW_CLASS, nullptr)) platform::RegisterClass(wc);
    // The size here is provisional; Show sets the real one for each screen.
    m_window = platform::CreateWindow(0, WINDOW_CLASS, APP_TITLE, WINDOW_STYLE, platform::CW_USEDEFAULT,
                                      platform::CW_USEDEFAULT, 320, 240);
    if (!m_window) return false;
    g_active = this;
    platform::SetRawInputListener(&CWindowHost::OnRawInput);

    platform::FontDesc desc;
    desc.height = 13;
    desc.faceName = "MS Sans Serif";
    m_font = platform::CreateFont(desc);
    platform::DeviceContext dc;
    platform::SelectFont(&dc, m_font);
    platform::TextMetrics metrics;
    // Without usable metrics m_lineHeight keeps its earlier value. The row counts divide by it, so
    // a height of zero must not get in.
    if (platform::GetTextMetrics(&dc, &metrics) && metrics.height > 0) m_lineHeight = metrics.height;
    return true;
}

// Queues the event with the pointer position in client coordinates, read now because the event is
// handled later, when the pointer may have moved. Pointer moves are not queued.
void CWindowHost::OnRawInput(const platform::RawInputEvent& e) {
    CWindowHost* host = g_active;
    if (!host || !host->m_window) return;
    if (e.kind != platform::RawInputEvent::Key && e.kind != platform::RawInputEvent::MouseButton &&
        e.kind != platform::RawInputEvent::MouseWheel)
        return;
    const platform::WindowPoint origin = platform::ClientToScreen(host->m_window, {0, 0});
    const platform::WindowPoint pointer = platform::GetPointerPosition();
    host->m_input.push_back({e, {pointer.x - origin.x, pointer.y - origin.y}});
}

intptr_t CWindowHost::WindowProc(platform::WindowHandle w, uint32_t msg, uintptr_t wparam, intptr_t lparam) {
    CWindowHost* host = g_active;
    if (host && msg == platform::WM_CLOSE) {
        // Returning here keeps WM_CLOSE from DefWindowProc, which would destroy the window. Loop
        // picks up the flag and runs the dialog's own cancel action.
        host->m_closeRequested = true;
        return 0;
    }
    // DefWindowProc still gets the paint message; the redraw itself is left to the loop.
    if (host && msg == platform::WM_PAINT) host->m_dirty = true;
    return platform::DefWindowProc(w, msg, wparam, lparam);
}

void CWindowHost::Pump() {
    platform::Message m;
    while (platform::PeekMessage(&m, true))
        platform::DispatchMessage(m);
}

void CWindowHost::Show(Screen screen) {
    m_screen = screen;
    const DialogSize size = screen == Screen::Licence   ? LICENCE_SIZE
                            : screen == Screen::Browser ? BROWSER_SIZE
                                                        : MAIN_SIZE;
    // The dialog size is the client area, so the outer size is worked out with the frame and
    // caption added.
    const PixelRect client = DialogRect(0, 0, size.width, size.height);
    const platform::WindowRect outer =
        platform::AdjustWindowRect({0, 0, client.right, client.bottom}, WINDOW_STYLE, false, 0);
    const platform::WindowRect work = platform::GetWorkArea();
    // Centres the window in the work area. The lower limit of 0 keeps the left and top edges
    // visible when the window is larger than that area.
    const int32_t x = work.left + std::max(0, (work.Width() - outer.Width()) / 2);
    const int32_t y = work.top + std::max(0, (work.Height() - outer.Height()) / 2);
    platform::SetWindowPos(m_window, platform::HWND_TOP, x, y, outer.Width(), outer.Height(),
                           platform::SWP_NOZORDER);
    platform::SetWindowTitle(m_window, screen == Screen::Licence ? CLicenceDialog::CAPTION : APP_TITLE);
    platform::ShowWindow(m_window, platform::SW_SHOW);
    // The canvas matches the client size and must stay R5G5B5: Text computes addresses with two
    // bytes a pixel and passes the matching colour masks.
    m_canvas.Create(client.right, client.bottom, Zarngen::PixelFormatFromId(Zarngen::PF_R5G5B5));
    m_dirty = true;
}

void CWindowHost::Present() {
    platform::FrameSource src;
    src.pixels = m_canvas.bits;
    src.width = static_cast<int32_t>(m_canvas.width);
    src.height = static_cast<int32_t>(m_canvas.height);
    src.pitchBytes = static_cast<int32_t>(m_canvas.RowBytes());
    platform::PresentToWindow(src, nullptr, nullptr);
}

void CWindowHost::Loop(const std::function<bool()>& done, const std::function<void(const Input&)>& handle,
                       const std::function<void()>& cancel) {
    // Each pass deals with one thing, a close request or one queued event, and then asks done()
    // again, so input left after the dialog has ended is not handled. Drawing waits until the
    // queue is empty, which gives one repaint for a burst of events.
    while (!done()) {
        Pump();
        if (m_closeRequested) {
            // Reset before cancel() so that one close request cancels once.
            m_closeRequested = false;
            cancel();
            continue;
        }
        if (!m_input.empty()) {
            const Input in = m_input.front();
            m_input.pop_front();
            handle(in);
            m_dirty = true;
            continue;
        }
        if (m_dirty) {
            Draw();
            Present();
            m_dirty = false;
        }
        // With nothing to do, onIdle decides whether to go on, and false cancels. Without it, the
        // Null backend cancels at once, as no user could end the dialog there; other backends
        // sleep briefly so as not to spin.
        if (onIdle) {
            if (!onIdle(*this)) cancel();
        } else if (platform::ActiveWindowBackend() == platform::WindowBackend::Null) {
            cancel();
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
}

// ---- the dialogs -----------------------------------------------------------------

void CWindowHost::RunMain(CPatchDialog& dialog) {
    m_main = &dialog;
    // Cleared first, so that a missing or undecodable picture leaves the plain background instead
    // of an earlier bitmap.
    m_hasBitmap = false;
    if (const PayloadEntry* picture = dialog.Payload().Find(ID_BITMAP_MAIN, "RT_BITMAP"))
        m_hasBitmap = DecodeBitmap(picture->bytes, m_bitmap);
    dialog.OnInitDialog();
    Show(Screen::Main);
    // Unlike Loop, this reads neither m_input nor m_closeRequested; it ends when the dialog
    // reports itself closed. The picture is presented before OnPaint, so the window has its
    // contents by the time the dialog acts.
    while (!dialog.Closed()) {
        Pump();
        Draw();
        Present();
        m_dirty = false;
        dialog.OnPaint();
    }
    platform::ShowWindow(m_window, platform::SW_HIDE);
    m_screen = Screen::None;
    m_main = nullptr;
}

int CWindowHost::RunLicence(CLicenceDialog& dialog) {
    m_licence = &dialog;
    dialog.OnInitDialog();
    Show(Screen::Licence);
    const PixelRect edit = ControlRect(Control::LicenceText);
    // The wrap width leaves out the scroll bar and a margin: the field is 527 pixels wide, so
    // lines are wrapped at 503 and fit the 505 that DrawLicence gives them.
    m_licenceLines = Wrap(dialog.EditText(), edit.Width() - SCROLL_WIDTH - 8);
    m_licenceTop = 0;
    m_pressed = -1;
    // Drops input queued for the previous screen, whose click positions refer to another layout.
    m_input.clear();
    // Closing the window counts as answering No.
    Loop([&] { return dialog.Ended(); }, [&](const Input& in) { HandleLicence(in); }, [&] { dialog.OnNo(); });
    m_licence = nullptr;
    // m_main is set while RunMain is active, so the main screen returns with its own size, title
    // and canvas.
    if (m_main) Show(Screen::Main);
    return dialog.Result();
}

bool CWindowHost::RunBrowser(CFolderBrowser& browser) {
    m_browser = &browser;
    std::error_code ec;
    // The error_code overload keeps an unreadable current directory from throwing.
    browser.Open(m_startFolder.empty() ? std::filesystem::current_path(ec) : m_startFolder);
    // Row 0 is the ".." entry and subfolder i is row i + 1, so the first real folder is selected
    // when there is one.
    m_selection = browser.Subfolders().empty() ? 0 : 1;
    m_browserTop = 0;
    m_pressed = -1;
    // 0 means no answer yet; HandleBrowser sets IDOK or IDCANCEL.
    m_browserAnswer = 0;
    m_input.clear();
    Show(Screen::Browser);
    bool ended = false, chosen = false;
    Loop([&] { return ended; },
         [&](const Input& in) {
             HandleBrowser(in);
             if (m_browserAnswer == IDOK) {
                 // The folder chosen is the one that is open, not the highlighted row, which has
                 // to be entered first.
                 browser.Choose(browser.Current());
                 chosen = ended = true;
             } else if (m_browserAnswer == IDCANCEL) {
                 ended = true;
             }
         },
         [&] { ended = true; });
    m_pressed = -1;
    m_browser = nullptr;
    if (m_main) Show(Screen::Main);
    return chosen;
}

// Redraws at once instead of leaving it to a loop, because the caller may be busy patching and not
// return to one for some time. While another screen is up, only the dirty flag is set.
void CWindowHost::MainChanged(CPatchDialog&) {
    m_dirty = true;
    if (m_screen != Screen::Main) return;
    Pump();
    m_input.clear(); // nothing to click while the patch runs
    Draw();
    Present();
    m_dirty = false;
}

// Drawing and hit testing both take their rectangles from here, so a control moved here moves for
// both.
PixelRect CWindowHost::ControlRect(Control control) const {
    switch (control) {
    case Control::Yes:
        return DialogRect(220, 181, 56, 21);
    case Control::No:
        return DialogRect(292, 181, 56, 21);
    case Control::LicenceText:
        return DialogRect(6, 34, 351, 111);
    case Control::Ok:
        return DialogRect(84, 178, 50, 14);
    case Control::Cancel:
        return DialogRect(144, 178, 50, 14);
    case Control::FolderList:
        return DialogRect(6, 38, 188, 132);
    case Control::Progress:
        return DialogRect(0, 143, 199, 8);
    }
    return {};
}

// ---- input ---------------------------------------------------------------------------

size_t CWindowHost::LicenceRows() const {
    const PixelRect edit = ControlRect(Control::LicenceText);
    // At least one row, so that paging still moves. The field is 181 pixels high; with a line
    // height of 13 that is 173 / 13 = 13 rows.
    return static_cast<size_t>(std::max(1, (edit.Height() - 8) / m_lineHeight));
}

void CWindowHost::ScrollLicence(int64_t lines) {
    const int64_t rows = static_cast<int64_t>(LicenceRows());
    // The last top row that still fills the view, or 0 when the text is shorter. With 40 lines and
    // 13 rows it is 27, so paging down from 25 stops at 27 instead of 38. The sum is signed so
    // that scrolling above the start can be clamped.
    const int64_t last = std::max<int64_t>(0, static_cast<int64_t>(m_licenceLines.size()) - rows);
    m_licenceTop =
        static_cast<size_t>(std::clamp<int64_t>(static_cast<int64_t>(m_licenceTop) + lines, 0, last));
}

void CWindowHost::HandleLicence(const Input& in) {
    const auto& e = in.event;
    const int64_t page = static_cast<int64_t>(LicenceRows());
    if (e.kind == platform::RawInputEvent::Key && e.down) {
        switch (e.code) {
        case KEY_ENTER:
        case KEY_PAD_ENTER:
        case KEY_Y:
            m_licence->OnYes();
            break;
        case KEY_ESCAPE:
        case KEY_N:
            m_licence->OnNo();
            break;
        case KEY_UP:
            ScrollLicence(-1);
            break;
        case KEY_DOWN:
            ScrollLicence(1);
            break;
        case KEY_PAGE_UP:
            ScrollLicence(-page);
            break;
        case KEY_PAGE_DOWN:
            ScrollLicence(page);
            break;
        case KEY_HOME:
            // Scrolls by the full line count and lets the clamp in ScrollLicence stop at the first
            // line; End does the same the other way.
            ScrollLicence(-static_cast<int64_t>(m_licenceLines.size()));
            break;
        case KEY_END:
            ScrollLicence(static_cast<int64_t>(m_licenceLines.size()));
            break;
        default:
            break;
        }
    } else if (e.kind == platform::RawInputEvent::MouseWheel) {
        // Wheel travel away from the user is positive and moves the text back: 120 gives -3 lines,
        // -240 gives 6.
        ScrollLicence(-e.dy / 120 * WHEEL_LINES);
    } else if (e.kind == platform::RawInputEvent::MouseButton && e.code == 0) {
        const PixelRect yes = ControlRect(Control::Yes), no = ControlRect(Control::No);
        const PixelRect edit = ControlRect(Control::LicenceText);
        // Must match the bar rectangle in DrawLicence, or clicks would miss the arrows shown.
        const PixelRect bar{edit.right - 2 - SCROLL_WIDTH, edit.top + 2, edit.right - 2, edit.bottom - 2};
        const int x = in.at.x, y = in.at.y;
        if (e.down) {
            // A press only remembers the button; the action follows on release, and only over the
            // same button, so sliding off takes the click back.
            m_pressed = yes.Contains(x, y) ? PRESS_YES : no.Contains(x, y) ? PRESS_NO : -1;
            if (bar.Contains(x, y)) {
                // The end squares scroll by one line. Between them the middle of the bar, not the
                // thumb, decides the direction: a page up above it, a page down from it on.
                if (y < bar.top + SCROLL_WIDTH)
                    ScrollLicence(-1);
                else if (y >= bar.bottom - SCROLL_WIDTH)
                    ScrollLicence(1);
                else
                    ScrollLicence(y < bar.CenterY() ? -page : page);
            }
        } else {
            if (m_pressed == PRESS_YES && yes.Contains(x, y)) m_licence->OnYes();
            if (m_pressed == PRESS_NO && no.Contains(x, y)) m_licence->OnNo();
            m_pressed = -1;
        }
    }
}

size_t CWindowHost::BrowserRows() const {
    const PixelRect list = ControlRect(Control::FolderList);
    // The list is 214 pixels high; less its borders and with a line height of 13 that makes 210 /
    // 13 = 16 rows.
    return static_cast<size_t>(std::max(1, (list.Height() - 4) / m_lineHeight));
}

void CWindowHost::SelectRow(size_t row) {
    // One more than the subfolders, for the ".." row. The count is thus at least 1 and count - 1
    // cannot wrap.
    const size_t count = m_browser->Subfolders().size() + 1;
    m_selection = std::min(row, count - 1);
    const size_t rows = BrowserRows();
    // Moves the view just far enough to show the selection. With 16 rows and the top at 0,
    // selecting row 16 moves the top to 16 + 1 - 16 = 1.
    if (m_selection < m_browserTop) m_browserTop = m_selection;
    if (m_selection >= m_browserTop + rows) m_browserTop = m_selection + 1 - rows;
}

void CWindowHost::HandleBrowser(const Input& in) {
    const auto& e = in.event;
    auto activate = [&] {
        if (m_selection == 0)
            m_browser->Up();
        else
            m_browser->Enter(m_selection - 1);
        // The list now belongs to another folder, so the old scroll position means nothing. It is
        // reset before SelectRow, which works from it.
        m_browserTop = 0;
        SelectRow(m_browser->Subfolders().empty() ? 0 : 1);
    };
    if (e.kind == platform::RawInputEvent::Key && e.down) {
        switch (e.code) {
        case KEY_UP:
            // m_selection is unsigned, so stepping up from 0 would wrap round to the last row.
            // Going down needs no such test, as SelectRow limits it.
            SelectRow(m_selection == 0 ? 0 : m_selection - 1);
            break;
        case KEY_DOWN:
            SelectRow(m_selection + 1);
            break;
        case KEY_HOME:
            SelectRow(0);
            break;
        case KEY_END:
            SelectRow(m_browser->Subfolders().size());
            break;
        case KEY_ENTER:
        case KEY_PAD_ENTER:
            // Enter opens the selected row and does not accept the folder; IDOK comes from the OK
            // button alone.
            activate();
            break;
        case KEY_BACKSPACE:
            // Goes to the parent whatever row is selected, then resets the view as activate does.
            m_browser->Up();
            m_browserTop = 0;
            SelectRow(m_browser->Subfolders().empty() ? 0 : 1);
            break;
        case KEY_ESCAPE:
            m_browserAnswer = IDCANCEL;
            break;
        default:
            break;
        }
    } else if (e.kind == platform::RawInputEvent::MouseWheel) {
        const int64_t step = -e.dy / 120 * WHEEL_LINES;
        // Added up as signed and raised to 0 before the cast; a negative sum would turn into a
        // huge row and select the last entry.
        SelectRow(static_cast<size_t>(std::max<int64_t>(0, static_cast<int64_t>(m_selection) + step)));
    } else if (e.kind == platform::RawInputEvent::MouseButton && e.code == 0) {
        const PixelRect ok = ControlRect(Control::Ok), cancel = ControlRect(Control::Cancel);
        const PixelRect list = ControlRect(Control::FolderList);
        const int x = in.at.x, y = in.at.y;
        if (e.down) {
            m_pressed = ok.Contains(x, y) ? PRESS_OK : cancel.Contains(x, y) ? PRESS_CANCEL : -1;
            if (list.Contains(x, y)) {
                // Counts from below the 2-pixel border; a click on the border itself belongs to
                // the first visible row. With the list top at 62 and a line height of 13, y = 90
                // gives 26 / 13 = 2 rows below m_browserTop.
                const size_t row =
                    m_browserTop + static_cast<size_t>(std::max(0, y - list.top - 2) / m_lineHeight);
                // Row numbers run up to the subfolder count inclusive because of the ".." row; a
                // click in the blank space below is ignored.
                if (row <= m_browser->Subfolders().size()) {
                    // A click on the selected row opens it.
                    if (row == m_selection)
                        activate();
                    else
                        SelectRow(row);
                }
            }
        } else {
            const int pressed = m_pressed;
            // Cleared on any release, so a press cannot be completed by a later one.
            m_pressed = -1;
            if (pressed == PRESS_OK && ok.Contains(x, y)) m_browserAnswer = IDOK;
            if (pressed == PRESS_CANCEL && cancel.Contains(x, y)) m_browserAnswer = IDCANCEL;
        }
    }
}

// ---- drawing ---------------------------------------------------------------------------

void CWindowHost::Fill(const PixelRect& r, uint32_t rgb) {
    if (r.Width() <= 0 || r.Height() <= 0) return;
    // PixelRect leaves out its right and bottom edges, while ClipRect includes them and is filled
    // as top, bottom, right, left. Hence the - 1 on two of the values; the top byte is set to full
    // alpha.
    Zarngen::FillImageRect(m_canvas, ClipRect{r.top, r.bottom - 1, r.right - 1, r.left}, 0xFF000000u | rgb);
}

void CWindowHost::Frame(const PixelRect& r, uint32_t topLeft, uint32_t bottomRight) {
    Fill({r.left, r.top, r.right, r.top + 1}, topLeft);
    Fill({r.left, r.top, r.left + 1, r.bottom}, topLeft);
    // Drawn after the top and left edges, so the bottom-right colour takes the two corners they
    // share.
    Fill({r.left, r.bottom - 1, r.right, r.bottom}, bottomRight);
    Fill({r.right - 1, r.top, r.right, r.bottom}, bottomRight);
}

void CWindowHost::Sunken(const PixelRect& r, uint32_t fill) {
    Fill(r, fill);
    Frame(r, SHADOW, WHITE);
    // The second frame sits one pixel further in, making a border of 2 pixels. The insets of 2
    // used for the contents of sunken fields rely on that.
    Frame({r.left + 1, r.top + 1, r.right - 1, r.bottom - 1}, DARK, FACE);
}

void CWindowHost::Button(const PixelRect& r, const char* label, bool pressed) {
    Fill(r, FACE);
    if (pressed) {
        Frame(r, BLACK, WHITE);
        Frame({r.left + 1, r.top + 1, r.right - 1, r.bottom - 1}, SHADOW, FACE);
    } else {
        Frame(r, WHITE, BLACK);
        Frame({r.left + 1, r.top + 1, r.right - 1, r.bottom - 1}, FACE, SHADOW);
    }
    // A pressed label moves one pixel right and down along with the reversed edges.
    const int32_t shift = pressed ? 1 : 0;
    Text({r.left + shift, r.top + shift + (r.Height() - m_lineHeight) / 2, r.right + shift, r.bottom}, label,
         BLACK, true);
}

void CWindowHost::Text(const PixelRect& area, std::string_view text, uint32_t rgb, bool centred,
                       uint32_t background) {
    // Cuts the area to the canvas first, since the address computed below must not point outside
    // its pixels.
    PixelRect r{std::max(area.left, 0), std::max(area.top, 0),
                std::min(area.right, static_cast<int32_t>(m_canvas.width)),
                std::min(area.bottom, static_cast<int32_t>(m_canvas.height))};
    if (r.Width() <= 0 || r.Height() <= 0) return;
    // 0xFFFFFFFF stands for no background; it cannot clash with a 0xRRGGBB colour, whose top byte
    // is 0.
    if (background != 0xFFFFFFFF) Fill(r, background);
    // A device context over the rectangle only, so that the text is clipped to it.
    platform::DeviceContext dc;
    dc.bits = m_canvas.bits + std::ptrdiff_t(r.top) * m_canvas.RowBytes() + std::ptrdiff_t(r.left) * 2;
    dc.pitch = static_cast<int32_t>(m_canvas.RowBytes());
    dc.width = static_cast<uint32_t>(r.Width());
    dc.height = static_cast<uint32_t>(r.Height());
    dc.format.flags = platform::pf::Rgb;
    dc.format.bitCount = 16;
    // Five bits each for red, green and blue, matching the canvas format chosen in Show.
    dc.format.redMask = 0x7C00;
    dc.format.greenMask = 0x03E0;
    dc.format.blueMask = 0x001F;
    platform::SelectFont(&dc, m_font);
    platform::SetTextColor(&dc, Bgr(rgb));
    platform::SetBkMode(&dc, platform::bk_mode::Transparent);
    // The origin is relative to the cut rectangle, so an area starting at -5 gives x = -5 and
    // loses the same part of the text. Centring uses the full area, so cutting does not shift the
    // text.
    int32_t x = area.left - r.left, y = area.top - r.top;
    if (centred) x += (area.Width() - TextWidth(text)) / 2;
    platform::TextOut(&dc, x, y, text.data(), static_cast<int32_t>(text.size()));
}

int32_t CWindowHost::TextWidth(std::string_view text) {
    // The context has no pixels of its own; it only carries the font for measuring.
    platform::DeviceContext dc;
    platform::SelectFont(&dc, m_font);
    platform::TextSize size;
    platform::GetTextExtent(&dc, text.data(), static_cast<int32_t>(text.size()), &size);
    return size.cx;
}

std::vector<std::string> CWindowHost::Wrap(std::string_view text, int32_t width) {
    std::vector<std::string> lines;
    size_t start = 0;
    // The test includes the end of the text, so a final newline yields one more empty line: "a\n"
    // gives "a" and "". An empty text gives one empty line.
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string paragraph(text.substr(start, end - start));
        // Lines may end in CR LF; the CR would otherwise be measured and drawn.
        if (!paragraph.empty() && paragraph.back() == '\r') paragraph.pop_back();
        std::replace(paragraph.begin(), paragraph.end(), '\t', ' ');
        // Greedy: as many words as fit; a word wider than the line is cut.
        std::string line;
        size_t at = 0;
        while (at < paragraph.size()) {
            size_t wordEnd = paragraph.find(' ', at);
            if (wordEnd == std::string::npos) wordEnd = paragraph.size();
            const std::string word = paragraph.substr(at, wordEnd - at);
            const std::string candidate = line.empty() ? word : line + " " + word;
            if (TextWidth(candidate) <= width) {
                line = candidate;
            } else if (!line.empty()) {
                lines.push_back(line);
                line.clear();
                continue; // the word again, on a line of its own
            } else {
                size_t n = word.size();
                // Keeps at least one character even if that is too wide, so that at moves on and
                // the loop ends. The rest of the word is then wrapped like a new one.
                while (n > 1 && TextWidth(std::string_view(word).substr(0, n)) > width)
                    --n;
                lines.push_back(word.substr(0, n));
                at += n;
                continue;
            }
            // Steps over one space. A further space gives an empty word, which keeps the gap
            // inside a line but adds nothing at its start, so leading spaces are dropped.
            at = wordEnd + 1;
        }
        // Pushed even when empty, which keeps the blank lines between paragraphs.
        lines.push_back(line);
        if (end == text.size()) break;
        start = end + 1;
    }
    return lines;
}

void CWindowHost::Draw() {
    // Clears the whole canvas, so the screens need not erase what they drew before.
    Fill({0, 0, static_cast<int32_t>(m_canvas.width), static_cast<int32_t>(m_canvas.height)}, FACE);
    switch (m_screen) {
    case Screen::Main:
        DrawMain();
        break;
    case Screen::Licence:
        DrawLicence();
        break;
    case Screen::Browser:
        DrawBrowser();
        break;
    case Screen::None:
        break;
    }
}

void CWindowHost::DrawMain() {
    const PixelRect picture = DialogRect(0, 0, 206, 126);
    if (m_hasBitmap) {
        const ClipRect to{picture.top, picture.bottom - 1, picture.right - 1, picture.left};
        // Takes the whole bitmap, whatever its size, with inclusive edges as in Fill.
        const ClipRect from{0, static_cast<int32_t>(m_bitmap.height) - 1,
                            static_cast<int32_t>(m_bitmap.width) - 1, 0};
        Zarngen::BlitImageRect(m_canvas, to, m_bitmap, from);
    }
    if (m_main && !m_main->Folder().empty()) {
        // The folder about to be patched, on a band over the picture's foot.
        const PixelRect band = DialogRect(0, 113, 200, 11);
        std::string folder = m_main->Folder().string();
        // Each pass shortens the text by one character at the front: "/opt/games" becomes
        // ".../games", then "...games". The end of the path, which tells folders apart, stays
        // visible, and the limit of 4 ends the loop.
        while (folder.size() > 4 && TextWidth(folder) > band.Width() - 8)
            folder = "..." + folder.substr(4);
        Fill(band, FACE);
        Text({band.left + 4, band.top + 2, band.right - 4, band.bottom}, folder, BLACK);
    }
    Text(DialogRect(39, 127, 123, 11), CPatchDialog::VERSION_TEXT, BLACK);
    const PixelRect bar = ControlRect(Control::Progress);
    Sunken(bar, FACE);
    if (m_main) {
        const CProgressBar& p = m_main->Progress();
        // At least 1, so an empty or reversed range does not divide by zero.
        const int32_t span = std::max(1, p.High() - p.Low());
        const int32_t inner = bar.Width() - 4;
        // The inner width is 295 pixels, so position 30 of 0 to 100 fills 295 * 30 / 100 = 88.
        const int32_t filled = inner * (p.Pos() - p.Low()) / span;
        // Blocks as the common progress bar draws them.
        const int32_t block = std::max(2, (bar.Height() - 4) * 2 / 3);
        // Blocks are 6 pixels wide with gaps of 2, and the last is cut at the filled width: at
        // position 10, 29 pixels are filled and the block starting at 24 ends at 29 instead of 30.
        for (int32_t x = 0; x < filled; x += block + 2)
            Fill({bar.left + 2 + x, bar.top + 2, bar.left + 2 + std::min(x + block, filled), bar.bottom - 2},
                 HIGHLIGHT);
    }
}

void CWindowHost::DrawLicence() {
    Text(DialogRect(79, 11, 280, 10), CLicenceDialog::INTRO, BLACK);
    const PixelRect edit = ControlRect(Control::LicenceText);
    Sunken(edit, WHITE);
    const size_t rows = LicenceRows();
    for (size_t i = 0; i < rows && m_licenceTop + i < m_licenceLines.size(); ++i) {
        const int32_t y = edit.top + 4 + static_cast<int32_t>(i) * m_lineHeight;
        Text({edit.left + 4, y, edit.right - 2 - SCROLL_WIDTH, y + m_lineHeight},
             m_licenceLines[m_licenceTop + i], BLACK);
    }
    // The scroll bar: arrows at both ends, the thumb where the view is.
    const PixelRect bar{edit.right - 2 - SCROLL_WIDTH, edit.top + 2, edit.right - 2, edit.bottom - 2};
    Fill(bar, 0xE0E0E0);
    Button({bar.left, bar.top, bar.right, bar.top + SCROLL_WIDTH}, "^", false);
    Button({bar.left, bar.bottom - SCROLL_WIDTH, bar.right, bar.bottom}, "v", false);
    const int32_t track = bar.Height() - 2 * SCROLL_WIDTH;
    // Not less than rows, so the division below is sound for an empty text, and a text that fits
    // gets a thumb as long as the track.
    const size_t total = std::max(m_licenceLines.size(), rows);
    // The track is 145 pixels: 40 lines with 13 in view give a thumb of 145 * 13 / 40 = 47. The
    // minimum of 8 keeps it visible for long texts.
    const int32_t thumb = std::max<int32_t>(8, static_cast<int32_t>(track * rows / total));
    const size_t last = total - rows;
    // Spreads the scroll positions over the free track, so the last one puts the thumb at its end:
    // (145 - 47) * 27 / 27 = 98. With nothing to scroll, last is 0 and must not be divided by.
    const int32_t at = last ? static_cast<int32_t>((track - thumb) * m_licenceTop / last) : 0;
    Button({bar.left, bar.top + SCROLL_WIDTH + at, bar.right, bar.top + SCROLL_WIDTH + at + thumb}, "",
           false);

    const PixelRect question = DialogRect(45, 154, 310, 22);
    const auto lines = Wrap(CLicenceDialog::QUESTION, question.Width());
    for (size_t i = 0; i < lines.size(); ++i) {
        const int32_t y = question.top + static_cast<int32_t>(i) * m_lineHeight;
        Text({question.left, y, question.right, y + m_lineHeight}, lines[i], BLACK);
    }
    // Stays drawn as pressed until the release, even if the pointer leaves it, because m_pressed
    // changes on button events alone.
    Button(ControlRect(Control::Yes), "Yes", m_pressed == PRESS_YES);
    Button(ControlRect(Control::No), "No", m_pressed == PRESS_NO);
}

void CWindowHost::DrawBrowser() {
    const PixelRect title = DialogRect(6, 6, 188, 18);
    const auto lines = Wrap(CFolderBrowser::TITLE, title.Width());
    for (size_t i = 0; i < lines.size(); ++i) {
        const int32_t y = title.top + static_cast<int32_t>(i) * m_lineHeight;
        Text({title.left, y, title.right, y + m_lineHeight}, lines[i], BLACK);
    }
    const PixelRect current = DialogRect(6, 26, 188, 10);
    // Keeps a copy, so the path can still be drawn once m_browser has been cleared.
    if (m_browser) m_browserFolder = m_browser->Current();
    std::string path = m_browserFolder.string();
    while (path.size() > 4 && TextWidth(path) > current.Width())
        path = "..." + path.substr(4);
    Text(current, path, BLACK);

    const PixelRect list = ControlRect(Control::FolderList);
    Sunken(list, WHITE);
    if (m_browser) {
        const size_t rows = BrowserRows();
        const auto& names = m_browser->Subfolders();
        // Uses <= because the ".." row makes one row more than there are names.
        for (size_t i = 0; i < rows && m_browserTop + i <= names.size(); ++i) {
            const size_t row = m_browserTop + i;
            const int32_t y = list.top + 2 + static_cast<int32_t>(i) * m_lineHeight;
            const PixelRect line{list.left + 2, y, list.right - 2, y + m_lineHeight};
            const bool selected = row == m_selection;
            if (selected) Fill(line, HIGHLIGHT);
            // Row 0 has no name in the list, so the names are looked up one lower.
            const std::string label = row == 0 ? std::string("..") : names[row - 1];
            Text({line.left + 2, line.top, line.right, line.bottom}, label, selected ? WHITE : BLACK);
        }
    }
    Button(ControlRect(Control::Ok), "OK", m_pressed == PRESS_OK);
    Button(ControlRect(Control::Cancel), "Cancel", m_pressed == PRESS_CANCEL);
}

} // namespace vorlpatch
