// Fuzzes the interpreter: the input is the code of slot 0 (a second slot
// runs the same words), with a few variables and once flags, the character,
// hero-form, camera and view commands and three characters they can name. A
// step budget stands in for the frames, since a script may loop without yielding.
#include <cstring>
#include <exception>
#include <vector>

#include "engine/core/debug_trace.h"
#include "game/data/level_files.h"
#include "game/data/script_commands.h"
#include "game/data/script_interpreter.h"
#include "game/session/characters.h"
#include "game/session/game_session.h"
#include "game/session/perso.h"
#include "game/view/camera_cuts.h"
#include "game/view/cameraman.h"
#include "game/view/cameras.h"
#include "game/view/view_rows.h"

namespace {
constexpr int STEP_BUDGET = 2000;
constexpr int FRAMES = 4;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace Brask;
    Zarngen::SetTraceCallback([](const char*) {});
    static const bool registered = (RegisterScriptCommands(), true);
    (void)registered;
    ResetScripts();
    // Three living characters the commands can find by name.
    ResetCharacterTable();
    ResetCameraTable();
    ResetViewRows();
    ResetCameraCuts();
    ResetCameraman();
    CharacterIndex = {"Ruze", "Vyra", "jack"};
    for (int c = 0; c < 3; ++c) {
        TabPerso[c].Life = 100;
        std::strcpy(TabPerso[c].Name, CharacterIndex[static_cast<std::size_t>(c)].c_str());
    }
    CurrentHeroForm = 0;
    ScriptVars.assign(8, 0);
    OnceFlags.assign(4, 0);
    std::vector<std::int32_t> code(size / 4);
    if (!code.empty()) std::memcpy(code.data(), data, code.size() * 4);
    for (int slot : {0, 5}) {
        ScriptSlot& s = TabScript[static_cast<std::size_t>(slot)];
        std::strcpy(s.Name, slot == 0 ? "Main" : "Other");
        s.Code = code;
        s.State = SCRIPT_RUNNING;
    }
    FrameTime = 0.3;
    int steps = 0;
    for (int frame = 0; frame < FRAMES && steps < STEP_BUDGET; ++frame) {
        for (CurrentScriptIndex = 0; CurrentScriptIndex < SCRIPT_SLOT_COUNT && steps < STEP_BUDGET;
             ++CurrentScriptIndex) {
            CurrentScript = &TabScript[static_cast<std::size_t>(CurrentScriptIndex)];
            if (CurrentScript->State != SCRIPT_RUNNING) continue;
            if (CurrentScript->WaitKind != WAIT_NONE && IsScriptWaiting() == 1) continue;
            try {
                while (steps++ < STEP_BUDGET && ScriptStep() == 0 && CurrentScript->State == SCRIPT_RUNNING) {
                }
            } catch (const ScriptCodeEnd&) {
                ClearScriptSlot(CurrentScriptIndex);
            } catch (const std::exception&) {
                // A join error, or a script file that is not there.
                ClearScriptSlot(CurrentScriptIndex);
            }
        }
        CancelTimedWaits();
    }
    return 0;
}
