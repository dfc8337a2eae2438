// Key codes 1 to 123 and their translation to and from virtual keys and
// keyboard scan codes; the key-state table the input dispatch writes.
#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace Zarngen {

// The engine's dense key number, 1 to 123; 0 means no key.
using KeyCode = std::int32_t;

constexpr int KEY_CODE_COUNT = 124;   // entries 0 to 123
constexpr int DEVICE_KEY_COUNT = 256; // virtual keys or scan codes
constexpr std::int32_t NO_VIRTUAL_KEY = 255;

extern std::int32_t TabKeyToVirtualKey[KEY_CODE_COUNT];
extern std::int32_t TabKeyToScanCode[KEY_CODE_COUNT];
extern std::int32_t TabVirtualKeyToKey[DEVICE_KEY_COUNT];
extern std::int32_t TabScanCodeToKey[DEVICE_KEY_COUNT];

// 0 = virtual keys, 1 = scan codes.
extern std::int32_t KeyMode;
extern const std::int32_t* CurrentKeyToDevice;
extern const std::int32_t* CurrentDeviceToKey;

// Indexed by device key; nonzero while the key is down.
extern std::uint8_t KeyState[DEVICE_KEY_COUNT];

extern std::map<KeyCode, std::string> KeyNames;
extern std::map<std::string, KeyCode> KeyCodesByName;

// Builds every table above, clears KeyState and selects mode 0.
void InitKeyTables();

// 0 selects virtual keys, 1 scan codes; any other value changes nothing.
void SetKeyMode(std::int32_t mode);

// The character LastKey gives with the present shift state (US layout), as a
// signed byte; 0 when the key gives none.
std::int8_t KeyToChar();

// The name of key code 1 to 123 (the table's order); "" otherwise.
const char* KeyNameOf(KeyCode code);

} // namespace Zarngen
