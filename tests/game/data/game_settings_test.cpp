// Config.ini: defaults, the reader's key matching and value kinds, the
// writer's text, the parental-lock words and the start-up that opens the
// language archives.
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <stdexcept>
#include <string>

#include "data_fixture.h"
#include "frontend/menu/option_flags.h"
#include "game/data/archive_set.h"
#include "game/data/game_settings.h"
#include "game/session/game_session.h"
#include "game/view/display_device.h"
#include "platform/system/file_system.h"

using namespace Brask;

namespace {

// Fixture for the tests that need no files. The reader and the writer both work on the global
// GameSettings, so it is put back to a fresh record before and after each test; otherwise a value
// set in one test would show up in the next.
class SettingsTest : public ::testing::Test {
  protected:
    void SetUp() override { GameSettings = SettingsRecord(); }
    void TearDown() override { GameSettings = SettingsRecord(); }
};

// The record after reading the text.
SettingsRecord Read(const std::string& text) {
    // ReadConfigText fills the global record and the caller gets a copy of it. Nothing is reset
    // here first, so a field that the reader leaves alone keeps the value it had before the call.
    ReadConfigText(text);
    return GameSettings;
}

} // namespace

TEST_F(SettingsTest, AnEmptyFileGivesTheDefaultsAndDefaultsLeaveEax) {
    // Both values differ from the defaults, so the comparison below holds only if reading an empty
    // text really restores them. EAX is still 0 from SetUp, which is why the whole record can be
    // compared.
    GameSettings.Mirrors = 0;
    GameSettings.Language = "Fr";
    EXPECT_EQ(Read(""), SettingsRecord());
    EXPECT_EQ(GameSettings.EAX, 0);

    // Both fields start away from their defaults to show the difference: GeneralVolume goes back
    // to 80, while EAX stays at 1.
    GameSettings.EAX = 1;
    GameSettings.GeneralVolume = 3;
    SetDefaultSettings();
    EXPECT_EQ(GameSettings.EAX, 1);
    EXPECT_EQ(GameSettings.GeneralVolume, 80);
    // Reading starts from the defaults too, so EAX keeps its value unless read.
    EXPECT_EQ(Read("Mirrors = FALSE\r\n").EAX, 1);
}

// Each case is one small text with a check on the record it produces. A wrong or unknown value
// must leave a definite result too, so bad input is listed next to good input.
TEST_F(SettingsTest, LinesAreMatchedByKeyPrefixAndReadByKind) {
    struct Case {
        const char* text;
        std::function<bool(const SettingsRecord&)> holds;
    };
    // Keys match without regard to case, and a longer word that starts with the key also counts,
    // so "MouseInverse" sets MouseInv. A switch is 1 for TRUE and 0 for another word such as
    // "yes". A search for "=" or a number must stop at the line end: the 12 on the line after
    // "GeneralVolume =" is not taken. Numbers too large end at INT_MAX. In "800 x 600" the space
    // after 800 keeps the height from being read, so it stays at 480.
    const Case cases[] = {
        {"speakerflip=true", [](auto& s) { return s.SpeakerFlip == 1; }},
        {"SpeakerFlipped = TRUE", [](auto& s) { return s.SpeakerFlip == 1; }},
        {"SpeakerFlip = yes", [](auto& s) { return s.SpeakerFlip == 0; }},
        {"Mirrors = FALSE", [](auto& s) { return s.Mirrors == 0; }},
        {"[GAME]\r\n\tMirrors = FALSE\r\n", [](auto& s) { return s.Mirrors == 0; }},
        {"[SOUND]\r\nMirrors = false\r\n[GAME]\r\n", [](auto& s) { return s.Mirrors == 0; }},
        {"  / Mirrors = FALSE", [](auto& s) { return s.Mirrors == 1; }},
        {"Mirrors FALSE", [](auto& s) { return s.Mirrors == 1; }}, // no "=": unchanged
        {"Mirrors = FALSE\nLanguage = Fr", [](auto& s) { return s.Mirrors == 0 && s.Language == "Fr"; }},
        {"Mirrors\r\nLanguage = Fr", [](auto& s) { return s.Mirrors == 1 && s.Language == "Fr"; }},
        {"[VIDEOS]", [](auto& s) { return s.VideosUnlocked == 1; }},
        {"[videos]", [](auto& s) { return s.VideosUnlocked == 1; }},
        {"[VIDEO]", [](auto& s) { return s.VideosUnlocked == 0; }},
        {"ShadowMap = high", [](auto& s) { return s.ShadowMap == 1; }},
        {"Lighting = LOW", [](auto& s) { return s.Lighting == 0; }},
        {"TextureDetails = medium", [](auto& s) { return s.TextureDetails == 0; }},
        {"SoundQuality = low", [](auto& s) { return s.SoundQuality == 1; }},
        {"SoundQuality = HIGHEST", [](auto& s) { return s.SoundQuality == 3; }},
        {"SoundQuality = Ultra", [](auto& s) { return s.SoundQuality == 2; }},
        {"SpeakerPlacement = headphones", [](auto& s) { return s.SpeakerPlacement == 1; }},
        {"SpeakerPlacement = 5Speakers", [](auto& s) { return s.SpeakerPlacement == 4; }},
        {"SpeakerPlacement = 4speakers", [](auto& s) { return s.SpeakerPlacement == 3; }},
        {"SpeakerPlacement = 3speakers", [](auto& s) { return s.SpeakerPlacement == 0; }},
        {"SoundOutput = waveout", [](auto& s) { return s.SoundOutput == 2; }},
        {"SoundOutput = DirectSound", [](auto& s) { return s.SoundOutput == 1; }},
        {"SoundOutput = none", [](auto& s) { return s.SoundOutput == 0; }},
        {"EAX = TRUE", [](auto& s) { return s.EAX == 1; }},
        {"GeneralVolume = 55", [](auto& s) { return s.GeneralVolume == 55; }},
        {"GeneralVolume =\t-5 dB", [](auto& s) { return s.GeneralVolume == -5; }},
        {"GeneralVolume = abc", [](auto& s) { return s.GeneralVolume == 80; }},
        {"GeneralVolume = 99999999999", [](auto& s) { return s.GeneralVolume == INT_MAX; }},
        {"GeneralVolume = \r\n12", [](auto& s) { return s.GeneralVolume == 80; }},
        {"RunFast = 5", [](auto& s) { return s.Run == 5; }}, // "Run" over its own length
        {"MouseInverse = TRUE", [](auto& s) { return s.MouseInv == 1; }},
        {"MouseSensibility = 7", [](auto& s) { return s.MouseSensibility == 7 && s.MouseInv == 0; }},
        {"Action = 16777246", [](auto& s) { return s.Action == 0x100001E; }},
        {"Resolution = 1024x768",
         [](auto& s) { return s.ResolutionWidth == 1024 && s.ResolutionHeight == 768; }},
        {"Resolution = 800 x 600",
         [](auto& s) { return s.ResolutionWidth == 800 && s.ResolutionHeight == 480; }},
        {"Resolution = wide", [](auto& s) { return s.ResolutionWidth == 640 && s.ResolutionHeight == 480; }},
        {"Device = My Card  \r\n", [](auto& s) { return s.Device == "My Card  "; }},
        {"Device =\tTabbed", [](auto& s) { return s.Device == "\tTabbed"; }},
        {"Device = a = b", [](auto& s) { return s.Device == "a = b"; }},
        {"Gamma = 1.5x0.5x2",
         [](auto& s) {
             // Exact comparison of floats works here because 1.5, 0.5 and 2 have exact binary
             // forms.
             return s.Gamma == std::array<float, 3>{1.5f, 0.5f, 2.0f};
         }},
        {"Gamma = 1,5x2x2",
         [](auto& s) {
             // A decimal comma is not accepted. The first number is read as 1, the comma stands
             // where an "x" is needed, and the other two keep their default of 1.0 instead of
             // becoming 2.
             return s.Gamma == std::array<float, 3>{1.0f, 1.0f, 1.0f};
         }},
        {"Gamma = 0.5x2",
         [](auto& s) {
             // Two numbers fill the first two places, and the third keeps its default of 1.0.
             return s.Gamma == std::array<float, 3>{0.5f, 2.0f, 1.0f};
         }},
        {"Language = Fr extra", [](auto& s) { return s.Language == "Fr"; }},
        {"Language =\tDe", [](auto& s) { return s.Language == "De"; }},
        {"Language = ", [](auto& s) { return s.Language == "Us"; }},
        {"ParentalLock = 1 2 3", [](auto& s) { return s.LockPassword == "Empty" && s.BloodLevel == 3; }},
    };
    for (const Case& c : cases) {
        // The reset is needed because reading does not restore EAX: without it the case that sets
        // EAX to 1 would carry over into the cases after it.
        GameSettings = SettingsRecord();
        EXPECT_TRUE(c.holds(Read(c.text))) << c.text;
    }
}

TEST_F(SettingsTest, LongTextsAreCutAtTheirLimits) {
    // The length of 250 must stay above CONFIG_TEXT_MAX. With a larger limit substr would return
    // the whole string and the test would no longer show any cutting.
    const std::string device(250, 'd'), language(250, 'L');
    EXPECT_EQ(Read("Device = " + device).Device, device.substr(0, CONFIG_TEXT_MAX));
    EXPECT_EQ(Read("Language = " + language).Language, language.substr(0, CONFIG_TEXT_MAX));
    // A file far beyond 5000 bytes is read to its end.
    const std::string padding = "/" + std::string(9000, '-') + "\r\n";
    // The padding begins with "/", so it is skipped as a comment line. The language is found only
    // if the reader gets past its 9000 dashes.
    EXPECT_EQ(Read(padding + "Language = Fr\r\n").Language, "Fr");
}

// Encodes a password and a blood level into three words and decodes them again. The password
// travels in two of the words, which leaves room for eight characters.
TEST_F(SettingsTest, ParentalLockWordsRoundTrip) {
    struct Case {
        const char* password;
        int blood;
        const char* decoded;
    };
    // The edge cases are the empty password, exactly eight characters, nine characters, of which
    // the last is lost, and bytes above 0x7F, which must not disturb their neighbours through sign
    // extension. Level 0 must come back as 0; it is not corrected at this stage.
    const Case cases[] = {
        {"Empty", 3, "Empty"},
        {"", 1, ""},
        {"abc", 2, "abc"},
        {"12345678", 3, "12345678"},
        {"123456789", 3, "12345678"},
        {"\xE9t\xE9", 0, "\xE9t\xE9"},
    };
    for (const Case& c : cases) {
        const ParentalLockWords words = EncodeParentalLock(c.password, c.blood);
        // The blood level is kept in bits 16 to 23 of the complemented word. In the golden text
        // below the word is -721668053; its complement is 721668052, or 0x2B03C7D4, and those bits
        // give 3.
        const std::uint32_t bloodWord = ~static_cast<std::uint32_t>(words.bloodLevel);
        EXPECT_EQ((bloodWord >> 16) & 0xFF, static_cast<std::uint32_t>(c.blood)) << c.password;
        // Both outputs start with wrong values, so the decoder has to write them even when the
        // password is empty.
        std::string password = "junk";
        int blood = -1;
        DecodeParentalLock(words, password, blood);
        EXPECT_EQ(password, c.decoded);
        EXPECT_EQ(blood, c.blood);
    }
    // The words are not the plain bytes.
    const ParentalLockWords words = EncodeParentalLock("abcd", 3);
    // 0x64636261 is "abcd" with the first letter in the lowest byte. The complement is tested as
    // well, since merely inverting the bits would leave the password just as easy to read.
    EXPECT_NE(static_cast<std::uint32_t>(words.password1), 0x64636261u);
    EXPECT_NE(~static_cast<std::uint32_t>(words.password1), 0x64636261u);
}

TEST_F(SettingsTest, TheDefaultsAreWrittenAsTheGoldenText) {
    // The text is compared byte for byte, so section order, spelling, spacing and CRLF line ends
    // are all fixed by it. Key names such as "Starfe" are part of the file format: changing one
    // here and in the writer alone would stop the reader from finding it. The lock line holds
    // three signed numbers joined by " - ", so a negative one gives "- -".
    const std::string expected = "//\t\t\t+------------------------------------+\r\n"
                                 "//\t\t\t| Configuration File for Vorlane|\r\n"
                                 "//\t\t\t+------------------------------------+\r\n"
                                 "\r\n"
                                 "[SOUND]\r\n"
                                 "SpeakerFlip = FALSE\r\n"
                                 "SpeakerPlacement = 2Speakers\r\n"
                                 "SoundQuality = MEDIUM\r\n"
                                 "GeneralVolume = 80\r\n"
                                 "SFXVolume = 70\r\n"
                                 "CDVolume = 0\r\n"
                                 "VoiceVolume = 70\r\n"
                                 "SoundOutput = Autodetect\r\n"
                                 "EAX = FALSE\r\n"
                                 "\r\n"
                                 "[VIDEO]\r\n"
                                 "Resolution = 640x480\r\n"
                                 "Device = display\r\n"
                                 "Gamma = 1.00x1.00x1.00\r\n"
                                 "\r\n"
                                 "[LANGUAGE]\r\n"
                                 "Language = Us\r\n"
                                 "\r\n"
                                 "[GAME]\r\n"
                                 "SlowMotion = TRUE\r\n"
                                 "Mirrors = TRUE\r\n"
                                 "FloatingCameras = TRUE\r\n"
                                 "GameTextes = TRUE\r\n"
                                 "ParentalLock = 773435104 - -721668053 - 519060719\r\n"
                                 "\r\n"
                                 "[DETAILS]\r\n"
                                 "Lighting = HIGH\r\n"
                                 "ShadowMap = HIGH\r\n"
                                 "TextureDetails = HIGH\r\n"
                                 "\r\n"
                                 "[CONTROLS]\r\n"
                                 "MouseLeft = 0\r\n"
                                 "MouseRight = 1\r\n"
                                 "MouseCenter = 2\r\n"
                                 "MouseSensibility = 50\r\n"
                                 "MouseInv = FALSE\r\n"
                                 "ForwardMove = 16777325\r\n"
                                 "BackwardMove = 16777330\r\n"
                                 "LeftTurn = 16777327\r\n"
                                 "RightTurn = 16777328\r\n"
                                 "Starfe = 16777247\r\n"
                                 "LeftStarfe = 16777246\r\n"
                                 "RightStarfe = 16777260\r\n"
                                 "Run = 16777235\r\n"
                                 "Action = 29\r\n"
                                 "Deguen = 16777273\r\n"
                                 "Lever = 16777254\r\n"
                                 "CameraEx = 16777262\r\n"
                                 "HeadUp = 16777326\r\n"
                                 "HeadDown = 16777331\r\n"
                                 "\r\n";
    // FormatConfig takes no argument and writes the global record, which SetUp has left at the
    // defaults.
    EXPECT_EQ(FormatConfig(), expected);
}

TEST_F(SettingsTest, WrittenRecordsReadBack) {
    // Builds a default record and applies the given changes, so each entry below names only the
    // fields that differ.
    auto changed = [](std::function<void(SettingsRecord&)> change) {
        SettingsRecord s;
        change(s);
        return s;
    };
    const SettingsRecord records[] = {
        SettingsRecord(),
        changed([](SettingsRecord& s) {
            s.SpeakerFlip = 1;
            s.SpeakerPlacement = 4;
            s.SoundQuality = 1;
            s.GeneralVolume = 0;
            s.SFXVolume = 100;
            s.CDVolume = 55;
            s.VoiceVolume = -3;
            s.SoundOutput = 2;
            s.EAX = 1;
            s.ResolutionWidth = 1600;
            s.ResolutionHeight = 1200;
            s.Device = "Second Card";
            // Gamma is written with two decimals, so the values must fit in them. A value like
            // 0.333 would come back as 0.33 and fail the comparison.
            s.Gamma = {0.25f, 1.75f, 3.5f};
            s.Language = "Fr";
            s.SlowMotion = s.Mirrors = s.FloatingCameras = s.GameTextes = 0;
            // Seven characters stay within the eight that the lock words can hold; a longer
            // password would not survive the trip.
            s.LockPassword = "s3cret!";
            s.VideosUnlocked = 1;
            s.ShadowMap = s.Lighting = s.TextureDetails = 0;
            s.BloodLevel = 1;
            s.MouseLeft = 2;
            s.MouseRight = 0;
            s.MouseCenter = 1;
            s.MouseInv = 1;
            s.MouseSensibility = 99;
            // Key codes are plain integers to the writer and the reader. These values and INT_MIN
            // check that nothing is clamped or loses its sign on the way.
            s.ForwardMove = 0x2000001;
            s.HeadDown = 0x1000000;
            s.Action = INT_MIN;
        }),
        changed([](SettingsRecord& s) {
            s.SpeakerPlacement = 1;
            s.SoundQuality = 3;
            s.SoundOutput = 1;
            // An empty password is a value of its own and must not turn into the default, which is
            // the word "Empty".
            s.LockPassword = "";
            s.BloodLevel = 2;
        }),
    };
    for (const SettingsRecord& record : records) {
        GameSettings = record;
        const std::string text = FormatConfig();
        // The record is cleared between writing and reading, so the comparison can pass only on
        // what the text carries. EAX depends on this most, as the reader would otherwise leave the
        // old value in place.
        GameSettings = SettingsRecord();
        ReadConfigText(text);
        EXPECT_EQ(GameSettings, record) << text;
    }

    // Values the writer has no word for write no line, so the next start
    // reads the default; other values are written as their nearest word.
    SettingsRecord odd;
    // The placements with a word are 0, 1, 3 and 4, so 2 falls in the gap. The quality of 7 and
    // the output of -1 also lie outside the known values.
    odd.SpeakerPlacement = 2;
    odd.SoundQuality = 7;
    odd.SoundOutput = -1;
    // Any switch value other than 0 and 1 has to become one of the two words: 5 is written as TRUE
    // and read back as 1, while a Lighting of 2 is written as LOW and read back as 0.
    odd.Mirrors = 5;
    odd.Lighting = 2;
    odd.LockPassword = "longer than eight";
    GameSettings = odd;
    const std::string text = FormatConfig();
    EXPECT_EQ(text.find("SpeakerPlacement"), std::string::npos);
    EXPECT_EQ(text.find("SoundQuality"), std::string::npos);
    EXPECT_EQ(text.find("SoundOutput"), std::string::npos);
    // A valid placement other than the default is set before reading. It must still end as 0,
    // which shows that a key absent from the text gets its default and not the value in memory.
    GameSettings.SpeakerPlacement = 3;
    ReadConfigText(text);
    EXPECT_EQ(GameSettings.SpeakerPlacement, 0);
    EXPECT_EQ(GameSettings.SoundQuality, 2);
    EXPECT_EQ(GameSettings.SoundOutput, 0);
    EXPECT_EQ(GameSettings.Mirrors, 1);
    EXPECT_EQ(GameSettings.Lighting, 0);
    EXPECT_EQ(GameSettings.LockPassword, "longer t");
}

TEST_F(SettingsTest, LineHelpersStopAtLineEnds) {
    // The result is the index of the first character after the line end: "ab" takes 0 and 1, CR
    // and LF take 2 and 3, so the next line starts at 4. On the last line the result is the length
    // of the text, which a caller can use to stop.
    EXPECT_EQ(NextConfigLine("ab\r\ncd", 0), 4u);
    EXPECT_EQ(NextConfigLine("ab\r\ncd", 4), 6u);
    EXPECT_EQ(NextConfigLine("", 0), 0u);
    // The copy ends before the first CR or LF, or at the end of the text when there is neither.
    EXPECT_EQ(CopyConfigValue("value\r\nnext"), "value");
    EXPECT_EQ(CopyConfigValue("value\nnext"), "value");
    EXPECT_EQ(CopyConfigValue("to the end"), "to the end");
}

namespace {

// Fixture for the start-up tests, which need real files. It fills the data folder with empty
// archives for two languages and the shared ones, so a test only has to write its Config.ini or
// damage one file.
class StartupTest : public brask_test::DataTest {
  protected:
    void SetUp() override {
        DataTest::SetUp();
        GameSettings = SettingsRecord();
        // The length must be given: built from the literal alone, the string would end at the
        // first zero byte and the files would be empty instead of four bytes long.
        const std::string empty("\0\0\0\0", 4);
        // Both languages get a complete set of three files, so a start-up can succeed with either
        // and a test can tell which one was chosen.
        for (const char* lang : {"Us", "Fr"}) {
            folder.Write(std::string("Datas/") + lang + ".gtz", empty);
            folder.Write(std::string("Datas/") + lang + ".str", empty);
            folder.Write(std::string("Datas/") + lang + "Txt.gtz", empty);
        }
        for (const char* name : {"Menus.gtz", "sound.gtz", "sound.str", "Books.gtz", "Books.str"})
            folder.Write(std::string("Datas/") + name, empty);
    }
    void TearDown() override {
        GameSettings = SettingsRecord();
        ResetDisplayDevice(); // the settings open the game window
        DataTest::TearDown();
    }
};

} // namespace

TEST_F(StartupTest, SettingsAreAppliedAndTheLanguageArchivesOpened) {
    folder.Write("Config.ini",
                 "Language = Fr\r\nResolution = 800x600\r\nTextureDetails = LOW\r\nMirrors = FALSE\r\n");
    folder.Write("Datas/Us.gtz", "not an archive"); // would fail if the language were ignored
    ReadSettingsAndOpenArchives();
    EXPECT_EQ(GameSettings.Language, "Fr");
    EXPECT_EQ(DisplayWidth, 800);
    EXPECT_EQ(DisplayHeight, 600);
    // Compared with the flags for the defaults, two settings show: Mirrors = FALSE removes 0x200
    // and TextureDetails = LOW adds 0x80.
    EXPECT_EQ(OptionFlags, 0x02u | 0x08u | 0x40u | 0x80u | 0x100u);
    for (int entry : {ARCHIVE_LANGUAGE, ARCHIVE_TEXT, ARCHIVE_MENUS, ARCHIVE_SOUND, ARCHIVE_BOOKS})
        EXPECT_NE(ArchiveSet[entry], nullptr) << entry;
    // This start-up opens the five archives above and leaves this entry empty.
    EXPECT_EQ(ArchiveSet[ARCHIVE_PERSOS], nullptr);
}

TEST_F(StartupTest, TheOptionWordIsRebuiltFromTheSettingsInOrder) {
    const std::string base = "Lighting = LOW\r\nShadowMap = LOW\r\nSlowMotion = FALSE\r\n"
                             "FloatingCameras = FALSE\r\nMouseInv = FALSE\r\nMirrors = TRUE\r\n";
    const struct {
        const char* details;
        // The two words differ only in 0x80, which is set for low texture details. 0x200 stays in
        // both because Mirrors is TRUE.
        std::uint32_t flags;
    } cases[] = {{"HIGH", 0x204}, {"LOW", 0x284}};
    for (const auto& c : cases) {
        // Neither 0x400 nor 0x001 is in the expected words, so a start-up that only added bits to
        // the old value would fail. The second pass also has to drop what the first one left.
        OptionFlags = 0x401; // cleared first
        folder.Write("Config.ini", base + "TextureDetails = " + c.details + "\r\n");
        ReadSettingsAndOpenArchives();
        EXPECT_EQ(OptionFlags, c.flags) << c.details;
    }
}

TEST_F(StartupTest, AMissingFileGivesDefaultsAndAMissingArchiveIsFatal) {
    // No Config.ini is written in this test. The language set here must give way to the default
    // "Us", or the whole-record comparison below fails.
    GameSettings.Language = "Fr";
    ReadSettingsAndOpenArchives();
    EXPECT_EQ(GameSettings, SettingsRecord());
    EXPECT_EQ(OptionFlags, 0x02u | 0x08u | 0x40u | 0x100u | 0x200u);
    EXPECT_NE(ArchiveSet[ARCHIVE_LANGUAGE], nullptr);

    // The first start-up succeeded with this file in place, so its removal is the one change that
    // can make the second call throw.
    std::filesystem::remove(folder.Path() / "Datas/UsTxt.gtz");
    try {
        ReadSettingsAndOpenArchives();
        // FAIL returns from the test, so it is reached only when no exception was thrown. The
        // catch takes std::runtime_error, and another type would be reported by the test
        // framework.
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "Unable to open the archive Datas/UsTxt.gtz");
    }
}

TEST_F(StartupTest, WriteConfigReplacesTheFileOnlyWhenCommitted) {
    const auto target = folder.Path() / "Config.ini";
    folder.Write("Config.ini", "Language = Us\r\n");
    GameSettings.Language = "Fr";
    {
        // The inner scope matters: the file object is destroyed at its end without Commit, and the
        // old text must still be there afterwards.
        platform::CAtomicFile file;
        ASSERT_TRUE(file.Open(target));
        ASSERT_TRUE(WriteConfig(file));
    } // not committed
    EXPECT_EQ(platform::ReadWholeFile(target), "Language = Us\r\n");
    platform::CAtomicFile file;
    ASSERT_TRUE(file.Open(target));
    ASSERT_TRUE(WriteConfig(file));
    ASSERT_TRUE(file.Commit());
    // GameSettings has not changed since the write, so calling FormatConfig again gives the very
    // text that should be in the file.
    EXPECT_EQ(platform::ReadWholeFile(target), FormatConfig());
    // The reset drops "Fr" from memory, so the last check can pass only if the language comes from
    // the committed file.
    GameSettings = SettingsRecord();
    ReadSettingsAndOpenArchives();
    EXPECT_EQ(GameSettings.Language, "Fr");
}

TEST_F(StartupTest, TheStoredBloodLevelBecomesOneToThree) {
    // Levels 1 to 3 are kept, and 0 and 7, which lie outside that range, both become 3. The first
    // entry is spelled out as std::pair so that the type of the list can be deduced; the others
    // follow it.
    for (auto [stored, applied] : {std::pair{0, 3}, {1, 1}, {2, 2}, {3, 3}, {7, 3}}) {
        // The encoder stores the level as given, even 0 or 7, so the correction being tested
        // happens when the settings are read. The line is built by hand in the writer's order,
        // with the blood word between the two password words.
        const ParentalLockWords words = EncodeParentalLock("Empty", stored);
        folder.Write("Config.ini", "ParentalLock = " + std::to_string(words.password1) + " - " +
                                       std::to_string(words.bloodLevel) + " - " +
                                       std::to_string(words.password2) + "\r\n");
        ReadSettingsAndOpenArchives();
        EXPECT_EQ(GameSettings.BloodLevel, applied) << stored;
    }
}
