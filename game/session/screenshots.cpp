// Screenshots: the first free number and the capture of one frame.
#include "game/session/screenshots.h"

#include <cstdio>
#include <span>
#include <sstream>

#include "engine/core/debug_trace.h"
#include "engine/core/dx_registry.h"
#include "engine/image/draw.h"
#include "engine/image/tga.h"
#include "game/data/archive_set.h"
#include "game/session/game_session.h"
#include "platform/system/file_system.h"

namespace Brask {

// Saves the back buffer to numbered TGA files and stamps each name onto the picture.
// FindFirstFreeScreenshotNumber probes for the starting number; WriteScreenshot then uses and
// raises the shared number without probing again, so a file already present at a later number is
// not skipped.
int ScreenshotNumber = 0;

namespace {

constexpr int MAX_SCREENSHOT_NUMBER = 9'999'999; // the name's seven digits
constexpr int NAME_X = 8;
constexpr int NAME_Y = 16;
constexpr std::uint32_t NAME_COLOUR = 0xFFFFFFFFu;

// The image is encoded in memory first, so a failed encoding returns before the file on disk is
// touched.
bool WriteFileOf(const std::string& name, Zarngen::CImage& image) {
    std::ostringstream bytes;
    if (!Zarngen::WriteTga(bytes, image)) return false;
    const std::string data = bytes.str();
    return platform::ReplaceFile(
        platform::RootFolder(platform::PathRoot::Data) / name,
        std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(data.data()), data.size()));
}

} // namespace

std::string ScreenshotName(int number) {
    // Number 42 gives F0000042.TGA: twelve characters and the terminator, well within the buffer.
    char name[32];
    std::snprintf(name, sizeof name, "F%07d.TGA", number);
    return name;
}

void FindFirstFreeScreenshotNumber() {
    SelectArchive(nullptr);
    int n = 0;
    // A size of 0 counts as free, so an empty file's number is used again. The search ends at the
    // highest number without asking for that file.
    while (n < MAX_SCREENSHOT_NUMBER && GetFileSize(ScreenshotName(n)) != 0)
        ++n;
    ScreenshotNumber = n;
}

void WriteScreenshot() {
    Zarngen::CDirectDrawSurface& back = Zarngen::DirectXRegistry.BackBufferSurface;
    if (!Zarngen::DirectXRegistry.backBuffer) return; // no picture to take
    // Must stay paired with ResumeGameClock at the end; the early return comes before it so that
    // the clock is not left frozen.
    FreezeGameClock();
    const std::string name = ScreenshotName(ScreenshotNumber);
    const bool locked = Zarngen::LockImageIfNeeded(back, Zarngen::IMAGE_LOCK_READ);
    if (back.bits) {
        if (!WriteFileOf(name, back)) {
            Zarngen::TraceMessage("Unable to write the screenshot %s; frame capture stops\n", name.c_str());
            FrameCapture = 0;
        }
        // Drawn after the write, so the name shows in the picture but not in the saved file.
        Zarngen::DrawImageTextFull(back, Zarngen::ScreenPoint(NAME_X, NAME_Y), name.c_str(), NAME_COLOUR);
    }
    Zarngen::UnlockLockedImage(back, locked);
    // At the highest number the counter stays put, and later shots go to that same name.
    if (ScreenshotNumber < MAX_SCREENSHOT_NUMBER) ++ScreenshotNumber;
    ResumeGameClock();
}

void ResetScreenshots() {
    ScreenshotNumber = 0;
}

} // namespace Brask
