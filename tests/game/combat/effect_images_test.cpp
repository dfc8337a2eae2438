// The saved images of emitters, lights, souls and dropped items: golden bytes, round trips, refusals.
#include <array>
#include <cstdint>

#include "game/session/record_bytes.h"
#include "tests/game/combat/effects_fixture.h"

namespace brask_test {
namespace {

using namespace Brask;

using EffectImagesTest = EffectsTest;

// Offsets count bytes and need not be multiples of four, so values go through the little-endian
// byte helpers and not through an int pointer. The cast to signed lets negative values be compared
// directly.
std::int32_t Word(const std::uint8_t* b, std::size_t offset) {
    return static_cast<std::int32_t>(GetLe32(b + offset));
}
float Float(const std::uint8_t* b, std::size_t offset) {
    return GetLeFloat(b + offset);
}
void SetWord(std::uint8_t* b, std::size_t offset, std::int32_t v) {
    PutLe32(b + offset, static_cast<std::uint32_t>(v));
}

// Writes a filled emitter, checks the bytes, loads them into another slot and expects damaged
// copies to be refused. The offsets pin down the saved format: two 3-byte rooms, a 64-byte name
// from 6, then four-byte values from 70 on without gaps.
TEST_F(EffectImagesTest, EmitterImage) {
    SfxEmitter& e = TabSfx[3];
    std::memcpy(e.room, "AB", 3);
    std::memcpy(e.room2, "CD", 3);
    std::strcpy(e.nodeName, "hand_R");
    e.attachMode = 2;
    e.owner = 5;
    e.kind = 6;
    e.effect = 7;
    e.stopping = 1;
    e.rotationFlag = 1;
    e.sizeStart = 2.0f;
    e.sizeEnd = 3.0f;
    e.timed = 1;
    e.startTime = 10.0f;
    e.endTime = 11.0f;
    e.clock = 10.5f;
    e.opacityStart = 0.25f;
    e.opacityEnd = 0.75f;
    e.tint = SFX_GORE_TINT;
    e.timeMultiplier = 2.0f;
    e.wind = {1.0f, 2.0f, 3.0f};
    e.gravity = {4.0f, 5.0f, 6.0f};
    e.viscosity = 0.5f;
    std::array<std::uint8_t, SFX_EMITTER_IMAGE_SIZE> b{};
    WriteSfxEmitterImage(e, b.data());
    // The explicit length of 3 brings the terminator into the comparison, so the whole fixed field
    // is checked.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.data()), 3), std::string("AB\0", 3));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.data() + 3), 3), std::string("CD\0", 3));
    EXPECT_STREQ(reinterpret_cast<const char*>(b.data() + 6), "hand_R");
    EXPECT_EQ(b[69], 0);
    EXPECT_EQ(Word(b.data(), 70), 2);
    EXPECT_EQ(Word(b.data(), 74), 5);
    EXPECT_EQ(Word(b.data(), 78), 6);
    EXPECT_EQ(Word(b.data(), 82), 7);
    EXPECT_EQ(Word(b.data(), 86), 1);
    EXPECT_EQ(Word(b.data(), 90), 1);
    EXPECT_EQ(Float(b.data(), 94), 2.0f);
    EXPECT_EQ(Float(b.data(), 98), 3.0f);
    EXPECT_EQ(Word(b.data(), 102), 1);
    EXPECT_EQ(Float(b.data(), 106), 10.0f);
    EXPECT_EQ(Float(b.data(), 110), 11.0f);
    EXPECT_EQ(Float(b.data(), 114), 10.5f);
    EXPECT_EQ(Float(b.data(), 118), 0.25f);
    EXPECT_EQ(Float(b.data(), 122), 0.75f);
    EXPECT_EQ(static_cast<std::uint32_t>(Word(b.data(), 126)), SFX_GORE_TINT);
    EXPECT_EQ(Float(b.data(), 130), 2.0f);
    // Vectors take 12 bytes: wind has x at 134 and z at 142, and gravity begins at 146.
    EXPECT_EQ(Float(b.data(), 134), 1.0f);
    EXPECT_EQ(Float(b.data(), 142), 3.0f);
    EXPECT_EQ(Float(b.data(), 146), 4.0f);
    EXPECT_EQ(Float(b.data(), 154), 6.0f);
    EXPECT_EQ(Float(b.data(), 158), 0.5f);

    // Slot 9 isn't the slot that was saved, so the image must carry what a load needs. Writing it
    // out again and comparing all bytes also covers fields that have no check of their own above.
    ASSERT_TRUE(ReadSfxEmitterImage(9, b.data()));
    std::array<std::uint8_t, SFX_EMITTER_IMAGE_SIZE> again{};
    WriteSfxEmitterImage(TabSfx[9], again.data());
    EXPECT_EQ(again, b);
    EXPECT_EQ(TabSfx[9].particles.size(), 8u); // the definition's particle list, all free
    EXPECT_EQ(AliveParticles(TabSfx[9]), 0);

    struct Bad {
        std::size_t offset;
        std::int32_t value;
    };
    // Offsets 82, 70 and 74 hold effect, attachMode and owner. A table size is itself the first
    // index out of range, so it has to be refused too.
    const Bad bad[] = {{82, -1}, {82, MAX_SFX_DEFS}, {70, 5}, {70, 10}, {70, -2}, {74, MAX_PERSO}, {74, -2}};
    for (const Bad& c : bad) {
        // Each case damages one field of a fresh copy, so the refusal can come from that field
        // alone. A kind still at 0 shows that a refused image leaves the slot free.
        auto copy = b;
        SetWord(copy.data(), c.offset, c.value);
        TabSfx[11].kind = 0;
        EXPECT_FALSE(ReadSfxEmitterImage(11, copy.data())) << c.offset << " " << c.value;
        EXPECT_EQ(TabSfx[11].kind, 0);
    }
    EXPECT_FALSE(ReadSfxEmitterImage(MAX_SFX_EMITTERS, b.data()));

    // A name without its terminator is cut at 63 bytes.
    auto unterminated = b;
    // All 64 name bytes, 6 to 69, become N, terminator included, so the reader has to end the
    // string itself for strlen to stop.
    std::memset(unterminated.data() + 6, 'N', 64);
    ASSERT_TRUE(ReadSfxEmitterImage(12, unterminated.data()));
    EXPECT_EQ(std::strlen(TabSfx[12].nodeName), 63u);
}

TEST_F(EffectImagesTest, LightImage) {
    Zarngen::CTransform at;
    const int l = SpawnRealTimeLight(2, 2, 4, &at, 1.5f, 0.5f, "muzzle");
    std::array<std::uint8_t, REAL_TIME_LIGHT_IMAGE_SIZE> b{};
    WriteRealTimeLightImage(TabRealTimeLight[l], b.data());
    EXPECT_EQ(Word(b.data(), 0), LIGHT_TIMED_FADE);
    EXPECT_STREQ(reinterpret_cast<const char*>(b.data() + 4), "muzzle");
    EXPECT_EQ(b[67], 0);
    EXPECT_EQ(Word(b.data(), 68), 2);
    EXPECT_EQ(Word(b.data(), 72), 4);
    EXPECT_EQ(Word(b.data(), 76), 2);
    EXPECT_EQ(Float(b.data(), 80), 1.5f);

    TabRealTimeLight[20].state = LIGHT_PERMANENT; // a slot in use is freed first
    ASSERT_TRUE(ReadRealTimeLightImage(20, b.data()));
    std::array<std::uint8_t, REAL_TIME_LIGHT_IMAGE_SIZE> again{};
    WriteRealTimeLightImage(TabRealTimeLight[20], again.data());
    EXPECT_EQ(again, b);
    // Definition 2 has four diffuse channels of 1.0 in the fixture, which sum to 4.0.
    EXPECT_FLOAT_EQ(RealTimeLightColourSum(TabRealTimeLight[20]), 4.0f); // the definition's colour again

    // Word 0 is the state, 68 the definition and 72 the owner. No case may fill slot 30, so it has
    // to read free after each refusal.
    const std::pair<std::size_t, std::int32_t> bad[] = {
        {0, 5}, {0, -1}, {68, -1}, {68, MAX_LIGHT_TEMPLATES}, {76, 7}, {76, 12}, {72, MAX_PERSO}, {72, -3}};
    for (const auto& [offset, value] : bad) {
        auto copy = b;
        SetWord(copy.data(), offset, value);
        EXPECT_FALSE(ReadRealTimeLightImage(30, copy.data())) << offset << " " << value;
        EXPECT_EQ(TabRealTimeLight[30].state, LIGHT_FREE);
    }
}

// The three room bytes at 16 push what follows them off four-byte alignment: speed lies at 19,
// timer at 23 and the position at 51. Code that touches this image can't overlay a normally
// aligned struct on it.
TEST_F(EffectImagesTest, SoulImageAtUnalignedOffsets) {
    const int s = SpawnSoul(0, {1.0f, 2.0f, 3.0f}, "QQ");
    Soul& soul = TabSoul[s];
    soul.mode = SOUL_TO_CARRIER;
    soul.targetIndex = 12;
    soul.carried = 3;
    soul.speed = 7.5f;
    soul.timer = 2.25f;
    soul.target = {4.0f, 5.0f, 6.0f};
    std::array<std::uint8_t, SOUL_IMAGE_SIZE> b{};
    WriteSoulImage(soul, b.data());
    EXPECT_EQ(Word(b.data(), 0), 1);
    EXPECT_EQ(Word(b.data(), 8), SOUL_TO_CARRIER);
    EXPECT_EQ(Word(b.data(), 12), 3);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.data() + 16), 3), std::string("QQ\0", 3));
    EXPECT_EQ(Float(b.data(), 19), 7.5f);
    EXPECT_EQ(Float(b.data(), 23), 2.25f);
    EXPECT_EQ(Float(b.data(), 51), 1.0f);
    EXPECT_EQ(Float(b.data(), 59), 3.0f);
    EXPECT_EQ(Float(b.data(), 63), 4.0f);
    EXPECT_EQ(Word(b.data(), 75), 12);
    // The light and emitter are saved as indexes into their tables, which is why the refusals
    // below test words 83 and 87 against those table sizes.
    EXPECT_EQ(Word(b.data(), 83), soul.light);
    EXPECT_EQ(Word(b.data(), 87), soul.emitter);
    EXPECT_EQ(Float(b.data(), 91), 1.0f);    // ballistic position
    EXPECT_EQ(Float(b.data(), 119), 500.0f); // its gravity y
    EXPECT_EQ(Float(b.data(), 143), 50.0f);  // its mass
    EXPECT_EQ(Float(b.data(), 155), 20.0f);

    ASSERT_TRUE(ReadSoulImage(6, b.data()));
    std::array<std::uint8_t, SOUL_IMAGE_SIZE> again{};
    WriteSoulImage(TabSoul[6], again.data());
    EXPECT_EQ(again, b);

    const std::pair<std::size_t, std::int32_t> bad[] = {{0, 4},
                                                        {8, 3},
                                                        {8, 9},
                                                        {75, MAX_PERSO},
                                                        {83, MAX_REAL_TIME_LIGHTS},
                                                        {83, -2},
                                                        {87, MAX_SFX_EMITTERS}};
    for (const auto& [offset, value] : bad) {
        auto copy = b;
        SetWord(copy.data(), offset, value);
        TabSoul[7].state = 0;
        EXPECT_FALSE(ReadSoulImage(7, copy.data())) << offset << " " << value;
        EXPECT_EQ(TabSoul[7].state, 0);
    }
    // The bound of the target index at 75 depends on the mode. For SOUL_TO_CARRIER it is
    // MAX_PERSO, as in the list above; for SOUL_MERGING it is MAX_SOULS, since the target is then
    // another soul.
    auto merging = b;
    SetWord(merging.data(), 8, SOUL_MERGING);
    SetWord(merging.data(), 75, MAX_SOULS);
    EXPECT_FALSE(ReadSoulImage(7, merging.data()));
}

// The object is derived: a spawn takes it from the item's modelSlot, 77 here, the image holds 0 in
// its place, and a load looks it up again by item number. A loaded item so follows the definitions
// as they stand at load time.
TEST_F(EffectImagesTest, DroppedItemImageRebuildsTheObjectFromTheItem) {
    TabItemDef[5].modelSlot = 77;
    const int slot = SpawnDroppedItem(5, 3, {1.0f, 2.0f, 3.0f}, 9.0f, 1);
    DroppedItem& it = TabItems[slot];
    it.spin = 0.5f;
    it.fallSpeed = -2.0f;
    EXPECT_EQ(it.object, 77);
    std::array<std::uint8_t, DROPPED_ITEM_IMAGE_SIZE> b{};
    WriteDroppedItemImage(it, b.data());
    EXPECT_EQ(Word(b.data(), 0), ITEM_FALLING);
    EXPECT_EQ(Word(b.data(), 4), 0); // never the object word
    EXPECT_EQ(Word(b.data(), 12), 5);
    EXPECT_EQ(Word(b.data(), 16), 3);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.data() + 20), 3), std::string("XX\0", 3));
    EXPECT_EQ(Float(b.data(), 24), 1.0f);
    EXPECT_EQ(Float(b.data(), 32), 3.0f);
    EXPECT_EQ(Float(b.data(), 36), 0.5f);
    EXPECT_EQ(Float(b.data(), 40), 9.0f);
    EXPECT_EQ(Float(b.data(), 48), 2.0f);
    EXPECT_EQ(Float(b.data(), 52), -2.0f);

    ASSERT_TRUE(ReadDroppedItemImage(10, b.data()));
    EXPECT_EQ(TabItems[10].object, 77);
    std::array<std::uint8_t, DROPPED_ITEM_IMAGE_SIZE> again{};
    WriteDroppedItemImage(TabItems[10], again.data());
    EXPECT_EQ(again, b);

    // Word 0 is the state and word 12 the item number, which has to be in range because the object
    // is looked up with it.
    const std::pair<std::size_t, std::int32_t> bad[] = {{0, 4}, {0, -1}, {12, -1}, {12, MAX_ITEM_DEFS}};
    for (const auto& [offset, value] : bad) {
        auto copy = b;
        SetWord(copy.data(), offset, value);
        EXPECT_FALSE(ReadDroppedItemImage(11, copy.data())) << offset << " " << value;
        EXPECT_EQ(TabItems[11].state, ITEM_FREE);
    }
    // The definition is global and outlives the test, so the model slot is set back by hand.
    TabItemDef[5].modelSlot = -1;
}

} // namespace
} // namespace brask_test
