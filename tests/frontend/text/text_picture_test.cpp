// The layout library drawing with the show's fonts through the text layer.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "frontend/text/text_layout.h"
#include "platform/display/display_config.h"
#include "platform/system/file_system.h"
#include "platform/text/font.h"
#include "tests/support/reference_image.h"
#include "tests/support/show_fonts.h"
#include "tests/support/temp_folder.h"

namespace Zarngen {
namespace {

// The data root and the font registry are shared by the whole process, so each test points them at
// its own temporary folder and resets both afterwards. The root must be set before the fonts are
// added, since their paths are relative to it.
class TextPictureTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(brask_test::CopyShowFonts(folder_.Path()));
        platform::SetRootFolder(platform::PathRoot::Data, folder_.Path());
        platform::ResetFontRegistry();
        for (const char* f : {"datas/fonts/Corb____.ttf", "datas/fonts/Times.ttf", "datas/fonts/Impact.ttf"})
            ASSERT_EQ(platform::AddFontFile(f), 1);
    }
    void TearDown() override {
        platform::ResetFontRegistry();
        platform::SetRootFolder(platform::PathRoot::Data, {});
    }
    brask_test::TempFolder folder_;
};

TEST_F(TextPictureTest, JustifiedParagraphMatchesItsReference) {
    constexpr int W = 256, H = 256;
    // One element is one 5-5-5 pixel, so the pitch in bytes is twice the width.
    std::vector<std::uint16_t> frame(W * H, 0);
    platform::DeviceContext dc;
    dc.bits = reinterpret_cast<std::uint8_t*>(frame.data());
    dc.pitch = W * 2;
    dc.width = W;
    dc.height = H;
    dc.format = platform::RgbFormat(16, 0x7C00, 0x3E0, 0x1F);

    CTextLayout layout;
    layout.font.height = 24;
    layout.font.weight = 400;
    layout.font.width = 0;
    layout.font.charSet = 0;
    layout.font.faceName = "Times New Roman";
    platform::Font* font = layout.font.CreateFont();
    CSurfaceTextDevice device(&dc);
    layout.font.Select(device, font);
    const std::string text = "The show begins at night. Every camera turns to the stage, where the host "
                             "waits with a smile and a sealed envelope.\nApplause, please!";
    layout.text = text.c_str();
    layout.textLength = static_cast<std::int32_t>(text.size());
    // A margin of 8 on each side leaves a box from 8 to 248, which is 240 pixels wide.
    layout.boxLeft = 8;
    layout.boxTop = 8;
    layout.boxRight = W - 8;
    layout.boxBottom = H - 8;
    layout.hAlign = TEXT_JUSTIFIED;
    // The colour is 0x00BBGGRR: red 255, green 224, blue 192.
    layout.textColor = 0x00C0E0FF;
    CTextZoneList zones;
    ASSERT_TRUE(layout.DrawOnDC(&dc, &zones));
    ASSERT_GE(zones.Count(), 4);
    // Every justified line spans the box; the paragraph's last line does not.
    platform::Rect r;
    for (std::int32_t i = 0; i + 2 < zones.Count(); ++i) {
        ASSERT_TRUE(zones.GetRect(i, &r));
        EXPECT_EQ(r.left, 8);
        EXPECT_EQ(r.right, W - 8) << i;
        EXPECT_EQ(r.bottom - r.top, 24);
    }
    // The font can go before the comparison, because the frame already holds the finished pixels.
    platform::DeleteFont(font);
    test::ReferenceImage::Check(frame, "justified_paragraph.tga", {W, H, "tests/frontend/text/data"});
}

} // namespace
} // namespace Zarngen
