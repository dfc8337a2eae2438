/*
 * Lets a test start its own program a second time on a virtual X display and look at the pixels
 * there. The parent process calls RunUnderXvfb, which marks the child through BRASK_XVFB_CHILD and
 * judges it by exit status and log. In the child InXvfbChild is true, and CaptureScreen and
 * XwdPixel do the looking. A test must ask InXvfbChild first: a nested run would wait for the lock
 * its own parent holds.
 */
#include "tests/support/xvfb.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace test_support {

namespace {

std::uint32_t Be32(const std::vector<unsigned char>& d, size_t at) {
    return (std::uint32_t{d[at]} << 24) | (std::uint32_t{d[at + 1]} << 16) | (std::uint32_t{d[at + 2]} << 8) |
           d[at + 3];
}

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

} // namespace

bool InXvfbChild() {
    return std::getenv("BRASK_XVFB_CHILD") != nullptr;
}

std::string RunUnderXvfb(const std::string& filter) {
    const bool tools =
        std::system("command -v xvfb-run >/dev/null 2>&1 && command -v Xvfb >/dev/null 2>&1 && "
                    "command -v xwd >/dev/null 2>&1") == 0;
    if (!tools) {
        if (std::getenv("CI")) return "Xvfb, xvfb-run and xwd are required in CI";
        return "skip: Xvfb, xvfb-run or xwd is missing: the sdl window test is skipped";
    }
    char self[4096];
    // readlink writes no terminating zero, so one byte of the buffer is kept back for it.
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return "cannot find the test program";
    self[n] = 0;
    const std::string log = "/tmp/brask_xvfb_" + std::to_string(getpid()) + ".log";
    // One X server at a time: parallel test runs would race for the same display number.
    const std::string cmd =
        std::string(
            "flock /tmp/brask_xvfb.lock xvfb-run -a -s '-screen 0 1024x768x24' env BRASK_PLATFORM=sdl "
            "BRASK_XVFB_CHILD=1 ASAN_OPTIONS=detect_leaks=0 SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy '") +
        self + "' '--gtest_filter=" + filter + "' > " + log + " 2>&1";
    const int rc = std::system(cmd.c_str());
    const std::string out = ReadAll(log);
    std::remove(log.c_str());
    if (rc != 0) return "the run on the X display failed:\n" + out;
    // Exit status 0 is not enough, since a skipped test also gives it. The filter must therefore
    // pick exactly one test.
    if (out.find("[  PASSED  ] 1 test") == std::string::npos || out.find("SKIPPED") != std::string::npos)
        return "the run on the X display did not pass:\n" + out;
    return "";
}

std::vector<unsigned char> CaptureScreen() {
    const std::string file = "/tmp/brask_xwd_" + std::to_string(getpid()) + ".xwd";
    const std::string cmd = "xwd -root -silent > " + file;
    if (std::system(cmd.c_str()) != 0) return {};
    const std::string data = ReadAll(file);
    std::remove(file.c_str());
    return std::vector<unsigned char>(data.begin(), data.end());
}

bool XwdPixel(const std::vector<unsigned char>& d, int x, int y, std::uint32_t* out) {
    if (d.size() < 100) return false;
    const std::uint32_t format = Be32(d, 8), width = Be32(d, 16), height = Be32(d, 20);
    const std::uint32_t byteOrder = Be32(d, 28), bpp = Be32(d, 44), bytesPerLine = Be32(d, 48);
    const std::uint32_t redMask = Be32(d, 56), greenMask = Be32(d, 60), blueMask = Be32(d, 64);
    if (format != 2 || (bpp != 32 && bpp != 24) || bytesPerLine < width * (bpp / 8) || x < 0 || y < 0 ||
        std::uint32_t(x) >= width || std::uint32_t(y) >= height)
        return false;
    // The pixels are the file's last rows (the header may be padded).
    const size_t image = size_t{bytesPerLine} * height;
    // Keeps the pixel rows from overlapping the first 100 bytes, where the fields above are read.
    if (d.size() < image + 100) return false;
    // 24-bit dumps pack three bytes a pixel.
    const size_t bytes = bpp / 8;
    // Counted from the end of the dump: with 4096 bytes a line and 4 bytes a pixel, (10, 2) lies 2
    // * 4096 + 40 = 8232 bytes into the image.
    const size_t at = d.size() - image + size_t(y) * bytesPerLine + size_t(x) * bytes;
    if (at + bytes > d.size()) return false;
    std::uint32_t v = 0;
    // With byteOrder 0 the first byte is the lowest: 11 22 33 gives 0x332211, otherwise 0x112233.
    for (size_t i = 0; i < bytes; ++i)
        v |= std::uint32_t{d[at + i]} << (8 * (byteOrder == 0 ? i : bytes - 1 - i));
    // Shifts the masked bits down to bit 0: mask 0xFF00 on 0x332211 gives 0x22. A zero mask must
    // return early, as the shift loop would never find a set bit.
    auto channel = [&](std::uint32_t mask) {
        if (!mask) return 0u;
        std::uint32_t m = mask, s = 0;
        while (!(m & 1)) {
            m >>= 1;
            ++s;
        }
        return ((v & mask) >> s) & 0xFFu;
    };
    *out = (channel(redMask) << 16) | (channel(greenMask) << 8) | channel(blueMask);
    return true;
}

} // namespace test_support
