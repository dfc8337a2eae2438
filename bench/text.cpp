// One 40-character caption laid out and drawn with a show font, glyphs cached.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "frontend/text/text_layout.h"
#include "platform/display/display_config.h"
#include "platform/system/file_system.h"
#include "platform/text/font.h"
#include "tests/support/show_fonts.h"

namespace {

// Sets up a font, a 16-bit pixel buffer and a layout, then times DrawOnDC. The draw flag is the
// one difference between the two benchmarks, so the gap between their results is the cost of
// drawing over measuring.
void Caption(benchmark::State& state, bool draw) {
    const std::filesystem::path root = std::filesystem::temp_directory_path() / "brask-bench-text";
    // The fonts are copied under a temporary root because the font path below is relative to the
    // Data root.
    if (!brask_test::CopyShowFonts(root)) {
        state.SkipWithError("the DejaVu fonts are missing");
        return;
    }
    platform::SetRootFolder(platform::PathRoot::Data, root);
    platform::AddFontFile("datas/fonts/Times.ttf");

    constexpr int W = 512, H = 64;
    std::vector<std::uint16_t> pixels(W * H, 0);
    platform::DeviceContext dc;
    dc.bits = reinterpret_cast<std::uint8_t*>(pixels.data());
    // The pitch is in bytes: 512 pixels of 2 bytes make 1024.
    dc.pitch = W * 2;
    dc.width = W;
    dc.height = H;
    // The masks give five bits to each colour and leave the top bit of the 16 to the last one.
    dc.format = platform::RgbFormat(16, 0x7C00, 0x3E0, 0x1F, 0x8000);

    Zarngen::CTextLayout layout;
    layout.font.height = 34;
    layout.font.weight = 600;
    layout.font.italic = 1;
    layout.font.width = 0;
    layout.font.charSet = 0;
    layout.font.faceName = "Times New Roman";
    platform::Font* font = layout.font.CreateFont();
    Zarngen::CSurfaceTextDevice device(&dc);
    layout.font.Select(device, font);
    const std::string caption = "Press a key to choose the next camera !!";
    layout.text = caption.c_str();
    layout.textLength = static_cast<std::int32_t>(caption.size());
    layout.boxRight = W;
    layout.boxBottom = H;
    layout.hAlign = Zarngen::TEXT_CENTRE;
    layout.draw = draw;
    Zarngen::CTextZoneList zones;
    for (auto _ : state) {
        // Without this, zones from earlier passes would stay in the list while later ones are
        // timed.
        zones.Clear();
        if (!layout.DrawOnDC(device, &zones)) state.SkipWithError("layout failed");
        benchmark::DoNotOptimize(pixels.data());
    }
    // Counts characters rather than captions, 40 for each iteration.
    state.SetItemsProcessed(state.iterations() * std::int64_t(caption.size()));
    // Undoes the global set-up in reverse: the font goes before the registry, and the Data root is
    // reset before its folder is deleted.
    platform::DeleteFont(font);
    platform::ResetFontRegistry();
    platform::SetRootFolder(platform::PathRoot::Data, {});
    std::filesystem::remove_all(root);
}

void BM_CaptionDrawn(benchmark::State& state) {
    Caption(state, true);
}
void BM_CaptionMeasured(benchmark::State& state) {
    Caption(state, false);
}

} // namespace

BENCHMARK(BM_CaptionDrawn);
BENCHMARK(BM_CaptionMeasured);
