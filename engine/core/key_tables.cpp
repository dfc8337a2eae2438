/*
 * Translates between dense key codes, virtual keys and keyboard scan codes, and turns the last key
 * into a character. One constant row table is the source: InitKeyTables expands it into forward
 * and reverse arrays and two name maps, and must run before they are used. SetKeyMode then points
 * the two current-table pointers at the virtual-key or scan-code pair. KeyToChar reads LastKey and
 * KeyState according to that mode, and looks the character up by scan code.
 */
#include "engine/core/key_tables.h"

#include <cstring>

#include "engine/core/dx_dispatch.h"

namespace Zarngen {

std::int32_t TabKeyToVirtualKey[KEY_CODE_COUNT];
std::int32_t TabKeyToScanCode[KEY_CODE_COUNT];
std::int32_t TabVirtualKeyToKey[DEVICE_KEY_COUNT];
std::int32_t TabScanCodeToKey[DEVICE_KEY_COUNT];
std::int32_t KeyMode = 0;
const std::int32_t* CurrentKeyToDevice = TabKeyToVirtualKey;
const std::int32_t* CurrentDeviceToKey = TabVirtualKeyToKey;
std::uint8_t KeyState[DEVICE_KEY_COUNT];
std::map<KeyCode, std::string> KeyNames;
std::map<std::string, KeyCode> KeyCodesByName;

namespace {

// The key code isn't stored: it is the row's position plus one, so inserting or moving a row
// renumbers the keys after it.
struct KeyRow {
    const char* name;
    std::int32_t scanCode;
    std::int32_t virtualKey;
};

// Keeps the rows short. Keys sharing this value can't be told apart by virtual key.
constexpr std::int32_t N = NO_VIRTUAL_KEY;

// Key codes 1 to 123 in order.
constexpr KeyRow KeyRows[KEY_CODE_COUNT - 1] = {
    {"escape", 1, 27},
    {"one", 2, 49},
    {"two", 3, 50},
    {"three", 4, 51},
    {"four", 5, 52},
    {"five", 6, 53},
    {"six", 7, 54},
    {"seven", 8, 55},
    {"eight", 9, 56},
    {"nine", 10, 57},
    {"zero", 11, 48},
    {"minus", 12, N},
    {"equals", 13, N},
    {"backspace", 14, 8},
    {"tab", 15, 9},
    {"q", 16, 'Q'},
    {"w", 17, 'W'},
    {"e", 18, 'E'},
    {"r", 19, 'R'},
    {"t", 20, 'T'},
    {"y", 21, 'Y'},
    {"u", 22, 'U'},
    {"i", 23, 'I'},
    {"o", 24, 'O'},
    {"p", 25, 'P'},
    {"leftBracket", 26, N},
    {"rightBracket", 27, N},
    {"enter", 28, 13},
    {"leftControl", 29, 162},
    {"a", 30, 'A'},
    {"s", 31, 'S'},
    {"d", 32, 'D'},
    {"f", 33, 'F'},
    {"g", 34, 'G'},
    {"h", 35, 'H'},
    {"j", 36, 'J'},
    {"k", 37, 'K'},
    {"l", 38, 'L'},
    {"semicolon", 39, N},
    {"apostrophe", 40, N},
    {"grave", 41, N},
    {"leftShift", 42, 160},
    {"backslash", 43, N},
    {"z", 44, 'Z'},
    {"x", 45, 'X'},
    {"c", 46, 'C'},
    {"v", 47, 'V'},
    {"b", 48, 'B'},
    {"n", 49, 'N'},
    {"m", 50, 'M'},
    {"comma", 51, N},
    {"period", 52, N},
    {"slash", 53, N},
    {"rightShift", 54, 161},
    {"numpadMultiply", 55, 106},
    {"leftAlt", 56, 164},
    {"space", 57, 32},
    {"capital", 58, 20},
    {"f1", 59, 112},
    {"f2", 60, 113},
    {"f3", 61, 114},
    {"f4", 62, 115},
    {"f5", 63, 116},
    {"f6", 64, 117},
    {"f7", 65, 118},
    {"f8", 66, 119},
    {"f9", 67, 120},
    {"f10", 68, 121},
    {"numLock", 69, 144},
    {"scrollLock", 70, 145},
    {"numpadSeven", 71, 103},
    {"numpadEight", 72, 104},
    {"numpadNine", 73, 105},
    {"numpadSubtract", 74, 109},
    {"numpadFour", 75, 100},
    {"numpadFive", 76, 101},
    {"numpadSix", 77, 102},
    {"numpadAdd", 78, 107},
    {"numpadOne", 79, 97},
    {"numpadTwo", 80, 98},
    {"numpadThree", 81, 99},
    {"numpadZero", 82, 96},
    {"numapdDecimal", 83, 110},
    {"f11", 87, 122},
    {"f12", 88, 123},
    {"f13", 100, 124},
    {"f14", 101, 125},
    {"f15", 102, 126},
    {"kana", 112, N},
    {"convert", 121, N},
    {"noConvert", 123, N},
    {"yen", 125, N},
    {"numpadEquals", 141, N},
    {"circumflex", 144, N},
    {"at", 145, N},
    {"colon", 146, N},
    {"underline", 147, N},
    {"kanji", 148, N},
    {"stop", 149, N},
    {"ax", 150, N},
    {"unlabeled", 151, N},
    {"numpadEnter", 156, 108},
    {"rightControl", 157, 163},
    {"numpadComma", 179, 110},
    {"numpadDivide", 181, 111},
    {"sysrq", 183, N},
    {"rightAlt", 184, 165},
    {"home", 199, 36},
    {"up", 200, 38},
    {"pageUp", 201, 33},
    {"left", 203, 37},
    {"right", 205, 39},
    {"end", 207, 35},
    {"down", 208, 40},
    {"pageDown", 209, 34},
    {"insert", 210, 45},
    {"erase", 211, 46},
    {"leftWindows", 219, 91},
    {"rightWindows", 220, 92},
    {"appMenu", 221, 93},
    {"control", 29, 17},
    {"alt", 56, 18},
    {"shift", 42, 16},
};

// Characters of the scan codes 2 to 57 on a US layout: plain, then shifted.
constexpr char PlainChars[] = "\0\0"
                              "1234567890-=\0\0"
                              "qwertyuiop[]\0\0"
                              "asdfghjkl;'`\0\\"
                              "zxcvbnm,./\0*\0 ";
// Must match PlainChars position by position, because KeyToChar uses one index for both: scan code
// 2 gives '1' or '!'. A '\0' stands for a key without a character, such as 42, left shift.
constexpr char ShiftChars[] = "\0\0"
                              "!@#$%^&*()_+\0\0"
                              "QWERTYUIOP{}\0\0"
                              "ASDFGHJKL:\"~\0|"
                              "ZXCVBNM<>?\0*\0 ";

} // namespace

void InitKeyTables() {
    std::memset(KeyState, 0, sizeof KeyState);
    TabKeyToVirtualKey[0] = 0;
    TabKeyToScanCode[0] = 0;
    for (int code = 1; code < KEY_CODE_COUNT; ++code) {
        TabKeyToVirtualKey[code] = KeyRows[code - 1].virtualKey;
        TabKeyToScanCode[code] = KeyRows[code - 1].scanCode;
    }
    std::memset(TabVirtualKeyToKey, 0, sizeof TabVirtualKeyToKey);
    std::memset(TabScanCodeToKey, 0, sizeof TabScanCodeToKey);
    // The last key code wins a shared device key.
    for (int code = 0; code < KEY_CODE_COUNT; ++code) {
        // Generic keys come last in the rows and so win: scan code 29 belongs to both leftControl
        // (29) and control (121), and gives 121. The mask keeps the index within the 256 entries.
        TabVirtualKeyToKey[TabKeyToVirtualKey[code] & 0xFF] = code;
        TabScanCodeToKey[TabKeyToScanCode[code] & 0xFF] = code;
    }
    SetKeyMode(0);
    // emplace doesn't replace existing entries, so the maps are emptied to let a second call
    // rebuild them.
    KeyNames.clear();
    KeyCodesByName.clear();
    for (int code = 1; code < KEY_CODE_COUNT; ++code) {
        KeyNames.emplace(code, KeyRows[code - 1].name);
        KeyCodesByName.emplace(KeyRows[code - 1].name, code);
    }
}

// The mode and both pointers change together, so code going through the pointers agrees with
// KeyMode.
void SetKeyMode(std::int32_t mode) {
    if (mode == 0) {
        KeyMode = 0;
        CurrentKeyToDevice = TabKeyToVirtualKey;
        CurrentDeviceToKey = TabVirtualKeyToKey;
    } else if (mode == 1) {
        KeyMode = 1;
        CurrentKeyToDevice = TabKeyToScanCode;
        CurrentDeviceToKey = TabScanCodeToKey;
    }
}

const char* KeyNameOf(KeyCode code) {
    return code >= 1 && code < KEY_CODE_COUNT ? KeyRows[code - 1].name : "";
}

// Both modes end in a scan code that indexes the character strings. Caps lock isn't consulted;
// shift alone picks the string.
std::int8_t KeyToChar() {
    std::int32_t scan = 0;
    bool shift = false;
    const std::int32_t last = LastKey & 0xFF;
    if (KeyMode == 1) {
        scan = last;
        // The scan codes of the left and right shift keys.
        shift = KeyState[42] || KeyState[54];
    } else {
        // Goes from virtual key to key code to scan code: 49 gives code 2, then scan code 2, hence
        // '1'. An unknown virtual key gives code 0 and scan code 0, which the range check below
        // turns away.
        scan = TabKeyToScanCode[TabVirtualKeyToKey[last]];
        // The virtual keys of the generic, left and right shift.
        shift = KeyState[16] || KeyState[160] || KeyState[161];
        // Letters and digits are their own virtual keys.
        if (last >= 'A' && last <= 'Z') return static_cast<std::int8_t>(shift ? last : last + 32);
    }
    // The strings cover scan codes up to 57, so the numeric pad digits, from 71 on, give no
    // character.
    if (scan < 2 || scan > 57) return 0;
    const char c = (shift ? ShiftChars : PlainChars)[scan];
    const unsigned char u = static_cast<unsigned char>(c);
    return u >= 32 ? static_cast<std::int8_t>(c) : 0;
}

} // namespace Zarngen
