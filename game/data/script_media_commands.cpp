// The level-script commands for samples, CD music, texts, videos, the save
// screen and the end of the game, and the sound owners' positions.
#include "game/data/level_scene.h"

#include <filesystem>
#include <string>

#include "engine/core/debug_trace.h"
#include "engine/core/transform.h"
#include "frontend/menu/menu_task.h"
#include "frontend/screens/credits_screen.h"
#include "frontend/text/text_manager.h"
#include "game/combat/bullets.h"
#include "game/combat/sfx_emitters.h"
#include "game/combat/souls.h"
#include "game/data/game_settings.h"
#include "game/data/level_files.h"
#include "game/data/script_commands.h"
#include "game/data/script_interpreter.h"
#include "game/data/script_world.h"
#include "game/session/characters.h"
#include "game/session/game_session.h"
#include "game/session/ray_queries.h"
#include "game/view/cameras.h"
#include "media/sound/sound_system.h"
#include "media/video_task.h"
#include "platform/system/file_system.h"

namespace Brask {

namespace {

// Kind numbers for GetEntityPosition's switch; the level object one is also handed to the sound
// system as a channel's owner. A number without a case there, such as 4 or 7, makes that function
// return false.
constexpr int SOUND_OWNER_CAMERA = 1;
constexpr int SOUND_OWNER_CHARACTER = 2;
constexpr int SOUND_OWNER_LEVEL_OBJECT = 3;
constexpr int SOUND_OWNER_EMITTER = 5;
constexpr int SOUND_OWNER_BULLET = 6;
constexpr int SOUND_OWNER_SOUL = 8;
constexpr int END_VOICE_TEXT = 300331;

// The pointer belongs to the string GetLevelListName returns, so the commands pass it on within
// the same call and don't keep it.
const char* SampleName(std::int32_t word) {
    return GetLevelListName(LevelList::Sample, word).c_str();
}

// Negative volumes become 0, because the bare cast would turn -1 into 4294967295. There is no
// upper limit here: 150 stays 150.
std::uint32_t Percent(int volume) {
    return static_cast<std::uint32_t>(volume < 0 ? 0 : volume);
}

// The reads follow row 80 of the opcode table (Int, sample word, Int). One read too few or too
// many would leave the next instruction starting at the wrong word. Returning 0 lets the script's
// turn go on.
int CmdPlaySample() {
    const int volume = ScriptReadInt();
    const char* name = SampleName(ScriptReadWord());
    const int count = ScriptReadInt();
    CSoundSystem::PlaySound2D(Percent(volume), name, count);
    return 0;
}

int CmdPlaySampleAt() {
    const int volume = ScriptReadInt();
    const char* name = SampleName(ScriptReadWord());
    Zarngen::CVector3 point;
    // Separate statements fix the order x, y, z; as arguments of a single call the reads could run
    // in any order.
    point.x = ScriptReadValue();
    point.y = ScriptReadValue();
    point.z = ScriptReadValue();
    const int count = ScriptReadInt();
    CSoundSystem::PlaySound3D(Percent(volume), name, point, count);
    return 0;
}

int CmdStopSample() {
    CSoundSystem::StopSample(SampleName(ScriptReadWord()));
    return 0;
}

int CmdStopSounds() {
    CSoundSystem::StopChannelsOfKind(ScriptReadWord());
    return 0;
}

int CmdStopCd() {
    CSoundSystem::StopCdMusic();
    return 0;
}

int CmdResumeCd() {
    CSoundSystem::ResumeCdMusic();
    return 0;
}

int CmdSetReverb() {
    CSoundSystem::SetReverbEnvironment(ScriptReadWord());
    return 0;
}

// PLAY_SAMPLE_AT_OBJECT and its _B form: Follow records the object as the
// channel's owner, so the sound moves with it.
template <bool Follow> int CmdPlaySampleAtObject() {
    // All four arguments are read before the position test, so a missing object costs the sound
    // but not the script's place in its code.
    const int volume = ScriptReadInt();
    const char* name = SampleName(ScriptReadWord());
    const int object = FindNamedLevelObject(GetObjectName(ScriptReadWord()));
    const int count = ScriptReadInt();
    Zarngen::CVector3 position;
    if (!GetEntityPosition(SOUND_OWNER_LEVEL_OBJECT, object, &position)) return 0;
    if (Follow) {
        const DistanceMapping mapping{1.0f, 1000.0f, 1.0f};
        CSoundSystem::PlaySound3DMapped(Percent(volume), name, position, count, SOUND_OWNER_LEVEL_OBJECT,
                                        object, 360.0f, 360.0f, mapping);
        // Comes after the start, when the new channel already has its owner recorded.
        UpdateSoundPositions();
    } else {
        CSoundSystem::PlaySound3D(Percent(volume), name, position, count);
    }
    return 0;
}

int CmdShowText() {
    TextManager::ShowMessage(ScriptReadInt());
    return 0;
}

int CmdShowTextStyled() {
    // Read into locals first, because C++ leaves the evaluation order of call arguments open and
    // the words must be taken in code order.
    const int text = ScriptReadInt();
    const auto in = static_cast<std::uint32_t>(ScriptReadWord());
    const auto out = static_cast<std::uint32_t>(ScriptReadWord());
    TextManager::ShowMessageStyled(text, in, out);
    return 0;
}

// Only raises the pending flag; the screen isn't opened here. ScriptYield and the return value are
// both 1, which ends the turn, so the instruction after this one waits for a later turn.
int CmdOpenSaveScreen() {
    SaveScreenPending = 1;
    ScriptYield = 1;
    return 1;
}

// The flag is read without being reset, so asking twice gives the same answer until other code
// changes it.
int CmdGetGameLoaded() {
    ScriptStoreResult(GameLoadedFlag);
    return 0;
}

int CmdPlayVideo() {
    PlayVideoByKind(ScriptReadInt(), 0);
    return 0;
}

// The running sounds are stopped before the closing voice starts, so that stop can't touch the
// voice. Like the save screen command, it ends the script's turn.
int CmdEndGame() {
    RemoveGameTasks();
    CSoundSystem::StopChannelsOfKind(0);
    OpenCreditsScreen(1);
    CSoundSystem::PlayVoice("JackT_331", END_VOICE_TEXT);
    GameSettings.VideosUnlocked = 1;
    ScriptYield = 1;
    return 1;
}

// Maps the node's own origin into the root's frame, so nodes under different parents give
// comparable positions.
Zarngen::CVector3 RootPosition(const Zarngen::CTransform& node) {
    Zarngen::CVector3 position;
    Zarngen::TransformPointBetween(position, *Zarngen::RootTransform, node,
                                   Zarngen::CVector3{0.0f, 0.0f, 0.0f});
    return position;
}

// The node's forward axis (0, 0, 10000) in the root's frame, scaled to length
// 1; a zero vector stays zero.
Zarngen::CVector3 NodeDirection(const Zarngen::CTransform& node) {
    Zarngen::CVector3 direction;
    Zarngen::CTransform::RotateBetween(direction, *Zarngen::RootTransform, node,
                                       Zarngen::CVector3{0.0f, 0.0f, 10000.0f});
    return Zarngen::geometry::Unit(direction);
}

// The level object's down axis (0, -1, 0) in the root's frame, as it stands.
Zarngen::CVector3 ObjectDirection(const Zarngen::CTransform& node) {
    Zarngen::CVector3 direction;
    Zarngen::CTransform::RotateBetween(direction, *Zarngen::RootTransform, node,
                                       Zarngen::CVector3{0.0f, -1.0f, 0.0f});
    return direction;
}

// A null target is allowed, which lets a caller ask for the direction alone.
void Give(Zarngen::CVector3* out, const Zarngen::CVector3& value) {
    if (out) *out = value;
}

} // namespace

// Returns false with both outputs untouched when the kind is unknown, the id is out of range or
// the slot is not in use. Either pointer may be null, and a direction is computed only when asked
// for. Each id is checked before it indexes its table.
bool GetEntityPosition(int kind, int id, Zarngen::CVector3* position, Zarngen::CVector3* direction) {
    switch (kind) {
    case SOUND_OWNER_CAMERA:
        if (id < 0 || id >= MAX_CAMERAS || !TabCamera[id].active) return false;
        Give(position, TabCamera[id].position);
        if (direction) *direction = NodeDirection(TabCamera[id].Frame());
        return true;
    case SOUND_OWNER_CHARACTER: {
        if (!IsCharacterSlot(id) || !IsCharacterActive(TabPerso[id])) return false;
        const Perso& p = TabPerso[id];
        Give(position, p.Pos);
        // A model without a torso node has no direction to give.
        if (direction) *direction = p.Torso ? NodeDirection(*p.Torso) : Zarngen::CVector3{0.0f, 0.0f, 0.0f};
        return true;
    }
    case SOUND_OWNER_LEVEL_OBJECT: {
        // The sign is tested before the cast to an unsigned size. Unlike the other kinds, a bad id
        // here also leaves a trace line.
        if (id < 0 || static_cast<std::size_t>(id) >= LevelCollisionRoot.parts.size()) {
            Zarngen::TraceMessage("Sound owner: level object %d outside the object list\n", id);
            return false;
        }
        const Zarngen::CTransform& node = LevelCollisionRoot.parts[static_cast<std::size_t>(id)];
        Give(position, RootPosition(node));
        if (direction) *direction = ObjectDirection(node);
        return true;
    }
    case SOUND_OWNER_EMITTER: {
        if (id < 0 || id >= MAX_SFX_EMITTERS || TabSfx[id].kind == 0) return false;
        const Zarngen::CTransform* node = SfxEmitterNode(id);
        // An emitter in use can still lack a node, and without one there is neither position nor
        // direction to give.
        if (!node) return false;
        Give(position, RootPosition(*node));
        if (direction) *direction = NodeDirection(*node);
        return true;
    }
    case SOUND_OWNER_BULLET:
        if (id < 0 || id >= MAX_BULLETS || TabBullet[id].state == 0) return false;
        Give(position, TabBullet[id].position);
        if (direction) *direction = NodeDirection(TabBullet[id].node);
        return true;
    case SOUND_OWNER_SOUL:
        if (id < 0 || id >= MAX_SOULS || TabSoul[id].state == 0) return false;
        Give(position, TabSoul[id].position);
        if (direction) *direction = NodeDirection(TabSoul[id].node);
        return true;
    default:
        return false;
    }
}

std::string GetCdDrivePath() {
    const std::filesystem::path root = platform::RootFolder(platform::PathRoot::Cd);
    if (root.empty()) return "./";
    // Appending an empty part adds a trailing separator, so a file name can be joined on directly:
    // /cd becomes /cd/. An empty root would stay empty, hence the separate case above.
    return (root / "").string();
}

// The menu goes before the video starts. The argument is ignored, and the second video parameter
// is 1 here but 0 in the script command.
void PlayIntroFromMenu(int) {
    DestroyMenuTree();
    PlayVideoByKind(0, 1);
}

// Each number must name the opcode table row whose words the handler reads. Opcodes 121 and 122
// share one handler, while 206 and 207 differ only in whether the sound follows its object.
void RegisterMediaCommands() {
    RegisterScriptCommand(80, &CmdPlaySample);
    RegisterScriptCommand(117, &CmdPlaySampleAt);
    RegisterScriptCommand(118, &CmdStopSample);
    RegisterScriptCommand(119, &CmdStopSounds);
    RegisterScriptCommand(121, &CmdStopCd);
    RegisterScriptCommand(122, &CmdStopCd);
    RegisterScriptCommand(123, &CmdResumeCd);
    RegisterScriptCommand(145, &CmdSetReverb);
    RegisterScriptCommand(206, &CmdPlaySampleAtObject<true>);
    RegisterScriptCommand(207, &CmdPlaySampleAtObject<false>);
    RegisterScriptCommand(150, &CmdShowText);
    RegisterScriptCommand(151, &CmdShowTextStyled);
    RegisterScriptCommand(198, &CmdOpenSaveScreen);
    RegisterScriptCommand(199, &CmdGetGameLoaded);
    RegisterScriptCommand(205, &CmdPlayVideo);
    RegisterScriptCommand(213, &CmdEndGame);
}

} // namespace Brask
