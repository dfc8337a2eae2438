// Both hero forms built in code, with the item classes, key bindings and
// module state the hero rules read.
#pragma once

#include <gtest/gtest.h>

#include "engine/core/clock.h"
#include "engine/core/dx_dispatch.h"
#include "engine/core/key_tables.h"
#include "frontend/menu/option_flags.h"
#include "game/combat/sfx_emitters.h"
#include "game/data/game_settings.h"
#include "game/data/game_tables.h"
#include "game/data/item_defs.h"
#include "game/data/weapon_defs.h"
#include "game/session/game_input.h"
#include "game/session/hero_control.h"
#include "game/session/hero_record.h"
#include "game/session/hero_requests.h"
#include "game/view/hud.h"
#include "platform/system/clock.h"
#include "tests/game/session/character_fixture.h"

namespace brask_test {

// Animation ids every hero group gets.
inline const std::vector<int> kHeroIds = {Brask::A_STAT,
                                          Brask::A_WALK,
                                          Brask::A_RUN,
                                          Brask::A_BACK,
                                          Brask::A_LEFT,
                                          Brask::A_RIGHT,
                                          Brask::A_SHOOT,
                                          Brask::A_FLYSTART,
                                          Brask::A_STRAFE_LEFT,
                                          Brask::A_STRAFE_RIGHT,
                                          Brask::A_DEGAINE,
                                          Brask::A_RENGAINE,
                                          Brask::A_GETUP,
                                          Brask::A_GETDOWN,
                                          Brask::A_STARTWALK,
                                          Brask::A_STARTRUN,
                                          Brask::A_ROLL,
                                          Brask::A_ROLLBACK,
                                          44,
                                          45,
                                          46,
                                          Brask::A_STAT_1,
                                          80};

// Base for the hero tests. Nearly everything the hero rules read is global, so SetUp puts each
// piece back to a known value and TearDown undoes what would leak into other fixtures. SetUp
// builds no characters: a test calls MakeHeroes for that, then drives keys and time with Press and
// ControlFrame.
class HeroTest : public CharacterTest {
  protected:
    void SetUp() override {
        CharacterTest::SetUp();
        // The test clock has to be in place before ClockInit, so that engine time starts from its
        // zero and moves only when a test advances it.
        platform::UseTestClock(platform::MONOTONIC_COUNTER_FREQUENCY, 0);
        Zarngen::ClockInit();
        Zarngen::ResetInputState();
        // Press finds its device key through CurrentKeyToDevice, so the key tables and the mode
        // have to be set before any test presses a key.
        Zarngen::InitKeyTables();
        Zarngen::SetKeyMode(1);
        Brask::SetDefaultSettings();
        // Set after the defaults, which would otherwise overwrite it. Tests press key 29 directly
        // for Action.
        Brask::GameSettings.Action = Brask::BIND_KEY | 29;
        Brask::ResetGameTables();
        Brask::ResetAllSfxEmitters();
        Brask::ResetCarriedItems();
        Brask::ResetHeroControl();
        Brask::ResetHeroForms();
        Brask::ResetWings();
        Brask::OptionFlags = 0;
        Brask::MessageLineTime = 0.0;
        Brask::HeroGaugeTimer = 0.0f;
        Brask::DroneViewOn = 0;
        Brask::BonusShow = 0;
        for (int form = 0; form < Brask::HERO_FORMS; ++form) {
            Brask::HeroRecords[form] = Brask::HeroRecord{};
            // Enough magic for every threshold the tests use, so a test about magic lowers it on
            // purpose.
            Brask::HeroRecords[form].Magic = 100.0f;
        }
        // Every item is made unknown first, so an index outside the ranges below belongs to no
        // class, whatever an earlier test left there.
        for (Brask::ItemDef& item : Brask::TabItemDef)
            item.type = Brask::I_TYPE_UNKNOWN;
        SetClass(0, 11, Brask::I_TYPE_WEAPON);
        SetClass(20, 25, Brask::I_TYPE_SPELL);
        SetClass(40, 46, Brask::I_TYPE_RELOAD);
        SetClass(63, 63, Brask::I_TYPE_MEDIKIT);
        SetClass(69, 72, Brask::I_TYPE_DUMMY);
        SetClass(74, 79, Brask::I_TYPE_DUMMY);
        SetClass(81, 81, Brask::I_TYPE_SPELL);
        SetClass(82, 83, Brask::I_TYPE_DUMMY);
        SetClass(84, 84, Brask::I_TYPE_SPELL);
        SetClass(89, 89, Brask::I_TYPE_SPELL);
        SetClass(91, 91, Brask::I_TYPE_CAMERA);
        // By default no weapon needs ammunition or magic. A test that wants either sets it for its
        // own weapon, such as item 42 for weapon 4.
        for (Brask::WeaponDef& w : Brask::TabWeaponDef) {
            w.reloadItem = Brask::NO_RELOAD_ITEM;
            w.magic = 0.0f;
        }
    }
    void TearDown() override {
        // A key left down would still be held when the next test starts.
        std::fill(std::begin(Zarngen::KeyState), std::end(Zarngen::KeyState), 0);
        Brask::OptionFlags = 0;
        Brask::HeroControlEnabled = 0;
        Brask::ResetCarriedItems();
        Zarngen::ResetInputState();
        // Other fixtures expect real time, so the test clock must not outlive this one.
        platform::UseMonotonicClock();
        CharacterTest::TearDown();
    }

    // Both ends are included: SetClass(0, 11, type) sets twelve items, and equal ends set one.
    static void SetClass(int first, int last, int type) {
        for (int i = first; i <= last; ++i)
            Brask::TabItemDef[i].type = type;
    }

    // Both forms alive with every hero animation in the groups given (0 and
    // 1 always), the first current, the second invalid.
    void MakeHeroes(const std::vector<int>& groups = {}) {
        for (int slot = 0; slot < 2; ++slot) {
            Brask::Perso& p = MakeCharacter(slot, kHeroIds);
            // The eye sits 160 above the root, up being negative y. The aim ray starts here.
            p.Eye = &AddBone(p, "oeil", nullptr, {0.0f, -160.0f, 0.0f});
            // MakeCharacter fills group 0 and group 1 is always added, because flight uses it. The
            // groups asked for come on top, and each must be a valid row of AnimTable.
            std::vector<int> all = {1};
            all.insert(all.end(), groups.begin(), groups.end());
            for (int g : all)
                for (int id : kHeroIds)
                    p.AnimTable[g][id] = p.AnimTable[0][id];
            p.Flags = Brask::F_VISIBLE;
            Brask::PlayCharacterAnim(slot, Brask::A_STAT, 0.0f);
            p.AnimPriority = 0;
        }
        // Only the current form is valid. A test that works on the second form has to clear this
        // bit, which the tests do by assigning Flags afresh.
        Brask::TabPerso[1].Flags |= Brask::F_UNVALID;
        Brask::CurrentHeroForm = 0;
        Brask::HeroControlEnabled = 1;
    }

    // Sets the state a device read would leave, where bit 0x80 means down. Nothing reacts until
    // the next control frame, and the key stays down until it is pressed with false, so several
    // keys can be held together.
    static void Press(int code, bool down = true) {
        Zarngen::KeyState[Zarngen::CurrentKeyToDevice[code]] = down ? 0x80 : 0;
    }
    static void ReleaseAll() { std::fill(std::begin(Zarngen::KeyState), std::end(Zarngen::KeyState), 0); }
    // The low 16 bits of a binding are the key code and the bits above them its kind, so BIND_KEY
    // | 29 gives 29.
    static int KeyOf(int binding) { return binding & 0xFFFF; }

    // One control frame after `seconds` of engine time.
    static void ControlFrame(double seconds = 1.0 / 24.0) {
        // Time moves before the control runs, so a key change made just before the call is seen at
        // the later time. FrameTime is not touched here; a test that depends on it sets it itself.
        platform::AdvanceTestClockSeconds(seconds);
        Brask::HeroControl();
    }
};

} // namespace brask_test
