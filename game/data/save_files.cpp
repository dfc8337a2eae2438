/*
 * Stores and loads whole saved games, with most functions serving both directions by asking the
 * stream which one it is in. A save is the header and thumbnail, one entry per level, then the
 * global tables, and the order of the calls is the layout of the file. LoadGameFile runs the bytes
 * twice: first under a StreamCheckWalk, where values are read and tested but not applied, then for
 * real once the whole file has passed. A change to a record must therefore keep the store, the
 * check and the load consuming the same bytes.
 */
#include "game/data/save_files.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <stdexcept>

#include "engine/core/direct_draw_surface.h"
#include "engine/core/dx_registry.h"
#include "engine/core/exception.h"
#include "engine/core/stream_device.h"
#include "frontend/menu/menu_tree.h"
#include "frontend/text/text_manager.h"
#include "game/combat/bullets.h"
#include "game/combat/door_use.h"
#include "game/combat/doors.h"
#include "game/combat/hero_aim.h"
#include "game/combat/hero_weapons.h"
#include "game/combat/real_time_lights.h"
#include "game/data/game_tables.h"
#include "game/data/level_change.h"
#include "game/data/level_objects.h"
#include "game/data/level_state_stream.h"
#include "game/data/trajectories.h"
#include "game/data/weapon_defs.h"
#include "game/session/carried_items.h"
#include "game/session/game_session.h"
#include "game/session/hero_control.h"
#include "game/session/hero_feet.h"
#include "game/session/hero_forms.h"
#include "game/session/hero_record.h"
#include "game/session/hero_requests.h"
#include "game/session/new_game.h"
#include "game/session/perso.h"
#include "game/session/wings.h"
#include "game/view/camera_cuts.h"
#include "game/view/camera_drone.h"
#include "game/view/hud.h"
#include "game/view/view_rows.h"
#include "media/sound/sound_system.h"
#include "platform/system/file_system.h"

namespace Brask {

using Zarngen::CArchiveStream;
using Zarngen::CQuaternion;
using Zarngen::CTransform;
using Zarngen::CVector3;

SaveHeaderRecord SaveHeader;
SaveThumbnailPicture SaveThumbnail;
// The name RunPendingGameLoad hands to LoadGameFile; it must be a slot file name by the time that
// runs.
std::string PendingLoadName;

namespace {

// Words the save keeps whose owners keep no global of their own yet.
struct SaveOnlyWords {
    // SerializeGlobals fills these from a loaded file and writes them out with the next save, so
    // their values survive a load followed by a save.
    std::int32_t heroKilled = 0;
    std::int32_t globalTrajectories = 0;
    std::int32_t heroGaugeSlide = 0;
    CVector3 quakeOffset{0.0f, 0.0f, 0.0f};
    CQuaternion quakeTilt{0.0f, 0.0f, 0.0f, 1.0f};
} SaveOnly;

// The text thrown here is what CheckSaveBytes returns as the reason, so it should read as one.
[[noreturn]] void Refuse(const std::string& what) {
    throw std::runtime_error(what);
}

// Slot files and the levels' temporary files both live in this folder.
std::filesystem::path WorkingPath(const std::string& name) {
    return platform::RootFolder(platform::PathRoot::Data) / name;
}

[[noreturn]] void FailSave(const std::string& name) {
    throw std::runtime_error("Unable to save the game " + name);
}

[[noreturn]] void FailRead(const std::string& name) {
    throw std::runtime_error("Unable to read the saved game " + name);
}

// Reads a record's fields into staging values; the globals change only when
// the whole record was read and the walk applies.
class FieldWalk {
  public:
    explicit FieldWalk(CArchiveStream& stream) : m_stream(stream) {}

    void Int(std::int32_t& value) { Field(value, &CArchiveStream::ReadInt32, &CArchiveStream::WriteInt32); }
    void Float(float& value) { Field(value, &CArchiveStream::ReadFloat, &CArchiveStream::WriteFloat); }
    // Kept as a double in memory but as a float in the file, so a save rounds it. Unlike the other
    // number methods it leaves m_last alone, so a range check cannot follow it.
    void FloatOfDouble(double& value) {
        if (m_stream.IsStoring()) {
            m_stream.WriteFloat(static_cast<float>(value));
            return;
        }
        const float read = m_stream.ReadFloat();
        m_apply.push_back([&value, read] { value = read; });
    }
    void Double(double& value) { Field(value, &CArchiveStream::ReadDouble, &CArchiveStream::WriteDouble); }
    void Vector(CVector3& value) {
        CVector3 copy = value;
        SerializeVector3(m_stream, copy);
        // The queued step holds a reference to the caller's variable, which must still exist when
        // Apply runs; the value read is held by copy.
        if (m_stream.IsLoading()) m_apply.push_back([&value, copy] { value = copy; });
    }
    void Rotation(CQuaternion& value) {
        CQuaternion copy = value;
        SerializeQuaternion(m_stream, copy);
        if (m_stream.IsLoading()) m_apply.push_back([&value, copy] { value = copy; });
    }
    void Text(std::string& value, std::size_t limit, const char* what) {
        if (m_stream.IsStoring()) {
            m_stream.WriteString(value);
            return;
        }
        std::string read = ReadBoundedString(m_stream, limit, what);
        m_apply.push_back([&value, read] { value = read; });
    }
    void Text(char* buffer, std::size_t size, std::size_t limit, const char* what) {
        if (m_stream.IsStoring()) {
            // The length search stops at the buffer's size, so a text that fills the buffer
            // without a closing zero is not read past its end.
            m_stream.WriteString(std::string(buffer, strnlen(buffer, size)));
            return;
        }
        std::string read = ReadBoundedString(m_stream, limit, what);
        // The buffer is cleared first and the last byte is left out of the copy, so the result is
        // closed by a zero. With a buffer of 8, a text of 10 characters keeps its first 7.
        m_apply.push_back([buffer, size, read] {
            std::memset(buffer, 0, size);
            std::memcpy(buffer, read.data(), std::min(read.size(), size - 1));
        });
    }
    // Runs the queued assignments in the order the fields were read. While storing, nothing has
    // been queued.
    void Apply() {
        if (IsCheckWalk()) return;
        for (auto& apply : m_apply)
            apply();
    }

  private:
    // The value is stored straight away, but on loading it is queued and noted in m_last. The
    // record's checks must read m_last, since the variable itself keeps its old value until Apply.
    template <typename T, typename R, typename W> void Field(T& value, R read, W write) {
        if (m_stream.IsStoring()) {
            (m_stream.*write)(value);
            return;
        }
        const T got = static_cast<T>((m_stream.*read)());
        m_apply.push_back([&value, got] { value = got; });
        m_last = static_cast<double>(got);
    }

  public:
    // Set by Int, Float and Double while loading, and left as it was by the other methods, so a
    // test must come right after the field it concerns. A double holds each 32-bit integer
    // exactly.
    double m_last = 0.0; // the last number read

  private:
    CArchiveStream& m_stream;
    std::vector<std::function<void()>> m_apply;
};

} // namespace

void ResetSaveFiles() {
    SaveHeader = SaveHeaderRecord{};
    SaveThumbnail = SaveThumbnailPicture{};
    PendingLoadName.clear();
    SaveOnly = SaveOnlyWords{};
}

// Slot 3 gives "Slot3.kvx". IsSaveFileName compares against this same function, so a change here
// also changes which files can be loaded.
std::string SaveSlotFileName(int slot) {
    return "Slot" + std::to_string(slot) + ".kvx";
}

// --- header and thumbnail ------------------------------------------------------------------------

void SerializeThumbnail(CArchiveStream& stream) {
    std::uint8_t bytes[THUMBNAIL_BYTES];
    if (stream.IsStoring()) {
        for (std::size_t i = 0; i < SaveThumbnail.pixels.size(); ++i) {
            // Low byte first, whatever the byte order of the machine: pixel 0xF81F is written as
            // 0x1F, 0xF8. The buffer must hold two bytes for each pixel.
            bytes[2 * i] = static_cast<std::uint8_t>(SaveThumbnail.pixels[i] & 0xFF);
            bytes[2 * i + 1] = static_cast<std::uint8_t>(SaveThumbnail.pixels[i] >> 8);
        }
        stream.Write(bytes, sizeof bytes);
        return;
    }
    if (stream.BytesLeft() < sizeof bytes) Refuse("the thumbnail ends early");
    stream.Read(bytes, sizeof bytes);
    // The bytes have already been taken from the stream, so a check walk leaves it at the same
    // place as a load does.
    if (IsCheckWalk()) return;
    for (std::size_t i = 0; i < SaveThumbnail.pixels.size(); ++i)
        SaveThumbnail.pixels[i] = static_cast<std::uint16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    SaveThumbnail.present = true;
}

void SerializeSaveHeader(CArchiveStream& stream, SaveHeaderRecord& header) {
    if (stream.IsStoring()) {
        stream.WriteInt32(header.format);
        stream.WriteString(header.label);
        // An empty string holds the place of the spare field, which the load reads back and
        // clears.
        stream.WriteString(std::string());
        stream.WriteDouble(header.playTime);
    } else {
        stream.ReadInt32();
        std::string label = ReadBoundedString(stream, 255, "save label");
        ReadBoundedString(stream, 255, "spare string");
        const double playTime = stream.ReadDouble();
        // The strings and the time are read into locals first, so the header stays as it was when
        // one of them fails to read.
        if (!IsCheckWalk()) {
            header.label = std::move(label);
            header.spare.clear();
            header.playTime = playTime;
        }
    }
    // The picture goes to the global SaveThumbnail, not into the header passed in, and stands last
    // in the header part of the file.
    SerializeThumbnail(stream);
}

namespace {

// Brings one colour channel to the wanted number of bits. Eight bits of value 200 cut to 5 give
// 200 >> 3 = 25; five bits of value 31 widened to 6 give 62, as the new low bit is zero. A format
// without the channel gives 0.
std::uint32_t Channel(std::uint32_t pixel, std::uint32_t mask, int bits) {
    if (!mask) return 0;
    const std::uint32_t value = (pixel & mask) >> Zarngen::MaskShift(mask);
    const std::uint32_t width = Zarngen::MaskBitCount(mask);
    if (width >= static_cast<std::uint32_t>(bits)) return value >> (width - bits);
    return value << (bits - width);
}

} // namespace

void CaptureSaveThumbnail() {
    // Black comes first, so a missing back buffer or a pixel size outside 1 to 4 bytes still
    // leaves a whole picture to save.
    SaveThumbnail.pixels.fill(0);
    SaveThumbnail.present = true;
    Zarngen::CDirectDrawSurface& back = Zarngen::DirectXRegistry.BackBufferSurface;
    if (!Zarngen::DirectXRegistry.backBuffer) return;
    const bool locked = Zarngen::LockImageIfNeeded(back, Zarngen::IMAGE_LOCK_READ);
    const Zarngen::CPixelFormat& format = back.format;
    const std::uint32_t bytes = format.BytesPerPixel();
    if (back.bits && back.width > 0 && back.height > 0 && bytes >= 1 && bytes <= 4) {
        for (int y = 0; y < THUMBNAIL_SIZE; ++y) {
            // Picks the nearest source row without blending. Multiplying before dividing keeps the
            // fraction: halfway down the thumbnail, a back buffer 480 high is read at row 240. The
            // last row stays below the height.
            const std::uint8_t* row = back.Row(static_cast<std::uint32_t>(y) * back.height / THUMBNAIL_SIZE);
            for (int x = 0; x < THUMBNAIL_SIZE; ++x) {
                const std::uint32_t sx = static_cast<std::uint32_t>(x) * back.width / THUMBNAIL_SIZE;
                std::uint32_t pixel = 0;
                // Copying just the pixel's own bytes into a zeroed word serves 1 to 4 bytes alike,
                // and does not need the row to be aligned.
                std::memcpy(&pixel, row + sx * bytes, bytes);
                const std::uint32_t r = Channel(pixel, format.maskR, 5);
                const std::uint32_t g = Channel(pixel, format.maskG, 6);
                const std::uint32_t b = Channel(pixel, format.maskB, 5);
                // Five bits of red, six of green and five of blue: red 31, green 0 and blue 31
                // make 0xF81F.
                SaveThumbnail.pixels[static_cast<std::size_t>(y * THUMBNAIL_SIZE + x)] =
                    static_cast<std::uint16_t>((r << 11) | (g << 5) | b);
            }
        }
    }
    Zarngen::UnlockLockedImage(back, locked);
}

void CopyThumbnailToTexture(std::vector<std::uint16_t>& texture) {
    texture.assign(SaveThumbnail.pixels.begin(), SaveThumbnail.pixels.end());
}

// The pixels stay; just the mark that a picture is there is taken away.
void ReleaseSaveThumbnail() {
    SaveThumbnail.present = false;
}

// --- global tables -------------------------------------------------------------------------------

void SerializeGlobals(CArchiveStream& stream) {
    SerializeTag(stream, "Globals");
    FieldWalk w(stream);
    w.Int(FrameCounter);
    w.Float(HeroUseDelay);
    w.Int(HeroUseBusy);
    w.Float(LookDeltaYaw);
    w.Float(LookDeltaPitch);
    w.Float(HeroAim.headPitch);
    w.Float(HeroAim.headYaw);
    w.Float(HeroAim.torsoPitch);
    w.Float(HeroAim.torsoYaw);
    w.Text(MessageLineText, MESSAGE_TEXT_LIMIT, "message line");
    w.FloatOfDouble(MessageLineTime);
    w.Int(TimeScaleLevel);
    // Tests the number just read, because TimeScaleLevel still holds the running game's value at
    // this point.
    if (stream.IsLoading() && (w.m_last < 0 || w.m_last >= TIME_SCALE_LEVELS))
        Refuse("time scale out of range");
    w.Double(FrameStartStamp);
    w.Double(FrameTime);
    w.Double(RemeasureStamp);
    w.Double(GameClock.FrozenAt);
    w.Int(ReplayRunning);
    w.Int(ReplayFollower);
    // Set aside because the next Int overwrites m_last. This one is tested a few lines down, while
    // the camera and character numbers wait for CheckViewGlobals at the end.
    const double replayFollower = w.m_last;
    w.Int(ReplayCharacter);
    const double replayCharacter = w.m_last;
    w.Int(ReplaySavedCamera);
    const double replayCamera = w.m_last;
    if (stream.IsLoading() && (replayFollower < -1 || replayFollower >= 100))
        Refuse("replay follower out of range");
    w.Int(HeroControlEnabled);
    w.Int(FormSwitchHadGod);
    w.Int(SaveOnly.heroKilled);
    w.Int(FormSwitchRunning);
    w.Int(DroneViewOn);
    w.Float(DroneSpeed);
    w.Float(DronePitchRate);
    w.Float(DroneYawRate);
    w.Int(MovedGeometryPending);
    w.Int(LastDoor.object);
    w.Vector(LastDoor.point);
    w.Text(LastDoor.name, sizeof LastDoor.name, DOOR_PROBE_NAME_LIMIT, "door probe name");
    w.Int(CurrentHeroForm);
    if (stream.IsLoading() && w.m_last != 0 && w.m_last != 1) Refuse("hero form out of range");
    w.Int(HeroMoving);
    w.Int(RunLock);
    w.Int(ZoneCameraSwitch);
    w.Int(LowestOfferedCamera);
    w.Int(OnAirCameraNumber);
    const double onAir = w.m_last;
    w.Float(WingSize);
    w.Float(WingSizeDest);
    w.Float(WingTime);
    w.Vector(FlySmoothVelocity);
    w.Vector(FlyVelocity);
    w.Float(FlySmoothLean);
    w.Float(FlightLean);
    w.Int(InventoryChosenIndex);
    if (stream.IsLoading() && (w.m_last < -1 || w.m_last >= MAX_CARRIED_ITEMS))
        Refuse("chosen item out of range");
    w.Int(InventoryChosen);
    w.Int(ItemUseTimerRunning);
    w.Int(UsedItem);
    w.Float(ItemUseTimer);
    w.Int(PendingWeapon);
    // An index, so MAX_WEAPON_DEFS itself is refused, while -1 is let through.
    if (stream.IsLoading() && (w.m_last < -1 || w.m_last >= MAX_WEAPON_DEFS))
        Refuse("pending weapon out of range");
    w.Float(Earthquake.ramp);
    w.Float(Earthquake.hold);
    w.Float(Earthquake.amplitude);
    w.Float(Earthquake.decay);
    w.Float(Earthquake.elapsed);
    w.Int(Earthquake.state);
    if (stream.IsLoading() && (w.m_last < 0 || w.m_last > 3)) Refuse("earthquake phase out of range");
    w.Vector(SaveOnly.quakeOffset);
    w.Rotation(SaveOnly.quakeTilt);
    w.Int(SaveOnly.globalTrajectories);
    w.Int(TrajectCount);
    // A count, not an index, so MAX_TRAJECTORIES itself is a legal value here.
    if (stream.IsLoading() && (w.m_last < 0 || w.m_last > MAX_TRAJECTORIES))
        Refuse("trajectory count out of range");
    w.Int(Running);
    w.Int(ForwardTap.State);
    if (stream.IsLoading() && (w.m_last < 0 || w.m_last > 2)) Refuse("double tap state out of range");
    w.Int(BackwardTap.State);
    if (stream.IsLoading() && (w.m_last < 0 || w.m_last > 2)) Refuse("double tap state out of range");
    w.Float(HeroGaugeTimer);
    w.Int(SaveOnly.heroGaugeSlide);
    w.Int(CameraCutRunning);
    w.Int(CutSavedCamera);
    const double cutCamera = w.m_last;
    w.Int(CutSavedLookedAt);
    const double cutLookedAt = w.m_last;
    w.Float(CutTime);
    w.Float(LeftLegBend);
    w.Float(RightLegBend);
    w.Int(Difficulty);
    if (stream.IsLoading() && (w.m_last < 0 || w.m_last > 3)) Refuse("difficulty out of range");
    // The walk has already written its fields, so storing just adds the table and leaves before
    // the load's checks.
    if (stream.IsStoring()) {
        for (std::int32_t word : GameTable)
            stream.WriteInt32(word);
        return;
    }
    // The table does not go through the walk, so it gets its own staging copy and is moved to
    // GameTable after the last check has passed.
    std::int32_t table[GAME_TABLE_SIZE];
    for (std::int32_t& word : table)
        word = stream.ReadInt32();
    const std::string bad =
        CheckViewGlobals(static_cast<int>(onAir), static_cast<int>(cutCamera), static_cast<int>(cutLookedAt),
                         static_cast<int>(replayCamera), static_cast<int>(replayCharacter));
    if (!bad.empty()) Refuse("view words: " + bad);
    if (IsCheckWalk()) return;
    w.Apply();
    std::memcpy(GameTable, table, sizeof table);
    // Must follow Apply, which is what puts the loaded value into Difficulty; earlier it would
    // pass on the old one.
    SetDifficultyFactors(Difficulty);
}

void SerializeTabMonitor(CArchiveStream& stream) {
    SerializeTag(stream, "TabMonitor");
    std::uint8_t rows[MAX_VIEW_ROWS][VIEW_ROW_SIZE];
    if (stream.IsStoring()) {
        for (int i = 0; i < MAX_VIEW_ROWS; ++i) {
            WriteViewRow(TabMonitor[i], rows[i]);
            stream.Write(rows[i], VIEW_ROW_SIZE);
        }
        return;
    }
    if (stream.BytesLeft() < sizeof rows) Refuse("the view rows end early");
    stream.Read(rows, sizeof rows);
    // All rows are tested before the first one is applied, so a bad row cannot leave TabMonitor
    // half replaced.
    for (int i = 0; i < MAX_VIEW_ROWS; ++i)
        if (const std::string bad = CheckViewRow(rows[i]); !bad.empty()) Refuse("view row: " + bad);
    if (IsCheckWalk()) return;
    // The old rows are shut down before their contents are overwritten, and the layout comes last
    // because it needs the whole new set.
    DeactivateViewRows();
    for (int i = 0; i < MAX_VIEW_ROWS; ++i)
        ReadViewRow(TabMonitor[i], rows[i]);
    LayoutViewRows();
}

void SerializeTabBullet(CArchiveStream& stream) {
    SerializeTag(stream, "TabBullet");
    std::uint8_t image[BULLET_IMAGE_SIZE];
    CTransform scratch;
    for (int i = 0; i < MAX_BULLETS; ++i) {
        if (stream.IsStoring()) {
            stream.WriteInt32(TabBullet[i].state);
            // An empty slot costs one word in the file; a used one adds its image and two
            // transforms. The load decides by the same word how much to read.
            if (TabBullet[i].state == 0) continue;
            WriteBulletImage(TabBullet[i], image);
            stream.Write(image, sizeof image);
            SerializeTransform(stream, TabBullet[i].node);
            SerializeTransform(stream, TabBullet[i].display);
            continue;
        }
        const std::int32_t state = stream.ReadInt32();
        if (state != 0) {
            if (stream.BytesLeft() < sizeof image) Refuse("a bullet ends early");
            stream.Read(image, sizeof image);
            if (const std::string bad = CheckBulletImage(image); !bad.empty()) Refuse("bullet: " + bad);
        }
        if (IsCheckWalk()) {
            // The check walk reads both transforms into a scratch one, which moves the stream on
            // without touching a bullet of the running game.
            if (state != 0) {
                SerializeTransform(stream, scratch);
                SerializeTransform(stream, scratch);
            }
            continue;
        }
        // Frees the old bullet even when the saved slot is empty; otherwise a bullet from before
        // the load would remain in it.
        if (TabBullet[i].state != 0) FreeBullet(i);
        if (state == 0) continue;
        if (!ReadBulletImage(i, image)) Refuse("bullet " + std::to_string(i) + " refused");
        SerializeTransform(stream, TabBullet[i].node);
        SerializeTransform(stream, TabBullet[i].display);
    }
}

void SerializeTabInvent(CArchiveStream& stream) {
    SerializeTag(stream, "TabInvent");
    std::uint8_t head[CARRIED_ITEM_HEAD_SIZE];
    CTransform frame; // the entry's display frame: the screen places it anew
    if (stream.IsStoring()) {
        stream.WriteInt32(Inventory.Count);
        for (int ring = 0; ring < INVENTORY_RINGS; ++ring)
            stream.WriteInt32(Inventory.RingCounts[ring]);
        for (int i = 0; i < std::clamp(Inventory.Count, 0, MAX_CARRIED_ITEMS); ++i) {
            SerializeCarriedItemHead(Inventory.Entries[i], head);
            stream.Write(head, sizeof head);
            SerializeTransform(stream, frame);
        }
        return;
    }
    const std::int32_t count = stream.ReadInt32();
    // Tested before the count sizes the buffer below, so neither a negative nor an oversized
    // number gets that far.
    if (count < 0 || count > MAX_CARRIED_ITEMS) Refuse("carried item count out of range");
    std::int32_t rings[INVENTORY_RINGS];
    for (std::int32_t& ring : rings) {
        ring = stream.ReadInt32();
        if (ring < 0 || ring > count) Refuse("ring count out of range");
    }
    // The entries wait here until the last one has been checked, so the inventory is changed as a
    // whole or not at all.
    std::vector<std::uint8_t> heads(static_cast<std::size_t>(count) * CARRIED_ITEM_HEAD_SIZE);
    for (int i = 0; i < count; ++i) {
        std::uint8_t* entry = heads.data() + static_cast<std::size_t>(i) * CARRIED_ITEM_HEAD_SIZE;
        if (stream.BytesLeft() < CARRIED_ITEM_HEAD_SIZE) Refuse("a carried item ends early");
        stream.Read(entry, CARRIED_ITEM_HEAD_SIZE);
        if (const std::string bad = CheckCarriedItemHead(entry); !bad.empty()) Refuse("carried item: " + bad);
        // Puts this one transform in check mode so that its bytes are just passed over. The object
        // ends with the loop body, so the IsCheckWalk test after the loop again answers for the
        // caller.
        StreamCheckWalk frameOnly;
        SerializeTransform(stream, frame);
    }
    if (IsCheckWalk()) return;
    Inventory.Count = count;
    for (int ring = 0; ring < INVENTORY_RINGS; ++ring)
        Inventory.RingCounts[ring] = rings[ring];
    for (int i = 0; i < count; ++i)
        DeserializeCarriedItemHead(Inventory.Entries[i],
                                   heads.data() + static_cast<std::size_t>(i) * CARRIED_ITEM_HEAD_SIZE);
}

namespace {

// The weapon model of hero form 0 hangs at its node again.
void RestoreHeroWeaponModel() {
    const int weapon = TabPerso[0].DefaultWeapon;
    // A form without a valid weapon index, such as -1, gets no model.
    if (weapon < 0 || weapon >= MAX_WEAPON_DEFS) return;
    AttachWeaponToNode(0, weapon, "attache colt");
    // Weapons 2 to 8 and 11 are shrunk to 0.4 after being attached; weapon 9, for example, hangs
    // at the node with no scale set here.
    if ((weapon >= 2 && weapon <= 8) || weapon == 11) {
        const float scale = 0.4f;
        TabWeaponDef[weapon].model.SetScale(*Zarngen::RootTransform, scale);
    }
}

} // namespace

void SerializeTabHero(CArchiveStream& stream) {
    SerializeTag(stream, "TabHero");
    // Static, so the image takes no stack space; each pass fills it before use, and nothing is
    // carried from one form to the next.
    static std::uint8_t perso[PERSO_IMAGE_SIZE];
    std::uint8_t record[HERO_RECORD_HEAD_SIZE];
    for (int form = 0; form < HERO_FORMS; ++form) {
        Perso& p = TabPerso[form];
        if (stream.IsStoring()) {
            SerializeHeroRecordHead(HeroRecords[form], record);
            stream.Write(record, HERO_RECORD_HEAD_SIZE);
            SerializePersoImage(p, perso);
            stream.Write(perso, PERSO_IMAGE_SIZE);
            SerializeTransform(stream, p.Second);
            SerializeTransform(stream, p.Root);
            continue;
        }
        // Both blocks are tested together, so the two reads that follow need no check of their
        // own.
        if (stream.BytesLeft() < HERO_RECORD_HEAD_SIZE + PERSO_IMAGE_SIZE) Refuse("the hero ends early");
        stream.Read(record, HERO_RECORD_HEAD_SIZE);
        stream.Read(perso, PERSO_IMAGE_SIZE);
        if (const std::string bad = CheckPersoImage(perso); !bad.empty()) Refuse("hero: " + bad);
        if (!IsCheckWalk()) {
            DeserializeHeroRecordHead(HeroRecords[form], record);
            DeserializePersoImage(p, perso);
        }
        // Called in the check walk too, since the transforms' bytes must be consumed before the
        // next form can be read.
        SerializeTransform(stream, p.Second);
        SerializeTransform(stream, p.Root);
    }
    if (stream.IsStoring() || IsCheckWalk()) return;
    ResetWingGrowth();
    // Reads the default weapon of form 0, so it has to wait until the loop has put the loaded hero
    // into TabPerso.
    RestoreHeroWeaponModel();
}

// --- the body ------------------------------------------------------------------------------------

void SerializeGlobalTables(CArchiveStream& stream) {
    SerializePartialGlobals(stream);
    SerializeGlobals(stream);
    SerializeTabMonitor(stream);
    SerializeTabBullet(stream);
    SerializeTabInvent(stream);
    SerializeTabHero(stream);
}

void StoreSaveBody(CArchiveStream& stream) {
    // Comes first because the loop below copies the levels' temporary files as they stand on the
    // disk.
    SaveLevel();
    for (int level = 0; level < LEVEL_COUNT; ++level) {
        if (LevelEntries[level].present == 0) {
            // A level without an entry is a single zero word; otherwise the word 1 is followed by
            // the file name, the length and the bytes.
            stream.WriteInt32(0);
            continue;
        }
        const std::string name = LevelTempFileName(level);
        auto bytes = platform::ReadWholeFile(WorkingPath(name));
        if (!bytes) throw std::runtime_error("Unable to read the temporary file " + name);
        stream.WriteInt32(1);
        stream.WriteString(name);
        stream.WriteInt32(static_cast<std::int32_t>(bytes->size()));
        stream.Write(bytes->data(), bytes->size());
    }
    SerializeGlobalTables(stream);
}

// Answers 1 or throws; there is no failure value for a caller to test.
int WriteFileBytes(const std::string& name, std::span<const std::uint8_t> bytes) {
    if (!platform::ReplaceFile(WorkingPath(name), bytes)) FailSave(name);
    return 1;
}

namespace {

struct LevelImage {
    int present = 0;
    std::vector<std::uint8_t> bytes;
};

// Walks the fifteen level entries; in the check walk every stream is checked.
void WalkLevelEntries(CArchiveStream& stream, std::array<LevelImage, LEVEL_COUNT>& levels) {
    for (int level = 0; level < LEVEL_COUNT; ++level) {
        const std::int32_t present = stream.ReadInt32();
        if (present != 0 && present != 1) Refuse("level entry word out of range");
        levels[level].present = present;
        if (!present) continue;
        const std::string name = ReadBoundedString(stream, 259, "level file name");
        // The stored name must equal the one computed for this level. It is compared and then
        // dropped, and LoadSaveBody builds the path afresh, so a save cannot choose where its
        // bytes are written.
        if (name != LevelTempFileName(level)) Refuse("level file name \"" + name + "\" refused");
        const std::int32_t length = stream.ReadInt32();
        // Tested before the resize, so a false length cannot cause a huge allocation. The negative
        // case is ruled out first because the cast would turn it into a large positive number.
        if (length < 0 || static_cast<std::uint64_t>(length) > stream.BytesLeft())
            Refuse("level file length out of range");
        levels[level].bytes.resize(static_cast<std::size_t>(length));
        if (length > 0) stream.Read(levels[level].bytes.data(), levels[level].bytes.size());
        // The level's own stream is examined in the first pass alone; the real load takes the same
        // bytes without repeating the work.
        if (IsCheckWalk()) {
            try {
                CheckLevelStateStream(levels[level].bytes, level);
            } catch (const std::exception& error) {
                Refuse("level " + std::to_string(level) + ": " + error.what());
            }
        }
    }
}

} // namespace

void LoadSaveBody(CArchiveStream& stream) {
    std::array<LevelImage, LEVEL_COUNT> levels;
    if (IsCheckWalk()) {
        WalkLevelEntries(stream, levels);
        SerializeGlobalTables(stream);
        // The tables must use up the file exactly, so a longer file is refused even when all its
        // records are good.
        if (stream.BytesLeft() != 0) Refuse("bytes after \"TabHero\"");
        return;
    }
    // From here on the running game is being taken down and cannot be brought back, which is why
    // LoadGameFile checks all the bytes before it comes here.
    CSoundSystem::StopChannelsOfKind(0);
    FreeLevelData();
    // The fresh game is set up before the saved values are read, so it cannot overwrite them.
    StartNewGame();
    WalkLevelEntries(stream, levels);
    for (int level = 0; level < LEVEL_COUNT; ++level) {
        LevelEntry& entry = LevelEntries[level];
        entry.present = levels[level].present;
        entry.tempFileName = entry.present ? LevelTempFileName(level) : std::string();
        // Each level goes back to its temporary file, the same place StoreSaveBody reads from.
        // This has to be done before LoadLevel.
        if (entry.present) WriteFileBytes(entry.tempFileName, levels[level].bytes);
    }
    SerializeGlobalTables(stream);
    // Comes after the level files are back on the disk and the tables hold the saved state.
    LoadLevel();
    LevelJustLoaded = 1;
}

// --- files ---------------------------------------------------------------------------------------

int SaveGameFile(const std::string& name) {
    platform::CAtomicFile file;
    if (!file.Open(WorkingPath(name))) FailSave(name);
    try {
        // The device and the stream live inside the try block, so both are gone before the file is
        // committed.
        Zarngen::CFileDevice device(file.File());
        CArchiveStream stream(device, CArchiveStream::Mode::Store);
        SerializeSaveHeader(stream, SaveHeader);
        StoreSaveBody(stream);
        stream.Close();
    } catch (const std::exception&) {
        // Replaces the cause with one message naming the file. It does not return, so a save that
        // failed halfway does not reach Commit.
        FailSave(name);
    }
    if (!file.Commit()) FailSave(name);
    return 1;
}

// Answers an empty text for a good save and a reason otherwise. The walk object stays alive for
// the whole call, which keeps the loading functions in check mode.
std::string CheckSaveBytes(std::span<const std::uint8_t> bytes) {
    Zarngen::CMemoryDevice device(bytes, "save");
    CArchiveStream stream(device, CArchiveStream::Mode::Load);
    StreamCheckWalk walk;
    try {
        // A local header takes the place of the global SaveHeader during the check.
        SaveHeaderRecord header;
        SerializeSaveHeader(stream, header);
        LoadSaveBody(stream);
    } catch (const Zarngen::CException&) {
        return "the file ends early";
    } catch (const std::exception& error) {
        return error.what();
    }
    return {};
}

namespace {

// Only plain slot names are loaded: no folders, nothing outside the working folder.
bool IsSaveFileName(const std::string& name) {
    // Slots count from 1, so "Slot0.kvx" is refused. The comparison is exact, letter case
    // included, and a name with a folder in it cannot match.
    for (int slot = 1; slot <= SAVE_SLOTS; ++slot)
        if (name == SaveSlotFileName(slot)) return true;
    return false;
}

} // namespace

// Reports problems as text instead of throwing, so a caller can look at a slot without starting a
// load.
std::string CheckSaveFile(const std::string& name) {
    if (!IsSaveFileName(name)) return "not a save slot name";
    auto bytes = platform::ReadWholeFile(WorkingPath(name));
    if (!bytes) return "the file cannot be read";
    return CheckSaveBytes({reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size()});
}

int LoadGameFile(const std::string& name) {
    if (!IsSaveFileName(name)) FailRead(name);
    auto bytes = platform::ReadWholeFile(WorkingPath(name));
    if (!bytes) FailRead(name);
    const std::span<const std::uint8_t> view(reinterpret_cast<const std::uint8_t*>(bytes->data()),
                                             bytes->size());
    // The check and the load use the same bytes in memory, so a change to the file on the disk
    // between the two has no effect.
    if (const std::string bad = CheckSaveBytes(view); !bad.empty())
        throw std::runtime_error("The saved game " + name + " is damaged: " + bad);
    // A new device and stream start again at the first byte; those of the check were used up.
    Zarngen::CMemoryDevice device(view, name);
    CArchiveStream stream(device, CArchiveStream::Mode::Load);
    SerializeSaveHeader(stream, SaveHeader);
    LoadSaveBody(stream);
    GameLoadedFlag = 1;
    return 1;
}

void RunPendingGameLoad() {
    TextManager::Release();
    LoadGameFile(PendingLoadName);
    // The saved time becomes the base and the clock starts counting from now, so the time spent
    // before the load is not added to the loaded game.
    SavedPlayTime = SaveHeader.playTime;
    PlayStartTime = GameClockNow();
    TextManager::Restore();
    TextManager::ClearMessages();
    // Reading the header marked a thumbnail as present, so this has to come after the load.
    ReleaseSaveThumbnail();
    DestroyMenuTree();
    InstallGameTasks();
}

} // namespace Brask
