// The credits on the null backend: the menu fixture, the show's credits
// pictures as loose files, the show's face registered, and frames of the
// credits task on the test clock.
#pragma once

#include "frontend/screens/credits_screen.h"
#include "platform/text/font.h"
#include "tests/frontend/menu/menu_fixture.h"
#include "tests/support/show_fonts.h"
#include "tools/show/credits_pictures.h"

namespace brask_test {

class CreditsTest : public MenuFixture {
  protected:
    void SetUp() override {
        MenuFixture::SetUp();
        Brask::StartRunClock();
        Brask::ResetCreditsScreen();
        for (const BraskShow::ShowFile& f : BraskShow::ShowCreditsPictures())
            folder.Write(f.path, std::string(f.bytes.begin(), f.bytes.end()));
        // The show's face for the credits font.
        ASSERT_TRUE(CopyShowFonts(folder.Path()));
        platform::ResetFontRegistry();
        ASSERT_EQ(platform::AddFontFile("datas/fonts/Corb____.ttf"), 1);
    }
    void TearDown() override {
        Brask::ResetCreditsScreen();
        platform::ResetFontRegistry();
        MenuFixture::TearDown();
    }

    // Frames of dt seconds for that long: the credits task while it runs.
    static void Run(double seconds, double dt) {
        const int frames = static_cast<int>(seconds / dt + 0.5);
        for (int i = 0; i < frames; ++i) {
            platform::AdvanceTestClockSeconds(dt);
            if (Brask::Credits.task.IsScheduled()) Brask::CreditsTask(&Brask::Credits.task);
        }
    }
    // A key event of the keyboard: held or released, and the latest one.
    static void Key(int keyCode, bool down) {
        Hold(keyCode, down);
        Zarngen::LastKey = Zarngen::TabKeyToScanCode[keyCode];
    }
    static float CentreX(const std::vector<Zarngen::BatchVertex>& quad) {
        float x = 0.0f;
        for (const Zarngen::BatchVertex& v : quad)
            x += v.x;
        return x / static_cast<float>(quad.size());
    }
    static std::uint32_t Alpha(const Zarngen::BatchVertex& v) { return v.diffuse.argb >> 24; }
};

} // namespace brask_test
