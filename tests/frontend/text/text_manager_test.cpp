// The text manager: lookups, refusals and the timelines of tickers and styled
// messages on the test clock at 30 frames a second.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/archive_stream.h"
#include "engine/core/clock.h"
#include "engine/core/stream_device.h"
#include "engine/image/mip_image.h"
#include "engine/image/tga.h"
#include "frontend/text/message_effect.h"
#include "frontend/text/text_manager.h"
#include "game/data/game_settings.h"
#include "game/session/game_session.h"
#include "game/session/perso.h"
#include "media/sound/sound_system.h"
#include "platform/system/clock.h"
#include "tests/frontend/text/text_fixture.h"
#include "tests/support/reference_image.h"

namespace Brask {
namespace {

constexpr double FRAME = 1.0 / 30.0;
// The reading time is 0.2 s a character, so this text stands for 8 s where no voice sets the time.
const std::string k40 = "Forty characters of news for the viewers"; // 40

class TextManagerTest : public test::TextFixture {
  protected:
    // The window and device come first, since Init makes fonts and a texture. The test clock
    // starts at 0 before ClockInit, and the gradient picture is written before Init, which loads
    // it. The table goes in last, over whatever Init found.
    void SetUp() override {
        TextFixture::SetUp();
        platform::UseTestClock(platform::MONOTONIC_COUNTER_FREQUENCY, 0);
        Zarngen::ClockInit();
        GameSettings.GameTextes = 1;
        FrameTime = FRAME;
        TimeScaleLevel = 0;
        GamePaused = 0;
        WriteGradientPicture();
        TextManager::Reset();
        TextManager::Init(0);
        // Entries keep this order for the lookups by index, 0 to 7. They cover a plain and a
        // voiced ticker, a voice path that is refused, and ids outside the palette.
        LoadTable({{300045, k40, ""},
                   {300046, k40, "menus/Speaker_0102"},
                   {500001, "Applause for the brave", ""},
                   {500002, "A voiced farewell", "menus/Speaker_0103"},
                   {500003, "Refused voice", "bad/../voice"},
                   {PAUSE_TEXT_ID, "Pause", ""},
                   {2500000, "Beyond the palette", ""},
                   {-4, "Negative", ""}});
    }
    // The manager and the sound system are reset while the window still exists; the monotonic
    // clock returns last, after everything that may read the test clock.
    void TearDown() override {
        TextManager::Reset();
        CSoundSystem::Reset();
        TextFixture::TearDown();
        platform::UseMonotonicClock();
    }

    void WriteGradientPicture() {
        Zarngen::CMipImage image(64, 16, Zarngen::PixelFormatFromId(Zarngen::PF_R8G8B8), 0, 1);
        image.Lock(0);
        for (std::uint32_t y = 0; y < 16; ++y)
            for (std::uint32_t x = 0; x < 64; ++x) {
                // The first two bytes of a pixel fall from 255 at x = 0 to 255 - 63 * 4 = 3 at the
                // right edge, while the third stays 255.
                std::uint8_t* p = image.Row(y) + x * 3;
                p[0] = p[1] = static_cast<std::uint8_t>(255 - x * 4);
                p[2] = 255;
            }
        image.Unlock();
        std::ostringstream bytes;
        ASSERT_TRUE(Zarngen::WriteTga(bytes, image));
        folder_.Write("datas/textes/res/degrade.tga", bytes.str());
    }

    // Sends the entries through the archive format and TextManager::Serialize, so the tests
    // exercise the reading code instead of filling the state by hand. The new table replaces the
    // old one.
    static void LoadTable(const std::vector<TextEntry>& entries) {
        TextTable table;
        table.entries = entries;
        const std::vector<std::uint8_t> bytes = TextTableBytes(table);
        Zarngen::CMemoryDevice device(bytes, "Us.qjt");
        Zarngen::CArchiveStream stream(device, Zarngen::CArchiveStream::Mode::Load);
        ASSERT_TRUE(TextManager::Serialize(stream));
    }

    // One frame: the clocks move on, then the manager draws.
    static void Frame() {
        platform::AdvanceTestClockSeconds(FRAME);
        TextManager::Update();
    }
    static MessageSlot& Slot(int i) { return TextManager::State().slots[static_cast<std::size_t>(i)]; }
    // Frames until the slot is free (at most limit).
    static int FramesUntilFree(int slot, int limit = 1000) {
        // The limit ends the loop for a message that never leaves; the answer is then the limit
        // itself.
        int frames = 0;
        while (!Slot(slot).IsFree() && frames < limit) {
            Frame();
            ++frames;
        }
        return frames;
    }
};

TEST_F(TextManagerTest, LookupsNeverFail) {
    EXPECT_STREQ(TextManager::GetText(500001), "Applause for the brave");
    EXPECT_STREQ(TextManager::GetText(12345), "");
    EXPECT_EQ(TextManager::GetTextCopy(PAUSE_TEXT_ID), "Pause");
    EXPECT_STREQ(TextManager::GetTextByIndex(1), k40.c_str());
    EXPECT_STREQ(TextManager::GetVoiceByIndex(1), "menus/Speaker_0102");
    EXPECT_STREQ(TextManager::GetVoiceByIndex(8), "");
    EXPECT_STREQ(TextManager::GetTextByIndex(-1), "");
    EXPECT_EQ(TextManager::GetIdByIndex(2), 500001);
    EXPECT_EQ(TextManager::GetIdByIndex(99), 0);
}

TEST_F(TextManagerTest, InitReadsTheTableOfTheLanguageFromTheDiskWithoutAnArchive) {
    TextTable table;
    table.entries = {{1800001, "New Show", ""}};
    const std::vector<std::uint8_t> bytes = TextTableBytes(table);
    folder_.Write("datas/textes/Us.qjt", std::string(bytes.begin(), bytes.end()));
    GameSettings.Language = "Us";
    // SetUp has already run Init, so the manager is emptied first to make it read the file just
    // written.
    TextManager::Reset();
    TextManager::Init(0);
    EXPECT_STREQ(TextManager::GetText(1800001), "New Show");
    EXPECT_NE(TextManager::State().fonts[FONT_MESSAGE], nullptr);
    EXPECT_NE(TextManager::State().fonts[FONT_TIMES], nullptr);
    EXPECT_EQ(TextManager::State().gradientTexture.surface.width, 64u); // the picture, not the checkerboard
    // A damaged table keeps the records before the fault.
    folder_.Write("datas/textes/Us.qjt", std::string(bytes.begin(), bytes.end() - 1));
    // The last byte is cut off, so the single record is the damaged one and nothing is kept.
    EXPECT_FALSE(TextManager::LoadTable("datas/textes/Us.qjt"));
    EXPECT_STREQ(TextManager::GetText(1800001), "");
    EXPECT_FALSE(TextManager::LoadTable("datas/textes/Fr.qjt"));
}

TEST_F(TextManagerTest, PaletteColoursGoOutWithRedAndBlueSwapped) {
    // 0x9C712D is 0x2D719C with its outer bytes exchanged.
    EXPECT_EQ(TextManager::TextColour(300045), 0x009C712Du);
    EXPECT_EQ(TextManager::TextColour(PAUSE_TEXT_ID), 0x00FFFFFFu);
    EXPECT_EQ(TextManager::TextColour(1850000), 0x00000000u); // the two zero words
    EXPECT_EQ(TextManager::TextColour(2500000), 0x00FFFFFFu); // beyond the palette: white
    EXPECT_EQ(TextManager::TextColour(-4), 0x00FFFFFFu);
}

TEST_F(TextManagerTest, TickerWithoutVoiceMovesAtDisplayPlusWidthOverItsReadingTime) {
    ASSERT_EQ(TextManager::ShowMessage(300045), 1);
    const MessageSlot& slot = Slot(0);
    ASSERT_EQ(slot.state, MESSAGE_TICKER);
    ASSERT_GT(slot.map.totalWidth, 0);
    // The way is the 800 px display plus the text's width, and the time 0.2 s for each of 40
    // characters, 8 s. A text 800 px wide would move at 200 px a second: 6 px in the first frame,
    // with 0.67 carried over.
    EXPECT_FLOAT_EQ(slot.speed, (800.0f + slot.map.totalWidth) / (0.2f * 40.0f));
    const float start = slot.map.tickerX;
    Frame();
    EXPECT_FLOAT_EQ(slot.map.tickerX, start - std::floor(FRAME * slot.speed));
    // Whole pixels a frame, the fractions carried: after 3 s it is 3 x speed further on.
    for (int i = 1; i < 90; ++i)
        Frame();
    EXPECT_NEAR(slot.map.tickerX, start - 3.0f * slot.speed, 1.0f);
    // It leaves once its whole width has passed the left edge.
    const float distance = start + slot.map.totalWidth;
    // 90 frames have already run and are added; two frames of tolerance cover the rounding to
    // whole pixels.
    EXPECT_NEAR(FramesUntilFree(0) + 90, distance / slot.speed * 30.0f, 2.0f);
}

TEST_F(TextManagerTest, WithSoundOffAVoicedTickerCrossesInThreeSeconds) {
    ASSERT_EQ(TextManager::ShowMessage(300046), 1);
    const MessageSlot& slot = Slot(0);
    // A voice takes the place of the reading time: 3 s here, not the 8 s of the same text without
    // one.
    EXPECT_FLOAT_EQ(slot.speed, (800.0f + slot.map.totalWidth) / 3.0f);
    const float distance = slot.map.tickerX + slot.map.totalWidth;
    EXPECT_NEAR(FramesUntilFree(0), distance / slot.speed * 30.0f, 2.0f);
}

TEST_F(TextManagerTest, WithSoundOffAVoicedStyledMessageStaysThreeSeconds) {
    ASSERT_EQ(TextManager::ShowMessageStyled(500002, 0, 0), 1);
    EXPECT_EQ(Slot(0).state, MESSAGE_STATIC_NEXT);
    EXPECT_FLOAT_EQ(Slot(0).duration, 3.0f);
    EXPECT_EQ(Slot(0).outEffect, EFFECT_OUT);
    // The first frame makes the message stand and draws it; the next ones count its 3 s, 90
    // frames, and one more frees the slot.
    Frame();
    EXPECT_EQ(Slot(0).state, MESSAGE_SHOWN);
    EXPECT_FALSE(Quads().empty());
    int shown = 0;
    while (Slot(0).state == MESSAGE_SHOWN && shown < 200) {
        Frame();
        ++shown;
    }
    EXPECT_NEAR(shown, 90, 2); // the timer sums 1/30 steps in floats
    EXPECT_EQ(Slot(0).state, MESSAGE_LEAVING);
    Frame();
    EXPECT_TRUE(Slot(0).IsFree());
}

TEST_F(TextManagerTest, AVoiceThatCannotPlayRefusesAndTheSlotLeavesAtOnce) {
    // With the sound system running the voice is really asked for; with it off, a voiced message
    // would get its fixed three seconds and be accepted.
    CSoundSystem::Start();
    ASSERT_TRUE(CSoundSystem::Mixer);
    EXPECT_EQ(TextManager::ShowMessageStyled(500003, 0x10, 0x10), 0);
    // The styled message has taken its slot by the time the voice fails, so it goes out through
    // MESSAGE_LEAVING, without the out effect it asked for. The ticker below leaves no slot taken.
    EXPECT_EQ(Slot(0).state, MESSAGE_LEAVING);
    EXPECT_EQ(Slot(0).outEffect, EFFECT_OUT);
    Frame();
    EXPECT_TRUE(Slot(0).IsFree());
    EXPECT_EQ(TextManager::ShowMessage(500003), 0);
    EXPECT_TRUE(Slot(0).IsFree());
}

TEST_F(TextManagerTest, RepeatedIdsAndASixteenthMessageAreRefused) {
    ASSERT_EQ(TextManager::ShowMessageStyled(500001, 0, 0), 1);
    // One id is shown once at a time, whichever of the two calls repeats it.
    EXPECT_EQ(TextManager::ShowMessageStyled(500001, 0, 0), 0);
    EXPECT_EQ(TextManager::ShowMessage(500001), 0);
    EXPECT_EQ(TextManager::ShowMessage(777), 0); // not in the table
    std::vector<TextEntry> many;
    for (int i = 0; i < 16; ++i)
        many.push_back({100 + i, "Message " + std::to_string(i), ""});
    LoadTable(many);
    // The slot taken by 500001 above must be free, or the count of fifteen would be one short.
    TextManager::ClearMessages();
    for (int i = 0; i < 15; ++i)
        ASSERT_EQ(TextManager::ShowMessageStyled(100 + i, 0, 0), 1) << i;
    EXPECT_EQ(TextManager::ShowMessageStyled(115, 0, 0), 0);
    EXPECT_FALSE(TextManager::IsShown(115));
    // An empty table refuses everything.
    LoadTable({});
    TextManager::ClearMessages();
    EXPECT_EQ(TextManager::ShowMessage(100), 0);
}

TEST_F(TextManagerTest, ANewStyledMessagePushesTheOlderOnesUp) {
    ASSERT_EQ(TextManager::ShowMessageStyled(500001, 0, 0), 1);
    ASSERT_EQ(TextManager::ShowMessageStyled(500002, 0, 0), 1);
    // The older message moves up by the height of the new one plus 32: one row of 30 px would give
    // 62.
    EXPECT_EQ(Slot(0).map.pendingSlide, Slot(1).map.lineHeight * Slot(1).map.rowCount + 32);
    EXPECT_EQ(Slot(1).map.pendingSlide, 0);
    // A new ticker turns the older one into a fading one.
    ASSERT_EQ(TextManager::ShowMessage(300045), 1);
    ASSERT_EQ(TextManager::ShowMessage(300046), 1);
    EXPECT_EQ(Slot(2).state, MESSAGE_TICKER_REPLACED);
    EXPECT_EQ(Slot(3).state, MESSAGE_TICKER);
}

TEST_F(TextManagerTest, FadeInRunsSixteenStepsThenTheMessageStands) {
    ASSERT_EQ(TextManager::ShowMessageStyled(500001, EFFECT_FADE, EFFECT_FADE), 1);
    EXPECT_EQ(Slot(0).state, MESSAGE_APPEARING);
    Frame();
    EXPECT_EQ(Slot(0).map.alpha, 0);
    for (int i = 0; i < 17; ++i)
        Frame();
    // Alpha starts at 0 in the first frame and climbs by 16; sixteen steps make 256, held at 255.
    // The seventeenth frame leaves room for the change to MESSAGE_SHOWN.
    EXPECT_EQ(Slot(0).map.alpha, 255);
    EXPECT_EQ(Slot(0).state, MESSAGE_SHOWN);
    EXPECT_EQ(Slot(0).outEffect, EFFECT_FADE | EFFECT_OUT);
}

TEST_F(TextManagerTest, DuringAPauseTickersStandDurationsStopAndOnlyThePauseMessageIsDrawn) {
    ASSERT_EQ(TextManager::ShowMessageStyled(500001, 0, 0), 1);
    Frame();
    GamePaused = 1;
    GameSettings.GameTextes = 0;
    ASSERT_EQ(TextManager::ShowMessageStyled(PAUSE_TEXT_ID, 0, 0), 1); // shown with the texts off
    EXPECT_EQ(Slot(0).map.pendingSlide, 0);                            // the pause message pushes nothing
    const float timer = Slot(0).timer;
    Device().ClearCalls();
    for (int i = 0; i < 30; ++i)
        Frame();
    EXPECT_EQ(Slot(0).timer, timer);
    EXPECT_EQ(Slot(1).state, MESSAGE_SHOWN);
    // Two quads (shadow and text) a frame for the one-line pause message.
    EXPECT_EQ(Quads().size(), 2u * 30u);
    GamePaused = 0;
    Frame();
    // One frame after the pause ends, its message is gone and the ordinary timer runs again.
    EXPECT_TRUE(Slot(1).IsFree());
    EXPECT_GT(Slot(0).timer, timer);

    GameSettings.GameTextes = 1;
    ASSERT_EQ(TextManager::ShowMessage(300045), 1);
    Frame();
    GamePaused = 1;
    const float x = Slot(1).map.tickerX;
    for (int i = 0; i < 10; ++i)
        Frame();
    EXPECT_EQ(Slot(1).map.tickerX, x);
}

TEST_F(TextManagerTest, WithTheTextsOffNoSlotIsTaken) {
    GameSettings.GameTextes = 0;
    // Both calls answer 1 although nothing is shown, so an answer of 1 does not prove that a slot
    // was taken.
    EXPECT_EQ(TextManager::ShowMessage(300045), 1);
    EXPECT_EQ(TextManager::ShowMessageStyled(500001, 0, 0), 1);
    for (int i = 0; i < MESSAGE_SLOTS; ++i)
        EXPECT_TRUE(Slot(i).IsFree());
}

TEST_F(TextManagerTest, SpeechSetsTheSpeakingTime) {
    TabPerso[3].SpeakTime = 0.0f;
    EXPECT_EQ(TextManager::ShowSpeech(500002, 0, 0, 3, 1), 1);
    // The speaking time is the length of the voice, which with the sound off is 3 s.
    EXPECT_FLOAT_EQ(TabPerso[3].SpeakTime, 3.0f);
    EXPECT_FLOAT_EQ(Slot(0).duration, 3.0f);
    EXPECT_EQ(TextManager::ShowSpeech(500001, 0, 0, 3, 1), 0); // no voice: shown, answers 0
    EXPECT_TRUE(TextManager::IsShown(500001));
    // Without a voice the duration is the reading time: 22 characters at 0.2 s make 4.4 s.
    EXPECT_FLOAT_EQ(Slot(1).duration, 0.2f * 22.0f);
}

TEST_F(TextManagerTest, ReleaseThenRestoreKeepsMessagesAndTheirEffectState) {
    ASSERT_EQ(TextManager::ShowMessageStyled(500001, EFFECT_FADE, 0), 1);
    ASSERT_EQ(TextManager::ShowMessage(300045), 1);
    for (int i = 0; i < 5; ++i)
        Frame();
    // Five frames give 0, 16, 32, 48 and 64, so the release falls in the middle of the fade.
    const int alpha = Slot(0).map.alpha;
    const float tickerX = Slot(1).map.tickerX;
    ASSERT_GT(alpha, 0);
    ASSERT_LT(alpha, 255);
    TextManager::Release();
    EXPECT_TRUE(Slot(0).IsFree());
    EXPECT_EQ(TextManager::State().fonts[FONT_MESSAGE], nullptr);
    TextManager::Restore();
    EXPECT_FALSE(Slot(0).IsFree());
    EXPECT_EQ(Slot(0).id, 500001);
    EXPECT_EQ(Slot(0).state, MESSAGE_APPEARING);
    EXPECT_EQ(Slot(0).map.alpha, alpha);
    EXPECT_EQ(Slot(1).map.tickerX, tickerX);
    Frame();
    // The fade goes on from its old value instead of starting anew.
    EXPECT_EQ(Slot(0).map.alpha, alpha + 16);
}

TEST_F(TextManagerTest, RandomEffectsAreFromTheListOfSeven) {
    for (int i = 0; i < 50; ++i) {
        platform::AdvanceTestClockSeconds(0.0137);
        const std::uint32_t word = TextManager::PickRandomEffect();
        EXPECT_NE(std::find(std::begin(RANDOM_EFFECT_WORDS), std::end(RANDOM_EFFECT_WORDS), word),
                  std::end(RANDOM_EFFECT_WORDS))
            << std::hex << word;
    }
    // The same clock gives the same word.
    EXPECT_EQ(TextManager::PickRandomEffect(), TextManager::PickRandomEffect());
}

std::vector<std::uint16_t> BackBuffer(int width, int height) {
    std::vector<std::uint16_t> pixels(static_cast<std::size_t>(width) * height);
    platform::Surface* back = Zarngen::DirectXRegistry.backBuffer;
    platform::SurfaceDesc d;
    d.size = platform::SurfaceDescSize;
    EXPECT_EQ(back->Lock(nullptr, &d, platform::lockf::Wait, nullptr), platform::ResultOk);
    // Rows are copied singly because the surface's pitch may be larger than the 2 bytes per pixel
    // of the visible width; the result has no gaps between rows.
    for (int y = 0; y < height; ++y)
        std::memcpy(&pixels[static_cast<std::size_t>(y) * width],
                    static_cast<const std::uint8_t*>(d.surface) + static_cast<std::ptrdiff_t>(y) * d.pitch,
                    static_cast<std::size_t>(width) * 2);
    back->Unlock(nullptr);
    return pixels;
}

TEST_F(TextManagerTest, StyledMessageOverATickerWithItsBarMatchesItsReference) {
    ASSERT_EQ(TextManager::ShowMessage(300045), 1);
    // 75 frames are 2.5 of the ticker's 8 s, enough to bring it onto the screen.
    for (int i = 0; i < 75; ++i)
        Frame();
    ASSERT_EQ(TextManager::ShowMessageStyled(500001, 0, 0), 1);
    Frame();
    Frame();
    // Quads still waiting in the batch reach the back buffer only with this call; without it the
    // picture would lack them.
    Zarngen::VertexBatch.Flush();
    Zarngen::test::ReferenceImage::Check(BackBuffer(800, 600), "styled_over_ticker.tga",
                                         {800, 600, "tests/frontend/text/data"});
}

} // namespace
} // namespace Brask
