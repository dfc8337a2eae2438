// The player's settings: the GameSettings record, Config.ini read at
// start-up and written back at exit, and the start-up that applies them and
// opens the archives named by the language.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {
class CAtomicFile;
class CFile;
} // namespace platform

namespace Brask {

// Password that stands for no parental-lock password at all.
constexpr const char* NO_PASSWORD_WORD = "Empty";
constexpr std::size_t LOCK_PASSWORD_MAX = 8;
// Longest Device and Language values read from Config.ini.
constexpr std::size_t CONFIG_TEXT_MAX = 199;

struct SettingsRecord {
    int SpeakerFlip = 0;
    int GeneralVolume = 80;
    int SFXVolume = 70;
    int CDVolume = 0;
    int VoiceVolume = 70;
    int SoundQuality = 2;     // 1 low, 2 medium, 3 high
    int SpeakerPlacement = 0; // 0 two speakers, 1 headphones, 3 four, 4 five
    int SoundOutput = 0;      // 0 autodetect, 1 DirectSound, 2 WaveOut
    int EAX = 0;              // not touched by SetDefaultSettings
    int ResolutionWidth = 640;
    int ResolutionHeight = 480;
    std::string Device = "display";
    // The three gamma values in file order (SetGammaRamp takes them as red,
    // blue, green).
    std::array<float, 3> Gamma = {1.0f, 1.0f, 1.0f};
    std::string Language = "Us";
    int SlowMotion = 1;
    int Mirrors = 1;
    int FloatingCameras = 1;
    int GameTextes = 1;
    std::string LockPassword = NO_PASSWORD_WORD;
    int VideosUnlocked = 0;
    int ShadowMap = 1;
    int Lighting = 1;
    int TextureDetails = 1;
    int BloodLevel = 3;
    int MouseLeft = 0;
    int MouseRight = 1;
    int MouseCenter = 2;
    int MouseInv = 0;
    int MouseSensibility = 50;
    // Key bindings: 0x1000000 + key code binds a key, 0x2000000 + code the
    // joystick, 0x1000000 alone nothing; 29 (no key bit) binds no key.
    int ForwardMove = 0x100006D;
    int BackwardMove = 0x1000072;
    int LeftTurn = 0x100006F;
    int RightTurn = 0x1000070;
    int Starfe = 0x100001F;
    int LeftStarfe = 0x100001E;
    int RightStarfe = 0x100002C;
    int Run = 0x1000013;
    int Action = 29;
    int Deguen = 0x1000039;
    int Lever = 0x1000026;
    int CameraEx = 0x100002E;
    int HeadUp = 0x100006E;
    int HeadDown = 0x1000073;

    bool operator==(const SettingsRecord&) const = default;
};

extern SettingsRecord GameSettings;

// Puts the defaults into GameSettings, all but EAX.
void SetDefaultSettings();

// Defaults, then every line of the file that names a key; keys the file
// does not hold keep their defaults. A file of any length is read.
void ReadConfig(platform::CFile& file);
void ReadConfigText(std::string_view text);

// The whole record as Config.ini text, CR LF line ends.
std::string FormatConfig();
// Writes FormatConfig into the file (committed by the caller); false when
// the write fails, and the caller then keeps the old file.
bool WriteConfig(platform::CAtomicFile& file);
// Replaces the data folder's "Config.ini" with FormatConfig atomically;
// false when it cannot, and the old file then stays as it was.
bool WriteConfigFile();

// The three numbers of the "ParentalLock" line. This is obfuscation, not
// protection: anyone with the file can decode the password.
struct ParentalLockWords {
    std::int32_t password1 = 0;
    std::int32_t bloodLevel = 0;
    std::int32_t password2 = 0;
};
ParentalLockWords EncodeParentalLock(std::string_view password, int bloodLevel);
void DecodeParentalLock(const ParentalLockWords& words, std::string& password, int& bloodLevel);

// The position past the next LF from the position, or the end of the data.
std::size_t NextConfigLine(std::string_view data, std::size_t position);
// The text up to the first CR, LF or the end.
std::string CopyConfigValue(std::string_view text);

// Start-up: reads "Config.ini" from the working folder (defaults when it is
// missing), applies the options, selects the display device and opens the
// language, text, menu, sound and book archives.
void ReadSettingsAndOpenArchives();

} // namespace Brask
