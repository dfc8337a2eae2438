// Character animation: requests, cross-fades, follow-ups, the per-frame
// update and animation-frame events.
#include "game/session/character_anim.h"

#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "engine/core/debug_trace.h"
#include "engine/core/math_helpers.h"
#include "engine/core/sqrt_tables.h"
#include "game/combat/character_combat.h"
#include "game/combat/sfx_emitters.h"
#include "game/data/archive_set.h"
#include "game/data/game_settings.h"
#include "game/data/object_slots.h"
#include "game/data/scripts.h"
#include "game/data/sfx_defs.h"
#include "game/session/characters.h"
#include "game/session/game_session.h"
#include "game/session/hero_control.h"
#include "game/session/movement.h"
#include "game/session/ray_queries.h"
#include "game/view/views.h"
#include "media/sound_system.h"
#include "platform/system/game_random.h"

namespace Brask {

// The row number is the animation id: row 6 is A_SHOOT and row 44 is A_SHOOT_1. IsShooting and
// MakeFollowUps use these numbers directly, so a row inserted in the middle would shift their
// meaning.
const AnimNameRow AnimNameTable[MAX_ANIM_IDS] = {
    {"A_STAT", 1, 1},         {"A_WALK", 5, 1},         {"A_RUN", 5, 1},          {"A_BACK", 5, 1},
    {"A_LEFT", 1, 1},         {"A_RIGHT", 1, 1},        {"A_SHOOT", 2, 50},       {"A_IMPACT", 1, 55},
    {"A_DEADING", 1, 95},     {"A_DEAD", 1, 100},       {"A_FLYSTART", 1, 50},    {"A_FLYSTATY", 1, 50},
    {"A_FLYY", 1, 1},         {"A_FLYSHOOT", 1, 50},    {"A_FLYLAND", 1, 50},     {"A_STRAFE_LEFT", 1, 1},
    {"A_STRAFE_RIGHT", 1, 1}, {"A_DEGAINE", 2, 93},     {"A_GETUP", 1, 93},       {"A_RENGAINE", 2, 93},
    {"A_GETDOWN", 1, 93},     {"A_IMPACT_HD", 1, 92},   {"A_IMPACT_VT", 1, 90},   {"A_IMPACT_SC1", 1, 90},
    {"A_IMPACT_SC2", 1, 90},  {"A_IMPACT_BG", 1, 90},   {"A_IMPACT_BD", 1, 90},   {"A_IMPACT_JG1", 1, 91},
    {"A_IMPACT_JG2", 1, 91},  {"A_IMPACT_JD1", 1, 91},  {"A_IMPACT_JD2", 1, 91},  {"A_IMPACT_MEU", 1, 55},
    {"A_STARTWALK", 5, 5},    {"A_STARTRUN", 5, 5},     {"A_TRIOMPHE", 1, 90},    {"A_ROLL", 5, 50},
    {"A_ROLLBACK", 5, 50},    {"A_FALL", 1, 90},        {"A_LAND", 1, 90},        {"A_HIGHLAND", 1, 90},
    {"A_ENDWALK_L", 5, 1},    {"A_ENDWALK_R", 5, 1},    {"A_JUMP", 1, 50},        {"A_LONGJUMP", 5, 50},
    {"A_SHOOT_1", 2, 55},     {"A_SHOOT_2", 2, 55},     {"A_SHOOT_3", 2, 55},     {"A_COMPLOTE", 2, 10},
    {"A_COMPLOTE_1", 2, 10},  {"A_COMPLOTE_2", 2, 10},  {"A_USER", 2, 10},        {"A_USER_1", 2, 10},
    {"A_USER_2", 2, 10},      {"A_USER_3", 2, 10},      {"A_USER_4", 2, 10},      {"A_USER_5", 2, 10},
    {"A_USER_6", 2, 10},      {"A_USER_7", 2, 10},      {"A_USER_8", 2, 10},      {"A_USER_9", 2, 10},
    {"A_ENDRUN_L", 5, 1},     {"A_ENDRUN_R", 5, 1},     {"A_STARTBACKRUN", 5, 5}, {"A_BACKRUN", 5, 1},
    {"A_ENDBACKRUN_L", 5, 1}, {"A_ENDBACKRUN_R", 5, 1}, {"A_STARTBACK", 5, 5},    {"A_ENDBACK_L", 5, 1},
    {"A_ENDBACK_R", 5, 1},    {"A_STARTSHOOT", 1, 1},   {"A_ENDSHOOT", 1, 1},     {"A_WALK_1", 5, 1},
    {"A_SHOOT_4", 2, 55},     {"A_SHOOT_5", 2, 55},     {"A_SHOOT_6", 2, 55},     {"A_SHOOT_7", 2, 55},
    {"A_SHOOT_8", 2, 55},     {"A_SHOOT_9", 2, 55},     {"A_STAT_1", 1, 1},       {"A_STAT_2", 1, 1},
    {"A_USER_10", 2, 10},
};

namespace {

// The low three bits go to the tracks as the channel mask; the bits above them choose which nodes
// are posed, by whether they lie in the owner's subtree.
constexpr int FLAGS_OWN = 15;
constexpr int FLAGS_ALL = 31;
constexpr int PONCE_WEAPON = 11;

// A_SHOOT, A_SHOOT_1 to A_SHOOT_3 and A_SHOOT_4 to A_SHOOT_9, whose ids lie in three separate
// ranges.
bool IsShooting(int anim) {
    return anim == 6 || (anim >= 44 && anim <= 46) || (anim >= 72 && anim <= 77);
}

float Random01() {
    return static_cast<float>(platform::GameRandom()) / 32767.0f;
}

// Mode 1 limits posing to the character's own nodes; other modes pose attached nodes too.
int FlagsOf(int mode) {
    return mode == 1 ? FLAGS_OWN : FLAGS_ALL;
}

bool ValidAnimSlot(int animSlot) {
    return animSlot >= 0 && animSlot < MAX_ANIMATIONS;
}

// The tracks of the animation slot onto the bones of the same name.
void BuildBindings(Perso& p, int animSlot, std::vector<AnimBinding>& out) {
    // Cleared before the slot test, so an invalid slot gives an empty list and not the previous
    // clip's bindings. Bones without a track get no binding and are left as they are.
    out.clear();
    if (!ValidAnimSlot(animSlot)) return;
    AnimSlot& anim = TabAnimation[animSlot];
    for (Zarngen::BonePart& bone : p.Root.parts)
        if (const Zarngen::CAnimTrack* track = anim.tracks.Find(bone.name)) out.push_back({track, &bone});
}

// Name lookup is done only when the clip slot differs from the bound one. The position and
// rotation lists are filled in the same pass, so AlignCharacterRoot has to call this before
// reading them.
const std::vector<AnimBinding>& CurrentBindings(Perso& p) {
    if (p.BoundAnimSlot != p.AnimSlotId) {
        BuildBindings(p, p.AnimSlotId, p.AnimTracks);
        p.PositionTracks.clear();
        p.RotationTracks.clear();
        for (const AnimBinding& b : p.AnimTracks) {
            if (!b.track->positionKeys.empty()) p.PositionTracks.push_back(b);
            if (!b.track->rotationKeys.empty()) p.RotationTracks.push_back(b);
        }
        p.BoundAnimSlot = p.AnimSlotId;
    }
    return p.AnimTracks;
}

// The outgoing clip has its own cache, because a blend evaluates both clips each frame and a
// single cache would be rebuilt twice every time.
const std::vector<AnimBinding>& PreviousBindings(Perso& p, int animSlot) {
    if (p.PrevBoundAnimSlot != animSlot) {
        BuildBindings(p, animSlot, p.PrevAnimTracks);
        p.PrevBoundAnimSlot = animSlot;
    }
    return p.PrevAnimTracks;
}

bool Owned(const Zarngen::CTransform& owner, const Zarngen::CTransform& node) {
    return owner.IsInSubtree(node, false);
}

void EvaluateAll(const std::vector<AnimBinding>& tracks, float time, const Zarngen::CTransform& owner,
                 int flags) {
    for (const AnimBinding& b : tracks) {
        const bool own = Owned(owner, *b.node);
        if ((own && (flags & ANIM_OWN_NODES)) || (!own && (flags & ANIM_OTHER_NODES)))
            b.track->Evaluate(time, *b.node, flags & 7);
    }
}

// An entry of -1 in the table means that the group lacks the animation.
bool GroupHas(const Perso& p, int id) {
    return p.AnimGroup >= 0 && p.AnimGroup < MAX_ANIM_GROUPS && p.AnimTable[p.AnimGroup][id] != -1;
}

// The follow-ups of an ending animation.
enum class FollowKind : std::uint8_t {
    Request,        // next with blend
    IfGroupHas,     // next with blend when the group has it, else 0 with 3
    Shooting,       // the shooting loop sounds stop, then 0 with 1
    Impact,         // dying when life is 1, else 0 with 1
    DyingHold,      // the last frame held
    FlyStart,       // hero control back, then 0 with 1
    Draw,           // 0 with 1, the weapon at full scale
    Holster,        // group's lowest bit, idle, weapon at 0.4
    GetDown,        // next group, idle
    ImpactVt,       // GAZE dies, others as Impact
    JumpImpact,     // group 1, dying or 0 with 3
    UserChain,      // slot 1 only: 51, 52, then 0
    SecondFormOnly, // slot 1 only requests next
};

struct FollowUp {
    FollowKind kind;
    int next;
    float blend;
};

// Each id starts with the default, idle after a one-frame blend, and the lines below replace the
// exceptions. Ids 47 to 49 name themselves as successor, which makes them loop. A blend of 0 is a
// straight cut, used where an ending step leads into idle.
constexpr std::array<FollowUp, MAX_ANIM_IDS> MakeFollowUps() {
    std::array<FollowUp, MAX_ANIM_IDS> t{};
    for (auto& f : t)
        f = {FollowKind::Request, A_STAT, 1.0f};
    t[1] = t[71] = {FollowKind::IfGroupHas, A_ENDWALK_R, 1.0f};
    t[2] = {FollowKind::IfGroupHas, A_ENDRUN_R, 1.0f};
    t[3] = {FollowKind::IfGroupHas, A_ENDBACK_L, 1.0f};
    for (int id : {6, 44, 45, 46, 72, 73, 74, 75, 76, 77})
        t[id] = {FollowKind::Shooting, A_STAT, 1.0f};
    for (int id : {7, 25, 26, 31})
        t[id] = {FollowKind::Impact, A_STAT, 1.0f};
    t[8] = t[21] = {FollowKind::DyingHold, 0, 0.0f};
    t[10] = {FollowKind::FlyStart, A_STAT, 1.0f};
    t[17] = {FollowKind::Draw, A_STAT, 1.0f};
    t[19] = {FollowKind::Holster, A_STAT, 0.0f};
    t[20] = {FollowKind::GetDown, A_STAT, 0.0f};
    t[22] = {FollowKind::ImpactVt, A_STAT, 1.0f};
    for (int id = 27; id <= 30; ++id)
        t[id] = {FollowKind::JumpImpact, A_STAT, 3.0f};
    t[32] = {FollowKind::Request, A_WALK, 3.0f};
    t[33] = {FollowKind::Request, A_RUN, 3.0f};
    t[37] = {FollowKind::Request, A_FALL, 0.0f};
    t[39] = {FollowKind::Request, A_GETUP, 1.0f};
    for (int id : {40, 41, 60, 61, 64, 65, 67, 68})
        t[id] = {FollowKind::Request, A_STAT, 0.0f};
    for (int id : {47, 48, 49})
        t[id] = {FollowKind::Request, id, 0.0f};
    t[50] = {FollowKind::UserChain, 51, 1.0f};
    t[51] = {FollowKind::UserChain, 52, 1.0f};
    t[52] = {FollowKind::UserChain, A_STAT, 1.0f};
    t[62] = {FollowKind::Request, A_BACKRUN, 2.0f};
    t[63] = {FollowKind::IfGroupHas, A_ENDBACKRUN_L, 1.0f};
    t[66] = {FollowKind::Request, A_BACK, 1.0f};
    t[78] = {FollowKind::SecondFormOnly, A_STAT, 1.0f};
    t[79] = {FollowKind::SecondFormOnly, A_STAT_2, 1.0f};
    return t;
}
constexpr std::array<FollowUp, MAX_ANIM_IDS> FOLLOW_UPS = MakeFollowUps();

// The loop to stop depends on which attack is ending, with the first name covering the attacks not
// listed. The other three samples are stopped in each case, and a closing sound is then started at
// the torso.
void StopPonceLoops(int slot, int anim) {
    const char* first = "weapons/ponce/PONCE_ATQDBU_1_ARMDAV_1";
    if (anim == 44) first = "weapons/ponce/PONCE_DECOUP_1_ARMDAV_1";
    if (anim == 45) first = "weapons/ponce/PONCE_DECOUP_2_ARMDAV_1";
    if (anim == 46) first = "weapons/ponce/PONCE_DECOUP_3_ARMDAV_1";
    for (const char* name :
         {first, "weapons/ponce/IMP_MEULGORE_4_GENE_1", "weapons/ponce/PONCE_DECOUP_9_ARMDAV_1",
          "weapons/ponce/PONCE_DECOUP_10_ARMDAV_1"})
        CSoundSystem::StopSample(name);
    Perso& p = TabPerso[slot];
    Zarngen::CVector3 at{0.0f, 0.0f, 0.0f};
    if (p.Torso) Zarngen::GetWorldPosition(at, *p.Torso);
    DistanceMapping mapping;
    mapping.minDistance = 1.0f;
    mapping.maxDistance = 1000.0f;
    CSoundSystem::PlaySound3DMapped(100, "weapons/ponce/PONCE_RALENTI_1_ARMDAV_1", at, 0, OWNER_CHARACTER,
                                    slot, 360.0f, 360.0f, mapping);
}

// A Life of exactly 1 marks a character that is to fall once the hit animation is over; any other
// value returns it to idle.
void DieOrIdle(int slot, float idleBlend) {
    Perso& p = TabPerso[slot];
    if (p.Life == 1) {
        if (slot == CurrentHeroForm) DampHeroLookSpeeds(1);
        RequestCharacterAnim(slot, A_DEADING, 1.0f);
    } else {
        RequestCharacterAnim(slot, A_STAT, idleBlend);
    }
}

// The time is put just before the end threshold of AnimLength - 1, so the clip stays selected and
// UpdateAllCharacters comes back here after time advances past it. With 30 frames, 95 draws in 100
// give 28.99999 and the rest fall between 27 and 28.99999, a slight twitch.
void HoldDying(int slot, int keptPriority) {
    Perso& p = TabPerso[slot];
    if (platform::GameRandom() % 100 < 95)
        p.AnimTime = p.AnimLength - 1.0f - 0.00001f;
    else
        p.AnimTime = p.AnimLength - 1.0f - (Random01() * 1.99999f + 0.00001f);
    p.Flags |= F_NOCOL;
    // OnCharacterAnimEnd has set the priority to 0; putting the old one back keeps weaker requests
    // from replacing the held pose.
    p.AnimPriority = keptPriority;
    if (p.Class == CLASS_GAZE) {
        DamageCharacter(slot, 1000);
        p.TimeDead = 0.1f;
    }
}

bool HoldsPonce(const Perso& p) {
    return p.DrawnWeapon == PONCE_WEAPON;
}

bool HasWeaponModel(const Perso& p) {
    return p.DrawnWeapon >= 2 && p.DrawnWeapon <= 11;
}

} // namespace

// Bindings are raw pointers to tracks and bones, so this must run whenever either are rebuilt or
// moved. The -1 ids make the next lookup build the lists again.
void ForgetAnimBindings(Perso& p) {
    p.AnimTracks.clear();
    p.PositionTracks.clear();
    p.RotationTracks.clear();
    p.PrevAnimTracks.clear();
    p.BoundAnimSlot = -1;
    p.PrevBoundAnimSlot = -1;
}

// Moves the character's root to where the animated node now stands in the world. Without it the
// travel inside a clip would be lost at a loop or clip change and the character would jump back.
void AlignCharacterRoot(int slot) {
    if (!IsCharacterSlot(slot)) return;
    Perso& p = TabPerso[slot];
    CurrentBindings(p);
    if (!p.PositionTracks.empty()) {
        Zarngen::CVector3 position;
        p.PositionTracks.front().node->GetPosition(position, *Zarngen::RootTransform);
        p.Root.SetPosition(*Zarngen::RootTransform, position);
    }
    // Turning the root also turns the node below it, so the node's world rotation is saved first
    // and put back at the end.
    if (!p.RotationTracks.empty()) {
        Zarngen::BonePart& node = *p.RotationTracks.front().node;
        Zarngen::CQuaternion before;
        node.GetRotation(before, *Zarngen::RootTransform);
        p.Root.SetRotation(*Zarngen::RootTransform, before);
        Zarngen::CQuaternion local;
        p.Root.GetRotation(local, *p.Root.parent);
        // Normalised so that rounding errors do not build up over repeated alignments; a zero
        // length is left alone to avoid dividing by it.
        const float n =
            std::sqrt(local.x * local.x + local.y * local.y + local.z * local.z + local.w * local.w);
        if (n > 0.0f) local.Set(local.x / n, local.y / n, local.z / n, local.w / n);
        p.Root.SetRotation(*p.Root.parent, local);
        node.SetRotation(*Zarngen::RootTransform, before);
    }
}

// Records the group, clip and time being posed as the Prev fields. UpdateAllCharacters calls this
// only for times from 0 up, so during a blend those fields keep describing the outgoing pose that
// ApplyCharacterAnimFrame needs.
void BindCharacterAnimTracks(int slot, int mode) {
    if (!IsCharacterSlot(slot)) return;
    Perso& p = TabPerso[slot];
    p.PrevAnimGroup = p.AnimGroup;
    p.PrevAnim = p.Anim;
    p.PrevAnimTime = p.AnimTime;
    EvaluateAll(CurrentBindings(p), p.AnimTime, p.Root, FlagsOf(mode));
}

void ApplyAnimTracks(const std::vector<AnimBinding>& tracks, float time, float weight,
                     const Zarngen::CTransform& owner, int flags) {
    for (const AnimBinding& b : tracks) {
        const bool own = Owned(owner, *b.node);
        if ((own && (flags & ANIM_OWN_NODES)) || (!own && (flags & ANIM_OTHER_NODES)))
            b.track->EvaluateBlended(time, weight, *b.node, flags & 7);
    }
}

// Builds a blended pose in order: the recorded outgoing pose in full, then a reset first part,
// then the current clip laid over it by weight. The Prev fields must therefore still hold the
// outgoing clip.
void ApplyCharacterAnimFrame(int slot, int mode) {
    if (!IsCharacterSlot(slot)) return;
    Perso& p = TabPerso[slot];
    const int flags = FlagsOf(mode);
    if (p.PrevAnimGroup >= 0 && p.PrevAnimGroup < MAX_ANIM_GROUPS && p.PrevAnim >= 0 &&
        p.PrevAnim < MAX_ANIM_IDS) {
        const int previous = p.AnimTable[p.PrevAnimGroup][p.PrevAnim];
        EvaluateAll(PreviousBindings(p, previous), p.PrevAnimTime, p.Root, flags);
    }
    // AlignCharacterRoot has already carried the old travel into the root before a blend starts.
    // Leaving the old offset on the first part as well would count it twice.
    if (!p.Root.parts.empty()) {
        Zarngen::BonePart& first = p.Root.parts.front();
        Zarngen::CVector3 origin{0.0f, 0.0f, 0.0f};
        first.SetPosition(*first.parent, origin);
        first.SetRotation(*first.parent, Zarngen::CQuaternion{});
        first.SetScale(*first.parent, 1.0f);
    }
    // The time runs from -BlendFrames up to 0: with a blend of 3, time -3 gives weight 0, -1.5
    // gives 0.5 and 0 gives 1. No blend gives full weight and avoids a division by zero.
    const float weight = p.BlendFrames != 0.0f ? (p.AnimTime + p.BlendFrames) / p.BlendFrames : 1.0f;
    ApplyAnimTracks(CurrentBindings(p), p.AnimTime, weight, p.Root, flags);
}

// Starts a clip, or decides whether the running one may restart. Returns 1 when something was
// started or restarted and 0 when nothing changed. Priorities are not checked here;
// RequestCharacterAnim does that first.
int PlayCharacterAnim(int slot, int id, float blendFrames) {
    if (!IsCharacterSlot(slot) || id < 0 || id >= MAX_ANIM_IDS) return 0;
    Perso& p = TabPerso[slot];
    if (p.AnimGroup < 0 || p.AnimGroup >= MAX_ANIM_GROUPS) return 0;
    int entry = p.AnimTable[p.AnimGroup][id];
    // A group without this animation falls back to its idle after one blend frame, and the id
    // changes with it so that Anim names what is really played.
    if (entry == -1) {
        entry = p.AnimTable[p.AnimGroup][A_STAT];
        id = A_STAT;
        blendFrames = 1.0f;
    }
    if (!ValidAnimSlot(entry)) {
        Zarngen::TraceMessage("PlayCharacterAnim: group %d of %s has no animation %d nor A_STAT", p.AnimGroup,
                              p.GenName, id);
        return 0;
    }
    // The comparison is by clip slot, not id, so two ids that share a clip also count as the same
    // animation.
    if (entry == p.AnimSlotId) {
        const int anim = p.Anim;
        const float last = p.AnimLength - 1.0f;
        if (IsShooting(anim)) return 0;
        // A surviving character hit again gets a fresh start in the first half of the clip: with
        // 31 frames, somewhere from 0 to 15.
        if ((anim == 7 || anim == 22 || anim == 23 || anim == 24) && p.Life > 1) {
            p.AnimTime = Random01() * ((p.AnimLength - 1.0f) * 0.5f);
            return 1;
        }
        const bool oddGroup = (p.AnimGroup & 1) != 0;
        // For slot 0 in an odd group the roll may restart from frame 19 without playing out,
        // blended over one frame.
        if (anim == A_ROLL && slot == 0 && oddGroup && p.AnimTime >= 19.0f) {
            AlignCharacterRoot(slot);
            p.AnimAction = 0;
            p.AnimTime = -1.0f;
            p.BlendFrames = 1.0f;
            ApplyCharacterAnimFrame(slot, 0);
            return 1;
        }
        // The backward roll re-enters at frame 5 and skips its opening frames.
        if (anim == A_ROLLBACK && slot == 0 && oddGroup && p.AnimTime > last) {
            p.AnimTime = 5.0f;
            p.AnimAction = 0;
            AlignCharacterRoot(slot);
            BindCharacterAnimTracks(slot, 0);
            return 1;
        }
        // Until the last frame has been passed, asking for the running clip again leaves it alone.
        if (!(p.AnimTime > last)) return 0;
        p.AnimAction = 0;
        // Time past the clip's length is carried into the next round: with 30 frames, 30.4
        // restarts at 0.4. At 29.5 the result is -0.5, which is a half-done one-frame blend from
        // the last frame to the first.
        const float overshoot = p.AnimTime - p.AnimLength;
        if (overshoot >= 0.0f) {
            p.AnimTime = overshoot > last ? 0.0f : overshoot;
            // The root must take over the travel before the new time is posed, because posing
            // overwrites the node it is read from.
            AlignCharacterRoot(slot);
            BindCharacterAnimTracks(slot, 0);
        } else {
            // Here the last frame is posed first, so that the root receives the clip's whole
            // travel and the Prev fields hold that frame as the source of the blend.
            p.AnimTime = last;
            BindCharacterAnimTracks(slot, 0);
            AlignCharacterRoot(slot);
            p.AnimTime = overshoot;
            p.BlendFrames = 1.0f;
            ApplyCharacterAnimFrame(slot, 0);
        }
        return 1;
    }
    // Must come before AnimSlotId changes, since the alignment looks up its nodes through the
    // outgoing clip.
    AlignCharacterRoot(slot);
    const AnimSlot& anim = TabAnimation[entry];
    p.AnimSlotId = entry;
    p.AnimLength = anim.frameCount;
    p.AnimPriority = anim.priority;
    p.AnimAction = 0;
    p.Anim = id;
    if (blendFrames != 0.0f) {
        // A negative time marks the blend; a blend of 3 starts at -3 with weight 0 and reaches the
        // clip's frame 0 at full weight.
        p.AnimTime = -blendFrames;
        p.BlendFrames = blendFrames;
        ApplyCharacterAnimFrame(slot, 0);
    } else {
        p.AnimTime = 0.0f;
        BindCharacterAnimTracks(slot, 0);
    }
    return 1;
}

// Returns -1 for a bad slot or id and the running priority when that refuses the request. A 0
// means it was not refused, not that a clip was started.
int RequestCharacterAnim(int slot, int id, float blendFrames) {
    if (!IsCharacterSlot(slot) || id < 0 || id >= MAX_ANIM_IDS) return -1;
    Perso& p = TabPerso[slot];
    // Replaced before the priority test, so that the test uses the row of the walk that will be
    // played.
    if ((p.Flags & F_SEDUCING) && id == A_WALK) id = A_WALK_1;
    // Only a strictly higher running priority refuses, so a request of equal rank still gets
    // through.
    if (p.AnimPriority > AnimNameTable[id].priority) return p.AnimPriority;
    if (PlayCharacterAnim(slot, id, blendFrames) == 1) {
        // Attacks are disarmed only when a clip was really started or restarted; asking again for
        // a running clip leaves them armed.
        DisarmAnimAttacks(slot);
        HandleCharacterAnimState(slot);
    }
    return 0;
}

void RequestIdleAnim(int slot) {
    RequestCharacterAnim(slot, A_STAT, 0.0f);
}

// Finds the first event at or after the time, not only one exactly on it. Asking for 5 can return
// the event keyed at 12, which is why HandleAnimFrameEvent compares the frame itself. The empty
// text is static so that the returned reference stays valid.
const std::string& FindAnimKeyAtTime(const Zarngen::CAnimTrack& track, float time) {
    static const std::string none;
    auto it = track.events.lower_bound(time);
    return it == track.events.end() ? none : it->second;
}

// Closes the finished clip and starts the successor that FOLLOW_UPS gives for its id.
void OnCharacterAnimEnd(int slot) {
    if (!IsCharacterSlot(slot)) return;
    Perso& p = TabPerso[slot];
    p.Flags &= ~F_ANIMWAIT;
    const int keptPriority = p.AnimPriority;
    // Cleared so that the finished clip cannot refuse its own follow-up. The old value is kept for
    // HoldDying, which restores it.
    p.AnimPriority = 0;
    p.RunningAttack = -1;
    const int ending = p.Anim >= 0 && p.Anim < MAX_ANIM_IDS ? p.Anim : A_STAT;
    const FollowUp& f = FOLLOW_UPS[static_cast<std::size_t>(ending)];
    switch (f.kind) {
    case FollowKind::Request:
        RequestCharacterAnim(slot, f.next, f.blend);
        break;
    case FollowKind::IfGroupHas:
        if (GroupHas(p, f.next))
            RequestCharacterAnim(slot, f.next, f.blend);
        else
            RequestCharacterAnim(slot, A_STAT, 3.0f);
        break;
    case FollowKind::Shooting:
        if (HoldsPonce(p)) StopPonceLoops(slot, ending);
        RequestCharacterAnim(slot, A_STAT, 1.0f);
        break;
    case FollowKind::Impact:
        DieOrIdle(slot, 1.0f);
        break;
    case FollowKind::DyingHold:
        HoldDying(slot, keptPriority);
        break;
    case FollowKind::FlyStart:
        SetHeroControl(1);
        RequestCharacterAnim(slot, A_STAT, 1.0f);
        break;
    case FollowKind::Draw:
        RequestCharacterAnim(slot, A_STAT, 1.0f);
        if (HasWeaponModel(p)) SetDrawnWeaponModelScale(slot, 1.0f);
        break;
    case FollowKind::Holster:
        // The group changes before the request because PlayCharacterAnim looks the clip up in the
        // current group. Keeping the lowest bit turns group 5 into 1.
        p.AnimGroup &= 1;
        RequestCharacterAnim(CurrentHeroForm, A_STAT, 0.0f);
        if (HasWeaponModel(p)) SetDrawnWeaponModelScale(slot, 0.4f);
        break;
    case FollowKind::GetDown:
        // The bound keeps the group inside AnimTable; the last group stays where it is.
        if (p.AnimGroup + 1 < MAX_ANIM_GROUPS) p.AnimGroup += 1;
        RequestCharacterAnim(CurrentHeroForm, A_STAT, 0.0f);
        break;
    case FollowKind::ImpactVt:
        if (p.Class == CLASS_GAZE)
            HoldDying(slot, keptPriority);
        else
            DieOrIdle(slot, 1.0f);
        break;
    case FollowKind::JumpImpact:
        // Set first, so that the dying or idle clip is taken from group 1.
        p.AnimGroup = 1;
        DieOrIdle(slot, 3.0f);
        break;
    case FollowKind::UserChain:
        // Slot 1 plays 50, 51 and 52 in a row and then idles; other slots go to idle after any of
        // them.
        if (slot == 1)
            RequestCharacterAnim(slot, f.next, f.blend);
        else
            RequestCharacterAnim(slot, A_STAT, 1.0f);
        break;
    case FollowKind::SecondFormOnly:
        if (slot == 1) RequestCharacterAnim(slot, f.next, f.blend);
        break;
    }
}

// Raises the events of the frames between the last posed time and the current one. It relies on
// UpdateAllCharacters posing first and advancing the time afterwards.
void ProcessAnimFrames(int slot) {
    if (!IsCharacterSlot(slot)) return;
    Perso& p = TabPerso[slot];
    // Both times negative means that no frame of the clip has been reached.
    if (p.AnimTime < 0.0f && p.PrevAnimTime < 0.0f) return;
    // During a change of clip the previous time belongs to another animation, so the two times
    // span no common range.
    if (p.Anim != p.PrevAnim) return;
    // Copied because an event can start another clip, and the remaining frames still belong to
    // this one.
    const int animSlot = p.AnimSlotId;
    ForEachPassedFrame(p.PrevAnimTime, p.AnimTime, p.AnimLength,
                       [&](int frame) { HandleAnimFrameEvent(slot, animSlot, frame); });
}

namespace {

// A strict decimal of the columns [from, from + width) cut to the text:
// optional blanks, an optional sign and at least one digit, then blanks.
bool ParseColumns(const std::string& text, std::size_t from, std::size_t width, int& value) {
    if (from >= text.size()) return false;
    // The cut stops at the end of the text, so a short column is accepted and a width of npos
    // takes all the rest.
    const std::string part = text.substr(from, width);
    std::size_t i = 0;
    while (i < part.size() && part[i] == ' ')
        ++i;
    bool negative = false;
    if (i < part.size() && (part[i] == '-' || part[i] == '+')) negative = part[i++] == '-';
    const std::size_t digits = i;
    long long v = 0;
    while (i < part.size() && part[i] >= '0' && part[i] <= '9') {
        v = v * 10 + (part[i] - '0');
        // Tested after each digit, so v cannot overflow, and the result fits an int with either
        // sign.
        if (v > 0x7FFFFFFF) return false;
        ++i;
    }
    if (i == digits) return false;
    while (i < part.size() && part[i] == ' ')
        ++i;
    // Anything left after the blanks refuses the field: " -12 " gives -12, but "12a" fails.
    if (i != part.size()) return false;
    value = static_cast<int>(negative ? -v : v);
    return true;
}

std::string From(const std::string& text, std::size_t column) {
    // The test is needed because substr throws for a start beyond the end.
    return column < text.size() ? text.substr(column) : std::string();
}

// Sample names are paths below the sound folder.
bool IsPlainSampleName(const std::string& name) {
    // The empty test comes first because front() below needs at least one character.
    if (name.empty() || name.find("..") != std::string::npos || name.find(':') != std::string::npos)
        return false;
    return name.front() != '/' && name.front() != '\\';
}

} // namespace

// Reads fixed columns: the action letter at 0, the frame in 2 to 10, a sample name from 12, a text
// number from 14, or an emitter in 14 to 16 with its node name from 18. "A_12" gives action A on
// frame 12.
AnimEvent ParseAnimEvent(const std::string& text) {
    AnimEvent e;
    if (text.empty()) return e;
    char action = text[0];
    if (action != 'A' && action != 'D' && action != 'F' && action != 'S' && action != 'T' && action != 'X')
        return e;
    int frame = 0;
    if (!ParseColumns(text, 2, 9, frame)) return e;
    e.frame = frame;
    switch (action) {
    case 'S':
        e.sample = From(text, 12);
        if (!IsPlainSampleName(e.sample)) return AnimEvent{};
        break;
    case 'T':
        if (!ParseColumns(text, 14, std::string::npos, e.textId)) return AnimEvent{};
        break;
    case 'X':
        // Without an underscore in column 1 an X counts as a plain A event, so "X 12" acts as A on
        // frame 12.
        if (text.size() < 2 || text[1] != '_') {
            action = 'A';
            break;
        }
        if (!ParseColumns(text, 14, 3, e.emitter) || e.emitter < 0 || e.emitter >= MAX_SFX_DEFS)
            return AnimEvent{};
        e.nodeName = From(text, 18);
        break;
    default:
        break;
    }
    // The action is set last, so a line refused on the way keeps the default action and
    // HandleAnimFrameEvent drops it.
    e.action = action;
    return e;
}

// Detail 1 and 2 reach below 1000 units and detail 3 up to 2500. A distance of 1500 is silent at
// detail 2; at detail 3 it gives Cone when blocked and Plain when not. The sample link wins over
// blocking.
EventSound ChooseEventSound(float distance, int detail, bool sampleLink, bool blocked) {
    if (detail <= 0 || detail > 3) return EventSound::None;
    // The comparisons are negated so that a NaN distance also gives no sound.
    if (detail <= 2 ? !(distance < 1000.0f) : !(distance <= 2500.0f)) return EventSound::None;
    if (sampleLink) return EventSound::Mapped;
    if (detail == 3 && blocked) return EventSound::Cone;
    return EventSound::Plain;
}

void HandleAnimFrameEvent(int slot, int animSlot, int frame) {
    if (!IsCharacterSlot(slot) || !ValidAnimSlot(animSlot)) return;
    Perso& p = TabPerso[slot];
    const AnimSlot& anim = TabAnimation[animSlot];
    const std::string* text = nullptr;
    // Only the first track that has events is read; events on later tracks are not looked at.
    for (const auto& [name, track] : anim.tracks)
        if (!track.events.empty()) {
            text = &FindAnimKeyAtTime(track, static_cast<float>(frame));
            break;
        }
    if (!text || text->empty()) return;
    const AnimEvent e = ParseAnimEvent(*text);
    // The lookup may have returned a later event, so its own frame number has to match.
    if (!e.action || e.frame != frame) return;
    switch (e.action) {
    case 'A':
        StartCharacterEffect(slot, 6, 1.0f);
        break;
    case 'D':
        StartCharacterEffect(slot, 7, 1.0f);
        break;
    case 'F':
        FireCurrentAttack(slot);
        break;
    case 'T':
        SayLine(e.textId, 0xFFFF, 0x10000, slot, 0, 0);
        break;
    case 'X': {
        Zarngen::ModelPart* node = Zarngen::FindSubObject(p.Root, e.nodeName);
        // The node may belong to either model, so the second is searched when the first lacks it.
        // With no node in either, nothing is spawned.
        if (!node) node = Zarngen::FindSubObject(p.Second, e.nodeName);
        if (node) SpawnSfx(e.emitter, OWNER_CHARACTER, slot, p.Room, node, -1.0f, e.nodeName.c_str());
        break;
    }
    case 'S': {
        if (!p.Torso) return;
        Zarngen::InitSqrtTables();
        Zarngen::CVector3 source;
        Zarngen::GetWorldPosition(source, *p.Torso);
        const Zarngen::CVector3 listener = GetOnAirCameraPose().position;
        Zarngen::CVector3 d;
        listener.Sub(d, source);
        const float distance = Zarngen::FastSqrt(d.LengthSquared());
        const bool link = (p.Flags & F_SAMPLELINK) != 0;
        const int detail = GameSettings.SoundQuality;
        // The ray is cast only where its answer can matter, at detail 3 without a sample link.
        const bool blocked = detail == 3 && !link && SegmentHitsScene(source, listener);
        switch (ChooseEventSound(distance, detail, link, blocked)) {
        case EventSound::None:
            break;
        case EventSound::Mapped:
            // A linked sample still playing for this character is left to finish and is not
            // started over it.
            if (!CSoundSystem::IsSamplePlayingFor(e.sample.c_str(), OWNER_CHARACTER, slot)) {
                DistanceMapping mapping;
                mapping.minDistance = 5.0f;
                mapping.maxDistance = 10000.0f;
                CSoundSystem::PlaySound3DMapped(100, e.sample.c_str(), source, 1, OWNER_CHARACTER, slot,
                                                360.0f, 360.0f, mapping);
            }
            break;
        case EventSound::Cone: {
            Zarngen::CQuaternion rotation;
            p.Torso->GetRotation(rotation, *Zarngen::RootTransform);
            Zarngen::CVector3 axis{0.0f, 0.0f, 1.0f}, forward;
            Zarngen::QuatRotate(forward, rotation, axis);
            Zarngen::CVector3 direction;
            forward.Normalized(direction);
            // The volume falls with distance, from 30 close by to 18 at 1000 units and 0 at 2500.
            const int volume = static_cast<int>(30.0f - distance * 0.012f);
            CSoundSystem::PlaySound3DCone(static_cast<unsigned>(volume < 0 ? 0 : volume), e.sample.c_str(),
                                          source, direction, distance * 0.0016f);
            break;
        }
        case EventSound::Plain:
            CSoundSystem::PlaySound3D(100, e.sample.c_str(), source, 1);
            break;
        }
        break;
    }
    default:
        break;
    }
}

// The order inside the loop matters: ending clips are replaced, the pose is set, characters are
// separated, time advances, and only then are frame events and the heading read from the result.
void UpdateAllCharacters() {
    for (int slot = 0; slot < MAX_PERSO; ++slot) {
        Perso& p = TabPerso[slot];
        if (!IsCharacterActive(p)) continue;
        // Characters outside the tagged rooms pose only their own nodes. The current hero form,
        // characters in state group A and those in tagged rooms are posed in full.
        int mode = 1;
        const std::string_view room(p.Room, strnlen(p.Room, sizeof p.Room));
        if (IsPersoStateGroupA(p) || slot == CurrentHeroForm || (!room.empty() && GlobalTagsContain(room)))
            mode = 0;
        // Handled before posing, so that a follow-up clip shows in this same frame.
        if (p.AnimTime > p.AnimLength - 1.0f) OnCharacterAnimEnd(slot);
        if (p.AnimTime >= 0.0f)
            BindCharacterAnimTracks(slot, mode);
        else
            ApplyCharacterAnimFrame(slot, mode);
        SeparateFromCharacters(slot);
        // Advanced after posing, which leaves PrevAnimTime at the posed time and AnimTime at the
        // next one for ProcessAnimFrames.
        p.AnimTime += static_cast<float>(FrameTime * 24.0);
        if (!p.Root.parts.empty()) {
            Zarngen::BonePart& root = p.Root.parts.front();
            Zarngen::GetWorldPosition(p.Pos, root);
            ProcessAnimFrames(slot);
            Zarngen::CQuaternion rotation;
            root.GetRotation(rotation, *Zarngen::RootTransform);
            // The heading is taken from a point 100 units along the root's negative Z axis, which
            // turns the rotation into a direction on the ground.
            Zarngen::CVector3 ahead{0.0f, 0.0f, -100.0f}, turned;
            Zarngen::QuatRotate(turned, rotation, ahead);
            Zarngen::CVector3 point;
            p.Pos.Add(point, turned);
            const std::int32_t heading = Zarngen::HeadingToPoint(point, p.Pos) & Zarngen::ANGLE_MASK;
            // The heading sits in bits 12 to 23, and the other bits of both words are kept. The
            // old one must be copied before the next line replaces it. A quarter turn is 1024 of
            // 4096 steps, stored as 0x400000 and about 1.5708 in Heading.
            p.PrevAngles = (p.PrevAngles & ~0xFFF000u) | (p.Angles & 0xFFF000u);
            p.Angles = (p.Angles & ~0xFFF000u) | (static_cast<std::uint32_t>(heading) << 12);
            p.Heading = 6.2831855f / 4096.0f * static_cast<float>(heading);
        } else {
            ProcessAnimFrames(slot);
        }
    }
}

} // namespace Brask
