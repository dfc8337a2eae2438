/*
 * Checks the tables that translate between key names, key codes, scan codes and virtual keys, and
 * the character made from the last key. The tables and the input state are globals shared by the
 * tests, so the fixture rebuilds them before and after each one. Forward tables go from a key code
 * to a device code, reverse tables go back, and the key mode chooses which pair is current.
 */
#include "engine/core/key_tables.h"

#include <gtest/gtest.h>

#include "engine/core/dx_dispatch.h"

namespace Zarngen {
namespace {

class KeyTablesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        InitKeyTables();
        ResetInputState();
    }
    // Puts mode and tables back, so a changed key mode does not leak into later tests.
    void TearDown() override { InitKeyTables(); }
};

// Key codes follow scan codes up to 83 and then run on without gaps: f11 is code 84 but scan code
// 87. Several keys share 255 as their virtual key.
TEST_F(KeyTablesTest, ForwardTablesByName) {
    struct Row {
        const char* name;
        KeyCode code;
        std::int32_t scan, vk;
    } rows[] = {
        {"escape", 1, 1, 27},
        {"zero", 11, 11, 48},
        {"minus", 12, 12, 255},
        {"q", 16, 16, 81},
        {"a", 30, 30, 65},
        {"z", 44, 44, 90},
        {"leftShift", 42, 42, 160},
        {"rightShift", 54, 54, 161},
        {"numapdDecimal", 83, 83, 110},
        {"f11", 84, 87, 122},
        {"f15", 88, 102, 126},
        {"kana", 89, 112, 255},
        {"yen", 92, 125, 255},
        {"numpadEquals", 93, 141, 255},
        {"circumflex", 94, 144, 255},
        {"unlabeled", 101, 151, 255},
        {"numpadEnter", 102, 156, 108},
        {"rightControl", 103, 157, 163},
        {"numpadComma", 104, 179, 110},
        {"sysrq", 106, 183, 255},
        {"rightAlt", 107, 184, 165},
        {"home", 108, 199, 36},
        {"pageUp", 110, 201, 33},
        {"left", 111, 203, 37},
        {"right", 112, 205, 39},
        {"erase", 117, 211, 46},
        {"appMenu", 120, 221, 93},
        {"control", 121, 29, 17},
        {"alt", 122, 56, 18},
        {"shift", 123, 42, 16},
    };
    for (const Row& r : rows) {
        // Checked first because the operator[] lookup below would insert a missing name.
        ASSERT_EQ(KeyCodesByName.count(r.name), 1u) << r.name;
        EXPECT_EQ(KeyCodesByName[r.name], r.code) << r.name;
        EXPECT_EQ(KeyNames[r.code], r.name);
        EXPECT_EQ(TabKeyToScanCode[r.code], r.scan) << r.name;
        EXPECT_EQ(TabKeyToVirtualKey[r.code], r.vk) << r.name;
    }
    for (KeyCode c = 1; c <= 83; ++c)
        EXPECT_EQ(TabKeyToScanCode[c], c);
    EXPECT_EQ(KeyNames.size(), 123u);
    EXPECT_EQ(KeyCodesByName.size(), 123u);
    // With equal sizes, this shows that the two maps are exact inverses.
    for (const auto& [code, name] : KeyNames)
        EXPECT_EQ(KeyCodesByName.at(name), code);
    EXPECT_EQ(KeyCodesByName.count("numpadDecimal"), 0u) << "only the table's own spelling";
}

// When several codes share a device code, the highest one wins: scan code 42 belongs to leftShift
// (42) and shift (123) and gives 123. A 0 means no key.
TEST_F(KeyTablesTest, ReverseTablesLastCodeWins) {
    struct Row {
        std::int32_t device;
        KeyCode scanKey, vkKey;
    } rows[] = {
        {29, 121, 0}, {42, 123, 0},  {56, 122, 9},  {54, 54, 7},   {110, 0, 104}, {255, 0, 106},
        {0, 0, 0},    {108, 0, 102}, {16, 16, 123}, {156, 102, 0}, {65, 65, 30},  {17, 17, 121},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(TabScanCodeToKey[r.device], r.scanKey) << r.device;
        EXPECT_EQ(TabVirtualKeyToKey[r.device], r.vkKey) << r.device;
    }
}

TEST_F(KeyTablesTest, KeyModeSelectsTheTables) {
    EXPECT_EQ(KeyMode, 0);
    EXPECT_EQ(CurrentKeyToDevice, TabKeyToVirtualKey);
    EXPECT_EQ(CurrentDeviceToKey[108], 102) << "numpad Enter through virtual key 108";
    SetKeyMode(1);
    EXPECT_EQ(KeyMode, 1);
    EXPECT_EQ(CurrentKeyToDevice, TabKeyToScanCode);
    EXPECT_EQ(CurrentDeviceToKey[42], 123) << "left Shift reports shift";
    EXPECT_EQ(CurrentDeviceToKey[54], 54) << "right Shift reports rightShift";
    // Modes other than 0 and 1 are ignored, leaving mode 1 in force.
    for (std::int32_t bad : {2, -1, 100}) {
        SetKeyMode(bad);
        EXPECT_EQ(KeyMode, 1);
        EXPECT_EQ(CurrentDeviceToKey, TabScanCodeToKey);
    }
    KeyState[5] = 1;
    InitKeyTables();
    EXPECT_EQ(KeyMode, 0);
    EXPECT_EQ(KeyState[5], 0);
}

TEST_F(KeyTablesTest, KeyToCharUsesTheShiftState) {
    // last and shiftKey are device codes of the case's mode: the letter a is 30 in mode 1 and 65
    // in mode 0. A result of 0 means no character.
    struct Case {
        std::int32_t mode, last;
        std::int32_t shiftKey; // 0: none
        std::int8_t want;
    } cases[] = {
        {1, 30, 42, 65}, {1, 30, 0, 'a'}, {1, 30, 54, 65}, {1, 59, 0, 0},  {1, 2, 42, '!'},   {1, 57, 0, ' '},
        {1, 28, 0, 0},   {0, 65, 16, 65}, {0, 65, 0, 'a'}, {0, 112, 0, 0}, {0, 49, 160, '!'},
    };
    for (const Case& c : cases) {
        // Must come before SetKeyMode, since it sets the mode back to 0. It also releases the
        // shift key of the previous case.
        InitKeyTables();
        SetKeyMode(c.mode);
        LastKey = c.last;
        if (c.shiftKey) KeyState[c.shiftKey] = 1;
        EXPECT_EQ(KeyToChar(), c.want) << c.mode << " " << c.last;
    }
}

} // namespace
} // namespace Zarngen
