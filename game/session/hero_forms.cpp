// The switch between the two hero forms, the per-frame copy from the current
// form to the other, and the second form's magic.
#include "game/session/hero_forms.h"

#include <algorithm>
#include <cstring>

#include "game/combat/bullets.h"
#include "game/combat/character_combat.h"
#include "game/combat/hero_weapons.h"
#include "game/data/game_tables.h"
#include "game/session/character_anim.h"
#include "game/session/character_effects.h"
#include "game/session/characters.h"
#include "game/session/game_session.h"
#include "game/session/hero_control.h"
#include "game/session/hero_record.h"
#include "game/session/hero_requests.h"
#include "game/session/perso.h"
#include "game/session/wings.h"
#include "game/view/camera_behaviour.h"
#include "game/view/cameras.h"
#include "game/view/hud.h"

namespace Brask {

// Changes the hero between form 0 and form 1 and keeps the idle form's data in step.
// SwitchHeroForm starts a timed switch: control goes off, both forms are active for the fade, and
// CurrentHeroForm changes at once. UpdateHeroFormSwitch counts FormSwitchTimer down and then
// undoes the temporary flags and returns control. SyncHeroForms copies game state from the current
// form to the other, while model placement is copied by CopyHeroPlacement during the switch.
// UpdateHeroMagic charges for the second form's powers.
float FormSwitchTimer = 0.0f;
int FormSwitchHadGod = 0;

namespace {

constexpr std::uint32_t SYNCED_FLAGS = F_GOD | F_NOFALL | F_SOUL;
constexpr int A_USER_10 = 80;

// Replaces only the masked bits: 0x12345678 with 0xABCDEF01 under mask 0xFFFFFF becomes
// 0x12CDEF01.
void Keep(std::uint32_t& to, std::uint32_t from, std::uint32_t mask) {
    to = (to & ~mask) | (from & mask);
}

void SetViewAngles(float fieldOfView, float target) {
    TabCamera[CAMERA_KEEPSIGHT].fieldOfView = fieldOfView;
    TabCamera[CAMERA_KEEPSIGHT].targetFieldOfView = target;
}

void SwitchBetween(int from, int to, int fromScript) {
    // Placement is copied before CurrentHeroForm changes, so the new form appears where the old
    // one stands as the two fade into each other.
    CopyHeroPlacement(from, to);
    StartCharacterEffect(from, EFFECT_FADE_OUT, FORM_SWITCH_TIME);
    StartCharacterEffect(to, EFFECT_FADE_IN, FORM_SWITCH_TIME);
    if (to == 1) {
        ResetWingGrowth();
        WingSize = WingSizeDest;
        SetWingScale(2.0f * WingSize * TabPerso[1].Scale);
        // The view starts at the angle the old form is left with and aims for the new one's: 76 to
        // 67 here, 67 to 76 on the way back.
        SetViewAngles(76.0f, 67.0f);
    } else {
        SetViewAngles(67.0f, 76.0f);
    }
    CurrentHeroForm = to;
    TabPerso[from].SpeakTime = 0.0f;
    TabPerso[from].FlagWindowSpeaking = 0;
    if (fromScript != 1) GameTable[GAME_TABLE_HERO_FORM] = to;
}

} // namespace

// Does nothing with a weapon out, in flight, in the air or during a draw or holster animation, so
// the new form never has to take over such a state.
void SwitchHeroForm(int fromScript) {
    const int from = CurrentHeroForm;
    if (from != 0 && from != 1) return;
    const Perso& hero = TabPerso[from];
    if (hero.DrawnWeapon != -1 || (hero.Flags & (F_FLYING | F_FALLING | F_JUMPING)) ||
        hero.Anim == A_DEGAINE || hero.Anim == A_RENGAINE)
        return;
    const int to = 1 - from;

    SetHeroControl(0);
    FormSwitchTimer = FORM_SWITCH_TIME;
    ResetHeroAimLook();
    for (int form = 0; form < HERO_FORMS; ++form) {
        TabPerso[form].HeadPitch = 0.0f;
        TabPerso[form].HeadYaw = 0.0f;
        HeroRecords[form].LookOffsetYaw = 0.0f;
        HeroRecords[form].LookOffsetPitch = 0.0f;
    }
    for (int form = 0; form < HERO_FORMS; ++form) {
        // Both forms overlap during the fade, so neither collides, and F_UNVALID is cleared to
        // bring the idle one back into play.
        TabPerso[form].Flags |= F_NOCOL;
        TabPerso[form].Flags &= ~F_UNVALID;
        PlayCharacterAnim(form, A_USER_10, 1.0f);
        PutOutCharacterFire(form);
    }
    // Must be read before F_GOD is set below, because hero refers to one of the same two entries.
    // Without this note the ending could not tell a lasting F_GOD from the one lent for the
    // switch.
    FormSwitchHadGod = (hero.Flags & F_GOD) ? 1 : 0;
    if (!FormSwitchHadGod)
        for (int form = 0; form < HERO_FORMS; ++form)
            TabPerso[form].Flags |= F_GOD;

    SwitchBetween(from, to, fromScript);

    FormSwitchRunning = 1;
    TabCamera[CAMERA_FOLLOW].followed = to;
    TabCamera[CAMERA_KEEPSIGHT].followed = to;
    TabCamera[CAMERA_TURRET].lookedAt = to;
}

// By the end CurrentHeroForm already names the new form, so 1 - current is the one left behind.
// That one gets F_UNVALID and keeps F_NOCOL. Once the timer is at or below 0 each further call
// repeats the ending, so calls belong to the time FormSwitchRunning is set.
void UpdateHeroFormSwitch() {
    FormSwitchTimer -= static_cast<float>(FrameTime);
    if (FormSwitchTimer > 0.0f) return;
    const int current = CurrentHeroForm;
    const int left = 1 - current;
    TabPerso[left].Flags |= F_UNVALID;
    TabPerso[current].Flags &= ~F_NOCOL;
    if (!FormSwitchHadGod)
        for (int form = 0; form < HERO_FORMS; ++form)
            TabPerso[form].Flags &= ~F_GOD;
    SetHeroControl(1);
    FormSwitchRunning = 0;
}

void CopyHeroPlacement(int from, int to) {
    if (!IsCharacterSlot(from) || !IsCharacterSlot(to)) return;
    Perso& a = TabPerso[from];
    Perso& b = TabPerso[to];
    Zarngen::CVector3 position;
    Zarngen::CQuaternion rotation;
    a.Root.GetPosition(position, *Zarngen::RootTransform);
    PlacePersoAt(to, position);
    a.Root.GetRotation(rotation, *Zarngen::RootTransform);
    b.Root.SetRotation(*Zarngen::RootTransform, rotation);
    a.Second.GetPosition(position, *Zarngen::RootTransform);
    a.Second.GetRotation(rotation, *Zarngen::RootTransform);
    b.Second.SetPosition(*Zarngen::RootTransform, position);
    b.Second.SetRotation(*Zarngen::RootTransform, rotation);
    b.ShadowPoint = a.ShadowPoint;
}

void SyncHeroForms() {
    const int from = CurrentHeroForm;
    if (from != 0 && from != 1) return;
    const int to = 1 - from;
    const Perso& a = TabPerso[from];
    Perso& b = TabPerso[to];

    b.Pos = a.Pos;
    b.PrevPos = a.PrevPos;
    std::memcpy(b.Room, a.Room, sizeof b.Room);
    // Only the low bits are shared; the idle form keeps its own upper bits in these words.
    Keep(b.Angles, a.Angles, 0xFFFFFFu);
    Keep(b.Angles2, a.Angles2, 0xFFFu);
    Keep(b.PrevAngles, a.PrevAngles, 0xFFFFFFu);
    std::uint32_t word = static_cast<std::uint32_t>(b.FormCopied10487);
    Keep(word, static_cast<std::uint32_t>(a.FormCopied10487), 0xFFFu);
    b.FormCopied10487 = static_cast<std::int32_t>(word);
    b.Heading = a.Heading;
    b.HeadPitch = a.HeadPitch;
    b.HeadYaw = a.HeadYaw;
    b.Ctrl = a.Ctrl;
    b.Trajectory = a.Trajectory;
    b.KeyTraject = a.KeyTraject;
    b.KeyCount = a.KeyCount;
    b.Status = a.Status;

    // Just these three flags cross over. F_NOCOL and F_UNVALID differ between the forms after a
    // switch, and copying them would undo that.
    Keep(b.Flags, a.Flags, SYNCED_FLAGS);

    b.Souls = a.Souls;
    b.TouchedSlot = a.TouchedSlot;
    b.GroundMesh = a.GroundMesh;
    b.AttackTarget = a.AttackTarget;
    b.TargetPerception = a.TargetPerception;
    b.TargetDirection = a.TargetDirection;
    b.FormCopied10575 = a.FormCopied10575;
    b.TargetDistance = a.TargetDistance;
    b.Life = a.Life;
    b.PerceptionCount = a.PerceptionCount;
    // The count is copied as it is, but the loop is held to the array's size, so an odd count
    // cannot run past Perceptions.
    const int used = std::clamp(a.PerceptionCount, 0, MAX_PERCEPTIONS);
    for (int i = 0; i < used; ++i)
        b.Perceptions[i] = a.Perceptions[i];

    const HeroRecord& ra = HeroRecords[from];
    HeroRecord& rb = HeroRecords[to];
    rb.Magic = ra.Magic;
    rb.CamZoneEntered = ra.CamZoneEntered;
    rb.CamNum = ra.CamNum;
    rb.InZone = ra.InZone;
    std::memcpy(rb.CamZone, ra.CamZone, sizeof rb.CamZone);
    std::memcpy(rb.Zone, ra.Zone, sizeof rb.Zone);
    std::memcpy(rb.HitName, ra.HitName, sizeof rb.HitName);
    rb.AimEnd = ra.AimEnd;
    rb.HitKind = ra.HitKind;
    rb.AimStart = ra.AimStart;
    rb.HitSlot = ra.HitSlot;
    rb.HitFace = ra.HitFace;
    rb.HitDistance = ra.HitDistance;
    rb.HitMesh = ra.HitMesh;
}

// One branch applies per call, in this order: flight costs 2 per second, seduction 3, the drone
// view 4, and otherwise magic returns at 1 per 3 seconds. At 10 magic, flight lasts about 5
// seconds. The magic reference is read after the spending, so running out takes effect in the same
// call.
void UpdateHeroMagic() {
    const Perso& second = TabPerso[1];
    const float frame = static_cast<float>(FrameTime);
    float& magic = HeroRecords[1].Magic;
    if (second.Flags & F_FLYING) {
        SpendHeroMagic(2.0f * frame);
        if (magic == 0.0f) StartFalling(1);
    } else if (second.Flags & F_SEDUCING) {
        SpendHeroMagic(3.0f * frame);
        if (magic <= 0.0f) EndSeduction();
    } else if (CurrentHeroForm == 1 && DroneViewOn) {
        SpendHeroMagic(4.0f * frame);
        CameraRecord& drone = TabCamera[CAMERA_DRONE];
        // Started only from 0, so interference already under way is not restarted on each call
        // without magic.
        if (magic <= 0.0f && drone.interferenceTime == 0.0f) drone.interferenceTime = 1.0f;
    } else {
        AddHeroMagic(frame / 3.0f);
    }
    if ((CurrentHeroForm == 0 || CurrentHeroForm == 1) && TabPerso[CurrentHeroForm].DrawnWeapon != -1)
        HeroGaugeTimer = 1.0f;
    GameTable[GAME_TABLE_AUDIENCE] = std::clamp(GameTable[GAME_TABLE_AUDIENCE], 0, 100);
}

// Forgets a running switch without its ending: character flags and the hero control setting stay
// as they are.
void ResetHeroForms() {
    FormSwitchTimer = 0.0f;
    FormSwitchHadGod = 0;
    FormSwitchRunning = 0;
}

} // namespace Brask
