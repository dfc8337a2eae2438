// Fuzzes font files through the text layer: the input is registered as a
// font file, realised as plain and as bold italic underlined fonts, measured
// and drawn into a small surface, then unregistered.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/display/display_config.h"
#include "platform/system/file_system.h"
#include "platform/text/device_text.h"
#include "platform/text/font.h"

namespace {

void Quiet(const char*) {}

const std::filesystem::path& Root() {
    // The initialiser runs once per process, on the first call, so the inputs share one folder and
    // the data root and trace sink are set a single time.
    static const std::filesystem::path root = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "brask-fuzz-font-XXXXXX").string();
        // mkdtemp fills in the XXXXXX inside the buffer it is given and returns a pointer into it,
        // so pattern must be writable and must outlive made.
        const char* made = mkdtemp(pattern.data());
        std::filesystem::path p = made ? made : std::filesystem::temp_directory_path();
        std::filesystem::create_directories(p / "datas" / "fonts");
        platform::SetRootFolder(platform::PathRoot::Data, p);
        platform::SetTextTraceSink(Quiet);
        std::atexit([] { std::filesystem::remove_all(Root()); });
        return p;
    }();
    return root;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::filesystem::path file = Root() / "datas" / "fonts" / "Fuzz.ttf";
    {
        // The inner scope closes the stream, which flushes the bytes to disk before the font is
        // registered.
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    // The path cache is emptied before the lookup. The file is created as Fuzz.ttf but asked for
    // as fuzz.ttf, so on a case-sensitive disk the lookup has to bridge the difference.
    platform::ClearPathCache();
    // Zero or less counts as nothing registered, so this return skips the unregistering at the
    // end.
    if (platform::AddFontFile("datas/fonts/fuzz.ttf") <= 0) return 0;

    std::vector<std::uint32_t> pixels(64 * 32, 0xFF000000u);
    platform::DeviceContext dc;
    dc.bits = reinterpret_cast<std::uint8_t*>(pixels.data());
    // A row is 64 pixels of 4 bytes, 256 bytes in all, with no padding. The context draws straight
    // into the vector.
    dc.pitch = 64 * 4;
    dc.width = 64;
    dc.height = 32;
    dc.format = platform::RgbFormat(32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000);
    const char text[] = "Ag \xe8\xa4\x80 W";
    // Pass 0 uses height -9, weight 400 and width 0; pass 1 uses height 21, weight 700 and width 7
    // with italic and underline on.
    for (int variant = 0; variant < 2; ++variant) {
        platform::FontDesc d;
        d.faceName = "No Such Face";
        d.height = variant ? 21 : -9;
        d.weight = variant ? 700 : 400;
        d.italic = variant;
        d.underline = variant;
        d.width = variant ? 7 : 0;
        platform::Font* font = platform::CreateFont(d);
        platform::SelectFont(&dc, font);
        platform::TextMetrics m;
        platform::GetTextMetrics(&dc, &m);
        platform::TextSize extent;
        platform::GetTextExtent(&dc, text, sizeof text - 1, &extent);
        // Characters 32 to 255 inclusive need 255 - 32 + 1 = 224 entries; the array must grow with
        // the range.
        platform::AbcWidth abc[224];
        platform::GetCharAbcWidths(&dc, 32, 255, abc);
        platform::SetBkMode(&dc, variant ? platform::bk_mode::Opaque : platform::bk_mode::Transparent);
        platform::TextOut(&dc, -3, 5, text, sizeof text - 1);
        // Deselected first, so the context does not keep a font that is about to be deleted.
        platform::SelectFont(&dc, nullptr);
        platform::DeleteFont(font);
    }
    platform::RemoveFontFile("datas/fonts/fuzz.ttf");
    return 0;
}
