// The camera drone: entering and leaving the drone view, its flight, controls and range.
#include "game/view/camera_drone.h"

#include <algorithm>
#include <cmath>

#include "engine/core/math_helpers.h"
#include "game/combat/hero_weapons.h"
#include "game/combat/real_time_lights.h"
#include "game/data/item_defs.h"
#include "game/data/object_slots.h"
#include "game/session/character_anim.h"
#include "game/session/characters.h"
#include "game/session/game_input.h"
#include "game/session/hero_control.h"
#include "game/session/hero_record.h"
#include "game/session/hero_requests.h"
#include "game/session/movement.h"
#include "game/session/perso.h"
#include "game/session/ray_queries.h"
#include "game/view/camera_cuts.h"
#include "game/view/camera_damage.h"
#include "game/view/camera_noise.h"
#include "game/view/cameras.h"
#include "media/sound/sound_system.h"

namespace Brask {

using Zarngen::CQuaternion;
using Zarngen::CTransform;
using Zarngen::CVector3;

// Flies the drone camera for the player. EnterDroneView checks that a start is possible, sets the
// camera up for the hero's form, puts it on air through an open-ended cut and takes control from
// the hero. UpdateDrone then reads the controls, moves the camera, charges collisions and measures
// the distance to the hero, which decides picture quality, loss and catching. ExitDroneView gives
// back the view and the control. Speed, turn rates and the light are globals shared by these
// steps.
int DroneSteered = 0;
float DroneSpeed = 0.0f;
float DronePitchRate = 0.0f;
float DroneYawRate = 0.0f;
int DroneLight = -1;
CTransform DroneModelNode;

namespace {

constexpr const char* MOTOR_SOUND = "FX/Camera/MOTEUR_01_DRONE_1";
constexpr const char* COUNTER_SOUND = "FX/Camera/COMPTEUR_02_DRONE_1";
constexpr int DRONE_LIGHT_DEFINITION = 3;
constexpr int ATTACH_CAMERA = 1;

CVector3 WorldPosition(const CTransform& node) {
    CVector3 p;
    return node.GetPosition(p, *Zarngen::RootTransform);
}

CVector3 WorldPointOf(const CTransform& node, const CVector3& local) {
    CVector3 result;
    return Zarngen::TransformPointBetween(result, *Zarngen::RootTransform, node, local);
}

float Ft() {
    return static_cast<float>(FrameTime);
}

// Does nothing for an item number outside the table or an item whose model slot is negative.
void FadeItemModel(int item) {
    if (item < 0 || item >= MAX_ITEM_DEFS) return;
    if (TabItemDef[item].modelSlot >= 0) SetObject3DAdditiveFade(TabItemDef[item].modelSlot, 0.5f);
}

// The planes are held both in the record and in the camera object, so both are written to keep
// them equal.
void TakeCameraOneClipping(CameraRecord& drone) {
    const CameraRecord& one = TabCamera[CAMERA_KEEPSIGHT];
    drone.nearPlane = one.nearPlane;
    drone.farPlane = one.farPlane;
    drone.camera.SetNear(drone.nearPlane);
    drone.camera.SetFar(drone.farPlane);
}

} // namespace

int EnterDroneView() {
    if (DroneView == 1 || CutRunning || ReplayRunning) return 0;
    const int form = CurrentHeroForm;
    if (!IsCharacterSlot(form)) return 0;
    Perso& hero = TabPerso[form];
    // The drone starts from the eye; the steered first-form drone hangs from the right hand.
    if (!hero.Eye) return 0;
    const CVector3 h = WorldPosition(*hero.Eye);
    // The ray reaches 130 units from the eye while the drone is placed at 100, which leaves 30
    // units of room behind it.
    if (RayHitsScene(h, WorldPointOf(*hero.Eye, CVector3{0.0f, 0.0f, -130.0f}))) return 0;
    const CVector3 s = WorldPointOf(*hero.Eye, CVector3{0.0f, 0.0f, -100.0f});
    CameraRecord& drone = TabCamera[CAMERA_DRONE];
    if (form == 0) {
        const bool remote = GetInventoryCount(ITEM_REMOTE_CONTROL) != 0;
        Zarngen::ModelPart* hand = HeroRecords[0].RightHand;
        // The refusals all come before the first change to the hero, so a refused start leaves
        // nothing to undo.
        if (remote && !hand) return 0;
        PutAwayHeroWeapon();
        hero.AnimGroup = 0;
        CVector3 look;
        int life = 1;
        // Without the remote control the drone flies by itself: it looks away from the hero,
        // speeds up from rest and has 1 life. With it the drone looks back at the eye, starts at
        // -300 and has 5.
        if (!remote) {
            RequestCharacterAnim(0, A_STAT, 1.0f);
            look = WorldPointOf(*hero.Eye, CVector3{0.0f, 0.0f, -200.0f});
            DroneSteered = 0;
            DroneSpeed = 0.0f;
        } else {
            RequestCharacterAnim(0, A_STAT_2, 1.0f);
            DroneModelNode.SetParent(*hand, false);
            DroneSteered = 1;
            DroneSpeed = -300.0f;
            look = h;
            life = 5;
        }
        SetupStaticCamera(CAMERA_DRONE, s, look, life);
        drone.modelItem = ITEM_DRONE;
        drone.fieldOfView = drone.targetFieldOfView = 80.0f;
        if (drone.noise) {
            SetNoiseDroneMode(*drone.noise, 1);
            drone.noise->lifeShown = drone.life;
        }
        const CameraRecord& one = TabCamera[CAMERA_KEEPSIGHT];
        drone.fogOn = one.fogOn;
        drone.fogStart = one.fogStart;
        drone.fogEnd = one.fogEnd;
        drone.fogColour = one.fogColour;
        TakeCameraOneClipping(drone);
        // The flight time of this drone. UpdateCameraDestruction counts the 45 s down and then
        // removes the camera, which UpdateDrone sees as an inactive record.
        drone.interferenceTime = 45.0f;
        CSoundSystem::PlaySound2D(100, MOTOR_SOUND, 0);
        CSoundSystem::PlaySound2D(50, COUNTER_SOUND, 0);
    } else {
        DroneSteered = 1;
        ClearHeroWeapon();
        SetupStaticCamera(CAMERA_DRONE, s, h, 999999);
        drone.modelItem = ITEM_MAGIC_EYE_MODEL;
        drone.fieldOfView = drone.targetFieldOfView = 100.0f;
        DroneSpeed = -300.0f;
        drone.fogOn = 1;
        drone.fogColour = 0xFFC87F7Fu;
        drone.fogStart = 500.0f;
        drone.fogEnd = 2500.0f;
        TakeCameraOneClipping(drone);
        // Without a noise state this form gets no hit reactions, and UpdateDrone reports distance
        // through distanceLevel instead. The interference time of 0 below means no flight limit.
        ReleaseCameraNoise(CAMERA_DRONE);
        drone.interferenceTime = 0.0f;
        FadeItemModel(ITEM_MAGIC_EYE_MODEL);
    }
    // A time of 0 keeps the cut running until ExitDroneView ends it.
    StartCameraCut(CAMERA_DRONE, -1, 0.0f);
    DroneLight = SpawnRealTimeLight(DRONE_LIGHT_DEFINITION, ATTACH_CAMERA, CAMERA_DRONE, &drone.Frame(), 0.0f,
                                    1.5f, "");
    DroneView = 1;
    SetHeroControl(0);
    DronePitchRate = DroneYawRate = 0.0f;
    return 1;
}

void ExitDroneView() {
    // Lets callers end the view without checking; a second call does nothing.
    if (DroneView != 1) return;
    EndCameraCut();
    if (DroneLight != -1) FreeRealTimeLight(DroneLight);
    DroneLight = -1;
    if (CurrentHeroForm == 0) {
        DroneModelNode.SetParent(*Zarngen::RootTransform, true);
        CSoundSystem::StopSample(MOTOR_SOUND);
        CSoundSystem::StopSample(COUNTER_SOUND);
        RequestCharacterAnim(0, A_STAT, 1.0f);
    } else {
        FadeItemModel(TabCamera[CAMERA_DRONE].modelItem);
    }
    DroneView = 0;
    SetHeroControl(1);
}

void UpdateDrone() {
    CameraRecord& drone = TabCamera[CAMERA_DRONE];
    const int form = CurrentHeroForm;
    // A drone that was destroyed or ran out of time shows up here as inactive. A hero at life 1 or
    // below also ends the view.
    if (!drone.active || !IsCharacterSlot(form) || TabPerso[form].Life <= 1) {
        ExitDroneView();
        return;
    }
    CTransform& node = drone.Frame();
    // Taken before the move, because the collision sweep needs the point the drone came from.
    CVector3 last = WorldPosition(node);
    ReadDroneControls();
    node.Translate(node, CVector3{0.0f, 0.0f, DroneSpeed * Ft()});
    CQuaternion turn;
    // Yaw turns about the world's y axis and pitch about the drone's own x axis. Neither changes
    // how far that x axis tilts, so steering adds no roll.
    node.Rotate(*Zarngen::RootTransform, turn.SetAxisAngle(CVector3{0.0f, 1.0f, 0.0f}, DroneYawRate * Ft()));
    node.Rotate(node, turn.SetAxisAngle(CVector3{1.0f, 0.0f, 0.0f}, DronePitchRate * Ft()));
    MoveNodeWithCollision(node, last, 40.0f);
    if (LastSweep.contacts != 0) {
        // The latch charges one life per touch, however many frames it lasts. It opens again only
        // after a sweep without contacts, so a drone with 5 lives is lost on its fifth separate
        // touch.
        if (drone.contactLatch == 0 && drone.life > 0) {
            DroneSpeed = 0.0f;
            OnCameraHit(CAMERA_DRONE, 6);
            DamageCamera(CAMERA_DRONE, 1);
            if (drone.noise) drone.noise->lifeShown = drone.life;
            drone.contactLatch = 1;
        }
    } else {
        drone.contactLatch = 0;
    }
    const CVector3 p = WorldPosition(node);
    const Perso& hero = TabPerso[form];
    // Range and catch need the hero's torso.
    if (hero.Torso) {
        float d = static_cast<float>(Zarngen::DistanceBetween(p, WorldPosition(*hero.Torso)));
        // Beyond 3000 units at most 1 s of flight is left, and flying back does not restore the
        // time. A drone without a time limit stays at 0 and is not affected.
        if (d > 3000.0f && drone.interferenceTime > 1.0f) drone.interferenceTime = 1.0f;
        // The hero catches a drone that still has life within 50 units and gets the item back. The
        // return keeps the code below from writing to the cleared record.
        if (d < 50.0f && drone.life > 0) {
            RemoveCamera(CAMERA_DRONE);
            ExitDroneView();
            AddInventoryItem(form == 0 ? ITEM_DRONE : ITEM_MAGIC_EYE, 1);
            return;
        }
        if (drone.noise) {
            // Stored before d is limited, so the real distance is kept even past 2000.
            drone.noise->distance = d * 0.01f;
            if (d > 2000.0f) {
                drone.noise->flags |= NOISE_PICTURE_LOST;
                d = 2000.0f;
            } else {
                drone.noise->flags &= ~NOISE_PICTURE_LOST;
            }
            // The level grows evenly with distance: 1000 units give 0.5, and the limit of 2000
            // makes 1.0 the top.
            drone.glitchLevel = drone.noise->glitchValue = d * 0.0005f;
        } else {
            // The same scale in whole steps up to 255: 1000 units give 127.5, cut to 127.
            drone.distanceLevel = static_cast<std::int32_t>(std::min(d, 2000.0f) * 255.0f * 0.0005f);
        }
    }
    drone.position = p;
    // Used up by ReadDroneControls; clearing them keeps one movement from being counted again next
    // frame.
    LookDeltaYaw = 0.0f;
    LookDeltaPitch = 0.0f;
}

void ReadDroneControls() {
    const float ft = Ft();
    if (DroneSteered == 0) {
        // From rest the drone needs about 0.6 s to reach 300.
        if (DroneSpeed < 300.0f) DroneSpeed += 500.0f * ft;
        return;
    }
    if (IsActionPressed(ACTION_FORWARD)) {
        // The limit is tested before the step is added, so the speed may pass it by up to one
        // step, 5 units per second in a frame of 0.01 s.
        if (DroneSpeed < 400.0f) DroneSpeed += 500.0f * ft;
    } else if (IsActionPressed(ACTION_BACKWARD)) {
        if (DroneSpeed > -400.0f) DroneSpeed -= 500.0f * ft;
    } else {
        // With no key held the speed closes 2 * ft of its gap to 0 each frame: in 0.05 s, 400
        // falls to 360.
        DroneSpeed = Zarngen::LerpClamped(DroneSpeed, 0.0f, 2.0f * ft);
    }
    if (IsActionPressed(ACTION_RIGHT_TURN)) {
        if (DroneYawRate < 1.0f) DroneYawRate += 2.0f * ft;
    } else if (IsActionPressed(ACTION_LEFT_TURN)) {
        if (DroneYawRate > -1.0f) DroneYawRate -= 2.0f * ft;
    } else {
        DroneYawRate = Zarngen::LerpClamped(DroneYawRate, 0.0f, 2.0f * ft);
    }
    if (!IsActionPressed(ACTION_HEAD_UP) && !IsActionPressed(ACTION_HEAD_DOWN))
        DronePitchRate = Zarngen::LerpClamped(DronePitchRate, 0.0f, 2.0f * ft);
    // Look input is an amount per frame, so it is not scaled by time, and the key limit of 1 does
    // not apply: 0.2 takes 0.3 off the rate.
    if (LookDeltaYaw != 0.0f) DroneYawRate -= LookDeltaYaw * 1.5f;
    if (LookDeltaPitch != 0.0f) DronePitchRate -= LookDeltaPitch * 1.5f;
}

// Resets variables only. A light still travelling with the drone is freed by ExitDroneView, not
// here.
void ResetDrone() {
    DroneView = 0;
    DroneSteered = 0;
    DroneSpeed = DronePitchRate = DroneYawRate = 0.0f;
    DroneLight = -1;
    DroneModelNode.SetParent(*Zarngen::RootTransform, false);
}

} // namespace Brask
