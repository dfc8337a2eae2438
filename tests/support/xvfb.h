// Running a test again on an X display (xvfb-run) and reading the screen back
// (xwd), for the tests of the sdl window.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace test_support {

// True inside the re-run on the X display.
bool InXvfbChild();

// Runs this test binary again under xvfb-run with the sdl backend, filtered
// to `filter`. Empty result: the child passed. Otherwise a failure text, or
// "skip: ..." when the X tools are missing outside CI.
std::string RunUnderXvfb(const std::string& filter);

// The whole screen as an xwd dump (empty on failure).
std::vector<unsigned char> CaptureScreen();

// Pixel (x, y) of a dump of 4-byte pixels as 0x00RRGGBB.
bool XwdPixel(const std::vector<unsigned char>& dump, int x, int y, std::uint32_t* out);

} // namespace test_support
