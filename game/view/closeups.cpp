// Close-up windows of speaking characters: rows 8 to 11 filmed by cameras 11 to 14.
#include "game/view/closeups.h"

#include <cstring>

#include "engine/core/path_utils.h"
#include "game/session/character_anim.h"
#include "game/session/characters.h"
#include "game/session/game_session.h"
#include "game/session/perso.h"
#include "game/view/camera_damage.h"
#include "game/view/cameras.h"
#include "game/view/view_rows.h"
#include "platform/system/game_random.h"

namespace Brask {

using Zarngen::CQuaternion;
using Zarngen::CVector3;

// Opens close-up windows for characters as they start to speak, and ends timed speeches.
// UpdateCharacterCloseups finds a new speaker, AssignCloseupCamera looks for a free row, and
// SetupCharacterCloseupCamera places the camera near the eye and switches the row on. Who is
// filmed is not stored apart: it is read back from the rows in TabMonitor and the followed slot of
// their cameras.
int SomeoneSpeaking = 0;

namespace {

constexpr int A_USER = 50;

// Maps 0 to 32767 onto 0 to 1, both ends included.
float Random01() {
    return static_cast<float>(platform::GameRandom()) / 32767.0f;
}

} // namespace

void UpdateCharacterCloseups() {
    SomeoneSpeaking = 0;
    for (int slot = 0; slot < MAX_PERSO; ++slot) {
        Perso& p = TabPerso[slot];
        if (!IsCharacterActive(p) || p.FlagSpeaking == 0) continue;
        SomeoneSpeaking = 1;
        // F_SPEAKING marks a start already handled, so window and animation are requested once per
        // speech. A speaker who finds all windows taken is not tried again during that speech.
        if (!(p.Flags & F_SPEAKING)) {
            p.Flags |= F_SPEAKING;
            if (p.FlagWindowSpeaking != 0) {
                AssignCloseupCamera(slot);
                // The length is bounded because the name may fill its array without a terminator.
                const std::string gen(p.GenName, strnlen(p.GenName, sizeof p.GenName));
                if (Zarngen::EqualsNoCase(gen, "jack") && p.Anim != A_USER)
                    RequestCharacterAnim(slot, A_USER, 0.0f);
            }
        }
        // A SpeakTime of 0 means untimed: the speech then lasts until FlagSpeaking is cleared
        // elsewhere. When a timed one runs out, SomeoneSpeaking still stays 1 until the next
        // update.
        if (p.SpeakTime > 0.0f) {
            p.SpeakTime -= static_cast<float>(FrameTime);
            if (p.SpeakTime <= 0.0f) {
                p.SpeakTime = 0.0f;
                p.FlagSpeaking = 0;
                p.FlagWindowSpeaking = 0;
                p.Flags &= ~F_SPEAKING;
            }
        }
    }
}

int IsCharacterFilmed(int slot) {
    for (int i = 0; i < CLOSEUP_WINDOWS; ++i) {
        const ViewRow& row = TabMonitor[FIRST_CLOSEUP_ROW + i];
        if (row.state == 1 && row.camera >= 0 && row.camera < MAX_CAMERAS &&
            TabCamera[row.camera].followed == slot)
            return 1;
    }
    return 0;
}

// Row and camera go in pairs: row 8 takes camera 11, row 10 takes camera 13. With no row in state
// 0 nothing happens.
void AssignCloseupCamera(int slot) {
    if (IsCharacterFilmed(slot)) return;
    for (int i = 0; i < CLOSEUP_WINDOWS; ++i) {
        const int row = FIRST_CLOSEUP_ROW + i;
        if (TabMonitor[row].state != 0) continue;
        SetupCharacterCloseupCamera(slot, row, CAMERA_FIRST_CLOSEUP + i);
        return;
    }
}

void SetupCharacterCloseupCamera(int slot, int row, int camera) {
    if (!IsCharacterSlot(slot) || camera < 0 || camera >= MAX_CAMERAS || row < 0 || row >= MAX_VIEW_ROWS)
        return;
    Perso& p = TabPerso[slot];
    // Checked before the record is touched, so a character without an eye node leaves camera and
    // row as they were.
    if (!p.Eye) return;
    CameraRecord& c = TabCamera[camera];
    c.followed = slot;
    c.active = 1;
    c.type = CT_CLOSEUP;
    c.lookedAt = -1;
    c.fieldOfView = c.targetFieldOfView = 30.0f;
    c.autoZoom = 0;
    c.nearPlane = 10.0f;
    c.farPlane = 1000.0f;
    // Near and far are held both in the record and in the engine camera, so change them together.
    c.camera.SetNear(c.nearPlane);
    c.camera.SetFar(c.farPlane);
    c.fogStart = 1000.0f;
    c.fogOn = 0;
    c.fogEnd = 3000.0f;
    c.fogColour = 0;
    // Gives x in -10 to 10, y in -15 to 15 and z in -100 to -70, in the eye's own axes; three
    // draws of 0.5 give (0, 0, -85).
    const float x = 20.0f * Random01() - 10.0f;
    const float y = 30.0f * Random01() - 15.0f;
    const float z = 30.0f * Random01() - 100.0f;
    p.CloseupPoint.Set(x, y, z);
    p.CloseupValue = 0.2f * Random01() - 0.1f;

    CVector3 e, offset;
    CQuaternion eyeRotation, look, tilt;
    p.Eye->GetPosition(e, *Zarngen::RootTransform);
    p.Eye->GetRotation(eyeRotation, *Zarngen::RootTransform);
    // Turning the offset by the eye's rotation keeps the camera on the same side of the face
    // whichever way the head points.
    Zarngen::QuatRotate(offset, eyeRotation, p.CloseupPoint);
    const CVector3 t = Zarngen::geometry::Plus(e, offset);
    c.Frame().SetPosition(*Zarngen::RootTransform, t);
    c.Frame().SetRotation(*Zarngen::RootTransform,
                          look.LookAt(Zarngen::geometry::Minus(e, t), CVector3{0.0f, -1.0f, 0.0f}));
    // The tilt must follow SetRotation, which would overwrite it.
    c.Frame().Rotate(*Zarngen::RootTransform, tilt.SetAxisAngle(CVector3{0.0f, 0.0f, 1.0f}, p.CloseupValue));
    std::memcpy(c.room, p.Room, sizeof c.room);
    c.room[2] = 0;
    ResetCameraNoise(camera);
    // The row gets its camera before it is switched on, so it does not go live with its former
    // one.
    SetViewRowCamera(row, camera);
    SetViewRowState(row, 1);
}

} // namespace Brask
