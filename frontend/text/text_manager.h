// The game text manager: the current language's text table, the fonts of
// the interface, and the on-screen messages (up to 15 tickers and styled
// messages, coloured by the hundred-thousands of their text id).
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "engine/render/material.h"
#include "engine/render/texture_record.h"
#include "frontend/text/text_map.h"
#include "frontend/text/text_table.h"

namespace Zarngen {
class CArchiveStream;
}

namespace platform {
class Font;
}

namespace Brask {

constexpr int MESSAGE_SLOTS = 15;
constexpr int TEXT_FONTS = 10;
constexpr int TEXT_PALETTE_SIZE = 20;
// Text id of the pause message: shown with the texts off too, no slide, leaves when the pause ends.
constexpr std::int32_t PAUSE_TEXT_ID = 1700001;
// Effect words asking for a random pick.
constexpr std::uint32_t RANDOM_EFFECT = 0xFFFF;
constexpr const char* TEXT_TABLE_PATH = "datas/textes/%s.qjt";
constexpr const char* TEXT_PICTURE_FOLDER = "datas/textes/res/";
constexpr const char* GRADIENT_PICTURE = "degrade.tga";

// The font slots in use.
enum TextFont : int { FONT_MESSAGE = 0, FONT_CORONET = 1, FONT_TIMES = 4 };

enum MessageState : std::uint8_t {
    MESSAGE_FREE = 0,
    MESSAGE_APPEARING = 1,   // in effect running
    MESSAGE_STATIC_NEXT = 2, // no in effect: shown from the next frame
    MESSAGE_SHOWN = 3,       // counting its duration
    MESSAGE_TICKER = 4,
    MESSAGE_TICKER_REPLACED = 5, // fades while it scrolls on
    MESSAGE_LEAVING = 6,         // out effect running
};

struct MessageSlot {
    TextMap map;
    std::int32_t id = 0;
    float speed = 0.0f; // pixels per second
    float baseSpeed = 0.0f;
    std::uint32_t inEffect = 0;
    std::uint32_t outEffect = 0;
    float timer = 0.0f;
    float duration = 0.0f;
    std::uint8_t staticDrawn = 0; // 2: draw statically
    std::uint8_t state = MESSAGE_FREE;
    // The part of a pixel a ticker has moved beyond its last whole step.
    double tickerCarry = 0.0;

    bool IsFree() const { return map.IsEmpty(); }
    // State 0, effect words 0, id 0, timer and duration 0, text map cleared.
    void Empty();
};

struct TextManagerState {
    std::array<platform::Font*, TEXT_FONTS> fonts{};
    TextTable table;
    int pausedCopy = 0;
    std::uint8_t barPhase = 0;
    float barPosition = 0.0f; // percent
    float sweepSpeed = 7.0f;
    std::array<MessageSlot, MESSAGE_SLOTS> slots;
    Zarngen::MaterialDesc gradientMaterial;
    Zarngen::TextureRecord gradientTexture;
    // Carries the bar at the metrics of the last ticker shown.
    TextMap barMap;
    int lastTimeScaleLevel = 0;
    std::array<std::uint32_t, TEXT_PALETTE_SIZE> palette{};
    double clockBase = 0.0;
    double lastClockTime = 0.0;
    double textTimeStep = 0.0;
};

class TextManager {
  public:
    // Adds the fonts, creates them and, unless fontsOnly, loads the text
    // table of the current language and clears the messages.
    static void Init(int fontsOnly);
    // The table from the current archive, else the disk; true when it was read.
    static bool LoadTable(const std::string& path);
    // Loads (replacing the table; false on a damaged file, keeping what was
    // read) or stores (false for an empty table) the table.
    static bool Serialize(Zarngen::CArchiveStream& archive);

    // The text of the id; the empty text when the table does not hold it.
    static const char* GetText(std::int32_t textId);
    static std::string GetTextCopy(std::int32_t textId);
    // The n-th entry's text, voice or id; empty (0) when out of range.
    static const char* GetTextByIndex(int n);
    static const char* GetVoiceByIndex(int n);
    static std::int32_t GetIdByIndex(int n);

    // A ticker message; 1 shown, 0 refused.
    static int ShowMessage(std::int32_t textId);
    // A message with in and out effects (0xFFFF: a random word); 1 shown, 0 refused.
    static int ShowMessageStyled(std::int32_t textId, std::uint32_t inWord, std::uint32_t outWord);
    // A styled message spoken at the character; 1 when the line has a voice.
    static int ShowSpeech(std::int32_t textId, std::uint32_t inWord, std::uint32_t outWord, int character,
                          int option);
    // Once a frame: pause tracking, ticker speeds, the bar and every message.
    static void Update();
    // Removes the messages on screen.
    static void ClearMessages();
    // Frees the fonts, the gradient picture and the message textures (the
    // messages keep their state); Shutdown is the same.
    static void Release();
    static void Shutdown();
    // Creates the fonts again and renders the messages on screen anew.
    static void Restore();
    static bool IsShown(std::int32_t textId);
    // 1 when the time-scale level changed since the last call, else 0.
    static int TimeScaleChanged();
    static std::uint32_t PickRandomEffect();

    // The colour of the id as 0x00BBGGRR (white outside the palette).
    static std::uint32_t TextColour(std::int32_t textId);

    static TextManagerState& State();
    // Frees everything and returns to the program-start state (tests).
    static void Reset();
};

} // namespace Brask
