// Character animation: the animation table, requests by priority,
// cross-fades, follow-ups at the end of an animation, the per-frame update
// and the events written into animations.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/transform.h"
#include "engine/scene/anim_track.h"
#include "game/session/perso.h"

namespace Brask {

enum AnimId : int {
    A_STAT = 0,
    A_WALK = 1,
    A_RUN = 2,
    A_BACK = 3,
    A_LEFT = 4,
    A_RIGHT = 5,
    A_SHOOT = 6,
    A_IMPACT = 7,
    A_DEADING = 8,
    A_DEAD = 9,
    A_FLYSTART = 10,
    A_STRAFE_LEFT = 15,
    A_STRAFE_RIGHT = 16,
    A_DEGAINE = 17,
    A_GETUP = 18,
    A_RENGAINE = 19,
    A_GETDOWN = 20,
    A_IMPACT_HD = 21,
    A_IMPACT_VT = 22,
    A_STARTWALK = 32,
    A_STARTRUN = 33,
    A_ROLL = 35,
    A_ROLLBACK = 36,
    A_FALL = 37,
    A_LAND = 38,
    A_HIGHLAND = 39,
    A_ENDWALK_L = 40,
    A_ENDWALK_R = 41,
    A_JUMP = 42,
    A_ENDRUN_R = 61,
    A_STARTBACKRUN = 62,
    A_BACKRUN = 63,
    A_ENDBACKRUN_L = 64,
    A_STARTBACK = 66,
    A_ENDBACK_L = 67,
    A_WALK_1 = 71,
    A_STAT_1 = 78,
    A_STAT_2 = 79,
};

// Kinds of AnimNameTable rows.
constexpr int ANIM_KIND_OTHER = 1;
constexpr int ANIM_KIND_WEAPON = 2;
constexpr int ANIM_KIND_MOVE = 5;

struct AnimNameRow {
    const char* name;
    int kind;
    int priority;
};
extern const AnimNameRow AnimNameTable[MAX_ANIM_IDS];

// Evaluation flags: the three channels, own nodes (8), other nodes (0x10).
constexpr int ANIM_OWN_NODES = 8;
constexpr int ANIM_OTHER_NODES = 0x10;

// Refused: the running priority; accepted: 0; a bad slot or id: -1.
int RequestCharacterAnim(int slot, int id, float blendFrames);
// 1 when the animation started, restarted or moved, 0 when left alone.
int PlayCharacterAnim(int slot, int id, float blendFrames);
void RequestIdleAnim(int slot);
void BindCharacterAnimTracks(int slot, int mode);
void ApplyCharacterAnimFrame(int slot, int mode);
void ApplyAnimTracks(const std::vector<AnimBinding>& tracks, float time, float weight,
                     const Zarngen::CTransform& owner, int flags);
// The text at exactly that frame, else the next key's, else empty.
const std::string& FindAnimKeyAtTime(const Zarngen::CAnimTrack& track, float time);
void OnCharacterAnimEnd(int slot);
// The root takes the world pose of the bound animation's first position and
// rotation nodes; that rotation node keeps its world rotation.
void AlignCharacterRoot(int slot);
void ForgetAnimBindings(Perso& perso);

// Calls visit for every whole frame passed from prevTime to time (the wrap
// rule of a looping animation of the length).
template <typename Visit> void ForEachPassedFrame(float prevTime, float time, float length, Visit visit);
void ProcessAnimFrames(int slot);

// An event text parsed by its columns.
struct AnimEvent {
    char action = 0; // A, D, F, S, T or X (X without "_" reads as A); 0 none
    int frame = -1;
    std::string sample;   // S
    int textId = 0;       // T
    int emitter = -1;     // X
    std::string nodeName; // X
};
// None when the text is empty, the letter unknown, a number is not a
// strict decimal or lies out of range.
AnimEvent ParseAnimEvent(const std::string& text);

enum class EventSound { None, Mapped, Cone, Plain };
// How an S event at distance d plays for the sound detail setting.
EventSound ChooseEventSound(float distance, int detail, bool sampleLink, bool blocked);
void HandleAnimFrameEvent(int slot, int animSlot, int frame);

template <typename Visit> void ForEachPassedFrame(float prevTime, float time, float length, Visit visit) {
    const int whole = static_cast<int>(prevTime);
    const int first = prevTime > 0.0f ? whole + 1 : whole;
    const int last = static_cast<int>(time);
    if (prevTime <= time) {
        for (int f = first < 0 ? 0 : first; f <= last; ++f)
            visit(f);
        return;
    }
    if (first == 0) return;
    const int end = static_cast<int>(length - 1.0f);
    for (int f = first < 0 ? 0 : first; f <= end; ++f)
        visit(f);
    if (time < 0.0f) return;
    for (int f = 0; f <= last; ++f)
        visit(f);
}

} // namespace Brask
