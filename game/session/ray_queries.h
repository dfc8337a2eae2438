// Segment queries against the level's collidable meshes, the TV cameras and
// the characters' bodies; reporting queries leave their answer in RayHit.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "engine/core/vector3.h"
#include "engine/render/mesh_part.h"

namespace Brask {

class CollisionPart;
struct Perso;

// Kinds of a RayHit.
constexpr int RAY_NONE = 0;
constexpr int RAY_LEVEL = 1;
constexpr int RAY_CHARACTER = 2;
constexpr int RAY_CAMERA = 3;

constexpr std::size_t RAY_NAME_SIZE = 32;

// The answer of the last reporting query.
struct RayHitRecord {
    Zarngen::CVector3 point{};
    int kind = RAY_NONE;
    float distance = 0.0f; // level hits: measured in the mesh's frame
    int object = 0;        // level: object id; character: slot; camera: index
    int face = 0;
    char name[RAY_NAME_SIZE] = {}; // cut to 31 bytes
    std::int32_t tag = 0;          // level hits
    // Character hits: the node moving the hit face's first vertex (none when
    // its byte lies beyond the node list), its name and number.
    Zarngen::BonePart* node = nullptr;
    std::string nodeName;
    int nodeIndex = -1;
    // Level hits: the instance hit (its face plane gives the floor's normal).
    const CollisionPart* instance = nullptr;
};
extern RayHitRecord RayHit;

// Level meshes, nearest hit, front faces: tag Col; Col and Disp; Col and Por.
int RayHitsScene(const Zarngen::CVector3& start, const Zarngen::CVector3& end);
int RayHitsVisibleScene(const Zarngen::CVector3& start, const Zarngen::CVector3& end);
int RayHitsPortalScene(const Zarngen::CVector3& start, const Zarngen::CVector3& end);
// Tag Col, both sides, nearest.
int RayHitsSceneTwoSided(const Zarngen::CVector3& start, const Zarngen::CVector3& end);
// Tag Col, front faces, the first face met.
int RayHitsSceneAnyFace(const Zarngen::CVector3& start, const Zarngen::CVector3& end);
// The faces of ContactFaceList whose instance is collidable, front, nearest.
int RayHitsNearbyFaces(const Zarngen::CVector3& start, const Zarngen::CVector3& end);
// Yes or no, RayHit untouched: front faces; both sides.
bool SegmentHitsScene(const Zarngen::CVector3& a, const Zarngen::CVector3& b);
bool SegmentHitsSceneTwoSided(const Zarngen::CVector3& a, const Zarngen::CVector3& b);

// A TV camera as the camera query reads it.
struct CameraPoint {
    int index = 0;
    int type = 0;
    Zarngen::CVector3 position{};
};
// Cameras hit within this distance of the segment.
constexpr float CAMERA_HIT_RANGE = 30.0f;
// The first in-use camera of type 0, 1, 2 or 4 within 30 units of the segment.
int RayHitsCamera(const Zarngen::CVector3& start, const Zarngen::CVector3& end);
// The same over the cameras given, in their order.
int RayHitsCameraList(std::span<const CameraPoint> cameras, const Zarngen::CVector3& start,
                      const Zarngen::CVector3& end);

// The body of one active character; of every active one but the excluded;
// of those the attacker is hostile to.
int RayHitsCharacter(int slot, const Zarngen::CVector3& start, const Zarngen::CVector3& end);
int RayHitsAnyCharacter(int excluded, const Zarngen::CVector3& start, const Zarngen::CVector3& end);
int RayHitsHostileCharacter(int attacker, const Zarngen::CVector3& start, const Zarngen::CVector3& end);
// The level first (end moved to its hit), then the characters on what is
// left; without a body hit the level's answer is put back.
int RayHitsSceneOrCharacter(int excluded, const Zarngen::CVector3& start, Zarngen::CVector3& end);

// The level instance of the last hit while it still stands at its object
// id in the collision list; null otherwise.
const CollisionPart* LastHitInstance();

// The body mesh part of a character: the second part of its model with a
// mesh; null without one.
const Zarngen::MeshPart* CharacterBodyPart(const Perso& perso);

// The object id of the first level object with a mesh whose name equals the
// name exactly, or -1.
int FindNamedLevelObject(const std::string& name);

// Room of the character from the level below it.
void FindPersoGroundZone(int slot);
// ShadowMode 3, the shadow at the last level hit, turned to its face.
void SetPersoShadowPlane(Perso& perso);

} // namespace Brask
