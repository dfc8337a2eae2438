// Key bindings of the key fields: the word a captured key or joystick input
// gives, and the text a field shows for it.
#pragma once

#include <cstdint>
#include <string>

namespace Brask {

class MenuEntry;

// A binding word: KEY_BINDING + key code (1..123) with at most one modifier
// bit, or JOY_BINDING + a direction or a button number.
using KeyBinding = std::uint32_t;
constexpr KeyBinding KEY_BINDING = 0x1000000;
constexpr KeyBinding NoKey = KEY_BINDING;
constexpr KeyBinding BINDING_SHIFT = 0x10000;
constexpr KeyBinding BINDING_CTRL = 0x20000;
constexpr KeyBinding BINDING_ALT = 0x40000;
constexpr KeyBinding JOY_BINDING = 0x2000000;
constexpr KeyBinding JOY_BINDING_LEFT = JOY_BINDING + 256;
constexpr KeyBinding JOY_BINDING_RIGHT = JOY_BINDING + 512;
constexpr KeyBinding JOY_BINDING_UP = JOY_BINDING + 768;
constexpr KeyBinding JOY_BINDING_DOWN = JOY_BINDING + 1024;

// Key codes the menu reads.
constexpr int KEY_ESCAPE = 1;
constexpr int KEY_BACKSPACE = 14;
constexpr int KEY_ENTER = 28;
constexpr int KEY_LEFT_CTRL = 29;
constexpr int KEY_LEFT_SHIFT = 42;
constexpr int KEY_RIGHT_SHIFT = 54;
constexpr int KEY_LEFT_ALT = 56;
constexpr int KEY_SPACE = 57;
constexpr int KEY_RIGHT_CTRL = 103;
constexpr int KEY_RIGHT_ALT = 107;
constexpr int KEY_UP = 109;
constexpr int KEY_PAGE_UP = 110;
constexpr int KEY_LEFT = 111;
constexpr int KEY_RIGHT = 112;
constexpr int KEY_DOWN = 114;
constexpr int KEY_PAGE_DOWN = 115;
constexpr int KEY_INSERT = 116;
constexpr int KEY_SHIFT = 123;

// Texts of the joystick names and the five 0xA4 of an unbound key.
constexpr int TEXT_JOY_UP = 1817001;
constexpr int TEXT_JOY_DOWN = 1817002;
constexpr int TEXT_JOY_LEFT = 1817003;
constexpr int TEXT_JOY_RIGHT = 1817004;
constexpr int TEXT_JOY = 1817005;
extern const char* const UNBOUND_KEY_TEXT;

// Key code 1..123 held in the key-state table.
bool IsMenuKeyDown(int keyCode);
// The binding of a key code with the modifier held now: Shift before Ctrl
// before Alt, none for a modifier key itself.
KeyBinding CaptureKeyBinding(int keyCode);
// The text of a binding; a key with neither letter nor name turns the
// binding into NoKey.
std::string KeyBindingText(KeyBinding& binding);
// Stores the binding in the entry's key field and shows its text; nothing
// for an entry without a key field.
void KeyDisplayName(MenuEntry* entry, KeyBinding binding);

} // namespace Brask
