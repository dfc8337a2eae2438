// Both hero forms and a third character "jack" built in code, the level's
// character list, the command groups registered and slot 0 running raw words.
#pragma once

#include <cstdio>
#include <vector>

#include "game/data/level_files.h"
#include "game/data/script_commands.h"
#include "game/data/script_interpreter.h"
#include "game/data/script_opcode_table.h"
#include "game/view/camera_cuts.h"
#include "game/view/cameraman.h"
#include "game/view/cameras.h"
#include "game/view/view_rows.h"
#include "tests/game/session/hero_fixture.h"

namespace brask_test {

using Words = std::vector<std::int32_t>;

// Argument words: an integer value, a real value, a result into a variable.
inline Words Int(std::int32_t v) {
    return {Brask::SCRIPT_KIND_INT, v};
}
inline Words Real(std::int32_t whole, std::int32_t fraction = 0) {
    return {Brask::SCRIPT_KIND_REAL, whole, fraction};
}
inline Words Var(std::int32_t index) {
    return {Brask::SCRIPT_KIND_VAR, index};
}
// An instruction from its opcode and argument pieces.
inline Words Op(std::int32_t opcode, std::initializer_list<Words> pieces = {}) {
    Words code{opcode};
    for (const Words& piece : pieces)
        code.insert(code.end(), piece.begin(), piece.end());
    return code;
}
inline Words W(std::int32_t word) {
    return {word};
}

// Indexes of the level's character list.
enum : std::int32_t { N_RUZE = 0, N_VYRA = 1, N_JACK = 2, N_NOBODY = 3 };
constexpr int JACK = 2;

class ScriptCommandsTest : public HeroTest {
  protected:
    void SetUp() override {
        HeroTest::SetUp();
        Brask::ResetScripts();
        Brask::ResetLevelLists();
        Brask::ResetCameraTable();
        Brask::ResetViewRows();
        Brask::ResetCameraCuts();
        Brask::ResetCameraman();
        Brask::RegisterScriptCommands();
        MakeHeroes();
        std::snprintf(Brask::TabPerso[0].Name, sizeof Brask::TabPerso[0].Name, "Ruze");
        std::snprintf(Brask::TabPerso[1].Name, sizeof Brask::TabPerso[1].Name, "Vyra");
        Brask::Perso& jack =
            MakeCharacter(JACK, {Brask::A_STAT, Brask::A_WALK, Brask::A_DEADING, Brask::A_STRAFE_LEFT});
        std::snprintf(jack.Name, sizeof jack.Name, "jack");
        Brask::PlayCharacterAnim(JACK, Brask::A_STAT, 0.0f);
        Brask::CharacterIndex = {"Ruze", "Vyra", "jack", "nobody"};
        Brask::ScriptVars.assign(8, 0);
    }
    void TearDown() override {
        Brask::ResetScripts();
        Brask::ResetLevelLists();
        Brask::ResetCameraTable();
        Brask::ResetViewRows();
        Brask::ResetCameraCuts();
        Brask::ResetCameraman();
        HeroTest::TearDown();
    }

    // Loads the code into slot 0 with the owner and runs one instruction;
    // its result (1: the turn ends).
    int Step(const Words& code, int owner = JACK) {
        Brask::ScriptSlot& s = Brask::TabScript[0];
        std::snprintf(s.Name, sizeof s.Name, "Test");
        s.Code = code;
        s.ProgramCounter = 0;
        s.State = Brask::SCRIPT_RUNNING;
        s.OwnerCharacter = owner;
        s.WaitKind = Brask::WAIT_NONE;
        Brask::CurrentScript = &s;
        Brask::CurrentScriptIndex = 0;
        return Brask::ScriptStep();
    }
    static int Pc() { return Brask::TabScript[0].ProgramCounter; }
    static Brask::Perso& P(int slot) { return Brask::TabPerso[slot]; }
    static std::int32_t V(int index) { return Brask::ScriptVars[static_cast<std::size_t>(index)]; }
};

} // namespace brask_test
