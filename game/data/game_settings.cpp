/*
 * Reads and writes Config.ini and carries its values into the running game. Reading starts from
 * the defaults, matches each line against kKeys and converts the text into the shared GameSettings
 * record; writing formats the same record back in a fixed order. ReadSettingsAndOpenArchives is
 * the startup path: it reads the file, passes the options to their setters, chooses the display
 * and then opens the archives, two of which are named after the language. The parental lock
 * travels as three masked integers, and its encoder and decoder must stay exact inverses.
 */
#include "game/data/game_settings.h"

#include <charconv>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <optional>

#include "engine/core/path_utils.h"
#include "frontend/menu/option_flags.h"
#include "frontend/text/text_manager.h"
#include "game/data/archive_set.h"
#include "game/session/game_session.h"
#include "game/view/display_device.h"
#include "platform/system/file_system.h"

namespace Brask {

SettingsRecord GameSettings;

namespace {

// Selects how ReadValue converts the text after the equals sign.
enum class Kind {
    Int,
    TrueFalse,
    HighLow,
    Quality,
    Placement,
    Output,
    Resolution,
    Device,
    Gamma,
    Language,
    Lock,
    Videos
};

struct ConfigKey {
    const char* key;
    Kind kind;
    // Must be set for Int, TrueFalse, HighLow, Quality, Placement and Output, whose cases use it
    // unchecked; the other kinds write their members directly and leave it null.
    int SettingsRecord::*field; // the int kinds
};

// The reader's order: the first key that matches the line's start decides.
const ConfigKey kKeys[] = {
    {"SpeakerFlip", Kind::TrueFalse, &SettingsRecord::SpeakerFlip},
    {"SpeakerPlacement", Kind::Placement, &SettingsRecord::SpeakerPlacement},
    {"SoundQuality", Kind::Quality, &SettingsRecord::SoundQuality},
    {"GeneralVolume", Kind::Int, &SettingsRecord::GeneralVolume},
    {"SFXVolume", Kind::Int, &SettingsRecord::SFXVolume},
    {"CDVolume", Kind::Int, &SettingsRecord::CDVolume},
    {"VoiceVolume", Kind::Int, &SettingsRecord::VoiceVolume},
    {"Resolution", Kind::Resolution, nullptr},
    {"Device", Kind::Device, nullptr},
    {"SoundOutput", Kind::Output, &SettingsRecord::SoundOutput},
    {"Gamma", Kind::Gamma, nullptr},
    {"Language", Kind::Language, nullptr},
    {"EAX", Kind::TrueFalse, &SettingsRecord::EAX},
    {"SlowMotion", Kind::TrueFalse, &SettingsRecord::SlowMotion},
    {"Mirrors", Kind::TrueFalse, &SettingsRecord::Mirrors},
    {"ShadowMap", Kind::HighLow, &SettingsRecord::ShadowMap},
    {"Lighting", Kind::HighLow, &SettingsRecord::Lighting},
    {"TextureDetails", Kind::HighLow, &SettingsRecord::TextureDetails},
    {"ParentalLock", Kind::Lock, nullptr},
    {"FloatingCameras", Kind::TrueFalse, &SettingsRecord::FloatingCameras},
    {"GameTextes", Kind::TrueFalse, &SettingsRecord::GameTextes},
    {"MouseLeft", Kind::Int, &SettingsRecord::MouseLeft},
    {"MouseRight", Kind::Int, &SettingsRecord::MouseRight},
    {"MouseCenter", Kind::Int, &SettingsRecord::MouseCenter},
    {"MouseSensibility", Kind::Int, &SettingsRecord::MouseSensibility},
    {"MouseInv", Kind::TrueFalse, &SettingsRecord::MouseInv},
    {"ForwardMove", Kind::Int, &SettingsRecord::ForwardMove},
    {"BackwardMove", Kind::Int, &SettingsRecord::BackwardMove},
    {"LeftTurn", Kind::Int, &SettingsRecord::LeftTurn},
    {"RightTurn", Kind::Int, &SettingsRecord::RightTurn},
    {"Starfe", Kind::Int, &SettingsRecord::Starfe},
    {"LeftStarfe", Kind::Int, &SettingsRecord::LeftStarfe},
    {"RightStarfe", Kind::Int, &SettingsRecord::RightStarfe},
    {"Run", Kind::Int, &SettingsRecord::Run},
    {"Action", Kind::Int, &SettingsRecord::Action},
    {"Deguen", Kind::Int, &SettingsRecord::Deguen},
    {"Lever", Kind::Int, &SettingsRecord::Lever},
    {"CameraEx", Kind::Int, &SettingsRecord::CameraEx},
    {"HeadUp", Kind::Int, &SettingsRecord::HeadUp},
    {"HeadDown", Kind::Int, &SettingsRecord::HeadDown},
    {"[VIDEOS]", Kind::Videos, nullptr},
};

// A value word and the setting it stands for.
struct Choice {
    // The reader matches this as the start of the value, without regard to case.
    const char* word;
    int value;
};
// The reader and the writer have separate tables for the same numbers, so a new value has to be
// added to both.
const Choice kQualities[] = {{"Low", 1}, {"Medium", 2}, {"High", 3}};
const Choice kPlacements[] = {{"HeadPhones", 1}, {"2speakers", 0}, {"4speakers", 3}, {"5speakers", 4}};
const Choice kOutputs[] = {{"Autodetect", 0}, {"DirectSound", 1}, {"WaveOut", 2}};
// The words the writer uses (its own spelling).
const Choice kQualityWords[] = {{"LOW", 1}, {"MEDIUM", 2}, {"HIGH", 3}};
// Value 2 has no word, so the writer leaves the line out for it and the next read keeps the
// default.
const Choice kPlacementWords[] = {{"2Speakers", 0}, {"HeadPhones", 1}, {"4Speakers", 3}, {"5Speakers", 4}};
const Choice kOutputWords[] = {{"Autodetect", 0}, {"DirectSound", 1}, {"WaveOut", 2}};

// The parental-lock transform: each position's byte is XORed with its key
// byte (its own inverse); the blood-level word carries a fixed mask.
constexpr std::uint8_t kLockKey[LOCK_PASSWORD_MAX] = {0x5A, 0x3C, 0x96, 0xA5, 0x69, 0xC3, 0x0F, 0xE1};
constexpr std::uint32_t kBloodMask = 0x2B00C7D4; // bits 16 to 23 clear
// A mask bit in this range would be read back as part of the blood level.
static_assert((kBloodMask & 0x00FF0000u) == 0);

// Text after the prefix is ignored, so HIGH followed by a remark still counts as HIGH.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && Zarngen::EqualsNoCase(text.substr(0, prefix.size()), prefix);
}

// The first word that fits wins; no fit gives no value, and the caller then leaves the setting as
// it was.
std::optional<int> ChoiceOf(std::string_view value, const Choice* begin, const Choice* end) {
    for (const Choice* c = begin; c != end; ++c)
        if (StartsWithNoCase(value, c->word)) return c->value;
    return std::nullopt;
}

const char* WordOf(int value, const Choice* begin, const Choice* end) {
    for (const Choice* c = begin; c != end; ++c)
        if (c->value == value) return c->word;
    return nullptr;
}

// A fixed set of characters, so the result does not depend on the locale of the process.
bool IsScanSpace(char c) {
    return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r' || c == '\n';
}

// The scanf conversions over a bounded value: each skips leading white
// space, reads what it can and advances; false when nothing converts.
class Scanner {
  public:
    // Keeps only a view, so the scanned text has to outlive the scanner.
    explicit Scanner(std::string_view text) : m_text(text) {}

    // Takes an optional sign and decimal digits. On failure out is untouched and the position
    // stays behind the skipped white space.
    bool Int(int& out) {
        SkipSpace();
        std::size_t i = m_pos;
        if (i < m_text.size() && (m_text[i] == '+' || m_text[i] == '-')) ++i;
        const std::size_t digits = i;
        while (i < m_text.size() && m_text[i] >= '0' && m_text[i] <= '9')
            ++i;
        if (i == digits) return false;
        const std::string number(m_text.substr(m_pos, i - m_pos));
        const long long n = std::strtoll(number.c_str(), nullptr, 10);
        // Out of range numbers are clamped instead of wrapped: 99999999999 gives INT_MAX.
        out = n > INT_MAX ? INT_MAX : n < INT_MIN ? INT_MIN : static_cast<int>(n);
        m_pos = i;
        return true;
    }

    bool Float(float& out) {
        SkipSpace();
        // strtof_l needs a terminated string, which the view does not promise.
        const std::string rest(m_text.substr(m_pos));
        char* end = nullptr;
        // The fixed C locale keeps the point as decimal sign on every system; for 1.50x1.00 it
        // reads 1.5 and stops at the x.
        const float f = strtof_l(rest.c_str(), &end, CLocale());
        if (end == rest.c_str()) return false;
        out = f;
        m_pos += static_cast<std::size_t>(end - rest.c_str());
        return true;
    }

    // A literal character of the format.
    bool Literal(char c) {
        // Skips no white space, so the character must follow the previous value directly.
        if (m_pos >= m_text.size() || m_text[m_pos] != c) return false;
        ++m_pos;
        return true;
    }

    void SkipSpace() {
        while (m_pos < m_text.size() && IsScanSpace(m_text[m_pos]))
            ++m_pos;
    }

    // "%s" with a width: the next word, at most max bytes.
    bool Word(std::string& out, std::size_t max) {
        SkipSpace();
        std::size_t i = m_pos;
        // The width limit can end the word early; the rest then stays unread.
        while (i < m_text.size() && i - m_pos < max && !IsScanSpace(m_text[i]))
            ++i;
        if (i == m_pos) return false;
        out.assign(m_text.substr(m_pos, i - m_pos));
        m_pos = i;
        return true;
    }

  private:
    static locale_t CLocale() {
        // Created on the first use and kept for the whole run.
        static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
        return locale;
    }

    std::string_view m_text;
    std::size_t m_pos = 0;
};

void ReadValue(const ConfigKey& key, std::string_view line, std::size_t equals) {
    SettingsRecord& s = GameSettings;
    // Most kinds start past the spaces (not tabs) after the "=".
    std::size_t start = equals + 1;
    while (start < line.size() && line[start] == ' ')
        ++start;
    const std::string_view value = line.substr(start);
    Scanner scan(value);
    switch (key.kind) {
    case Kind::Int: {
        int n = 0;
        // Read into a local, so a value that is not a number leaves the default in place.
        if (scan.Int(n)) s.*key.field = n;
        break;
    }
    case Kind::TrueFalse:
        // Every other word means 0 and replaces the default, unlike the word lists below, which
        // keep it when nothing fits. HighLow works the same way.
        s.*key.field = StartsWithNoCase(value, "TRUE") ? 1 : 0;
        break;
    case Kind::HighLow:
        s.*key.field = StartsWithNoCase(value, "HIGH") ? 1 : 0;
        break;
    case Kind::Quality:
        if (auto v = ChoiceOf(value, std::begin(kQualities), std::end(kQualities))) s.*key.field = *v;
        break;
    case Kind::Placement:
        if (auto v = ChoiceOf(value, std::begin(kPlacements), std::end(kPlacements))) s.*key.field = *v;
        break;
    case Kind::Output:
        if (auto v = ChoiceOf(value, std::begin(kOutputs), std::end(kOutputs))) s.*key.field = *v;
        break;
    case Kind::Resolution:
        // For 800x600 the width is read, then the x, then the height. With a space before the x
        // the width is still stored, but the height keeps its default.
        if (scan.Int(s.ResolutionWidth) && scan.Literal('x')) scan.Int(s.ResolutionHeight);
        break;
    case Kind::Device:
        // Takes the rest of the line, since a device name may contain spaces, and cuts it to the
        // field's length.
        s.Device = CopyConfigValue(value).substr(0, CONFIG_TEXT_MAX);
        break;
    case Kind::Gamma: {
        Scanner gamma(line.substr(equals + 1));
        // Each part is stored as soon as it is read, so a line that breaks off keeps the default
        // for the parts behind the break.
        if (gamma.Float(s.Gamma[0]) && gamma.Literal('x') && gamma.Float(s.Gamma[1]) && gamma.Literal('x'))
            gamma.Float(s.Gamma[2]);
        break;
    }
    case Kind::Language:
        // Only one word is taken; it later becomes part of the language archives' file names.
        scan.Word(s.Language, CONFIG_TEXT_MAX);
        break;
    case Kind::Lock: {
        int a = 0, b = 0, c = 0;
        // Eats the separator with the white space around it. The sign of a number is left to Int,
        // so -5 - 7 - -9 gives -5, 7 and -9.
        auto dash = [&] {
            scan.SkipSpace();
            if (!scan.Literal('-')) return false;
            scan.SkipSpace();
            return true;
        };
        // Nothing is decoded until all three numbers are present, so a damaged line changes
        // neither the password nor the blood level.
        if (scan.Int(a) && dash() && scan.Int(b) && dash() && scan.Int(c)) {
            DecodeParentalLock({a, b, c}, s.LockPassword, s.BloodLevel);
        }
        break;
    }
    // Never arrives here: ReadLine deals with this key itself, because its line has no equals
    // sign.
    case Kind::Videos:
        break;
    }
}

void ReadLine(std::string_view line) {
    // Only the start of the line is compared, so a new key that is the beginning of another has to
    // stand after the longer one in kKeys.
    for (const ConfigKey& key : kKeys) {
        if (!StartsWithNoCase(line, key.key)) continue;
        // The heading itself is the setting: [VIDEOS] unlocks, while the plain [VIDEO] matches no
        // key and is passed over.
        if (key.kind == Kind::Videos) {
            GameSettings.VideosUnlocked = 1;
            return;
        }
        const std::size_t equals = line.find('=');
        // A known key without an equals sign is ignored, and no later key is tried for the line.
        if (equals != std::string_view::npos) ReadValue(key, line, equals);
        return;
    }
}

std::string FormatFloat(float value) {
    char buffer[64];
    // std::to_chars ignores the locale, so the point matches what Scanner::Float expects; 1.256 is
    // written as 1.26.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 2);
    if (result.ec != std::errc()) return "1.00";
    return std::string(buffer, result.ptr);
}

} // namespace

void SetDefaultSettings() {
    // EAX alone survives the reset, so a file without an EAX line leaves the value that was set
    // before.
    const int eax = GameSettings.EAX;
    GameSettings = SettingsRecord();
    GameSettings.EAX = eax;
}

// The result is the position after the line feed, or the end of the data, so a caller stepping
// through the text always moves forward: for ab, a line feed and cd, position 0 gives 3.
std::size_t NextConfigLine(std::string_view data, std::size_t position) {
    const std::size_t lf = data.find('\n', position);
    return lf == std::string_view::npos ? data.size() : lf + 1;
}

std::string CopyConfigValue(std::string_view text) {
    return std::string(text.substr(0, text.find_first_of("\r\n")));
}

// Every setting the text does not mention ends up at its default, because the reset comes before
// the first line.
void ReadConfigText(std::string_view text) {
    SetDefaultSettings();
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t start = pos;
        while (start < text.size() && (text[start] == ' ' || text[start] == '\t'))
            ++start;
        const std::size_t next = NextConfigLine(text, start);
        // A single slash at the start is enough to make the line a comment.
        if (start < text.size() && text[start] != '/') {
            std::string_view line = text.substr(start, next - start);
            // Cuts the line feed and also a carriage return before it, so that neither gets into a
            // value.
            line = line.substr(0, line.find_first_of("\r\n"));
            ReadLine(line);
        }
        pos = next;
    }
}

void ReadConfig(platform::CFile& file) {
    std::string text;
    char buffer[4096];
    // The whole file is collected before it is parsed, so a line that crosses the end of a buffer
    // is not split.
    for (std::size_t n; (n = file.Read(buffer, sizeof buffer)) > 0;)
        text.append(buffer, n);
    ReadConfigText(text);
}

// Masks the password bytes, packs them into two words and puts the blood level into a third.
// Characters beyond LOCK_PASSWORD_MAX are dropped, and a shorter password is padded with zero
// bytes, which mark its end for the decoder.
ParentalLockWords EncodeParentalLock(std::string_view password, int bloodLevel) {
    std::uint8_t bytes[LOCK_PASSWORD_MAX] = {};
    for (std::size_t i = 0; i < LOCK_PASSWORD_MAX; ++i) {
        const std::uint8_t plain = i < password.size() ? static_cast<std::uint8_t>(password[i]) : 0;
        bytes[i] = plain ^ kLockKey[i];
    }
    auto pack = [&](int first) {
        std::uint32_t word = 0;
        // The first byte goes lowest: 01 02 03 04 would pack to 0x04030201 before the inversion.
        for (int i = 0; i < 4; ++i)
            word |= std::uint32_t(bytes[first + i]) << (8 * i);
        return static_cast<std::int32_t>(~word);
    };
    // Only the low byte of the level is kept. Level 2 becomes 0x00020000 before the mask is added,
    // and the decoder's shift by 16 brings back 2.
    const std::uint32_t blood = ((static_cast<std::uint32_t>(bloodLevel) & 0xFFu) << 16) | kBloodMask;
    // The blood level stands between the two password halves, the same order in which FormatConfig
    // prints the words and the Lock case reads them.
    return {pack(0), static_cast<std::int32_t>(~blood), pack(4)};
}

void DecodeParentalLock(const ParentalLockWords& words, std::string& password, int& bloodLevel) {
    std::uint8_t bytes[LOCK_PASSWORD_MAX];
    // The inversion is undone first, on unsigned values so that the shifts below bring in zeros.
    const std::uint32_t halves[2] = {~static_cast<std::uint32_t>(words.password1),
                                     ~static_cast<std::uint32_t>(words.password2)};
    for (std::size_t i = 0; i < LOCK_PASSWORD_MAX; ++i)
        bytes[i] = static_cast<std::uint8_t>(halves[i / 4] >> (8 * (i % 4))) ^ kLockKey[i];
    password.clear();
    // Stops at the first zero byte; a password of full length has none and ends at the limit.
    for (std::size_t i = 0; i < LOCK_PASSWORD_MAX && bytes[i] != 0; ++i)
        password += static_cast<char>(bytes[i]);
    bloodLevel = static_cast<int>((~static_cast<std::uint32_t>(words.bloodLevel) >> 16) & 0xFFu);
}

// Builds the whole file as text. The reader finds settings by key, so headings and order are for
// people only, except the [VIDEOS] heading, which carries a setting.
std::string FormatConfig() {
    const SettingsRecord& s = GameSettings;
    std::string out;
    auto line = [&](const std::string& text) { out += text + "\r\n"; };
    // Any value other than 0 is written as TRUE, so it comes back as 1.
    auto flag = [&](const char* key, int value) {
        line(std::string(key) + " = " + (value != 0 ? "TRUE" : "FALSE"));
    };
    // Only exactly 1 is written as HIGH; every other value becomes LOW.
    auto level = [&](const char* key, int value) {
        line(std::string(key) + " = " + (value == 1 ? "HIGH" : "LOW"));
    };
    auto number = [&](const char* key, int value) { line(std::string(key) + " = " + std::to_string(value)); };
    auto word = [&](const char* key, int value, const Choice* begin, const Choice* end) {
        // A value without a word writes no line, so the next read falls back to the default.
        if (const char* w = WordOf(value, begin, end)) line(std::string(key) + " = " + w);
    };

    // The title lines begin with slashes, which makes the reader skip them.
    line("//\t\t\t+------------------------------------+");
    line("//\t\t\t| Configuration File for Vorlane|");
    line("//\t\t\t+------------------------------------+");
    line("");
    line("[SOUND]");
    flag("SpeakerFlip", s.SpeakerFlip);
    word("SpeakerPlacement", s.SpeakerPlacement, std::begin(kPlacementWords), std::end(kPlacementWords));
    word("SoundQuality", s.SoundQuality, std::begin(kQualityWords), std::end(kQualityWords));
    number("GeneralVolume", s.GeneralVolume);
    number("SFXVolume", s.SFXVolume);
    number("CDVolume", s.CDVolume);
    number("VoiceVolume", s.VoiceVolume);
    word("SoundOutput", s.SoundOutput, std::begin(kOutputWords), std::end(kOutputWords));
    flag("EAX", s.EAX);
    line("");
    line(s.VideosUnlocked != 0 ? "[VIDEOS]" : "[VIDEO]");
    // Written without spaces around the x, because the reader expects it directly after the width.
    line("Resolution = " + std::to_string(s.ResolutionWidth) + "x" + std::to_string(s.ResolutionHeight));
    line("Device = " + s.Device);
    line("Gamma = " + FormatFloat(s.Gamma[0]) + "x" + FormatFloat(s.Gamma[1]) + "x" +
         FormatFloat(s.Gamma[2]));
    line("");
    line("[LANGUAGE]");
    line("Language = " + s.Language);
    line("");
    line("[GAME]");
    flag("SlowMotion", s.SlowMotion);
    flag("Mirrors", s.Mirrors);
    flag("FloatingCameras", s.FloatingCameras);
    flag("GameTextes", s.GameTextes);
    const ParentalLockWords lock = EncodeParentalLock(s.LockPassword, s.BloodLevel);
    // The words are printed as signed decimals, so a minus sign may follow the separating dash;
    // the reader accepts that.
    line("ParentalLock = " + std::to_string(lock.password1) + " - " + std::to_string(lock.bloodLevel) +
         " - " + std::to_string(lock.password2));
    line("");
    line("[DETAILS]");
    level("Lighting", s.Lighting);
    level("ShadowMap", s.ShadowMap);
    level("TextureDetails", s.TextureDetails);
    line("");
    line("[CONTROLS]");
    number("MouseLeft", s.MouseLeft);
    number("MouseRight", s.MouseRight);
    number("MouseCenter", s.MouseCenter);
    number("MouseSensibility", s.MouseSensibility);
    flag("MouseInv", s.MouseInv);
    number("ForwardMove", s.ForwardMove);
    number("BackwardMove", s.BackwardMove);
    number("LeftTurn", s.LeftTurn);
    number("RightTurn", s.RightTurn);
    number("Starfe", s.Starfe);
    number("LeftStarfe", s.LeftStarfe);
    number("RightStarfe", s.RightStarfe);
    number("Run", s.Run);
    number("Action", s.Action);
    number("Deguen", s.Deguen);
    number("Lever", s.Lever);
    number("CameraEx", s.CameraEx);
    number("HeadUp", s.HeadUp);
    number("HeadDown", s.HeadDown);
    line("");
    return out;
}

bool WriteConfig(platform::CAtomicFile& file) {
    // The complete text exists before the first write, so the file gets it in one call.
    const std::string text = FormatConfig();
    return file.Write(text.data(), text.size());
}

bool WriteConfigFile() {
    platform::CAtomicFile file;
    // Gives false when the file cannot be opened; GameSettings is not changed by a failed save.
    if (!file.Open(platform::RootFolder(platform::PathRoot::Data) / "Config.ini")) return false;
    if (!WriteConfig(file)) return false;
    // Reached only after the whole text was written, so a failed write is never committed.
    return file.Commit();
}

namespace {
// The pattern with its "%s" replaced by the text.
std::string ArchivePath(const char* pattern, const std::string& text) {
    // Datas/%sTxt.gtz with English gives Datas/EnglishTxt.gtz; a pattern without %s comes back
    // unchanged. The %d of the level archive is not filled in here.
    std::string path = pattern;
    const std::size_t at = path.find("%s");
    if (at != std::string::npos) path.replace(at, 2, text);
    return path;
}

void OpenRow(ArchiveId id, const std::string& text = {}) {
    const ArchiveRow& row = ArchiveRowOf(id);
    // An archive without an index passes an empty path, which OpenArchive does not look at, since
    // it decides by the row.
    OpenArchive(id, ArchivePath(row.dataPath, text), row.indexPath ? ArchivePath(row.indexPath, text) : "");
}
} // namespace

// The order matters: the archive names need the language from the settings. An archive that cannot
// be opened throws out of here and leaves the ones after it unopened.
void ReadSettingsAndOpenArchives() {
    platform::CFile file;
    if (file.OpenRead(platform::RootFolder(platform::PathRoot::Data) / "Config.ini")) {
        ReadConfig(file);
        file.Close();
    } else {
        // A missing file is no error; the game then starts with the defaults.
        SetDefaultSettings();
    }

    SettingsRecord& s = GameSettings;
    // The flags start from zero before the setters pass on the options from the record.
    OptionFlags = 0;
    SetLighting(nullptr, s.Lighting);
    SetMirrors(nullptr, s.Mirrors);
    SetShadows(nullptr, s.ShadowMap);
    SetSlowMotion(nullptr, s.SlowMotion);
    SetTextureDetails(nullptr, s.TextureDetails);
    SetInverseMouse(nullptr, s.MouseInv);
    SetFloatingCameras(nullptr, s.FloatingCameras);
    // The setter gets one less than the stored level, so a stored 3 is passed as 2.
    SetBloodLevel(nullptr, s.BloodLevel - 1);

    // Set before the device is chosen, so the wanted size is already in place.
    DisplayWidth = s.ResolutionWidth;
    DisplayHeight = s.ResolutionHeight;
    SelectDisplayDevice();

    OpenRow(ArchiveId::Language, s.Language);
    OpenRow(ArchiveId::Text, s.Language);
    // Runs once the text archive is open and before the last three, so a failure there can already
    // be reported from the text table.
    TextManager::Init(0);
    OpenRow(ArchiveId::Menus);
    OpenRow(ArchiveId::Sound);
    OpenRow(ArchiveId::Books);
}

} // namespace Brask
