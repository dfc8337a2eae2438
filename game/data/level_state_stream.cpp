/*
 * Moves the changing state of a level through a stream in three ways: storing, loading, and a
 * check walk that reads the same bytes without applying them. The table functions hold all three
 * paths and open with a text tag, so a field changed in one path must change in the others, or
 * later reads slip out of step. LoadLevelState rebuilds the level from its scene, lays the stored
 * tables over it, and then hangs emitters, lights and bullets back on their parents.
 * CheckLevelStateStream sets CheckDepth through StreamCheckWalk and runs the table functions, so a
 * bad stream can be refused before the running level changes.
 */
#include "game/data/level_state_stream.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <vector>

#include "engine/core/exception.h"
#include "engine/core/gtz_archive.h"
#include "engine/render/mesh_part.h"
#include "game/combat/bullets.h"
#include "game/combat/doors.h"
#include "game/combat/dropped_items.h"
#include "game/combat/hero_weapons.h"
#include "game/combat/real_time_lights.h"
#include "game/combat/sfx_emitters.h"
#include "game/combat/souls.h"
#include "game/data/archive_set.h"
#include "game/data/gen_file.h"
#include "game/data/level_objects.h"
#include "game/data/level_scene.h"
#include "game/data/level_state.h"
#include "game/data/level_zones.h"
#include "game/data/loading_progress.h"
#include "game/data/obj_anims.h"
#include "game/data/object_slots.h"
#include "game/data/picture.h"
#include "game/data/script_interpreter.h"
#include "game/data/sfx_defs.h"
#include "game/data/weapon_defs.h"
#include "game/session/animated_objects.h"
#include "game/session/characters.h"
#include "game/session/followers.h"
#include "game/session/game_session.h"
#include "game/session/perso.h"
#include "game/view/camera_noise.h"
#include "game/view/cameraman.h"
#include "game/view/cameras.h"
#include "game/view/scene_drawing.h"
#include "platform/system/file_system.h"

namespace Brask {

using Zarngen::CArchiveStream;
using Zarngen::CQuaternion;
using Zarngen::CTransform;
using Zarngen::CVector3;

namespace {

// A depth instead of a flag, so that when check walks are nested the inner one does not end the
// outer one.
int CheckDepth = 0;

// A transform read during a check walk lands here.
CTransform& Scratch() {
    // SerializeTransform leaves its target alone during a check walk, so this object just fills
    // the parameter.
    static CTransform scratch;
    return scratch;
}

// Throws std::runtime_error, which the CException handler in CheckLevelStateStream does not catch,
// so the message reaches the caller as written here.
[[noreturn]] void Refuse(const std::string& what) {
    throw std::runtime_error(what);
}

// The limit itself is allowed: with a limit of 10, a count of 10 passes and 11 is refused.
std::int32_t ReadCount(CArchiveStream& stream, std::int32_t limit, const char* what) {
    const std::int32_t count = stream.ReadInt32();
    if (count < 0 || count > limit)
        Refuse(std::string(what) + " count " + std::to_string(count) + " out of range");
    return count;
}

// The length is tested before the read, so a short stream is refused without touching the buffer.
void ReadRaw(CArchiveStream& stream, std::uint8_t* out, std::size_t size) {
    if (stream.BytesLeft() < size) Refuse("the stream ends inside a record");
    stream.Read(out, size);
}

// The record is a word of 0 or 1, followed for 1 by the zone's file name. The zone's contents are
// not stored; they are loaded again from that file.
void ZoneName(CArchiveStream& stream, ZoneSet& set, int (*load)(const std::string&), void (*clear)()) {
    if (stream.IsStoring()) {
        stream.WriteInt32(set.file.empty() ? 0 : 1);
        if (!set.file.empty()) stream.WriteString(set.file);
        return;
    }
    const std::int32_t present = stream.ReadInt32();
    if (present != 0 && present != 1) Refuse("zone word out of range");
    std::string name;
    if (present == 1) name = ReadBoundedString(stream, 259, "zone name");
    // Must stay before the clear call, so that a check walk leaves the present zones alone.
    if (IsCheckWalk()) return;
    clear();
    if (present == 1) {
        load(name);
        // Kept so that the next store can write the name again.
        set.file = name;
    }
}

} // namespace

// --- field encodings ---------------------------------------------------------------------------

StreamCheckWalk::StreamCheckWalk() {
    ++CheckDepth;
}
// Running in the destructor, the decrement also happens when a check throws, so a refused stream
// does not leave later loads in check mode.
StreamCheckWalk::~StreamCheckWalk() {
    --CheckDepth;
}
bool IsCheckWalk() {
    return CheckDepth > 0;
}

void SerializeVector3(CArchiveStream& stream, CVector3& vector) {
    if (stream.IsStoring()) {
        stream.WriteFloat(vector.x);
        stream.WriteFloat(vector.y);
        stream.WriteFloat(vector.z);
    } else {
        vector.x = stream.ReadFloat();
        vector.y = stream.ReadFloat();
        vector.z = stream.ReadFloat();
    }
}

void SerializeQuaternion(CArchiveStream& stream, CQuaternion& rotation) {
    if (stream.IsStoring()) {
        stream.WriteFloat(rotation.x);
        stream.WriteFloat(rotation.y);
        stream.WriteFloat(rotation.z);
        stream.WriteFloat(rotation.w);
    } else {
        rotation.x = stream.ReadFloat();
        rotation.y = stream.ReadFloat();
        rotation.z = stream.ReadFloat();
        rotation.w = stream.ReadFloat();
    }
}

// On loading, a scale of 0 becomes 1, so no loaded transform is shrunk to a point. Storing writes
// the value as it is.
void SerializeScale(CArchiveStream& stream, float& scale) {
    if (stream.IsStoring()) {
        stream.WriteFloat(scale);
    } else {
        scale = stream.ReadFloat();
        if (scale == 0.0f) scale = 1.0f;
    }
}

void SerializeFourWords(CArchiveStream& stream, std::int32_t words[4]) {
    for (int i = 0; i < 4; ++i) {
        if (stream.IsStoring())
            stream.WriteInt32(words[i]);
        else
            words[i] = stream.ReadInt32();
    }
}

// Stores position, rotation and scale relative to the root, eight floats in all. The record
// therefore does not depend on the node's parent, and the Reattach functions can set the parent
// later.
void SerializeTransform(CArchiveStream& stream, CTransform& transform) {
    CVector3 position{0.0f, 0.0f, 0.0f};
    CQuaternion rotation{0.0f, 0.0f, 0.0f, 1.0f};
    float scale = 1.0f;
    if (stream.IsStoring()) {
        transform.GetPosition(position, *Zarngen::RootTransform);
        transform.GetRotation(rotation, *Zarngen::RootTransform);
        transform.GetScale(scale, *Zarngen::RootTransform);
    }
    SerializeVector3(stream, position);
    SerializeQuaternion(stream, rotation);
    SerializeScale(stream, scale);
    // In a check walk the eight floats are still read, to keep the stream in step, but the
    // transform is not changed.
    if (stream.IsLoading() && !IsCheckWalk()) {
        transform.SetPosition(*Zarngen::RootTransform, position);
        transform.SetRotation(*Zarngen::RootTransform, rotation);
        transform.SetScale(*Zarngen::RootTransform, scale);
    }
}

// A tag that does not match means that the reads before it took too many or too few bytes, or that
// the stream is of another kind. Refusing here names the table where this was noticed.
void SerializeTag(CArchiveStream& stream, const char* tag) {
    if (stream.IsStoring()) {
        stream.WriteString(tag);
        return;
    }
    const std::string read = ReadBoundedString(stream, 64, "tag");
    if (read != tag) Refuse("tag \"" + read + "\" where \"" + tag + "\" belongs");
}

// The limit counts characters without a closing zero, so callers that copy into a char array need
// an array at least one larger.
std::string ReadBoundedString(CArchiveStream& stream, std::size_t limit, const char* what) {
    std::string text = stream.ReadString();
    if (text.size() > limit)
        Refuse(std::string(what) + " longer than " + std::to_string(limit) + " characters");
    return text;
}

// --- Partials Globals --------------------------------------------------------------------------

void SerializePartialGlobals(CArchiveStream& stream) {
    SerializeTag(stream, "Partials Globals");
    if (stream.IsStoring()) {
        stream.WriteUInt8(static_cast<std::uint8_t>(CurrentLevel));
        stream.WriteString(LevelEntryRoom);
        stream.WriteString(GlobalTagString);
        stream.WriteInt32(ZoneCameraSwitch);
        return;
    }
    // All four fields are read and checked before the first global changes, so a refused record
    // leaves the globals as they were.
    const std::uint8_t level = stream.ReadUInt8();
    if (level >= LEVEL_COUNT) Refuse("level " + std::to_string(level) + " out of range");
    const std::string room = ReadBoundedString(stream, ENTRY_ROOM_LIMIT, "entry room");
    const std::string tags = ReadBoundedString(stream, GLOBAL_TAG_LIMIT, "room tag string");
    const std::int32_t zoneSwitch = stream.ReadInt32();
    if (IsCheckWalk()) return;
    CurrentLevel = level;
    // Clearing the whole array first removes the tail of a longer earlier name and supplies the
    // closing zero. That zero survives as long as ENTRY_ROOM_LIMIT is below the array's size.
    std::memset(LevelEntryRoom, 0, sizeof LevelEntryRoom);
    std::memcpy(LevelEntryRoom, room.data(), room.size());
    std::memset(GlobalTagString, 0, sizeof GlobalTagString);
    // The copy stops one short of the array, so the last byte stays zero even for a string that
    // fills it.
    std::memcpy(GlobalTagString, tags.data(), std::min(tags.size(), sizeof GlobalTagString - 1));
    ZoneCameraSwitch = zoneSwitch;
}

// --- tables ------------------------------------------------------------------------------------

namespace {

// The mesh-instance count the check walk uses for "TagBackground".
int CheckedMeshCount = -1;

// The level-state record walked without applying it.
void CheckLevelStateRecord(CArchiveStream& stream) {
    // Steps over the same fields, in the same order, as SerializeLevelState reads them. Script
    // names are tested for length but not looked up, because the lists in memory may belong to
    // another level.
    const std::uint8_t level = stream.ReadUInt8();
    if (level >= LEVEL_COUNT) Refuse("level " + std::to_string(level) + " out of range");
    stream.ReadInt32();
    const std::uint32_t vars = stream.ReadCount();
    // Divides the bytes left instead of multiplying the count, so a huge count cannot overflow and
    // pass.
    if (vars > stream.BytesLeft() / 4) Refuse("script variables beyond the stream");
    for (std::uint32_t i = 0; i < vars; ++i)
        stream.ReadInt32();
    const std::uint32_t flags = stream.ReadCount();
    if (flags > stream.BytesLeft()) Refuse("once flags beyond the stream");
    for (std::uint32_t i = 0; i < flags; ++i)
        stream.ReadUInt8();
    const std::int32_t capacity = stream.ReadInt32();
    const std::int32_t used = stream.ReadInt32();
    // Each used pair takes two words, hence the 8: with 80 bytes left, at most 10 pairs are
    // accepted.
    if (capacity < 0 || used < 0 || used > capacity ||
        static_cast<std::uint64_t>(used) > stream.BytesLeft() / 8)
        Refuse("door sound table out of range");
    for (std::int32_t i = 0; i < used * 2; ++i)
        stream.ReadInt32();
    for (int slot = 0; slot < 64; ++slot) {
        if (stream.ReadUInt8() == 0) continue;
        // These are the program counter, owner, wait kind and state. The two halves of the event
        // mask follow, then the name, instruction start, attached character and wait time.
        for (int i = 0; i < 4; ++i)
            stream.ReadInt32();
        stream.ReadUInt32();
        stream.ReadUInt32();
        ReadBoundedString(stream, SCRIPT_NAME_SIZE - 1, "script name");
        stream.ReadInt32();
        stream.ReadInt32();
        stream.ReadFloat();
    }
    stream.ReadInt32();
}

} // namespace

// Writes one tag word for each render instance with a mesh, in list order and without a count, so
// the stream fits only a scene with the same mesh instances. A pose follows the word when it has
// TAG_FOLLOWED.
void SerializeTagBackground(CArchiveStream& stream) {
    SerializeTag(stream, "TagBackground");
    if (stream.IsStoring()) {
        for (Zarngen::MeshPart& part : LevelRenderRoot.parts) {
            if (!part.mesh) continue;
            stream.WriteInt32(static_cast<std::int32_t>(part.flags));
            if (part.flags & TAG_FOLLOWED) SerializeTransform(stream, part);
        }
        return;
    }
    if (IsCheckWalk()) {
        // With no count in the stream, the number must come from the scene; CheckLevelStateStream
        // sets it before the walk and leaves it negative when the scene cannot be read.
        if (CheckedMeshCount < 0) Refuse("the level's scene cannot be counted");
        for (int i = 0; i < CheckedMeshCount; ++i)
            if (static_cast<std::uint32_t>(stream.ReadInt32()) & TAG_FOLLOWED)
                SerializeTransform(stream, Scratch());
        return;
    }
    auto collision = LevelCollisionRoot.parts.begin();
    for (Zarngen::MeshPart& part : LevelRenderRoot.parts) {
        // The twin is taken before the mesh test, so parts without a mesh cannot shift the pairing
        // of the two lists.
        CollisionPart* twin = collision != LevelCollisionRoot.parts.end() ? &*collision++ : nullptr;
        if (!part.mesh) continue;
        const std::int32_t tag = stream.ReadInt32();
        part.flags = static_cast<std::uint32_t>(tag);
        if (twin) twin->tag = tag;
        if (static_cast<std::uint32_t>(tag) & TAG_FOLLOWED) {
            SerializeTransform(stream, part);
            // The collision twin takes over the pose just loaded, so that collision and drawing
            // agree on where the object is.
            if (twin) twin->Assign(part);
        }
    }
}

void SerializeTabObjAction(CArchiveStream& stream) {
    SerializeTag(stream, "TabObjAction");
    if (stream.IsStoring()) {
        const int count = std::clamp(TabObjAction.count, 0, MAX_DOORS);
        stream.WriteInt32(count);
        std::uint8_t image[DOOR_RECORD_SIZE];
        for (int i = 0; i < count; ++i) {
            WriteDoorRecord(TabObjAction.doors[i], image);
            stream.Write(image, sizeof image);
        }
        return;
    }
    const std::int32_t count = ReadCount(stream, MAX_DOORS, "door");
    // The count is within MAX_DOORS here, and the bytes must be there too before a buffer of that
    // size is made.
    if (static_cast<std::uint64_t>(count) * DOOR_RECORD_SIZE > stream.BytesLeft())
        Refuse("the door table ends beyond the stream");
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(count) * DOOR_RECORD_SIZE);
    // An empty table skips the read, because data() of an empty vector may be null.
    if (!bytes.empty()) stream.Read(bytes.data(), bytes.size());
    if (IsCheckWalk()) return;
    std::string error;
    if (!ReadDoorTableImage(bytes.data(), bytes.size(), count, error)) Refuse("door table: " + error);
    // Poses are applied after the whole table has been accepted, since they are derived from the
    // loaded door records.
    ApplyDoorPoses();
}

void SerializeTabObjAnims(CArchiveStream& stream) {
    SerializeTag(stream, "TabObjAnims");
    if (stream.IsStoring()) {
        const int count = std::clamp(ObjAnimCount, 0, MAX_OBJ_ANIMS);
        stream.WriteInt32(count);
        for (int i = 0; i < count; ++i) {
            const ObjAnim& a = TabObjAnim[i];
            stream.WriteInt32(a.used);
            if (!a.used) continue;
            stream.WriteInt32(a.ended);
            // Written a second time as part of the row. The reader replaces its first copy with
            // this one, so both must stay.
            stream.WriteInt32(a.used);
            stream.WriteInt32(a.animIndex);
            stream.WriteInt32(a.levelInstance);
            stream.WriteFloat(a.animTime);
            stream.WriteInt32(a.state);
        }
        return;
    }
    const std::int32_t count = ReadCount(stream, MAX_OBJ_ANIMS, "animated object");
    struct Stored {
        std::int32_t used, ended, animIndex, levelInstance, state;
        float animTime;
    };
    std::vector<Stored> rows(static_cast<std::size_t>(count));
    for (Stored& r : rows) {
        // An unused row is a single word in the stream; the other fields get neutral values, with
        // -1 for no instance.
        r = Stored{stream.ReadInt32(), 0, 0, -1, 0, 0.0f};
        if (!r.used) continue;
        r.ended = stream.ReadInt32();
        r.used = stream.ReadInt32();
        r.animIndex = stream.ReadInt32();
        r.levelInstance = stream.ReadInt32();
        r.animTime = stream.ReadFloat();
        r.state = stream.ReadInt32();
        if (r.animIndex < 0 || r.animIndex >= MAX_OBJ_ANIM_ANIMS)
            Refuse("animated object animation out of range");
        // The instance is a position in the render list. A check walk may run while another level
        // is loaded, so that list would be the wrong measure and the test is left out.
        if (!IsCheckWalk() &&
            (r.levelInstance < -1 || r.levelInstance >= static_cast<int>(LevelRenderRoot.parts.size())))
            Refuse("animated object instance out of range");
    }
    if (IsCheckWalk()) return;
    // Objects the level loaded past the stored count are hidden but stay
    // counted, so that freeing the level still releases their models.
    for (int i = count; i < ObjAnimCount && i < MAX_OBJ_ANIMS; ++i)
        TabObjAnim[i].used = 0;
    // With 5 objects loaded and 3 stored, rows 3 and 4 are marked unused and the count stays 5.
    ObjAnimCount = std::max(ObjAnimCount, count);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        ObjAnim& a = TabObjAnim[i];
        const Stored& r = rows[i];
        a.used = r.used;
        if (!r.used) continue;
        a.ended = r.ended;
        a.animIndex = r.animIndex;
        a.levelInstance = r.levelInstance;
        a.animTime = r.animTime;
        a.state = r.state;
        // Called once all fields of the row are in place, because it works from the restored
        // animation and time.
        UpdateAnimatedObject(a);
    }
}

void SerializeTabTraject(CArchiveStream& stream) {
    SerializeTag(stream, "TabTraject");
    std::uint8_t head[FOLLOWER_HEAD_SIZE];
    for (int row = 0; row < MAX_FOLLOWERS; ++row) {
        TrajectoryFollower& f = TabFollower[row];
        if (stream.IsStoring()) {
            // The mode doubles as the presence mark: a row with mode 0 has neither a head nor a
            // base pose in the stream.
            stream.WriteInt32(f.mode);
            if (f.mode == 0) continue;
            WriteFollowerHead(f, head);
            stream.Write(head, sizeof head);
            SerializeTransform(stream, f.base);
            continue;
        }
        const std::int32_t mode = stream.ReadInt32();
        if (mode != 0) {
            ReadRaw(stream, head, sizeof head);
            // The check may report success either as null or as an empty text, so both are
            // accepted.
            if (const char* bad = CheckFollowerHead(head); bad && *bad)
                Refuse(std::string("follower ") + bad);
        }
        if (IsCheckWalk()) {
            if (mode != 0) SerializeTransform(stream, Scratch());
            continue;
        }
        // A follower running in this row is stopped before its fields are overwritten, even when
        // the stored row is empty.
        if (f.mode != 0) StopFollower(row);
        f.mode = mode;
        if (mode == 0) continue;
        ReadFollowerHead(f, head);
        SerializeTransform(stream, f.base);
    }
}

void SerializeCamZone(CArchiveStream& stream) {
    SerializeTag(stream, "CamZone");
    ZoneName(stream, CamZones, LoadCamZone, ClearCamZone);
}

void SerializeColZone(CArchiveStream& stream) {
    SerializeTag(stream, "ColZone");
    ZoneName(stream, ColZones, LoadColZone, ClearColZone);
}

void SerializeTabKvxCamera(CArchiveStream& stream) {
    SerializeTag(stream, "TabKvxCamera");
    // Cameras are reset once before the first record. The records then fill in what they hold, and
    // noise that a record lacks relies on this reset.
    if (stream.IsLoading() && !IsCheckWalk()) ResetCameras();
    std::uint8_t head[CAMERA_HEAD_SIZE];
    // Every camera is stored, used or not; there is no state word to skip one, so the stream
    // always holds MAX_CAMERAS records.
    for (int i = 0; i < MAX_CAMERAS; ++i) {
        CameraRecord& c = TabCamera[i];
        if (stream.IsStoring()) {
            WriteCameraHead(c, head);
            stream.Write(head, sizeof head);
            SerializeTransform(stream, c.Frame());
            stream.WriteInt32(c.noise ? 1 : 0);
            continue;
        }
        ReadRaw(stream, head, sizeof head);
        if (const std::string bad = CheckCameraHead(head); !bad.empty()) Refuse("camera " + bad);
        if (IsCheckWalk()) {
            SerializeTransform(stream, Scratch());
            stream.ReadInt32();
            continue;
        }
        ReadCameraHead(c, head);
        SerializeTransform(stream, c.Frame());
        // The plane distances live in the record and in the camera object, and the object has to
        // be given the loaded ones.
        c.camera.SetNear(c.nearPlane);
        c.camera.SetFar(c.farPlane);
        // Only the presence of noise is stored, so a restored camera begins with a fresh noise
        // state.
        if (stream.ReadInt32() == 1 && !c.noise) c.noise = std::make_unique<CameraNoiseState>();
    }
    // Runs after the last record, so that the loop cannot overwrite the new targets.
    if (stream.IsLoading() && !IsCheckWalk()) RetargetCamerasToHero();
}

namespace {

// A slot table of records with a leading state word, an image of its own and
// optionally a frame.
template <std::size_t Size, typename Record, typename Write, typename Read, typename Free>
void SlotTable(CArchiveStream& stream, const char* tag, Record* table, int count, Write write, Read read,
               Free freeSlot, CTransform* (*frame)(Record&)) {
    // Each slot is a state word and, when that is not 0, an image of Size bytes, followed by a
    // pose if the table has a frame function.
    SerializeTag(stream, tag);
    std::uint8_t image[Size];
    for (int i = 0; i < count; ++i) {
        Record& r = table[i];
        if (stream.IsStoring()) {
            stream.WriteInt32(r.state);
            if (r.state == 0) continue;
            write(r, image);
            stream.Write(image, Size);
            if (frame) SerializeTransform(stream, *frame(r));
            continue;
        }
        const std::int32_t state = stream.ReadInt32();
        if (state != 0) ReadRaw(stream, image, Size);
        if (IsCheckWalk()) {
            if (state != 0 && frame) SerializeTransform(stream, Scratch());
            continue;
        }
        // A slot in use is freed first, also when the stored slot is empty, so that nothing from
        // before the load is left in it.
        if (r.state != 0) freeSlot(i);
        if (state == 0) continue;
        // The state word just tells whether a record follows and is not copied into the slot, so
        // read has to set the record's state from the image.
        if (!read(i, image)) Refuse(std::string(tag) + " record " + std::to_string(i) + " out of range");
        // The pose comes after read, which fills the record that owns the frame.
        if (frame) SerializeTransform(stream, *frame(r));
    }
}

CTransform* SoulFrame(Soul& s) {
    return &s.node;
}

} // namespace

void SerializeTabItems(CArchiveStream& stream) {
    // Dropped items have no frame in the stream. The cast is needed because the compiler cannot
    // match a bare nullptr to a parameter type that contains Record.
    SlotTable<DROPPED_ITEM_IMAGE_SIZE>(stream, "TabItems", TabItems, MAX_DROPPED_ITEMS, WriteDroppedItemImage,
                                       ReadDroppedItemImage, FreeDroppedItem,
                                       static_cast<CTransform* (*)(DroppedItem&)>(nullptr));
}

void SerializeTabSoul(CArchiveStream& stream) {
    SlotTable<SOUL_IMAGE_SIZE>(stream, "TabSoul", TabSoul, MAX_SOULS, WriteSoulImage, ReadSoulImage, FreeSoul,
                               SoulFrame);
}

namespace {

void SerializeParticleEmitterPart(CArchiveStream& stream, SfxEmitter& e) {
    float* values[8] = {&e.speed, &e.variation,     &e.life, &e.lifeVariation,
                        &e.rate,  &e.rateVariation, &e.mass, &e.massVariation};
    // The stream order differs from the order of the array above: variation, speed, rate,
    // rateVariation, life, lifeVariation, mass, massVariation. The read loop uses the same table,
    // so both directions agree.
    static constexpr int order[8] = {1, 0, 4, 5, 2, 3, 6, 7};
    if (stream.IsStoring()) {
        stream.WriteInt32(e.shape);
        SerializeVector3(stream, e.emitterSize);
        for (int i : order)
            stream.WriteFloat(*values[i]);
        SerializeTransform(stream, e.particleFrame);
        return;
    }
    const std::int32_t shape = stream.ReadInt32();
    CVector3 size{0.0f, 0.0f, 0.0f};
    SerializeVector3(stream, size);
    // Values are read into locals first, so a check walk can return without having changed the
    // emitter.
    float read[8];
    for (int i : order)
        read[i] = stream.ReadFloat();
    if (IsCheckWalk()) {
        SerializeTransform(stream, Scratch());
        return;
    }
    e.shape = shape;
    e.emitterSize = size;
    for (int i = 0; i < 8; ++i)
        *values[i] = read[i];
    SerializeTransform(stream, e.particleFrame);
}

void SerializeParticleList(CArchiveStream& stream, SfxEmitter& e, int count) {
    // One helper serves both directions, so the field list further down is written once and cannot
    // differ between storing and loading.
    auto word = [&](std::int32_t& w) {
        if (stream.IsStoring())
            stream.WriteInt32(w);
        else
            w = stream.ReadInt32();
    };
    auto fword = [&](float& f) {
        // The float travels as its raw 32 bits. On storing, the bits are copied back unchanged; on
        // loading, they are replaced by the word that was read.
        std::int32_t bits;
        std::memcpy(&bits, &f, 4);
        word(bits);
        std::memcpy(&f, &bits, 4);
    };
    // The stream does not hold the number of particles. A loading caller takes it from the
    // effect's definition, so storing and loading stay in step only while that number equals the
    // size of the stored list.
    if (stream.IsLoading()) {
        e.particles.clear();
        Particle fresh;
        fresh.state = 0;
        fresh.mass = 1.0f;
        e.particles.assign(static_cast<std::size_t>(std::max(count, 0)), fresh);
    }
    // Each particle takes 52 bytes: four words of 4 and three vectors of 12. The size test in
    // SerializeTabSfx uses this number and must change with the fields.
    for (Particle& p : e.particles) {
        word(p.state);
        fword(p.mass);
        fword(p.life);
        word(p.size);
        SerializeVector3(stream, p.position);
        SerializeVector3(stream, p.velocity);
        SerializeVector3(stream, p.force);
    }
}

// An effect number outside the table counts as having no particles, so the table is never indexed
// with it.
int ParticleCountOf(int effect) {
    if (effect < 0 || effect >= MAX_SFX_DEFS) return 0;
    return TabSfxDef[effect].particleCount;
}

} // namespace

void SerializeTabSfx(CArchiveStream& stream) {
    SerializeTag(stream, "TabSfx");
    std::uint8_t image[SFX_EMITTER_IMAGE_SIZE];
    // Takes the particle data of a check walk, since SerializeParticleList fills the emitter it is
    // given even then.
    static SfxEmitter scratch;
    for (int i = 0; i < MAX_SFX_EMITTERS; ++i) {
        SfxEmitter& e = TabSfx[i];
        if (stream.IsStoring()) {
            stream.WriteInt32(e.kind);
            if (e.kind == 0) continue;
            WriteSfxEmitterImage(e, image);
            stream.Write(image, sizeof image);
            SerializeTransform(stream, e.node);
            // Kind 6 is the one kind with emitter settings and a particle list after its pose; the
            // three paths must agree on this test.
            if (e.kind == 6) {
                SerializeParticleEmitterPart(stream, e);
                SerializeParticleList(stream, e, static_cast<int>(e.particles.size()));
            }
            continue;
        }
        const std::int32_t kind = stream.ReadInt32();
        if (kind != 0) ReadRaw(stream, image, sizeof image);
        std::int32_t effect = 0;
        std::memcpy(&effect, image + 82, 4);
        if (IsCheckWalk()) {
            if (kind == 0) continue;
            // In a check walk no record is decoded, so the effect number comes straight from byte
            // 82 of the image. It decides how many particles follow, so it must be valid before
            // the walk goes on.
            if (effect < 0 || effect >= MAX_SFX_DEFS) Refuse("effect out of range");
            SerializeTransform(stream, Scratch());
            if (kind == 6) {
                SerializeParticleEmitterPart(stream, scratch);
                const int count = ParticleCountOf(effect);
                // Tested before the list is allocated: 100 particles need 5200 bytes in the
                // stream.
                if (static_cast<std::uint64_t>(std::max(count, 0)) * 52 > stream.BytesLeft())
                    Refuse("particles beyond the stream");
                SerializeParticleList(stream, scratch, count);
                scratch.particles.clear();
            }
            continue;
        }
        // Ends the emitter now in this slot before the stored one takes its place.
        if (e.kind != 0) KillSfxEmitter(i);
        if (kind == 0) continue;
        if (!ReadSfxEmitterImage(i, image)) Refuse("TabSfx record " + std::to_string(i) + " out of range");
        e.kind = kind;
        SerializeTransform(stream, e.node);
        // The particle count comes from e.effect, so ReadSfxEmitterImage must have filled the
        // record by now.
        if (kind == 6) {
            SerializeParticleEmitterPart(stream, e);
            SerializeParticleList(stream, e, ParticleCountOf(e.effect));
        }
    }
}

void SerializeTabRealTimeLight(CArchiveStream& stream) {
    SerializeTag(stream, "TabRealTimeLight");
    std::uint8_t image[REAL_TIME_LIGHT_IMAGE_SIZE];
    for (int i = 0; i < MAX_REAL_TIME_LIGHTS; ++i) {
        RealTimeLight& l = TabRealTimeLight[i];
        std::int32_t words[4] = {};
        if (stream.IsStoring()) {
            stream.WriteInt32(l.state);
            if (l.state == 0) continue;
            WriteRealTimeLightImage(l, image);
            stream.Write(image, sizeof image);
            SerializeTransform(stream, l.light.frame);
            // The 16 bytes starting at diffuse are moved as raw words, so the values come back bit
            // for bit.
            std::memcpy(words, &l.light.diffuse, sizeof words);
            SerializeFourWords(stream, words);
            continue;
        }
        const std::int32_t state = stream.ReadInt32();
        if (state != 0) ReadRaw(stream, image, sizeof image);
        if (IsCheckWalk()) {
            if (state == 0) continue;
            // The walk must consume exactly what the store path wrote after the image: one pose
            // and four words.
            SerializeTransform(stream, Scratch());
            SerializeFourWords(stream, words);
            continue;
        }
        // A light in use is freed before its slot is filled again or left empty.
        if (l.state != 0) FreeRealTimeLight(i);
        if (state == 0) continue;
        if (!ReadRealTimeLightImage(i, image))
            Refuse("TabRealTimeLight record " + std::to_string(i) + " out of range");
        SerializeTransform(stream, l.light.frame);
        SerializeFourWords(stream, words);
        std::memcpy(&l.light.diffuse, words, sizeof words);
    }
}

void SerializeTabPersoButHeros(CArchiveStream& stream) {
    SerializeTag(stream, "TabPersoButHeros");
    static std::uint8_t image[PERSO_IMAGE_SIZE];
    // Starts at 2, so character slots 0 and 1 are neither stored nor changed here.
    for (int slot = 2; slot < MAX_PERSO; ++slot) {
        Perso& p = TabPerso[slot];
        if (stream.IsStoring()) {
            stream.WriteInt32(p.Life);
            if (p.Life == 0) continue;
            SerializePersoImage(p, image);
            stream.Write(image, sizeof image);
            SerializeTransform(stream, p.Second);
            SerializeTransform(stream, p.Root);
            continue;
        }
        // Life serves as the presence mark: a character with life 0 is this one word, without
        // image or poses.
        const std::int32_t life = stream.ReadInt32();
        if (life != 0) {
            ReadRaw(stream, image, sizeof image);
            // The image is checked in both reading modes and before the present character is
            // released, so a bad image leaves that character in place.
            if (const std::string bad = CheckPersoImage(image); !bad.empty())
                Refuse("character " + std::to_string(slot) + ": " + bad);
        }
        if (IsCheckWalk()) {
            if (life != 0) {
                SerializeTransform(stream, Scratch());
                SerializeTransform(stream, Scratch());
            }
            continue;
        }
        if (p.Life != 0) ReleaseCharacter(slot);
        p.Life = life;
        if (life == 0) continue;
        DeserializePersoImage(p, image);
        // The rebuild works from the restored fields, so it follows the image. The two poses are
        // read last, so that the rebuild cannot replace them.
        RebuildCharacterFromGen(slot);
        SerializeTransform(stream, p.Second);
        SerializeTransform(stream, p.Root);
    }
}

void SerializePtCameraman(CArchiveStream& stream) {
    SerializeTag(stream, "PtCameraman");
    std::uint8_t image[CAMERAMAN_STATE_SIZE];
    if (stream.IsStoring()) {
        stream.WriteInt32(Cameraman.slot);
        // Slot -1 means that there is no cameraman, and nothing follows it in the stream.
        if (Cameraman.slot == -1) return;
        WriteCameramanState(Cameraman, image);
        stream.Write(image, sizeof image);
        return;
    }
    const std::int32_t slot = stream.ReadInt32();
    if (slot < -1 || slot >= MAX_PERSO) Refuse("cameraman slot out of range");
    if (slot != -1) {
        ReadRaw(stream, image, sizeof image);
        if (const std::string bad = CheckCameramanState(image); !bad.empty()) Refuse("cameraman " + bad);
    }
    if (IsCheckWalk()) return;
    if (slot == -1) {
        RemoveCameraman();
        return;
    }
    // Only the image is handed over, so the slot read above serves the range check and the choice
    // between removing and applying.
    ApplyCameramanState(image);
}

// --- the stream --------------------------------------------------------------------------------

void (*LevelTablesProgress)(int percent) = SetLoadingProgress;

// The order of these calls is the stream's format, so a table can be moved or added only together
// with every reader of older streams. Progress is shown in five steps: from 70 to 95 the step is 5
// and the values are 70, 75, 80, 85, 90 and 95.
void SerializeLevelTables(CArchiveStream& stream, int from, int to) {
    const bool progress = from < to && !IsCheckWalk();
    const int step = (to - from) / 5;
    int p = from;
    auto show = [&](int value) {
        if (progress) LevelTablesProgress(value);
    };
    // SerializeLevelState applies what it reads, so a check walk uses the separate walker.
    if (IsCheckWalk())
        CheckLevelStateRecord(stream);
    else
        SerializeLevelState(stream);
    // Has to run before SerializeTabTraject fills the followers, or it would undo them.
    if (stream.IsLoading() && !IsCheckWalk()) InitAllTraject();
    show(p);
    p += step;
    SerializeTagBackground(stream);
    SerializeTabObjAction(stream);
    SerializeTabObjAnims(stream);
    show(p);
    p += step;
    SerializeTabTraject(stream);
    SerializeCamZone(stream);
    SerializeColZone(stream);
    show(p);
    p += step;
    SerializeTabKvxCamera(stream);
    SerializeTabItems(stream);
    SerializeTabSoul(stream);
    SerializeTabSfx(stream);
    SerializeTabRealTimeLight(stream);
    show(p);
    p += step;
    SerializeTabPersoButHeros(stream);
    show(p);
    // The cameraman refers to a character slot, so it comes after the characters have been
    // restored.
    SerializePtCameraman(stream);
    show(p + step);
}

// The globals come first because LoadLevelState needs the level number before it can build the
// scene that the tables are laid over. The equal progress bounds keep the loading screen still.
void StoreLevelState(CArchiveStream& stream) {
    SerializePartialGlobals(stream);
    SerializeLevelTables(stream, 0, 0);
}

namespace {

// The bullets stuck in scene objects when a level is built: only a loaded
// save leaves any (a level change frees every bullet first), and they belong
// to the level about to be built, whose release would free them.
struct KeptBullet {
    int slot;
    std::uint8_t image[BULLET_IMAGE_SIZE];
    CVector3 position[2];
    CQuaternion rotation[2];
};

// Copies each bullet stuck in a scene object to a list and frees its slot. Call it just before
// LoadLevelScene, and PutBackSceneBullets right after.
std::vector<KeptBullet> SetAsideSceneBullets() {
    std::vector<KeptBullet> kept;
    for (int i = 0; i < MAX_BULLETS; ++i) {
        Bullet& b = TabBullet[i];
        if (b.state != BULLET_STUCK || b.linkKind != BULLET_LINK_OBJECT) continue;
        KeptBullet& k = kept.emplace_back();
        k.slot = i;
        WriteBulletImage(b, k.image);
        CTransform* nodes[2] = {&b.node, &b.display};
        for (int n = 0; n < 2; ++n) {
            // Poses are taken relative to the root, before Detach, because the parent nodes are
            // about to be destroyed.
            nodes[n]->GetPosition(k.position[n], *Zarngen::RootTransform);
            nodes[n]->GetRotation(k.rotation[n], *Zarngen::RootTransform);
            nodes[n]->Detach(true);
        }
        // Marked free so that the release at the start of LoadLevelScene finds no stuck bullet
        // here to free.
        b.state = BULLET_FREE;
        b.linkKind = BULLET_LINK_NONE;
        b.linkIndex = -1;
    }
    return kept;
}

void PutBackSceneBullets(const std::vector<KeptBullet>& kept) {
    for (const KeptBullet& k : kept) {
        // If the image is not accepted, that bullet stays free and the others are still restored.
        if (!ReadBulletImage(k.slot, k.image)) continue;
        Bullet& b = TabBullet[k.slot];
        CTransform* nodes[2] = {&b.node, &b.display};
        for (int n = 0; n < 2; ++n) {
            // Sets the bullet's place relative to the root; the link to its scene object is made
            // later by ReattachBullets.
            nodes[n]->SetPosition(*Zarngen::RootTransform, k.position[n]);
            nodes[n]->SetRotation(*Zarngen::RootTransform, k.rotation[n]);
        }
    }
}

} // namespace

// Puts a level together in an order that matters: the globals give the level number, the scene
// gives the objects, the stored tables overwrite the fresh ones, and the attachments come last.
// Errors from the stream are not caught here, so the caller has to handle them.
void LoadLevelState(CArchiveStream& stream) {
    BeginLoading(false);
    SetLoadingProgress(0);
    SerializePartialGlobals(stream);
    const std::vector<KeptBullet> kept = SetAsideSceneBullets();
    LoadLevelScene(CurrentLevel, 0, 40);
    PutBackSceneBullets(kept);
    InitAllObjAnims(CurrentLevel);
    SetLoadingProgress(50);
    SetLoadingProgress(60);
    // The doors are built from the new scene before SerializeLevelTables, which then replaces
    // their state with the stored one.
    BuildDoorTable();
    SetLoadingProgress(70);
    SerializeLevelTables(stream, 70, 95);
    // Attaching has to wait until cameras, characters, souls and scene objects are restored, since
    // any of them can be a parent.
    ReattachSfxEmitters();
    ReattachRealTimeLights();
    ReattachBullets();
    PlaceHeroWeaponModel();
    SetLoadingProgress(100);
    EndLoading();
    LevelJustLoaded = 1;
}

namespace {

// Reads the level's scene file from its own archive, leaving the archive set
// as it was, and counts the instances the level build would give a mesh.
int CountSceneMeshInstances(int level) {
    Zarngen::CGtzArchive* const selected = ArchiveSet[ARCHIVE_CURRENT];
    // The destructor selects the former archive again on every way out, including the early
    // returns and exceptions.
    struct Restore {
        Zarngen::CGtzArchive* archive;
        ~Restore() { SelectArchive(archive); }
    } restore{selected};
    try {
        SelectArchive(nullptr);
        GenFile levels;
        std::string levelsPath = "DATAS/GENs/LEVELS.GEN";
        if (!levels.Open(levelsPath) || !levels.HasSection("LEVEL", level)) return -1;
        levels.SelectSection("LEVEL", level);
        std::string scenePath = levels.GetString("L_FILENAME").value_or(std::string());
        levels.Close();
        ReplaceExtension(scenePath, ".DB");
        char archivePath[64];
        std::snprintf(archivePath, sizeof archivePath, ArchiveRowOf(ArchiveId::Level).dataPath, level);
        // The archive is read through a file and an archive object of its own, so the one open for
        // the running level is not replaced.
        std::unique_ptr<platform::CFile> file = OpenForRead(archivePath);
        if (!file) return -1;
        Zarngen::CFileDevice device(*file);
        Zarngen::CGtzArchive archive;
        {
            CArchiveStream stream(device, CArchiveStream::Mode::Load);
            archive.Serialize(stream);
        }
        SelectArchive(&archive);
        Zarngen::CSceneDb scene;
        OpenDataFile(scenePath, scene);
        int count = 0;
        Zarngen::WalkChildNodes(scene, std::string(), [&](const Zarngen::DbNode& node) {
            // Counts by the same rule as the build: a node that passes the skeleton filter and
            // whose mesh is in the scene. The result has to equal the size LevelPairs would have.
            if (IsNotSkeletonNode(node) && scene.meshes.count(node.meshName)) ++count;
        });
        return count;
    } catch (const std::exception&) {
        // Every failure becomes -1, which SerializeTagBackground refuses during a check walk.
        return -1;
    }
}

} // namespace

// Held in a pointer so that another counter can be put in its place. CheckLevelStateStream treats
// a null pointer as an unknown count.
int (*CountLevelMeshInstances)(int level) = CountSceneMeshInstances;

void CheckLevelStateStream(std::span<const std::uint8_t> bytes, int expectedLevel) {
    Zarngen::CMemoryDevice device(bytes, "level state");
    CArchiveStream stream(device, CArchiveStream::Mode::Load);
    // From here until the function is left, by return or by throw, the table functions read
    // without applying.
    StreamCheckWalk walk;
    try {
        // The globals are read here by hand, because the level number is needed to count the mesh
        // instances and SerializePartialGlobals does not return it.
        SerializeTag(stream, "Partials Globals");
        const std::uint8_t level = stream.ReadUInt8();
        if (level >= LEVEL_COUNT) Refuse("level " + std::to_string(level) + " out of range");
        // A negative expectedLevel accepts a stream of any level.
        if (expectedLevel >= 0 && level != expectedLevel) Refuse("the stream holds another level");
        ReadBoundedString(stream, ENTRY_ROOM_LIMIT, "entry room");
        ReadBoundedString(stream, GLOBAL_TAG_LIMIT, "room tag string");
        stream.ReadInt32();
        // For the level now loaded the count is already known, so its scene file need not be read
        // again.
        if (level == CurrentLevel && LevelObject3D >= 0)
            CheckedMeshCount = static_cast<int>(LevelPairs.size());
        else
            CheckedMeshCount = CountLevelMeshInstances ? CountLevelMeshInstances(level) : -1;
        SerializeLevelTables(stream, 0, 0);
        // Bytes left over mean that the walk and the writer disagree about the format, even if
        // every single field was accepted.
        if (stream.BytesLeft() != 0) Refuse("bytes after the level tables");
    } catch (const Zarngen::CException&) {
        // Turns the engine's exception into the same type that the other refusals throw, so
        // callers have one kind of error to handle for a bad stream.
        Refuse("the level state ends early");
    }
}

// --- re-attaching ------------------------------------------------------------------------------

namespace {

// A null or empty name finds nothing, which lets ParentFor fall back to the owner's own node.
template <typename Owner> CTransform* FindNamed(Owner& root, const char* name) {
    if (!name || !*name) return nullptr;
    return Zarngen::FindSubObject(root, std::string(name));
}

// The parent node of an attach mode, or nullptr to leave the frame alone.
CTransform* ParentFor(int mode, int owner, const char* nodeName) {
    switch (mode) {
    case 1:
        return owner >= 0 && owner < MAX_CAMERAS ? &TabCamera[owner].Frame() : nullptr;
    case 2:
        // A character slot with life 0 is free, so nothing can be attached to it.
        if (owner < 0 || owner >= MAX_PERSO || TabPerso[owner].Life == 0) return nullptr;
        // The model's named nodes: its bones, then its parts.
        if (CTransform* n = FindNamed(TabPerso[owner].Root, nodeName)) return n;
        if (CTransform* n = FindNamed(TabPerso[owner].Second, nodeName)) return n;
        // Without a matching bone or part, the attachment goes to the torso.
        return TabPerso[owner].Torso;
    case 3: {
        // The name is tried first; if it is not found, owner is taken as a position in the render
        // list, so that 2 means the third part.
        if (CTransform* n = FindNamed(LevelRenderRoot, nodeName)) return n;
        int position = 0;
        for (Zarngen::MeshPart& part : LevelRenderRoot.parts)
            if (position++ == owner) return &part;
        return nullptr;
    }
    case 6:
        return owner >= 0 && owner < MAX_BULLETS ? BulletDisplayNode(owner) : nullptr;
    case 8:
        return owner >= 0 && owner < MAX_SOULS ? &TabSoul[owner].node : nullptr;
    case 9: {
        // A weapon without a model slot has no model to hang anything on.
        if (owner < 0 || owner >= MAX_WEAPON_DEFS || TabWeaponDef[owner].modelSlot < 0) return nullptr;
        if (CTransform* n = FindNamed(TabWeaponDef[owner].model, nodeName)) return n;
        return &TabWeaponDef[owner].model;
    }
    default:
        return nullptr;
    }
}

} // namespace

// Without a parent, an emitter keeps the pose that the stream gave it relative to the root.
void ReattachSfxEmitters() {
    for (int i = 0; i < MAX_SFX_EMITTERS; ++i) {
        SfxEmitter& e = TabSfx[i];
        if (e.kind == 0) continue;
        // Mode 4 has no parent in ParentFor, so such emitters are ended instead of being attached.
        if (e.attachMode == 4) {
            KillSfxEmitter(i);
            continue;
        }
        if (CTransform* parent = ParentFor(e.attachMode, e.owner, e.nodeName))
            e.node.SetParent(*parent, true);
    }
}

void ReattachRealTimeLights() {
    for (int i = 0; i < MAX_REAL_TIME_LIGHTS; ++i) {
        RealTimeLight& l = TabRealTimeLight[i];
        if (l.state == 0) continue;
        // Lights with mode 4 are freed for the same reason as the emitters above.
        if (l.attachMode == 4) {
            FreeRealTimeLight(i);
            continue;
        }
        if (CTransform* parent = ParentFor(l.attachMode, l.owner, l.name))
            l.light.frame.SetParent(*parent, true);
    }
}

void ReattachBullets() {
    for (int i = 0; i < MAX_BULLETS; ++i) {
        Bullet& b = TabBullet[i];
        // The link word is the bullet's attach mode, the link index its owner.
        if (b.state == 0 || (b.linkKind != BULLET_LINK_CHARACTER && b.linkKind != BULLET_LINK_OBJECT))
            continue;
        // Passing the link kind as a mode works only while the two bullet link constants have the
        // numbers that ParentFor uses for characters and scene objects. Only the bullet's node
        // gets the parent; its display node is not touched here.
        if (CTransform* parent = ParentFor(b.linkKind, b.linkIndex, b.stuckNode))
            b.node.SetParent(*parent, true);
    }
}

} // namespace Brask
