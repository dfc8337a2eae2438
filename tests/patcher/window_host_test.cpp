// The installer's window on the null backend (scripted clicks and keys) and
// on a real X display.
#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <thread>

#include "engine/image/draw.h"
#include "engine/image/tga.h"

#include "patcher/window_host.h"
#include "tests/patcher/patch_fixture.h"
#include "tests/support/reference_image.h"
#include "tests/support/xvfb.h"

namespace {

using namespace patch_test;
using vorlpatch::CWindowHost;
using Screen = CWindowHost::Screen;
using Control = CWindowHost::Control;
namespace fs = std::filesystem;

constexpr uint32_t KEY_ENTER = 0x1C, KEY_DOWN = 0xD0, KEY_PAGE_DOWN = 0xD1, KEY_BACKSPACE = 0x0E;

// Presses and releases the left button at a client point.
void ClickAt(const CWindowHost& host, int32_t x, int32_t y) {
    // The pointer is placed first because the button events below carry no position of their own.
    platform::SetPointerPosition(platform::ClientToScreen(host.Window(), {x, y}));
    platform::RawInputEvent e;
    e.kind = platform::RawInputEvent::MouseButton;
    e.code = 0;
    e.down = true;
    platform::DeliverRawInput(e);
    e.down = false;
    platform::DeliverRawInput(e);
}

// Asks the host for the rectangle each time, so the scripts hold no coordinates of buttons.
void Click(const CWindowHost& host, Control control) {
    const vorlpatch::PixelRect r = host.ControlRect(control);
    ClickAt(host, r.CenterX(), r.CenterY());
}

void Key(uint32_t code) {
    platform::RawInputEvent e;
    e.kind = platform::RawInputEvent::Key;
    e.code = code;
    e.down = true;
    platform::DeliverRawInput(e);
    e.down = false;
    platform::DeliverRawInput(e);
}

// Turns a 5-5-5 canvas pixel into the 0xRRGGBB form of the presented frame. For example 0x6318
// splits into 24, 24, 24, a grey, and 0x7C00 into 31, 0, 0, a pure red.
uint32_t Widened(uint16_t p) {
    return (uint32_t{platform::WidenChannel((p >> 10) & 31, 5)} << 16) |
           (uint32_t{platform::WidenChannel((p >> 5) & 31, 5)} << 8) | platform::WidenChannel(p & 31, 5);
}

// Goes through Row because the rows of an image may be padded. Nothing checks the range: x and y
// must lie inside the canvas.
uint16_t CanvasPixel(const CWindowHost& host, int32_t x, int32_t y) {
    return reinterpret_cast<const uint16_t*>(host.Canvas().Row(static_cast<uint32_t>(y)))[x];
}

// Long enough to need scrolling, with bytes above the ASCII range. The literal is split after \x93
// because a hex escape takes in as many hex digits as follow, and the "a" of "as" is one. The last
// line has no line break, so it also ends the wrapped lines.
std::string LongLicence() {
    std::string text = "SOFTWARE LICENSE AGREEMENT\r\n\r\n";
    for (int i = 1; i <= 30; ++i)
        text += std::to_string(i) +
                ". The licensee may install this patch on a computer that holds the game; "
                "it comes with no warranty of any kind \x93"
                "as is\x94.\r\n";
    return text + "\xA9 Vorlane";
}

// Copies the top left w x h pixels without row padding; the image must be at least that large.
std::vector<uint16_t> Crop(const Zarngen::CMemoryImage& image, int w, int h) {
    std::vector<uint16_t> out;
    for (int y = 0; y < h; ++y) {
        const auto* row = reinterpret_cast<const uint16_t*>(image.Row(static_cast<uint32_t>(y)));
        out.insert(out.end(), row, row + w);
    }
    return out;
}

// Runs the window on a null desktop of fixed size, so no display is needed. The tests drive a
// dialog through onIdle: DoModal calls it again and again, the script looks at the current screen
// and sends input, and returning false ends the loop.
class WindowHostTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The window layer is global, so it is reset both before and after a test.
        platform::ResetWindowLayer();
        platform::SetNullDesktop(1024, 768, {0, 0, 1024, 768});
        ASSERT_TRUE(payload.Read(PackedFile(false, LongLicence())));
        // Puts a folder next to "Game", which gives the browser a second row to move to.
        install.temp.Write("Other/Inner/file", "x");
    }
    void TearDown() override { platform::ResetWindowLayer(); }

    vorlpatch::CPatchPayload payload;
    Installation install;
    BoxLog log;
};

// Each idle round checks what the input of the round before has done, then sends the next input.
// The order of the cases is therefore the script.
TEST_F(WindowHostTest, LicenceScreenMatchesItsReferenceAndScrolls) {
    ASSERT_EQ(platform::ActiveWindowBackend(), platform::WindowBackend::Null);
    CWindowHost host;
    ASSERT_TRUE(host.Open());
    vorlpatch::CLicenceDialog dialog(payload, host);
    int idle = 0;
    size_t paged = 0;
    host.onIdle = [&](CWindowHost& h) {
        EXPECT_EQ(h.CurrentScreen(), Screen::Licence);
        EXPECT_STREQ(platform::GetWindowTitle(h.Window()), "Software license agreement");
        const auto& frame = platform::LastPresentedFrame();
        switch (idle++) {
        case 0: {
            // The client area holds the dialog at 1.5 x 1.625 pixels per unit.
            EXPECT_EQ(frame.width, 551);
            EXPECT_EQ(frame.height, 349);
            // The reference leaves out the last three columns and the last row of the 551 x 349
            // frame; the comparison of canvas and frame below does cover them.
            Zarngen::test::ReferenceFrame ref{548, 348, "tests/patcher/data"};
            Zarngen::test::ReferenceImage::Check(Crop(h.Canvas(), 548, 348), "licence.tga", ref);
            // Presented as drawn, pixel for pixel.
            int differ = 0;
            for (int32_t y = 0; y < frame.height; ++y)
                for (int32_t x = 0; x < frame.width; ++x)
                    differ += frame.Pixel(x, y) != Widened(CanvasPixel(h, x, y));
            EXPECT_EQ(differ, 0);
            EXPECT_GT(h.LicenceLines().size(), 30u);
            EXPECT_EQ(h.LicenceTop(), 0u);

            Key(KEY_PAGE_DOWN);
            return true;
        }
        case 1: {
            // Read a round after the key was sent. The distance of a page isn't fixed here, so it
            // is kept as the base for the one-line step.
            paged = h.LicenceTop();
            EXPECT_GT(paged, 5u);
            // The scroll bar's lower arrow moves one line on.
            const auto edit = h.ControlRect(Control::LicenceText);
            // Measured from the lower right corner of the text control, where the arrow of the
            // scroll bar sits.
            ClickAt(h, edit.right - 10, edit.bottom - 8);
            return true;
        }
        case 2:
            EXPECT_EQ(h.LicenceTop(), paged + 1);
            Click(h, Control::No);
            return true;
        default:
            return false; // No did not end the dialog
        }
    };
    EXPECT_EQ(dialog.DoModal(), vorlpatch::IDCANCEL);
    // Ending the loop from the script gives IDCANCEL too, so the result alone doesn't prove that
    // No worked. Three rounds do: had the click been ignored, a fourth would have reached the
    // default case.
    EXPECT_EQ(idle, 3);
    // The edit control holds the licence as it is; the lines are its wrapped form.
    EXPECT_EQ(dialog.EditText(), LongLicence());
    EXPECT_EQ(host.LicenceLines().back(), "\xA9 Vorlane");
}

// Starts one level above the installation, so the script has to find its way. The folders shown
// are the start folder, "Other", the start folder again and "Game".
TEST_F(WindowHostTest, YesOpensTheBrowserKeysEnterASubfolderAndOkPatchesIt) {
    CWindowHost host;
    ASSERT_TRUE(host.Open());
    host.SetStartFolder(install.temp.Path());
    vorlpatch::CPatchDialog dialog(payload, host);
    std::vector<Screen> screens;
    std::vector<fs::path> folders;
    host.onIdle = [&](CWindowHost& h) {
        screens.push_back(h.CurrentScreen());
        // Without this limit, a script that got stuck would keep the modal loop running for ever.
        if (screens.size() > 50) return false; // the script went wrong
        if (h.CurrentScreen() == Screen::Licence) {
            Click(h, Control::Yes);
            return true;
        }
        if (h.CurrentScreen() != Screen::Browser) return false;
        // One folder is noted per browser round, so the size of the list is also the number of the
        // script's step.
        folders.push_back(fs::path(h.LastBrowserFolder()));

        switch (folders.size()) {
        case 1:
            // Rows: "..", then "Game" and "Other"; the first subfolder is selected.
            EXPECT_EQ(h.BrowserSelection(), 1u);
            // Both keys go out in one round and must take effect in this order: the selection
            // moves from "Game" to "Other" before Enter opens it.
            Key(KEY_DOWN);
            Key(KEY_ENTER); // into Other
            break;
        case 2:
            Key(KEY_BACKSPACE); // back up
            break;
        case 3:
            // No arrow key this time: after going up, the selection must be back on the first
            // subfolder.
            Key(KEY_ENTER); // into Game, the first subfolder
            break;
        default:
            Click(h, Control::Ok);
        }
        return true;
    };
    dialog.DoModal();
    EXPECT_EQ(dialog.Outcome(), vorlpatch::PatchOutcome::Done);
    // Guards the indexing below, and shows that Ok closed the browser without a further round.
    ASSERT_EQ(folders.size(), 4u);
    EXPECT_EQ(folders[1].filename(), "Other");
    EXPECT_EQ(folders[2], folders[0]);
    EXPECT_EQ(folders[3], install.root);
    EXPECT_EQ(dialog.Folder(), install.root);
    EXPECT_EQ(install.Read("brask"), NewContent(136));
    EXPECT_TRUE(log.boxes.empty());
    EXPECT_EQ(dialog.Progress().Pos(), 100);
    EXPECT_EQ(host.CurrentScreen(), Screen::None);
    // No picture in the payload: the dialog's face where it would be.
    EXPECT_EQ(CanvasPixel(host, 20, 20), 0x6318);
}

TEST_F(WindowHostTest, MainDialogShowsThePictureOfThePayload) {
    // A 40 x 30 picture of one colour (r 31, g 0, b 0).
    Zarngen::CMemoryImage picture(40, 30, Zarngen::PixelFormatFromId(Zarngen::PF_R5G5B5));
    // Full red becomes 0x7C00 in the 5-5-5 format, the value looked for on the canvas later.
    Zarngen::FillImage(picture, 0xFFFF0000u);
    std::ostringstream tga;
    ASSERT_TRUE(Zarngen::WriteTga(tga, picture));
    const std::string bytes = tga.str(), licence = "Terms";
    std::vector<uint8_t> file = {'E', 'L', 'F'};
    std::vector<std::string> contents;
    // Goes through the whole table, the optional picture included, which PackedFile would leave
    // out by default. Contents and table share their index, so the blobs below can take the id
    // from the same place.
    for (const auto& kind : vorlpatch::KnownResources())
        contents.push_back(kind.id == vorlpatch::ID_BITMAP_MAIN ? bytes
                           : kind.id == vorlpatch::ID_LICENCE   ? licence
                                                                : NewContent(kind.id));
    std::vector<vorlpatch::PayloadBlob> blobs;
    for (size_t i = 0; i < contents.size(); ++i)
        blobs.push_back({vorlpatch::KnownResources()[i].id,
                         {reinterpret_cast<const uint8_t*>(contents[i].data()), contents[i].size()}});
    vorlpatch::AppendPayload(file, blobs, false);
    vorlpatch::CPatchPayload withPicture;
    ASSERT_TRUE(withPicture.Read(file)) << withPicture.Error();

    CWindowHost host;
    ASSERT_TRUE(host.Open());
    // The start folder is the installation itself, so Ok can be clicked without browsing.
    host.SetStartFolder(install.root);
    vorlpatch::CPatchDialog dialog(withPicture, host);
    int rounds = 0;
    host.onIdle = [&](CWindowHost& h) {
        if (h.CurrentScreen() == Screen::Licence) Click(h, Control::Yes);
        if (h.CurrentScreen() == Screen::Browser) Click(h, Control::Ok);
        // At most 50 rounds; a dialog that doesn't end by then is stopped and fails the check of
        // the outcome.
        return ++rounds < 50;
    };
    dialog.DoModal();
    EXPECT_EQ(dialog.Outcome(), vorlpatch::PatchOutcome::Done);
    // The last frame of the main dialog: the picture at its corner, the face beyond it.
    EXPECT_EQ(CanvasPixel(host, 20, 20), 0x7C00);
    // The last pixel of a 40 x 30 picture drawn unscaled at the origin; (45, 35) lies outside it
    // both ways.
    EXPECT_EQ(CanvasPixel(host, 39, 29), 0x7C00);
    EXPECT_EQ(CanvasPixel(host, 45, 35), 0x6318);
    // The bar is full: its blue reaches the far end.
    const auto bar = host.ControlRect(Control::Progress);
    EXPECT_EQ(CanvasPixel(host, bar.left + 3, bar.CenterY()), 0x0010);
}

// Both ways out count as Declined, but only Cancel in the browser, after the licence was accepted,
// brings up a message. The passes can share an installation because neither may change it.
TEST_F(WindowHostTest, NoAndCancelWriteNothing) {
    for (bool decline : {true, false}) {
        // The second pass opens a new window and starts from a fresh window layer.
        platform::ResetWindowLayer();
        log.boxes.clear();
        CWindowHost host;
        ASSERT_TRUE(host.Open());
        host.SetStartFolder(install.root);
        vorlpatch::CPatchDialog dialog(payload, host);
        int rounds = 0;
        host.onIdle = [&](CWindowHost& h) {
            if (h.CurrentScreen() == Screen::Licence) Click(h, decline ? Control::No : Control::Yes);
            if (h.CurrentScreen() == Screen::Browser) Click(h, Control::Cancel);
            return ++rounds < 50;
        };
        dialog.DoModal();
        EXPECT_EQ(dialog.Outcome(), vorlpatch::PatchOutcome::Declined);
        EXPECT_EQ(install.Read("brask"), "old");
        if (decline) {
            EXPECT_TRUE(log.boxes.empty());
        } else {
            EXPECT_EQ(log.Texts(), std::vector<std::string>{vorlpatch::MSG_INTERRUPTED});
        }
    }
}

// Under X: the window opens on the licence screen and shows its Yes button.
void XvfbChild() {
    // Makes sure that a real window is being tested; on the null backend the capture below would
    // prove nothing.
    ASSERT_EQ(platform::ActiveWindowBackend(), platform::WindowBackend::Sdl);
    vorlpatch::CPatchPayload payload;
    ASSERT_TRUE(payload.Read(PackedFile(false, LongLicence())));
    CWindowHost host;
    ASSERT_TRUE(host.Open()) << "no window on the X display";
    vorlpatch::CLicenceDialog dialog(payload, host);
    // Every pixel of the Yes button (bevel, face and label) as drawn.
    int differ = -1, attempts = 0;
    // The display shows a frame some time after it was drawn, so the capture is repeated: up to 40
    // rounds with 50 ms before each, about two seconds, until no pixel differs. differ starts at
    // -1, so a loop that never ran fails as well.
    host.onIdle = [&](CWindowHost& h) {
        EXPECT_EQ(h.CurrentScreen(), Screen::Licence);
        const auto yes = h.ControlRect(Control::Yes);
        // The corners of a raised button: white at the upper left, black at the lower right.
        EXPECT_EQ(Widened(CanvasPixel(h, yes.left, yes.top)), 0xFFFFFFu);
        EXPECT_EQ(Widened(CanvasPixel(h, yes.right - 1, yes.bottom - 1)), 0u);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        const auto screen = test_support::CaptureScreen();
        differ = 0;
        for (int32_t y = yes.top; y < yes.bottom; ++y)
            for (int32_t x = yes.left; x < yes.right; ++x) {
                const platform::WindowPoint at = platform::ClientToScreen(h.Window(), {x, y});
                uint32_t pixel = 0;
                // A point that can't be read from the capture counts as a difference, so a window
                // partly off the screen doesn't pass.
                differ += !test_support::XwdPixel(screen, at.x, at.y, &pixel) ||
                          pixel != Widened(CanvasPixel(h, x, y));
            }
        return differ != 0 && ++attempts < 40;
    };
    // The script ends the loop by returning false, whether the pixels matched or the attempts ran
    // out, and this is the result of both. The check of differ tells them apart.
    EXPECT_EQ(dialog.DoModal(), vorlpatch::IDCANCEL);
    EXPECT_EQ(differ, 0);
}

// Runs in two processes. The outer one starts this same test again under Xvfb by its filter; the
// inner one sees that it is the child and does the real work, which also keeps it from starting
// yet another.
TEST(VorlpatchWindowUnderXvfb, OpensOnTheLicenceScreen) {
    if (test_support::InXvfbChild()) return XvfbChild();
    const std::string r = test_support::RunUnderXvfb("VorlpatchWindowUnderXvfb.*");
    // A result with this prefix means the test couldn't be run there; the six characters are cut
    // off to leave the reason. An empty string is success, and other text is shown as the failure.
    if (r.rfind("skip: ", 0) == 0) GTEST_SKIP() << r.substr(6);
    EXPECT_EQ(r, "");
}

} // namespace
