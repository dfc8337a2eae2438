// GEN files: opening (extension, archive or disk), sections and their
// windows, key lookups with their cuts, and the number conversions.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <optional>
#include <string>

#include "data_fixture.h"
#include "game/data/archive_set.h"
#include "game/data/gen_file.h"

using namespace Brask;
using brask_test::DataTest;
using brask_test::WriteArchive;

namespace {

// Checks GenFile by writing small texts, opening them and comparing each lookup with an expected
// value. The fixture writes a text and opens it, and folds a missing value into a marker so that
// tables of cases can hold plain strings. Three tests run such a table over one open GenFile, so a
// section selected for one case stays in force until the next selection. Lookups also share the
// global GenKeyFound, which the next lookup overwrites, so it has to be read straight after the
// call it describes.
class GenFileTest : public DataTest {
  protected:
    // Opens the text written to disk as "Datas/GENs/Test.GEN".
    GenFile Text(const std::string& text) {
        // Written and opened with different letter case and without the extension, so every test
        // using this helper also relies on Open resolving both. A failed open is only recorded
        // here, and the closed GenFile is still returned.
        folder.Write("Datas/GENs/Test.GEN", text);
        GenFile gen;
        std::string path = "DATAS/GENs/TEST";
        EXPECT_TRUE(gen.Open(path));
        return gen;
    }
    // The marker can't be mistaken for a stored value: values come back in upper case, so a text
    // holding the same word would read "<ABSENT>".
    static std::string Value(GenFile& gen, const char* key) {
        return gen.GetString(key).value_or("<absent>");
    }
};

} // namespace

TEST_F(GenFileTest, OpenAddsTheExtensionAndLeavesTheGenArchiveSelected) {
    WriteArchive(folder, "Datas/Gens.gtz",
                 {{"DATAS\\GENs\\LEVELS.GEN", "LEVEL_0 :\r\nL_FILENAME : datas/level0/scene\r\n"}});
    folder.Write("Datas/GENs/Disk.txt", "FROM : disk");
    folder.Write("Datas/GENs/Empty.GEN", "");
    OpenArchive(ArchiveId::Gens, "Datas\\Gens.gtz");
    // With no archive selected beforehand, the match with ARCHIVE_GENS below has to come from Open
    // itself.
    SelectArchive(nullptr);

    GenFile gen;
    std::string path = "DATAS\\GENs\\LEVELS";
    ASSERT_TRUE(gen.Open(path));
    // Open writes the completed name back into the caller's string, which is why these tests pass
    // a named variable.
    EXPECT_EQ(path, "DATAS\\GENs\\LEVELS.GEN");
    EXPECT_EQ(ArchiveSet[ARCHIVE_CURRENT], ArchiveSet[ARCHIVE_GENS]);
    gen.SelectSection("Level", 0);
    EXPECT_EQ(Value(gen, "l_filename"), "DATAS/LEVEL0/SCENE");

    // Another extension stays; the file comes from the disk.
    path = "datas/gens/disk.txt";
    ASSERT_TRUE(gen.Open(path));
    EXPECT_EQ(path, "datas/gens/disk.txt");
    EXPECT_EQ(Value(gen, "FROM"), "DISK");

    // An empty file counts as a failed open, like a missing one. The text of disk.txt was still
    // open before this loop, so the absent FROM shows that a failed open also drops the earlier
    // text.
    for (std::string missing : {"Datas/GENs/None", "Datas/GENs/Empty"}) {
        EXPECT_FALSE(gen.Open(missing)) << missing;
        EXPECT_FALSE(gen.IsOpen());
        EXPECT_EQ(gen.GetString("FROM"), std::nullopt);
        EXPECT_EQ(gen.GetInt("FROM"), 0);
    }
}

TEST_F(GenFileTest, SectionWindowsRunToTheNextNumberOfTheirName) {
    GenFile gen = Text("MAX_SFX : 3\r\n"
                       "; SFX_5 : retired, the header still counts\r\n"
                       "S_NAME : FIVE\r\n"
                       "SFX_1 :\r\n"
                       "S_NAME : one\r\n"
                       "SFX_10 :\r\n"
                       "S_NAME : ten\r\n"
                       "S_FILE : tenfile\r\n"
                       "SFX_2 :\r\n"
                       "S_NAME : two\r\n"
                       "S_TYPE : 6\r\n"
                       "OTHER_0 :\r\n"
                       "O_KEY : after\r\n");
    struct Case {
        const char* name;
        int n;
        const char* key;
        const char* expected;
    };
    // A window ends at the header numbered one higher, not at the next header in the text. Section
    // 1 therefore runs past SFX_10 up to SFX_2: it sees S_FILE of section 10 but not S_TYPE of
    // section 2. Section 2 has no SFX_3 to stop it and runs on through OTHER_0.
    const Case cases[] = {
        {"SFX", 1, "S_NAME", "ONE"},
        {"sfx", 1, "S_TYPE", "<absent>"}, // ends at SFX_2's header
        {"SFX", 1, "S_FILE", "TENFILE"},  // section 10 lies inside section 1's window
        {"SFX", 10, "S_NAME", "TEN"},
        {"SFX", 2, "O_KEY", "AFTER"},      // the last of its name runs to the end
        {"SFX", 5, "S_NAME", "FIVE"},      // a header inside a comment line
        {"SFX", 7, "S_NAME", "FIVE"},      // missing: the window starts at the text's start
        {"SFX", 2, "MAX_SFX", "<absent>"}, // file-level keys lie before the window
        {nullptr, 0, "MAX_SFX", "3"},
        {"SFX", 0, "S_NAME", "FIVE"},
    };
    // Each selection replaces the last one: MAX_SFX is absent in section 2 and found again by the
    // next case, which selects the whole text.
    for (const Case& c : cases) {
        gen.SelectSection(c.name, c.n);
        EXPECT_EQ(Value(gen, c.key), c.expected) << (c.name ? c.name : "none") << " " << c.n << " " << c.key;
    }
}

TEST_F(GenFileTest, ValuesAreCutAtTheLineEndAndTheirTrailingBytes) {
    const std::string longValue(300, 'x');
    GenFile gen = Text("TWO :  spaced\r\n"
                       "NOTHING :\r\n"
                       "BLANK : \r\n"
                       "TRAIL : value \t\x01\xE9\r\n"
                       "LONG : " +
                       longValue +
                       "\r\n"
                       "LF : one\ntwo\r\n"
                       "I_FILENAME : item\r\n"
                       "FILENAME : plain\r\n"
                       "lower : Mixed Case\r\n"
                       "KEEP : 2: h\xE9lice - 2\r\n"
                       "FIRST : \xE9\r\n"
                       "TAB : \tx\r\n"
                       "LAST : end");
    struct Case {
        const char* key;
        std::string expected;
    };
    // A value starts after the colon and one blank, so the second blank of TWO makes it absent
    // while the tab of TAB is kept. Only CR LF ends a line, so the lone LF stays inside its value.
    // Trailing blanks, tabs, control bytes and bytes such as E9 are cut, but E9 inside KEEP
    // survives, and upper-casing leaves it unchanged.
    const Case cases[] = {
        {"TWO", "<absent>"},
        {"NOTHING", "<absent>"},
        {"BLANK", "<absent>"},
        {"TRAIL", "VALUE"},
        {"LONG", std::string(255, 'X')},
        {"LF", "ONE\nTWO"},
        {"FILENAME", "ITEM"}, // found inside the longer key written first
        {"LOWER", "MIXED CASE"},
        {"Keep", "2: H\xE9LICE - 2"},
        {"FIRST", "\xE9"}, // the first byte is never cut
        {"TAB", "\tX"},
        {"LAST", "END"},
        {"MISSING", "<absent>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Value(gen, c.key), c.expected) << c.key;
    EXPECT_EQ(gen.GetString(nullptr), std::nullopt);
}

TEST_F(GenFileTest, NumbersFollowTheCLibraryAndKeyFoundTellsAbsentFromZero) {
    GenFile gen = Text("INT : -12.7\r\n"
                       "ZERO : 0\r\n"
                       "WORD : abc\r\n"
                       "BIG : 99999999999\r\n"
                       "SMALL : -99999999999\r\n"
                       "PLUS : +42x\r\n"
                       "EXP : 1.5e3\r\n"
                       "HUGE : 1e300\r\n"
                       "DOT : .25\r\n"
                       "SECTION_0 :\r\n");
    struct Case {
        const char* key;
        int asInt;
        float asFloat;
        int found;
    };
    // Whole numbers stop at the first character that doesn't fit, so 1.5e3 gives 1 as an int but
    // 1500 as a float. Values outside the int range stop at its limits, and 1e300 becomes infinity
    // as a float. WORD and ABSENT both read 0; only the flag separates them.
    const Case cases[] = {
        {"INT", -12, -12.7f, 1},
        {"ZERO", 0, 0.0f, 1},
        {"WORD", 0, 0.0f, 1},
        {"BIG", INT_MAX, 99999999999.0f, 1},
        {"SMALL", INT_MIN, -99999999999.0f, 1},
        {"PLUS", 42, 42.0f, 1},
        {"EXP", 1, 1500.0f, 1},
        {"HUGE", 1, INFINITY, 1},
        {"DOT", 0, 0.25f, 1},
        {"ABSENT", 0, 0.0f, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(gen.GetInt(c.key), c.asInt) << c.key;
        EXPECT_EQ(GenKeyFound, c.found) << c.key;
        EXPECT_EQ(gen.GetFloat(c.key), c.asFloat) << c.key;
        EXPECT_EQ(GenKeyFound, c.found) << c.key;
        // The result is dropped because only the flag matters here.
        gen.GetString(c.key);
        EXPECT_EQ(GenKeyFound, c.found) << c.key;
    }
    // Selecting a named section sets the flag whether or not it exists;
    // going back to the whole text keeps it.
    for (int n : {0, 4}) {
        // The failed lookup clears the flag first, so the 1 has to come from SelectSection, for
        // the existing section 0 and the missing 4 alike.
        gen.GetInt("ABSENT");
        gen.SelectSection("SECTION", n);
        EXPECT_EQ(GenKeyFound, 1) << n;
    }
    gen.GetInt("ABSENT");
    gen.SelectSection(nullptr, 0);
    EXPECT_EQ(GenKeyFound, 0);
    // Repeats the check from a set flag, since a 0 alone could also mean that the selection clears
    // it.
    gen.GetInt("ZERO");
    gen.SelectSection(nullptr, 0);
    EXPECT_EQ(GenKeyFound, 1);
}
