// Key bindings of the key fields.
#include "frontend/menu/key_display.h"

#include <cstdio>

#include "engine/core/key_tables.h"
#include "frontend/menu/key_names.h"
#include "frontend/menu/menu_entry.h"
#include "frontend/text/text_manager.h"

namespace Brask {

// Turns key codes into binding words, and key or joystick binding words into text.
// CaptureKeyBinding builds a word from a key code and the modifiers IsMenuKeyDown finds held;
// KeyBindingText takes a word apart again, and KeyDisplayName stores it in an entry and shows its
// text. KeyBindingText can rewrite its argument to NoKey, so a caller has to go on with the word
// as it stands after the call.
const char* const UNBOUND_KEY_TEXT = "\xA4\xA4\xA4\xA4\xA4";

bool IsMenuKeyDown(int keyCode) {
    if (keyCode < 1 || keyCode >= Zarngen::KEY_CODE_COUNT) return false;
    const std::int32_t scan = Zarngen::TabKeyToScanCode[keyCode];
    // The translated code is checked too, because it indexes KeyState.
    if (scan < 0 || scan >= Zarngen::DEVICE_KEY_COUNT) return false;
    return Zarngen::KeyState[scan] != 0;
}

KeyBinding CaptureKeyBinding(int keyCode) {
    KeyBinding b = KEY_BINDING + static_cast<KeyBinding>(keyCode);
    switch (keyCode) {
    case KEY_LEFT_CTRL:
    case KEY_LEFT_SHIFT:
    case KEY_RIGHT_SHIFT:
    case KEY_LEFT_ALT:
    case KEY_RIGHT_CTRL:
    case KEY_RIGHT_ALT:
        return b;
    default:
        break;
    }
    // The modifiers are tested in turn and only the first match is added: key code 30 with Shift
    // and Ctrl held gives 0x101001E.
    if (IsMenuKeyDown(KEY_SHIFT) || IsMenuKeyDown(KEY_RIGHT_SHIFT))
        b += BINDING_SHIFT;
    else if (IsMenuKeyDown(KEY_LEFT_CTRL) || IsMenuKeyDown(KEY_RIGHT_CTRL))
        b += BINDING_CTRL;
    else if (IsMenuKeyDown(KEY_LEFT_ALT) || IsMenuKeyDown(KEY_RIGHT_ALT))
        b += BINDING_ALT;
    return b;
}

namespace {

std::string Text(int id) {
    const char* t = TextManager::GetText(id);
    return t ? t : "";
}

} // namespace

std::string KeyBindingText(KeyBinding& binding) {
    const int low = static_cast<int>(binding & 0xFFFF);
    if (binding & KEY_BINDING) {
        std::string text;
        if (binding & BINDING_SHIFT)
            text = "Shift+";
        else if (binding & BINDING_CTRL)
            text = "Ctrl+";
        else if (binding & BINDING_ALT)
            text = "Alt+";
        const char letter = KeyCodeToLetter(low);
        if (letter != ' ') return text + letter;
        const std::string name = KeyCodeToName(low);
        // Key code 0, as in NoKey, ends here as well, so an unbound field keeps the same text.
        if (name.empty()) {
            binding = NoKey;
            return UNBOUND_KEY_TEXT;
        }
        return text + name;
    }
    switch (low) {
    case 256:
        return Text(TEXT_JOY_LEFT);
    case 512:
        return Text(TEXT_JOY_RIGHT);
    case 768:
        return Text(TEXT_JOY_UP);
    case 1024:
        return Text(TEXT_JOY_DOWN);
    default:
        break;
    }
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%s bt%d", Text(TEXT_JOY).c_str(), low);
    return buffer;
}

void KeyDisplayName(MenuEntry* entry, KeyBinding binding) {
    if (!entry || !entry->keyField) return;
    // The text is made first: the call may change the local binding to NoKey, and that is the
    // value the entry must keep.
    const std::string text = KeyBindingText(binding);
    entry->binding = binding;
    entry->keyField->SetText(text);
}

} // namespace Brask
