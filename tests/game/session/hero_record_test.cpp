// The hero record's saved head and its two resets.
#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <vector>

#include "game/session/hero_record.h"

namespace {

using namespace Brask;

// Assembles four bytes in little-endian order by shifting, so the expected layout does not depend
// on the host's byte order. Bytes 100, 0, 0, 0 give 100. The caller must leave at least four bytes
// from o on.
std::uint32_t Word(const std::vector<std::uint8_t>& b, std::size_t o) {
    return static_cast<std::uint32_t>(b[o]) | static_cast<std::uint32_t>(b[o + 1]) << 8 |
           static_cast<std::uint32_t>(b[o + 2]) << 16 | static_cast<std::uint32_t>(b[o + 3]) << 24;
}

// The values hint at their place: the emitters are 100 plus their offset, and from offset 76 on
// many values equal their own offset, so two swapped fields fail with a telling number.
TEST(HeroRecord, HeadFieldsSitAtTheirOffsetsAndRoundTrip) {
    HeroRecord r;
    r.HandEmitters[0] = 100;
    r.HandEmitters[1] = 104;
    r.LeftWingEmitter = 108;
    r.RightWingEmitter = 112;
    r.CamZoneEntered = 1;
    r.CamNum = 20;
    r.InZone = 1;
    r.ZoneCount = 3;
    r.Magic = 55.5f;
    r.LookOffsetYaw = 0.25f;
    r.LookOffsetPitch = -0.5f;
    std::strcpy(r.HitName, "DOOR_A");
    r.AimEnd.Set(76.0f, 80.0f, 84.0f);
    r.HitKind = 2;
    r.AimStart.Set(92.0f, 96.0f, 100.0f);
    r.HitSlot = 5;
    r.HitFace = 108;
    r.HitDistance = 112.5f;
    r.HitMesh = 116;
    // The fill differs from the zero fill of the second buffer below. A byte that the serializer
    // skipped would stay 0xCD here and 0 there, and the final comparison would fail.
    std::vector<std::uint8_t> head(HERO_RECORD_HEAD_SIZE, 0xCD);
    SerializeHeroRecordHead(r, head.data());
    const struct {
        std::size_t offset;
        std::uint32_t value;
    } words[] = {{0, 100},
                 {4, 104},
                 {8, 108},
                 {12, 112},
                 {16, 1},
                 {20, 20},
                 {24, 1},
                 {28, 3},
                 {32, std::bit_cast<std::uint32_t>(55.5f)},
                 {36, std::bit_cast<std::uint32_t>(0.25f)},
                 {40, std::bit_cast<std::uint32_t>(-0.5f)},
                 {76, std::bit_cast<std::uint32_t>(76.0f)},
                 {84, std::bit_cast<std::uint32_t>(84.0f)},
                 {88, 2},
                 {92, std::bit_cast<std::uint32_t>(92.0f)},
                 {100, std::bit_cast<std::uint32_t>(100.0f)},
                 {104, 5},
                 {108, 108},
                 {112, std::bit_cast<std::uint32_t>(112.5f)},
                 {116, 116}};
    for (const auto& w : words)
        EXPECT_EQ(Word(head, w.offset), w.value) << "offset " << w.offset;
    EXPECT_STREQ(reinterpret_cast<const char*>(&head[44]), "DOOR_A");
    // The name takes 32 bytes, 44 to 75, and the next field starts at 76; its last byte must be
    // zero.
    EXPECT_EQ(head[44 + 31], 0);

    HeroRecord back;
    DeserializeHeroRecordHead(back, head.data());
    std::vector<std::uint8_t> again(HERO_RECORD_HEAD_SIZE, 0);
    SerializeHeroRecordHead(back, again.data());
    EXPECT_EQ(again, head);
}

TEST(HeroRecord, ResetsSetDefaultsAndClearKeepsEmittersNone) {
    HeroRecord& r = HeroRecords[1];
    r = HeroRecord{};
    r.HandEmitters[0] = 7;
    r.CamNum = 4;
    r.ZoneCount = 2;
    r.LookOffsetYaw = 1.0f;
    std::strcpy(r.CamZone, "ZONE1");
    r.Magic = 40.0f;
    // The defaults are -1 for emitters and the camera number, and zero or empty for the zone
    // count, look offset and zone name.
    ResetHeroRecordDefaults(1);
    EXPECT_EQ(r.HandEmitters[0], -1);
    EXPECT_EQ(r.LeftWingEmitter, -1);
    EXPECT_EQ(r.CamNum, -1);
    EXPECT_EQ(r.ZoneCount, 0);
    EXPECT_EQ(r.LookOffsetYaw, 0.0f);
    EXPECT_STREQ(r.CamZone, "");
    EXPECT_EQ(r.Magic, 40.0f); // not a default

    Zarngen::ModelPart* any = reinterpret_cast<Zarngen::ModelPart*>(&r);
    // The pointer is only compared with null, never followed, so the record's own address will do
    // as a non-null value.
    r.Weapon = r.LeftFootProbes[4] = r.RightLeg[3] = any;
    r.HandEmitters[1] = 3;
    r.RightWingEmitter = 9;
    r.LeftWingEmitter = 8;
    r.HitKind = 2;
    r.AimEnd.Set(1.0f, 2.0f, 3.0f);
    r.AimStart.Set(4.0f, 5.0f, 6.0f);
    // Clearing is not a plain zero fill: both hand emitters and the right wing emitter return to
    // -1, while AimStart, like the left wing emitter, keeps its value.
    ClearHeroRecord(1);
    EXPECT_EQ(r.HandEmitters[0], -1);
    EXPECT_EQ(r.HandEmitters[1], -1);
    EXPECT_EQ(r.RightWingEmitter, -1);
    EXPECT_EQ(r.LeftWingEmitter, 8); // outside the cleared bytes
    EXPECT_EQ(r.Magic, 0.0f);
    EXPECT_EQ(r.HitKind, 0);
    EXPECT_EQ(r.AimEnd.z, 0.0f);
    EXPECT_EQ(r.AimStart.x, 4.0f);
    EXPECT_EQ(r.Weapon, nullptr);
    EXPECT_EQ(r.LeftFootProbes[4], nullptr);
    EXPECT_EQ(r.RightLeg[3], nullptr);

    ResetHeroRecordDefaults(2); // not a form: nothing
    ClearHeroRecord(-1);
}

} // namespace
