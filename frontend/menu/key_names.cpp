// The menu's key tables.
#include "frontend/menu/key_names.h"

#include <string_view>

#include "frontend/text/text_manager.h"

namespace Brask {

namespace {

// Finds what to call a key in two ways: a letter from the three QWERTY rows, or a name from a
// table of special keys. KeyCodeToLetter answers a blank and KeyCodeToName an empty string when
// they have nothing, and KeyBindingText tries the letter first. Names with a text id are fetched
// from the text table at each call; the others are fixed strings.
struct KeyName {
    int code;
    int textId; // 0: the fixed name
    const char* name;
};

// The codes of letter keys have no row here, since KeyCodeToLetter covers them.
constexpr KeyName KEY_NAMES[] = {
    {1, 1816001, nullptr},
    {14, 1816002, nullptr},
    {15, 1816003, nullptr},
    {26, 0, "["},
    {27, 0, "]"},
    {28, 1816004, nullptr},
    {29, 1816020, nullptr},
    {39, 0, ";"},
    {40, 0, "'"},
    {41, 0, "\xE8"},
    {42, 1816018, nullptr},
    {43, 0, "\\"},
    {51, 0, ","},
    {52, 0, "~"},
    {53, 0, "/"},
    {54, 1816017, nullptr},
    {55, 0, "*"},
    {56, 1816019, nullptr},
    {57, 1816006, nullptr},
    {58, 1816007, nullptr},
    {71, 0, "numP 7"},
    {72, 0, "numP 8"},
    {73, 0, "numP 9"},
    {74, 0, "numP -"},
    {75, 0, "numP 4"},
    {76, 0, "numP 5"},
    {77, 0, "numP 6"},
    {78, 0, "numP +"},
    {79, 0, "numP 1"},
    {80, 0, "numP 2"},
    {81, 0, "numP 3"},
    {82, 0, "numP 0"},
    {83, 0, "numP ."},
    {93, 0, "numP ="},
    {94, 0, "^"},
    {95, 0, "@"},
    {97, 0, "_"},
    {99, 1816005, nullptr},
    {102, 1816021, nullptr},
    {103, 1816008, nullptr},
    {104, 0, "numP ,"},
    {105, 0, "numP /"},
    {107, 0, "Alt Gr"},
    {108, 1816022, nullptr},
    {109, 1816023, nullptr},
    {110, 1816009, nullptr},
    {111, 1816010, nullptr},
    {112, 1816011, nullptr},
    {113, 1816012, nullptr},
    {114, 1816013, nullptr},
    {115, 1816014, nullptr},
    {116, 1816015, nullptr},
    {117, 1816016, nullptr},
    {121, 0, "Ctrl"},
    {122, 0, "Alt"},
    {123, 0, "Shift"},
};

} // namespace

char KeyCodeToLetter(int keyCode) {
    static constexpr std::string_view rows[3] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
    static constexpr int firsts[3] = {16, 30, 44};
    for (int r = 0; r < 3; ++r) {
        // Each row's codes run on from its first: code 32 is 16 past the first row's start, beyond
        // its ten letters, then 2 past 30, which gives d.
        const int i = keyCode - firsts[r];
        if (i >= 0 && i < static_cast<int>(rows[r].size())) return rows[r][static_cast<std::size_t>(i)];
    }
    return ' ';
}

std::string KeyCodeToName(int keyCode) {
    if (keyCode < 1 || keyCode > LAST_NAMED_KEY) return {};
    for (const KeyName& k : KEY_NAMES)
        if (k.code == keyCode) {
            if (!k.textId) return k.name;
            const char* text = TextManager::GetText(k.textId);
            // A text id without text gives an empty name, which KeyBindingText treats as unbound.
            return text ? text : "";
        }
    return {};
}

} // namespace Brask
