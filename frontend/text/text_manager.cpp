/*
 * Keeps the interface's text table, fonts and on-screen messages in one process-wide state and
 * draws the messages frame by frame. A show call looks the text up by id, takes a free slot,
 * renders the text into that slot's map and derives a scroll speed or a duration from the voice
 * length or the character count. Update then moves the slots through their states and empties them
 * when their ticker or out effect ends. Init has to run first, since it creates the fonts and
 * loads the table. Release drops fonts and rendered maps but keeps ids and states, from which
 * Restore renders the messages again.
 */
#include "frontend/text/text_manager.h"

#include <algorithm>
#include <cstdio>
#include <span>

#include "engine/core/archive_stream.h"
#include "engine/core/clock.h"
#include "engine/core/debug_trace.h"
#include "engine/core/stream_device.h"
#include "frontend/text/message_effect.h"
#include "frontend/text/text_layout.h"
#include "game/data/archive_set.h"
#include "game/data/game_settings.h"
#include "game/data/picture.h"
#include "game/session/game_session.h"
#include "game/session/perso.h"
#include "media/sound/sound_system.h"
#include "platform/system/game_random.h"
#include "platform/text/font.h"

namespace Brask {

using namespace Zarngen;

namespace {

constexpr const char* FONT_FILES[3] = {"datas/fonts/Corb____.ttf", "datas/fonts/Times.ttf",
                                       "datas/fonts/Impact.ttf"};
// Colours as 0xRRGGBB, indexed by text id divided by 100000. The pause text 1700001 gives index
// 17, the last entry here.
constexpr std::uint32_t PALETTE[18] = {0xFFFFFF, 0xF7BD10, 0x667474, 0x2D719C, 0x851C7F, 0x115858,
                                       0x951D1D, 0x4D738D, 0xCD140E, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF,
                                       0xFFFFFF, 0x79B4DB, 0xDB79D2, 0xFFFFFF, 0x775473, 0xFFFFFF};
constexpr std::uint32_t GRADIENT_FLAGS = 0x2000;
// Reading time of a text without a voice: 25 characters last 5 seconds.
constexpr float SECONDS_PER_CHARACTER = 0.2f;
constexpr float BAR_FULL = 100.0f;

// Ticker speed factors and bar sweep speeds of the time-scale levels 0 to 4.
constexpr float TICKER_FACTORS[5] = {1.0f, 0.5f, 0.2f, 0.1f, 0.02f};
// Each entry is 7.0 times the ticker factor of the same level, so bar and tickers slow down
// together.
constexpr float SWEEP_SPEEDS[5] = {7.0f, 3.5f, 1.4f, 0.7f, 0.14f};

TextManagerState& S() {
    // Never destroyed: its surfaces must not outlive the display layer at exit.
    static TextManagerState* state = new TextManagerState;
    return *state;
}

// Linear search that answers the first entry with the id. The pointer leads into the table and
// must not be kept across a reload.
const TextEntry* FindEntry(std::int32_t id) {
    for (const TextEntry& entry : S().table.entries)
        if (entry.id == id) return &entry;
    return nullptr;
}

// Whether a slot is free depends on its map, not on its state. The index found here is also handed
// to the sound system with the voice.
int FirstFreeSlot() {
    for (int i = 0; i < MESSAGE_SLOTS; ++i)
        if (S().slots[i].IsFree()) return i;
    return -1;
}

// With the texts off a message leaves its slot untouched, but its voice is still played.
bool TextsShown(std::int32_t id) {
    return GameSettings.GameTextes != 0 || id == PAUSE_TEXT_ID;
}

// Time since the last full Init; the ticker steps are differences of this value.
double InterfaceNow() {
    return ClockNow() - S().clockBase;
}

// At least one character, so that an empty text still has a speed.
float CharacterCount(const std::string& text) {
    return static_cast<float>(std::max<std::size_t>(text.size(), 1));
}

void FillPalette() {
    std::copy(std::begin(PALETTE), std::end(PALETTE), S().palette.begin());
    // The two entries beyond the constant table are black, so ids from 1800000 to 1999999 get
    // colour 0.
    S().palette[18] = S().palette[19] = 0;
}

void ClearSlots() {
    for (MessageSlot& slot : S().slots)
        slot.Empty();
}

void DeleteFonts() {
    for (platform::Font*& font : S().fonts) {
        if (font) platform::DeleteFont(font);
        // The null makes a second call harmless; both Init and Release come through here.
        font = nullptr;
    }
}

void CreateFonts() {
    TextManagerState& s = S();
    CheckTextLibraryVersion(TEXT_LIBRARY_VERSION);
    // These settings go to the one shared layout context, so they stay in force for whoever uses
    // TextLayout next.
    TextLayout.boxLeft = TextLayout.boxTop = 0;
    TextLayout.boxRight = TextLayout.boxBottom = 255;
    TextLayout.marginLeft = TextLayout.marginRight = TextLayout.marginTop = TextLayout.marginBottom = 0;
    TextLayout.backgroundColor = 0;
    TextLayout.transparent = true;
    TextLayout.lineSpacing = 100;
    TextLayout.hAlign = TEXT_CENTRE;
    TextLayout.vAlign = TEXT_MIDDLE;
    TextLayout.clipLastLine = false;
    CFontDesc& f = TextLayout.font;
    // The font height follows the display width: 800 pixels give 32. SlideOthers uses the same
    // quotient as the gap between messages.
    f.height = DisplayWidth / 25;
    f.width = 0;
    f.escapement = f.orientation = 0;
    f.weight = 200;
    f.italic = 1;
    f.underline = f.strikeOut = 0;
    f.charSet = 0;
    f.outPrecision = f.clipPrecision = 0;
    f.quality = 4;
    f.pitchAndFamily = 2;
    f.faceName = "Impact";
    s.fonts[FONT_MESSAGE] = f.CreateFont();
    // Only these two slots and FONT_MESSAGE are filled; the other font pointers stay null.
    for (auto [slot, face] :
         {std::pair{FONT_CORONET, "Coronet MT Bold"}, std::pair{FONT_TIMES, "Times New Roman"}}) {
        platform::FontDesc desc;
        desc.height = DisplayWidth / 25;
        desc.weight = 100;
        desc.quality = 4;
        desc.pitchAndFamily = 2;
        desc.faceName = face;
        s.fonts[slot] = platform::CreateFont(desc);
    }
}

// The bar is drawn at the metrics of the last ticker shown.
void TakeBarMetrics(const TextMap& map) {
    TextMap& bar = S().barMap;
    bar.baselineY = map.baselineY;
    bar.halfLineHeight = map.halfLineHeight;
    bar.shadowOffset = map.shadowOffset;
}

// The styled forms: slot and effects; answers the text height (0 with the texts off).
std::int32_t PrepareStyled(MessageSlot& slot, const TextEntry& entry, std::uint32_t inWord,
                           std::uint32_t outWord) {
    // Leaves before the slot is touched, so it stays free for the next message. Callers test
    // TextsShown themselves before writing to the slot.
    if (!TextsShown(entry.id)) return 0;
    const std::int32_t height =
        slot.map.CreateMessage(entry.text, S().fonts[FONT_MESSAGE], TextManager::TextColour(entry.id), 1);
    // Random words are resolved once, here, so the slot holds a concrete effect for its whole
    // life.
    if (inWord == RANDOM_EFFECT) inWord = TextManager::PickRandomEffect();
    if (outWord == RANDOM_EFFECT) outWord = TextManager::PickRandomEffect();
    slot.inEffect = inWord;
    slot.outEffect = outWord | EFFECT_OUT;
    slot.id = entry.id;
    slot.timer = 0.0f;
    slot.staticDrawn = 0;
    // Without an in effect there is nothing to animate, and the next Update that may draw the
    // message shows it at once.
    slot.state = inWord != 0 ? MESSAGE_APPEARING : MESSAGE_STATIC_NEXT;
    return height;
}

// Older styled messages slide up to make room for a new one.
void SlideOthers(int except, std::int32_t height) {
    for (int i = 0; i < MESSAGE_SLOTS; ++i) {
        MessageSlot& other = S().slots[i];
        // The free test is needed besides the state test, because Release clears the maps but
        // leaves the old states in place.
        if (i == except || other.IsFree()) continue;
        // Tickers are not moved; they keep their own line. With a new text 40 high on an 800 wide
        // display the others slide by 40 + 32 = 72.
        if (other.state == MESSAGE_APPEARING || other.state == MESSAGE_STATIC_NEXT ||
            other.state == MESSAGE_SHOWN || other.state == MESSAGE_LEAVING)
            other.map.AddSlide(height + DisplayWidth / 25);
    }
}

} // namespace

// Clearing the map is what frees the slot for FirstFreeSlot. The speeds keep their old values,
// which ShowMessage overwrites for the next ticker.
void MessageSlot::Empty() {
    state = MESSAGE_FREE;
    inEffect = outEffect = 0;
    id = 0;
    timer = duration = 0.0f;
    staticDrawn = 0;
    tickerCarry = 0.0;
    map.Clear();
}

TextManagerState& TextManager::State() {
    return S();
}

void TextManager::Reset() {
    Release();
    TextManagerState& s = S();
    ClearSlots();
    s.table = TextTable{};
    s.pausedCopy = 0;
    s.barPhase = 0;
    s.barPosition = 0.0f;
    s.sweepSpeed = 7.0f;
    s.lastTimeScaleLevel = 0;
    // Until a full Init fills the palette again, ids within its range come out black.
    s.palette.fill(0);
    s.clockBase = s.lastClockTime = s.textTimeStep = 0.0;
    s.barMap.Reset();
}

// A nonzero fontsOnly stops after the fonts and the gradient picture. Table, palette, clock and
// slots are then kept, which Restore relies on.
void TextManager::Init(int fontsOnly) {
    TextManagerState& s = S();
    // Fonts of an earlier Init that no Release freed are deleted, not forgotten.
    DeleteFonts();
    SelectArchive(ARCHIVE_TEXT);
    s.gradientMaterial.name = "gradiant";
    s.gradientMaterial.diffuse.Set(1.0f, 1.0f, 1.0f, 1.0f);
    s.gradientMaterial.flags = GRADIENT_FLAGS;
    // The material points into the same state object, which is never destroyed, so the pointer
    // stays valid.
    s.gradientMaterial.texture = &s.gradientTexture;
    // The picture folder serves this load only; the model loaders keep theirs.
    const std::string folder = DataDirectory;
    DataDirectory = TEXT_PICTURE_FOLDER;
    LoadPicture(GRADIENT_PICTURE, s.gradientTexture.surface, 1);
    DataDirectory = folder;
    // A font file that cannot be added is only traced; initialisation goes on.
    for (const char* file : FONT_FILES)
        if (platform::AddFontFile(file) == 0) TraceMessage("text manager: no font in %s\n", file);
    CreateFonts();
    if (fontsOnly) return;

    // Base and last time restart together, so the first text step is measured from here and not
    // from the program start.
    s.clockBase = ClockNow();
    s.lastClockTime = 0.0;
    CheckTextLibraryVersion(TEXT_LIBRARY_VERSION);
    char path[128];
    std::snprintf(path, sizeof path, TEXT_TABLE_PATH, GameSettings.Language.c_str());
    // The result is not needed: without a file the table is empty, and the show calls then answer
    // 0.
    LoadTable(path);
    ClearSlots();
    FillPalette();
}

// Reads the whole file into memory and parses it from there. A missing file also drops the entries
// of the table loaded before.
bool TextManager::LoadTable(const std::string& path) {
    std::optional<FileBlock> block = LoadWholeFile(path);
    if (!block) {
        S().table.entries.clear();
        TraceMessage("%s: no text table\n", path.c_str());
        return false;
    }
    // The device gets a view of the block's bytes, so the block has to outlive both device and
    // stream.
    CMemoryDevice device(std::span<const std::uint8_t>(block->Data(), block->Size()), path);
    CArchiveStream stream(device, CArchiveStream::Mode::Load, CArchiveStream::DEFAULT_BUFFER_SIZE);
    return Serialize(stream);
}

bool TextManager::Serialize(CArchiveStream& archive) {
    if (archive.IsLoading()) return ReadTextTable(archive, S().table);
    return WriteTextTable(archive, S().table);
}

// The pointer belongs to the table entry and ends with it; GetTextCopy is for callers that keep
// the text longer.
const char* TextManager::GetText(std::int32_t textId) {
    const TextEntry* entry = FindEntry(textId);
    return entry ? entry->text.c_str() : "";
}

std::string TextManager::GetTextCopy(std::int32_t textId) {
    return GetText(textId);
}

const char* TextManager::GetTextByIndex(int n) {
    const auto& entries = S().table.entries;
    return n >= 0 && n < static_cast<int>(entries.size()) ? entries[static_cast<std::size_t>(n)].text.c_str()
                                                          : "";
}

const char* TextManager::GetVoiceByIndex(int n) {
    const auto& entries = S().table.entries;
    return n >= 0 && n < static_cast<int>(entries.size()) ? entries[static_cast<std::size_t>(n)].voice.c_str()
                                                          : "";
}

std::int32_t TextManager::GetIdByIndex(int n) {
    const auto& entries = S().table.entries;
    return n >= 0 && n < static_cast<int>(entries.size()) ? entries[static_cast<std::size_t>(n)].id : 0;
}

std::uint32_t TextManager::TextColour(std::int32_t textId) {
    const std::int32_t index = textId / 100000;
    // The sign is tested separately because the division rounds towards zero: -5 / 100000 is index
    // 0, not a negative index.
    const std::uint32_t rgb = textId < 0 || index >= TEXT_PALETTE_SIZE ? 0xFFFFFF : S().palette[index];
    // Swaps red and blue: id 100005 has index 1, and 0xF7BD10 becomes 0x10BDF7.
    return (rgb & 0xFF) << 16 | (rgb & 0xFF00) | (rgb >> 16 & 0xFF);
}

// A message that is fading or leaving still counts, so the same id is refused until its slot is
// emptied.
bool TextManager::IsShown(std::int32_t textId) {
    for (const MessageSlot& slot : S().slots)
        if (!slot.IsFree() && slot.id == textId) return true;
    return false;
}

// Shows a ticker whose speed is chosen so that the text crosses the display in the time its voice
// or its length calls for.
int TextManager::ShowMessage(std::int32_t textId) {
    TextManagerState& s = S();
    if (IsShown(textId) || s.table.entries.empty()) return 0;
    const TextEntry* entry = FindEntry(textId);
    if (!entry) return 0;
    // Older tickers scroll on while they fade, which leaves the new one as the only slot in the
    // plain ticker state.
    for (MessageSlot& slot : s.slots)
        if (slot.state == MESSAGE_TICKER) slot.state = MESSAGE_TICKER_REPLACED;
    const int index = FirstFreeSlot();
    if (index < 0) return 0;
    MessageSlot& slot = s.slots[static_cast<std::size_t>(index)];
    const bool shown = TextsShown(textId);
    if (shown) {
        slot.map.CreateMessage(entry->text, s.fonts[FONT_MESSAGE], TextColour(textId), 1);
        slot.inEffect = slot.outEffect = 0;
        slot.state = MESSAGE_TICKER;
        slot.id = textId;
        slot.tickerCarry = 0.0;
        // Restarts the step measurement, so that the new ticker's first move does not include time
        // from before it existed.
        s.lastClockTime = InterfaceNow();
        TakeBarMetrics(slot.map);
    }
    // The text travels the display width plus its own width. On an 800 wide display a 400 wide
    // text of 20 characters without a voice covers 1200 pixels in 4 seconds, 300 per second.
    const float distance = static_cast<float>(DisplayWidth + slot.map.totalWidth);
    float speed;
    if (!entry->voice.empty()) {
        const float d = CSoundSystem::PlayVoice(entry->voice.c_str(), index);
        // -1 reports that the voice did not start. It must be caught before the division below,
        // where d + 1 would be zero.
        if (d == -1.0f) {
            if (shown) slot.Empty();
            return 0;
        }
        speed = distance / (d + 1.0f);
    } else {
        speed = distance / (SECONDS_PER_CHARACTER * CharacterCount(entry->text));
    }
    // baseSpeed keeps the unscaled value, so that successive time-scale changes do not multiply
    // up.
    if (shown) slot.speed = slot.baseSpeed = speed;
    return 1;
}

int TextManager::ShowMessageStyled(std::int32_t textId, std::uint32_t inWord, std::uint32_t outWord) {
    TextManagerState& s = S();
    if (IsShown(textId) || s.table.entries.empty()) return 0;
    const TextEntry* entry = FindEntry(textId);
    if (!entry) return 0;
    const int index = FirstFreeSlot();
    if (index < 0) return 0;
    MessageSlot& slot = s.slots[static_cast<std::size_t>(index)];
    const bool shown = TextsShown(textId);
    const std::int32_t height = PrepareStyled(slot, *entry, inWord, outWord);
    float duration;
    if (!entry->voice.empty()) {
        const float d = CSoundSystem::PlayVoice(entry->voice.c_str(), index);
        if (d == -1.0f) {
            if (shown) {
                // The message is already prepared, so it is sent out through the leaving state,
                // and Update empties the slot when the effect reports its end.
                slot.state = MESSAGE_LEAVING;
                slot.outEffect = EFFECT_OUT;
            }
            return 0;
        }
        // The text stays one second longer than the voice.
        duration = d + 1.0f;
    } else {
        duration = SECONDS_PER_CHARACTER * CharacterCount(entry->text);
    }
    if (shown) slot.duration = duration;
    // The pause message returns before the slide, so the messages under it keep their places.
    if (textId == PAUSE_TEXT_ID) return 1;
    if (shown) SlideOthers(index, height);
    return 1;
}

int TextManager::ShowSpeech(std::int32_t textId, std::uint32_t inWord, std::uint32_t outWord, int character,
                            int option) {
    TextManagerState& s = S();
    if (IsShown(textId) || s.table.entries.empty()) return 0;
    const TextEntry* entry = FindEntry(textId);
    if (!entry) return 0;
    const int index = FirstFreeSlot();
    if (index < 0) return 0;
    MessageSlot& slot = s.slots[static_cast<std::size_t>(index)];
    const bool shown = TextsShown(textId);
    const std::int32_t height = PrepareStyled(slot, *entry, inWord, outWord);
    // A line without a voice is displayed too but leaves this at 0, so a 0 alone does not tell the
    // caller that nothing was shown.
    int result = 0;
    float duration;
    if (!entry->voice.empty()) {
        const float d = CSoundSystem::PlayVoice3D(entry->voice.c_str(), index, character, option);
        duration = d + 1.0f;
        // The character's speaking time includes the extra second. An index outside TabPerso is
        // passed to the sound call but has no entry to update here.
        if (character >= 0 && character < MAX_PERSO) TabPerso[character].SpeakTime = duration;
        result = 1;
    } else {
        duration = SECONDS_PER_CHARACTER * CharacterCount(entry->text);
    }
    if (shown) {
        slot.duration = duration;
        if (textId != PAUSE_TEXT_ID) SlideOthers(index, height);
    }
    return result;
}

// Asking consumes the change: the level is stored, and a second call answers 0 until it changes
// again.
int TextManager::TimeScaleChanged() {
    if (TimeScaleLevel == S().lastTimeScaleLevel) return 0;
    S().lastTimeScaleLevel = TimeScaleLevel;
    return 1;
}

std::uint32_t TextManager::PickRandomEffect() {
    // Each pick seeds the generator anew from the clock in microseconds. The step through 64 bits
    // lets a large value wrap, where a direct conversion from double would be undefined.
    platform::GameSeed(static_cast<std::uint32_t>(static_cast<std::uint64_t>(ClockNow() * 1e6)));
    // Scales the draw to 0 to 10: 16384 gives 5, and 10 comes up only for 32767. Values 0 to 2 and
    // 10 share the default word, and 4 and 5 share another, so the words are not equally likely.
    const int k = static_cast<int>(platform::GameRandom() / 32767.0 * 10.0);
    switch (k) {
    case 3:
        return 0x1010;
    case 4:
    case 5:
        return 0x10010;
    case 6:
        return 0x1110;
    case 7:
        return 0x1100010;
    case 8:
        return 0x10110;
    case 9:
        return 0x100010;
    default:
        return 0x1000;
    }
}

// The bar is drawn before the slots so that it lies behind the texts. Message timers and the bar
// run on FrameTime, tickers on the interface clock.
void TextManager::Update() {
    TextManagerState& s = S();
    // Pause tracking: the pause message leaves when the pause ends.
    if (GamePaused && !s.pausedCopy) {
        // pausedCopy remembers the pause state last seen, so each branch runs once, on the change.
        s.pausedCopy = 1;
    } else if (s.pausedCopy && !GamePaused) {
        s.pausedCopy = 0;
        for (MessageSlot& slot : s.slots)
            if (slot.id == PAUSE_TEXT_ID) slot.state = MESSAGE_LEAVING;
    }
    const bool paused = s.pausedCopy != 0;
    const float dt = static_cast<float>(FrameTime);

    bool ticker = false;
    for (const MessageSlot& slot : s.slots)
        if (!slot.IsFree() && (slot.state == MESSAGE_TICKER || slot.state == MESSAGE_TICKER_REPLACED))
            ticker = true;
    // The order of the tests matters: without a ticker TimeScaleChanged is not asked, so a change
    // made meanwhile is still pending when the next ticker appears.
    if (ticker && TimeScaleChanged() && TimeScaleLevel >= 0 && TimeScaleLevel < 5) {
        const float factor = TICKER_FACTORS[TimeScaleLevel];
        s.sweepSpeed = SWEEP_SPEEDS[TimeScaleLevel];
        for (MessageSlot& slot : s.slots)
            if (slot.state == MESSAGE_TICKER || slot.state == MESSAGE_TICKER_REPLACED)
                slot.speed = slot.baseSpeed * factor;
    }

    // The gradient bar behind the tickers.
    const Material bar = s.gradientMaterial;
    // At the normal sweep speed the bar gains 7 * 30 = 210 percent a second, or 4.2 in a frame of
    // 0.02 seconds. During a pause it is still drawn but does not grow.
    const auto grow = [&] {
        if (!paused) s.barPosition = std::min(BAR_FULL, s.barPosition + s.sweepSpeed * dt * 30.0f);
        s.barMap.DrawGradientBar(static_cast<std::int32_t>(s.barPosition), bar);
    };
    // Phase 0 is a growing bar and phase 1 one that has been full. A ticker arriving while the bar
    // shrinks finds phase 1 below 100 percent and sets it growing again from where it stands.
    if (ticker) {
        if (s.barPhase == 0) {
            grow();
            if (s.barPosition >= BAR_FULL) s.barPhase = 1;
        } else if (s.barPosition >= BAR_FULL) {
            s.barMap.DrawGradientBarFull(bar);
        } else {
            grow();
            s.barPhase = 0;
        }
    } else if (s.barPhase == 1) {
        // With the last ticker gone the bar shrinks at the rate it grew.
        if (!paused) s.barPosition -= s.sweepSpeed * dt * 30.0f;
        if (s.barPosition > 0.0f) {
            s.barMap.DrawGradientBar(static_cast<std::int32_t>(s.barPosition), bar);
        } else {
            s.barPosition = 0.0f;
            s.barPhase = 0;
        }
    }

    const double now = InterfaceNow();
    s.textTimeStep = now - s.lastClockTime;
    // Taken during a pause as well, so tickers do not jump by the length of the pause when it
    // ends.
    s.lastClockTime = now;

    for (MessageSlot& slot : s.slots) {
        if (slot.IsFree()) continue;
        const bool pause = slot.id == PAUSE_TEXT_ID;
        // Whole pixels of the ticker's step; the fraction carries to the next frame.
        std::int32_t pixels = 0;
        if ((slot.state == MESSAGE_TICKER || slot.state == MESSAGE_TICKER_REPLACED) && !paused) {
            // At 90 pixels a second and a step of 0.025 seconds the ticker is due 2.25 pixels: it
            // moves 2 and carries 0.25, which makes an extra pixel every fourth frame.
            const double step = s.textTimeStep * slot.speed + slot.tickerCarry;
            pixels = static_cast<std::int32_t>(step);
            slot.tickerCarry = step - pixels;
        }
        switch (slot.state) {
        case MESSAGE_APPEARING:
            if (!paused || pause) {
                // The low 16 bits of the answer carry the completion code. In the frame where the
                // effect ends the message is also drawn statically.
                if ((slot.map.Animate(slot.inEffect) & 0xFFFF) == EFFECT_DONE_IN) {
                    slot.state = MESSAGE_SHOWN;
                    slot.map.Draw();
                }
                // Set while the effect still runs, so the shown state goes straight to static
                // drawing.
                slot.staticDrawn = 2;
            }
            break;
        case MESSAGE_STATIC_NEXT:
            if (paused && !pause) break;
            slot.map.Draw();
            slot.staticDrawn = 2;
            slot.state = MESSAGE_SHOWN;
            break;
        case MESSAGE_SHOWN:
            // The timer stands still during a pause, so this second does not run out before the
            // pause ends; the tracking above then sends the message off.
            if (pause) slot.duration = 1.0f;
            if (slot.timer >= slot.duration) {
                slot.state = MESSAGE_LEAVING;
                // Drawn once more in the frame of the change, as the out effect starts only with
                // the next Update.
                if (!paused || pause) slot.map.Draw();
                break;
            }
            if (!paused) slot.timer += dt;
            if (slot.staticDrawn != 2 && !paused &&
                (slot.map.Animate(slot.inEffect) & 0xFFFF) == EFFECT_DONE_IN)
                slot.staticDrawn = 2;
            if (slot.staticDrawn == 2 && (!paused || pause)) slot.map.Draw();
            break;
        case MESSAGE_TICKER:
            // During a pause pixels is 0 and the ticker is drawn in place. A false answer means it
            // is finished, which frees the slot.
            if (!slot.map.DrawTicker(pixels)) slot.Empty();
            break;
        case MESSAGE_TICKER_REPLACED:
            if (!slot.map.DrawTickerFading(pixels)) slot.Empty();
            break;
        case MESSAGE_LEAVING:
            if (paused) break;
            // The pause message gets a single Animate call and goes, whatever the effect answers.
            if ((slot.map.Animate(slot.outEffect) & 0xFFFF) == EFFECT_DONE_OUT || pause) slot.Empty();
            break;
        // A filled map with a state outside the cases above is cleared, so it cannot block a slot.
        default:
            slot.Empty();
            break;
        }
    }
}

// Only the slots are emptied; a full bar shrinks away over the following updates.
void TextManager::ClearMessages() {
    ClearSlots();
}

void TextManager::Release() {
    TextManagerState& s = S();
    s.gradientTexture.surface.Release();
    DeleteFonts();
    // Only the maps go. The ids, states and timers stay for Restore, while the empty maps make
    // Update skip these slots.
    for (MessageSlot& slot : s.slots)
        slot.map.Clear();
    for (const char* file : FONT_FILES)
        platform::RemoveFontFile(file);
}

void TextManager::Shutdown() {
    Release();
}

void TextManager::Restore() {
    // Has to come first: the messages below are rendered with the fonts it creates.
    Init(1);
    TextManagerState& s = S();
    for (MessageSlot& slot : s.slots) {
        // Empty sets the id to 0, so this skips slots without a message. IsFree would not do,
        // because after Release every map is empty.
        if (slot.id == 0) continue;
        const TextEntry* entry = FindEntry(slot.id);
        // Without its entry the text cannot be rendered again, so the message is given up.
        if (!entry) {
            slot.Empty();
            continue;
        }
        // A ticker goes on from where it was.
        const float tickerX = slot.map.tickerX;
        slot.map.CreateMessage(entry->text, s.fonts[FONT_MESSAGE], TextColour(slot.id), 0);
        if (slot.state == MESSAGE_TICKER || slot.state == MESSAGE_TICKER_REPLACED) slot.map.tickerX = tickerX;
    }
}

} // namespace Brask
