// The level-state stream of a level temporary file, and the field encodings
// it shares with the save files.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "engine/core/archive_stream.h"
#include "engine/core/quaternion.h"
#include "engine/core/transform.h"
#include "engine/core/vector3.h"

namespace Brask {

// --- field encodings ---------------------------------------------------------------------------

// World position, world rotation and world scale, all relative to the root;
// a scale read as 0.0 is set as 1.0.
void SerializeTransform(Zarngen::CArchiveStream& stream, Zarngen::CTransform& transform);
void SerializeVector3(Zarngen::CArchiveStream& stream, Zarngen::CVector3& vector);
void SerializeQuaternion(Zarngen::CArchiveStream& stream, Zarngen::CQuaternion& rotation);
void SerializeScale(Zarngen::CArchiveStream& stream, float& scale);
void SerializeFourWords(Zarngen::CArchiveStream& stream, std::int32_t words[4]);
// A table's opening tag: written, or read and compared (a wrong tag refuses
// the stream).
void SerializeTag(Zarngen::CArchiveStream& stream, const char* tag);

// Reads a string and refuses it when longer than limit characters.
std::string ReadBoundedString(Zarngen::CArchiveStream& stream, std::size_t limit, const char* what);

// While a check walk runs, the readers read and check everything and apply
// nothing. Nested walks are allowed.
class StreamCheckWalk {
  public:
    StreamCheckWalk();
    ~StreamCheckWalk();
    StreamCheckWalk(const StreamCheckWalk&) = delete;
    StreamCheckWalk& operator=(const StreamCheckWalk&) = delete;
};
bool IsCheckWalk();

// --- the stream --------------------------------------------------------------------------------

// The "Partials Globals" record: level number, LevelEntryRoom, GlobalTagString
// and ZoneCameraSwitch.
void SerializePartialGlobals(Zarngen::CArchiveStream& stream);

void StoreLevelState(Zarngen::CArchiveStream& stream);
// Builds the level from its data and lays the stored state over it.
void LoadLevelState(Zarngen::CArchiveStream& stream);
// The level-state record and the thirteen tables; progress from to to when
// from is below to.
void SerializeLevelTables(Zarngen::CArchiveStream& stream, int from, int to);

// Walks a whole level-state stream without applying anything; throws
// std::runtime_error naming what is wrong. The level the stream names must
// equal expectedLevel when that is not -1.
void CheckLevelStateStream(std::span<const std::uint8_t> bytes, int expectedLevel = -1);

void SerializeTagBackground(Zarngen::CArchiveStream& stream);
void SerializeTabObjAction(Zarngen::CArchiveStream& stream);
void SerializeTabObjAnims(Zarngen::CArchiveStream& stream);
void SerializeTabTraject(Zarngen::CArchiveStream& stream);
void SerializeCamZone(Zarngen::CArchiveStream& stream);
void SerializeColZone(Zarngen::CArchiveStream& stream);
void SerializeTabKvxCamera(Zarngen::CArchiveStream& stream);
void SerializeTabItems(Zarngen::CArchiveStream& stream);
void SerializeTabSoul(Zarngen::CArchiveStream& stream);
void SerializeTabSfx(Zarngen::CArchiveStream& stream);
void SerializeTabRealTimeLight(Zarngen::CArchiveStream& stream);
void SerializeTabPersoButHeros(Zarngen::CArchiveStream& stream);
void SerializePtCameraman(Zarngen::CArchiveStream& stream);

void ReattachSfxEmitters();
void ReattachRealTimeLights();
void ReattachBullets();

// Where SerializeLevelTables sends its progress points: SetLoadingProgress.
extern void (*LevelTablesProgress)(int percent);

// The number of render instances with a mesh in a level's scene file, as the
// "TagBackground" table walks them; -1 when the level cannot be counted. The
// check walk uses it for levels other than the built one.
extern int (*CountLevelMeshInstances)(int level);

// The largest length accepted for a stored string of each kind.
constexpr std::size_t ENTRY_ROOM_LIMIT = 2;
constexpr std::size_t GLOBAL_TAG_LIMIT = 151;

} // namespace Brask
