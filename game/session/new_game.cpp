// A new game: both hero forms, the starting inventory, the game state words.
#include "game/session/new_game.h"

#include "engine/core/quaternion.h"
#include "frontend/menu/option_flags.h"
#include "game/combat/bullets.h"
#include "game/combat/damage.h"
#include "game/combat/dropped_items.h"
#include "game/combat/effects.h"
#include "game/combat/hero_weapons.h"
#include "game/data/game_tables.h"
#include "game/session/carried_items.h"
#include "game/session/character_anim.h"
#include "game/session/characters.h"
#include "game/session/game_session.h"
#include "game/session/hero_control.h"
#include "game/session/hero_feet.h"
#include "game/session/hero_forms.h"
#include "game/session/hero_record.h"
#include "game/session/hero_requests.h"
#include "game/session/perso.h"
#include "game/session/wings.h"
#include "game/view/camera_behaviour.h"
#include "game/view/camera_cuts.h"
#include "game/view/hud.h"

namespace Brask {

int LowestOfferedCamera = 1;

namespace {

constexpr std::uint32_t OPTION_UNLIMITED_AMMO = 0x400;
constexpr float HERO_VIEW_DISTANCE = 100000.0f;

// Both ends of a range are included and count applies to each item in it: {69, 72, 1} adds one
// each of items 69, 70, 71 and 72, while {46, 46, 999} adds 999 of item 46 alone.
struct StartingItems {
    int first, last, count;
};
// The bonus show's inventory, in the order it is added.
constexpr StartingItems BONUS_ITEMS[] = {
    {69, 72, 1}, {63, 63, 1},   {74, 76, 1}, {91, 91, 1},   {1, 11, 1},   {21, 25, 1},
    {84, 84, 1}, {46, 46, 999}, {77, 77, 1}, {89, 89, 999}, {40, 45, 99}, {78, 79, 99},
};

// Runs the shared resets first and writes the hero's own values over them, so the defaults cannot
// replace these. NewGameSetup calls it before the settings that differ between slots 0 and 1, for
// the same reason.
void ResetHeroForm(int slot) {
    ResetHeroRecordDefaults(slot);
    ResetCharacterDefaults(slot);
    Perso& p = TabPerso[slot];
    const Zarngen::CQuaternion identity;
    p.Root.SetRotation(*Zarngen::RootTransform, identity);
    p.Root.SetScale(*Zarngen::RootTransform, 1.0f);
    p.Life = 100;
    HeroRecords[slot].Magic = 100.0f;
    p.ViewDistance = HERO_VIEW_DISTANCE;
    p.Ctrl = CTRL_HERO;
}

} // namespace

void StartNewGame() {
    NewGameSetup();
    ResetGameState();
}

void NewGameSetup() {
    CurrentHeroForm = 0;
    ClearInventory();
    AddInventoryItem(ITEM_FIRST_WEAPON, 1);
    AddInventoryItem(ITEM_FIRST_SPELL, 1);
    // Written before the BonusShow test, so a normal game started after a bonus show gets 1 again
    // instead of keeping 0.
    LowestOfferedCamera = 1;
    if (BonusShow) {
        OptionFlags |= OPTION_UNLIMITED_AMMO;
        LowestOfferedCamera = 0;
        for (const StartingItems& items : BONUS_ITEMS)
            for (int item = items.first; item <= items.last; ++item)
                AddInventoryItem(item, items.count);
    }

    ResetHeroForm(0);
    Perso& ruze = TabPerso[0];
    PlacePersoAt(0, NEW_GAME_START);
    RequestIdleAnim(0);
    // Slot 0 loses F_UNVALID here and slot 1 gains it below, in step with CurrentHeroForm = 0: the
    // game starts with the first form in play.
    ruze.Flags &= ~F_UNVALID;
    ruze.DefaultWeapon = ITEM_FIRST_WEAPON;
    ruze.TimeDead = 8.0f;
    AttachWeaponToNode(0, ITEM_FIRST_WEAPON, "attache colt");

    ResetHeroForm(1);
    Perso& vyra = TabPerso[1];
    vyra.ScaleOn = 0;
    vyra.Scale = 1.0f;
    vyra.ShrinkScale = 0.25f;
    vyra.GrowScale = 1.0f;
    RequestIdleAnim(1);
    vyra.Flags |= F_UNVALID;
    vyra.DefaultWeapon = ITEM_FIRST_SPELL;
    ResetWingGrowth();
    // Copied after ResetWingGrowth, so the size starts equal to the destination as the reset
    // leaves it.
    WingSize = WingSizeDest;
    vyra.TimeDead = 8.0f;
}

void ResetGameState() {
    // Slot 0 and camera 0 are real indexes, so -1 has to stand for none here and in the saved
    // cameras below.
    CameramanSlot = -1;
    ResetHeroAimLook();
    LookDeltaYaw = LookDeltaPitch = 0.0f;
    LeftLegBend = RightLegBend = 0.0f;
    SetTimeScaleLevel(0);
    CutSavedCamera = -1;
    ReplaySavedCamera = -1;
    PendingWeapon = -1;
    // The whole table is zeroed before the entries below are set; moved after them, the loop would
    // wipe the 1 and the 10.
    for (std::int32_t& entry : GameTable)
        entry = 0;
    GameTable[3] = 1;
    GameTable[GAME_TABLE_AUDIENCE] = 10;
    GameTable[GAME_TABLE_HERO_FORM] = 0;
    ZoneCameraSwitch = 1;
    ReplayRunning = FormSwitchRunning = DroneViewOn = HeroMoving = CameraCutRunning = 0;
    Running = RunForward = RunLock = RunBackward = 0;
    ForwardTap.State = BackwardTap.State = 0;
    HeroGaugeTimer = 0.0f;
    ResetBullets();
    HeroDeadFlag = 0;
    GameOverPending = 1;
    ResetDroppedItems();
    ResetSouls();
    GamePaused = 0;
    SetHeroControl(1);
}

} // namespace Brask
