// The loading screen on the recorded device: what each mode draws, the bar's
// vertices and alpha through the fades, the veil, and the jingle after the
// sound is silenced.
#include "frontend/screens/loading_screen.h"
#include "game/data/game_settings.h"
#include "media/sound/mixer_device.h"
#include "media/sound/sound_system.h"
#include "platform/audio/audio_session.h"
#include "platform/audio/audio_wave.h"
#include "platform/system/clock.h"
#include "tests/frontend/sprites/frontend_fixture.h"

namespace brask_test {
namespace {

using namespace Brask;
using Zarngen::BatchVertex;

class LoadingScreenTest : public FrontendTest {
  protected:
    void SetUp() override {
        FrontendTest::SetUp();
        // At 320 pixels on an 800 pixel display, the title's width comes out as the 0.4 tested
        // below.
        for (const char* file : {"fondprogres.tga", "Title.tga"})
            WritePicture(file, PlainPicture(320, 96, 0x808080));
    }
    static std::uint32_t AlphaOf(const BatchVertex& v) { return v.diffuse.argb >> 24; }
};

TEST_F(LoadingScreenTest, StartUpShowsTheTitleOverTheBarAndNothingElse) {
    LoadingScreen screen(false, false);
    ASSERT_NE(screen.title, nullptr);
    EXPECT_EQ(screen.FindPicture("HautGauche"), nullptr);
    ASSERT_NE(screen.FindPicture("Brask"), nullptr);
    EXPECT_FLOAT_EQ(screen.title->width, 0.4f);
    EXPECT_TRUE(screen.Draw(50));
    const auto draws = Draws();
    ASSERT_EQ(draws.size(), 3u); // title, track, fill
    const std::vector<BatchVertex>& track = draws[1];
    const std::vector<BatchVertex>& fill = draws[2];
    ASSERT_EQ(track.size(), 6u);
    ASSERT_EQ(fill.size(), 6u);
    // Fans (A, B, C), (C, A, D) over the track at 0.7 H and half its length filled.
    const struct {
        float x, y;
        std::uint32_t colour;
        float u, v;
    } trackCorners[] = {{240, 417, 0xFF80329B, 0, 0},
                        {560, 417, 0xFF803280, 1, 0},
                        {560, 423, 0xFF80329B, 1, 1},
                        {240, 423, 0xFF80329B, 0, 1}};
    // The four corners go round the bar, and the six vertices pick them as two triangles that
    // share the side from C to A.
    const int order[6] = {0, 1, 2, 2, 0, 3};
    for (int i = 0; i < 6; ++i) {
        const auto& c = trackCorners[order[i]];
        EXPECT_FLOAT_EQ(track[i].x, c.x) << i;
        EXPECT_FLOAT_EQ(track[i].y, c.y) << i;
        EXPECT_EQ(track[i].diffuse.argb, c.colour) << i;
        EXPECT_EQ(track[i].u1, c.u) << i;
        EXPECT_EQ(track[i].v1, c.v) << i;
        EXPECT_FLOAT_EQ(track[i].rhw, 0.99999f);
    }
    // At 50 percent the fill runs from 240 to 240 + 160 = 400. It is 5.4 pixels high inside the
    // track's 6, leaving 0.3 above and below.
    const struct {
        float x, y;
        std::uint32_t colour;
    } fillCorners[] = {{240, 417.3f, 0xFF803237},
                       {400, 417.3f, 0xFFFFC8CD},
                       {400, 422.7f, 0xFFFFC8D7},
                       {240, 422.7f, 0xFF803237}};
    for (int i = 0; i < 6; ++i) {
        const auto& c = fillCorners[order[i]];
        EXPECT_NEAR(fill[i].x, c.x, 1e-3f) << i;
        EXPECT_NEAR(fill[i].y, c.y, 1e-3f) << i;
        EXPECT_EQ(fill[i].diffuse.argb, c.colour) << i;
    }
}

TEST_F(LoadingScreenTest, TheBarAlphaAndTheTitleFollowBothFades) {
    LoadingScreen screen(false, false);
    FrameTime = 0.25;
    screen.FadeIn(1.0f);
    EXPECT_FLOAT_EQ(screen.title->centerY, 0.55f);
    // A draw shows the alpha from before its own step and then advances the fade by a quarter.
    // That is why the fourth call already answers that the fade is done while the bar is drawn at
    // 192, and 255 appears one call later.
    const struct {
        std::uint32_t alpha;
        bool done;
    } fadeIn[] = {{0, false}, {64, false}, {128, false}, {192, true}, {255, true}};
    for (const auto& step : fadeIn) {
        EXPECT_EQ(screen.Draw(100), step.done);
        const auto draws = Draws();
        ASSERT_EQ(draws.size(), 3u);
        EXPECT_EQ(AlphaOf(draws[1][0]), step.alpha);
        EXPECT_EQ(AlphaOf(draws[2][0]), step.alpha);
    }
    EXPECT_NEAR(screen.title->centerY, 0.5f, 1e-5f);
    EXPECT_NEAR(screen.title->scaleX, 1.0f, 1e-5f);
    EXPECT_NEAR(screen.title->fade, 1.0f, 1e-5f);

    screen.FadeOut(1.0f);
    // The closing 255 is intended: once the fade out has ended, the bar goes back to full alpha,
    // while the title stays at fade 0.
    for (std::uint32_t alpha : {255u, 191u, 127u, 63u, 255u}) {
        screen.Draw(100);
        EXPECT_EQ(AlphaOf(Draws()[1][0]), alpha);
    }
    EXPECT_NEAR(screen.title->fade, 0.0f, 1e-5f);
}

TEST_F(LoadingScreenTest, LevelModeDrawsTheQuartersWithoutDepthWritesAndTheVeilWhileFading) {
    WritePicture("brasks_guide1.tga", PlainPicture(256, 256, 0xFF0000));
    LoadingScreen screen(true, true);
    EXPECT_EQ(screen.title, nullptr);
    EXPECT_EQ(screen.FindPicture("Brask"), nullptr);
    ASSERT_NE(screen.FindPicture("BasDroit"), nullptr);
    EXPECT_EQ(screen.FindPicture("HautGauche")->fileName, "brasks_guide1.tga");

    screen.Draw(0);
    const auto lines = StateLines();
    EXPECT_EQ(LastValue(lines, "ZWRITEENABLE"), "0");
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "draw 6"), 6); // four quarters, track, fill

    // StateLines has emptied the record, so the screen is drawn a second time to read the
    // vertices.
    screen.Draw(0);
    const auto draws = Draws();
    ASSERT_EQ(draws.size(), 6u);
    // The centres lie 170 and 128 pixels from the middle at (400, 300), half of a 340 x 256
    // picture, so four of that size meet there without a gap.
    const float centres[4][2] = {{230, 172}, {570, 172}, {230, 428}, {570, 428}};
    for (int q = 0; q < 4; ++q) {
        const float cx = (draws[q][0].x + draws[q][2].x) / 2, cy = (draws[q][0].y + draws[q][2].y) / 2;
        EXPECT_NEAR(cx, centres[q][0], 1e-3f) << q;
        EXPECT_NEAR(cy, centres[q][1], 1e-3f) << q;
    }
    // The 256 x 256 guide picture at scale 1.328125 x 1: 340 x 256 pixels.
    EXPECT_NEAR(draws[0][2].x - draws[0][0].x, 340.0f, 1e-3f);
    EXPECT_NEAR(draws[0][2].y - draws[0][0].y, 256.0f, 1e-3f);
    EXPECT_FLOAT_EQ(draws[4][0].y, 540.0f - 3.0f); // the bar at 0.9 H

    // With half-second steps a 1 s fade takes two draws, at 255 and 127. The veil's alpha is one
    // minus the share left, here 1 - 127 / 255 or about 0.5, and the shift by 24 leaves its colour
    // black.
    FrameTime = 0.5;
    screen.FadeOut(1.0f);
    screen.Draw(100); // a = 255: no veil yet
    EXPECT_EQ(Draws().size(), 6u);
    screen.Draw(100); // a = 127
    const auto fading = Draws();
    ASSERT_EQ(fading.size(), 7u);
    const std::vector<BatchVertex>& veil = fading[6];
    EXPECT_FLOAT_EQ(veil[0].x, 0.0f);
    EXPECT_FLOAT_EQ(veil[0].y, 0.0f);
    EXPECT_FLOAT_EQ(veil[2].x, 800.0f);
    EXPECT_FLOAT_EQ(veil[2].y, 600.0f);
    EXPECT_EQ(veil[0].diffuse.argb, static_cast<std::uint32_t>(SpriteAlpha(1.0f - 127.0f / 255.0f)) << 24);
    EXPECT_TRUE(screen.Draw(100)); // the fade has ended: no veil
    EXPECT_EQ(Draws().size(), 6u);
}

TEST_F(LoadingScreenTest, TheSetDrawnByChanceReachesSetFourForTheLastValue) {
    // The cases fit r x 5 / 32767 cut to a whole number: 6553 gives 0.9999, so 0, and 6554 gives
    // 1.0001, so 1. The last value, 32767, would give 5, one past the last set, and has to be held
    // at 4.
    const struct {
        int r, set;
    } cases[] = {{0, 0}, {6553, 0}, {6554, 1}, {19660, 2}, {26213, 3}, {26214, 4}, {32766, 4}, {32767, 4}};
    for (const auto& c : cases)
        EXPECT_EQ(LoadingSetForRandom(c.r), c.set) << c.r;
}

class LoadingSoundTest : public LoadingScreenTest {
  protected:
    void SetUp() override {
        LoadingScreenTest::SetUp();
        // The clock and the audio settings go in before Start. The mixer is then put on manual
        // time, so that the channels in use do not depend on how long the test takes to run.
        platform::UseTestClock(1000, 100000);
        platform::SetAudioTestConfig({});
        ResetMixerDeviceCount();
        CSoundSystem::Reset();
        GameSettings = SettingsRecord{};
        CSoundSystem::Start();
        ASSERT_TRUE(CSoundSystem::Mixer);
        CSoundSystem::Mixer->SetManualTime(true);
        for (const char* name : {"Com/RIFF_TV1", "Com/RIFF_TV2", "Com/RIFF_TV6", "menus/Loop"}) {
            const auto bytes = platform::EncodeWav(std::vector<std::int16_t>(22050, 1000), 1, 22050,
                                                   platform::WavEncoding::Pcm16);
            folder.Write(std::string("datas/sound/") + name + ".wav",
                         std::string(bytes.begin(), bytes.end()));
        }
    }
    void TearDown() override {
        // The sound system goes first, while the clock and audio settings it was started with are
        // still in place, and the base class comes last.
        CSoundSystem::Reset();
        platform::SetAudioTestConfig({});
        ResetMixerDeviceCount();
        platform::UseMonotonicClock();
        LoadingScreenTest::TearDown();
    }
    // The names of the samples the channels in use play.
    static std::vector<std::string> Playing() {
        std::vector<std::string> names;
        // A channel holds the index of its sample, so the name is looked up in the sample table.
        for (const SoundChannel& c : CSoundSystem::Channels)
            if (c.inUse) names.push_back(CSoundSystem::TabSamples[c.user].name.data());
        return names;
    }
    // A seed whose first game random number is r.
    static std::uint32_t SeedGiving(int r) {
        // The search has no end of its own, so r must be a number that some seed gives first.
        for (std::uint32_t seed = 0;; ++seed)
            if (platform::RandomGenerator(seed).Next() == r) return seed;
    }
};

TEST_F(LoadingSoundTest, LevelModeSilencesEverythingBeforeItsJingle) {
    const struct {
        int r, set;
        const char* jingle;
    } cases[] = {{0, 0, "Com/RIFF_TV1"}, {10000, 1, "Com/RIFF_TV2"}, {32767, 4, "Com/RIFF_TV2"}};
    for (const auto& c : cases) {
        // The loop and the track number stand for sound left over from before. Expecting just the
        // jingle proves the order too: were the silencing to come after it, the list would be
        // empty.
        CSoundSystem::PlaySound2D(100, "menus/Loop", 0);
        CSoundSystem::CdCurrentTrack = 3;
        platform::GameSeed(SeedGiving(c.r));
        LoadingScreen screen(true, false);
        EXPECT_EQ(screen.pictureSet, c.set) << c.r;
        EXPECT_EQ(Playing(), std::vector<std::string>{c.jingle}) << c.r;
        EXPECT_EQ(CSoundSystem::CdCurrentTrack, CD_NO_TRACK) << c.r;
        CSoundSystem::StopChannelsOfKind(0);
    }
    EXPECT_EQ(LoadingScreen(true, true).pictureSet, LOADING_GUIDE_SET);
}

TEST_F(LoadingSoundTest, TheGuideSetIsSilentAndStartUpTouchesNoSound) {
    CSoundSystem::PlaySound2D(100, "menus/Loop", 0);
    CSoundSystem::CdCurrentTrack = 3;
    {
        LoadingScreen startUp(false, false);
        EXPECT_EQ(Playing(), std::vector<std::string>{"menus/Loop"});
        EXPECT_EQ(CSoundSystem::CdCurrentTrack, 3u);
    }
    // The loop is still playing here, as the start-up screen left it alone, so the empty list
    // shows that the guide screen silenced it and added no jingle.
    LoadingScreen guide(true, true);
    EXPECT_TRUE(Playing().empty());
    EXPECT_EQ(CSoundSystem::CdCurrentTrack, CD_NO_TRACK);
}

} // namespace
} // namespace brask_test
