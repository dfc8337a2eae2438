// The sdl backend on a real X display: a presented frame reaches the screen.
// The test runs itself again under xvfb-run with the sdl backend and reads
// the screen back with xwd.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/window/window.h"

namespace platform {
namespace {

intptr_t Proc(WindowHandle w, uint32_t m, uintptr_t a, intptr_t b) { return DefWindowProc(w, m, a, b); }

uint32_t Be32(const std::vector<unsigned char>& d, size_t at) {
  return (uint32_t{d[at]} << 24) | (uint32_t{d[at + 1]} << 16) | (uint32_t{d[at + 2]} << 8) | d[at + 3];
}

// Pixel (x, y) of a 24/32-bit ZPixmap screen dump as 0x00RRGGBB.
bool XwdPixel(const std::vector<unsigned char>& d, int x, int y, uint32_t* out) {
  if (d.size() < 100) return false;
  const uint32_t format = Be32(d, 8), width = Be32(d, 16), height = Be32(d, 20);
  const uint32_t byteOrder = Be32(d, 28), bpp = Be32(d, 44), bytesPerLine = Be32(d, 48);
  const uint32_t redMask = Be32(d, 56), greenMask = Be32(d, 60), blueMask = Be32(d, 64);
  // The pixels are the file's last rows of 4-byte pixels (the header may be padded).
  if (format != 2 || (bpp != 32 && bpp != 24) || bytesPerLine < width * 4 || x < 0 || y < 0 || uint32_t(x) >= width || uint32_t(y) >= height) return false;
  const size_t image = size_t{bytesPerLine} * height;
  if (d.size() < image + 100) return false;
  const size_t at = d.size() - image + size_t(y) * bytesPerLine + size_t(x) * 4;
  const uint32_t v = byteOrder == 0 ? (uint32_t{d[at]} | uint32_t{d[at + 1]} << 8 | uint32_t{d[at + 2]} << 16 |
                                       uint32_t{d[at + 3]} << 24)
                                    : Be32(d, at);
  auto channel = [&](uint32_t mask) {
    if (!mask) return 0u;
    uint32_t m = mask, s = 0;
    while (!(m & 1)) { m >>= 1; ++s; }
    return ((v & mask) >> s) & 0xFF;
  };
  *out = (channel(redMask) << 16) | (channel(greenMask) << 8) | channel(blueMask);
  return true;
}

void ChildBody() {
  ASSERT_EQ(ActiveWindowBackend(), WindowBackend::Sdl);
  WindowClass wc;
  wc.proc = Proc;
  wc.className = "XvfbTest";
  ASSERT_TRUE(RegisterClass(wc));
  WindowHandle w = CreateWindow(WS_EX_APPWINDOW, "XvfbTest", "XvfbTest", WS_OVERLAPPEDWINDOW, 0, 0, 640, 480);
  ASSERT_NE(w, nullptr) << "no window on the X display";
  const WindowRect outer = AdjustWindowRect(WindowRect{0, 0, 320, 240}, WS_OVERLAPPEDWINDOW, false, 0);
  SetWindowPos(w, HWND_TOP, 40, 30, outer.Width(), outer.Height(), 0);
  ShowWindow(w, SW_SHOW);
  // r 31, g 10, b 3 in r5g5b5: 255, 82, 24 once widened.
  std::vector<uint16_t> px(320 * 240, static_cast<uint16_t>((31 << 10) | (10 << 5) | 3));
  FrameSource src{px.data(), 320, 240, 640};
  const WindowPoint o = ClientToScreen(w, WindowPoint{0, 0});
  const WindowRect dest{o.x, o.y, o.x + 320, o.y + 240};
  std::vector<unsigned char> dump;
  uint32_t got = 0;
  for (int attempt = 0; attempt < 40; ++attempt) {
    Message m;
    while (PeekMessage(&m, true)) DispatchMessage(m);
    ASSERT_TRUE(PresentToWindow(src, nullptr, &dest));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const std::string file = "/tmp/brask_xwd_" + std::to_string(getpid()) + ".xwd";
    const std::string cmd = "xwd -root -silent > " + file;
    if (std::system(cmd.c_str()) != 0) continue;
    std::ifstream in(file, std::ios::binary);
    dump.assign(std::istreambuf_iterator<char>(in), {});
    if (!std::getenv("BRASK_XWD_KEEP")) std::remove(file.c_str());
    // The client area's centre, wherever the server placed the window.
    int wx = 0, wy = 0;
    const WindowPoint c = ClientToScreen(w, WindowPoint{160, 120});
    wx = c.x;
    wy = c.y;
    if (XwdPixel(dump, wx, wy, &got) && got == 0xFF5218u) break;
  }
  EXPECT_EQ(got, 0xFF5218u);
  DestroyWindow(w);
}

TEST(SdlWindowUnderXvfb, PresentedFrameReachesTheScreen) {
  if (std::getenv("BRASK_XVFB_CHILD")) {
    ChildBody();
    return;
  }
  const bool haveXvfb = std::system("command -v xvfb-run >/dev/null 2>&1 && command -v Xvfb >/dev/null 2>&1 && "
                                    "command -v xwd >/dev/null 2>&1") == 0;
  if (!haveXvfb) {
    if (std::getenv("CI")) FAIL() << "Xvfb, xvfb-run and xwd are required in CI";
    GTEST_SKIP() << "Xvfb, xvfb-run or xwd is missing: the sdl window test is skipped";
  }
  char self[4096];
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  ASSERT_GT(n, 0);
  self[n] = 0;
  const std::string log = "/tmp/brask_xvfb_" + std::to_string(getpid()) + ".log";
  const std::string cmd = std::string("xvfb-run -a -s '-screen 0 800x600x24' env BRASK_PLATFORM=sdl "
                                      "BRASK_XVFB_CHILD=1 ASAN_OPTIONS=detect_leaks=0 SDL_VIDEODRIVER=x11 '") +
                          self + "' --gtest_filter=SdlWindowUnderXvfb.* > " + log + " 2>&1";
  const int rc = std::system(cmd.c_str());
  std::ifstream in(log);
  const std::string out((std::istreambuf_iterator<char>(in)), {});
  std::remove(log.c_str());
  EXPECT_EQ(rc, 0) << out;
  EXPECT_NE(out.find("[  PASSED  ] 1 test"), std::string::npos) << out;
  EXPECT_EQ(out.find("SKIPPED"), std::string::npos) << out;
}

}  // namespace
}  // namespace platform
