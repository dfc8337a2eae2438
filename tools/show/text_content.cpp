/*
 * Produces the two files of the text archive as bytes in memory. The text list is parsed line by
 * line into a table, which is then serialised; the picture is computed pixel by pixel and written
 * as a TGA into a string stream. Any bad line throws, so the caller gets either both files or
 * none.
 */
#include "tools/show/text_content.h"

#include <cmath>
#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>

#include "engine/image/mip_image.h"
#include "engine/image/pixel_format.h"
#include "engine/image/tga.h"

namespace BraskShow {

namespace {

// Turns a backslash followed by n into a line break and copies everything else, including a lone
// backslash at the end. There is no escape for the backslash itself.
std::string Unescape(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n') {
            out += '\n';
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

// A warm band, brightest along its middle row and towards its left end.
std::vector<std::uint8_t> DrawGradient() {
    constexpr std::uint32_t W = 256, H = 32;
    Zarngen::CMipImage image(W, H, Zarngen::PixelFormatFromId(Zarngen::PF_R8G8B8), 0, 1);
    image.Lock(0);
    for (std::uint32_t y = 0; y < H; ++y) {
        // Measured at the row's centre: 1/32 at the outer rows, 31/32 at rows 15 and 16. At the
        // left end of row 15, v is about 0.98 and red comes to 225.
        const double across = 1.0 - std::fabs((y + 0.5) / H * 2.0 - 1.0);
        for (std::uint32_t x = 0; x < W; ++x) {
            const double along = 1.0 - 0.6 * x / (W - 1);
            const double v = (0.35 + 0.65 * across) * along;
            std::uint8_t* p = image.Row(y) + x * 3;
            p[0] = static_cast<std::uint8_t>(std::lround(40.0 * v));  // blue
            p[1] = static_cast<std::uint8_t>(std::lround(110.0 * v)); // green
            p[2] = static_cast<std::uint8_t>(std::lround(230.0 * v)); // red
        }
    }
    image.Unlock();
    std::ostringstream bytes;
    if (!Zarngen::WriteTga(bytes, image)) throw std::runtime_error("degrade.tga: cannot be written");
    const std::string s = bytes.str();
    return {s.begin(), s.end()};
}

} // namespace

std::filesystem::path DefaultTextList() {
    return std::filesystem::path(BRASK_SHOW_TEXTS) / "Us.txt";
}

Brask::TextTable ReadTextList(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error(path.string() + ": cannot be read");
    Brask::TextTable table;
    std::set<std::int32_t> ids;
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        // The file is read in binary mode, so CRLF line ends leave a '\r' that would otherwise end
        // up in the text or voice.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        const std::string where = path.string() + ":" + std::to_string(number);
        const std::size_t tab = line.find('\t');
        if (tab == std::string::npos) throw std::runtime_error(where + ": no text after the id");
        Brask::TextEntry entry;
        std::size_t used = 0;
        try {
            entry.id = std::stoi(line.substr(0, tab), &used);
        } catch (const std::exception&) {
            used = 0;
        }
        // stoi stops at the first character that is no digit, so "12x" gives used = 2 but tab = 3
        // and is refused. The test for 0 catches an empty id, where used and tab are both 0.
        if (used == 0 || used != tab) throw std::runtime_error(where + ": bad id");
        const std::string rest = line.substr(tab + 1);
        const std::size_t voiceTab = rest.find('\t');
        // Without a second tab voiceTab is npos, and substr takes the whole rest.
        entry.text = Unescape(rest.substr(0, voiceTab));
        if (voiceTab != std::string::npos) entry.voice = rest.substr(voiceTab + 1);
        // Compares parsed numbers, so "7" and "007" count as the same id.
        if (!ids.insert(entry.id).second)
            throw std::runtime_error(where + ": id " + std::to_string(entry.id) + " twice");
        table.entries.push_back(std::move(entry));
    }
    return table;
}

std::vector<ShowFile> BuildTextFiles(const std::filesystem::path& textList) {
    return {{"datas/textes/Us.qjt", Brask::TextTableBytes(ReadTextList(textList))},
            {"datas/textes/res/degrade.tga", DrawGradient()}};
}

} // namespace BraskShow
