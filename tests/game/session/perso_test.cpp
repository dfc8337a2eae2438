// The saved image of a character record: golden offsets, round trips and
// the checks of a restored image.
#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <memory>
#include <vector>

#include "game/session/perso.h"

namespace {

using namespace Brask;
using Image = std::vector<std::uint8_t>;

// These tests pin the byte layout of a saved character record. DistinctRecord fills a record with
// telling values, Serialize turns it into an image, and Word reads that image back at literal
// offsets. The round trip feeds an image through DeserializePersoImage and serializes the result
// again, so a field lost on either side changes the bytes. The last test patches a good image with
// SetWord and expects CheckPersoImage to name the field at fault, or to return an empty string for
// an image it accepts.
std::uint32_t Word(const Image& image, std::size_t offset) {
    return static_cast<std::uint32_t>(image[offset]) | static_cast<std::uint32_t>(image[offset + 1]) << 8 |
           static_cast<std::uint32_t>(image[offset + 2]) << 16 |
           static_cast<std::uint32_t>(image[offset + 3]) << 24;
}
// Gives a float's exact bit pattern, so that float fields can stand in the same table as integers
// and are compared without a tolerance.
std::uint32_t Bits(float f) {
    return std::bit_cast<std::uint32_t>(f);
}
// The inverse of Word: the low byte goes first and just four bytes change. A negative value is
// passed as its unsigned form, so -2 is stored as FE FF FF FF. The caller must keep offset + 3
// inside the image.
void SetWord(Image& image, std::size_t offset, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        image[offset + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// The buffer starts as 0xCD rather than zero, so a byte the writer leaves untouched cannot pass
// for a written zero. The checks behind the name and on the fire points rely on this.
Image Serialize(const Perso& p) {
    Image image(PERSO_IMAGE_SIZE, 0xCD);
    SerializePersoImage(p, image.data());
    return image;
}

// A record whose every field holds its own value.
std::unique_ptr<Perso> DistinctRecord() {
    auto p = std::make_unique<Perso>();
    std::strcpy(p->Name, "Guard");
    std::strcpy(p->GenName, "GARDE01");
    p->TextColour = 0x11223344;
    p->Class = 4;
    // Three bytes are two letters and the terminator. The field fills offsets 72 to 74, which is
    // why the words after it sit at odd offsets, from 75 on.
    std::memcpy(p->Room, "AB", 3);
    // Some fields hold their own offset as their value, here 75 at offset 75, so a misplaced field
    // tells where it belongs.
    p->GroundMesh = 75;
    p->Model = 79;
    p->RenderFlags = 0x200;
    p->BlendFrames = 3.0f;
    p->AnimTime = -1.5f;
    p->AnimGroup = 7;
    p->Anim = 35;
    p->AnimPriority = 50;
    p->AnimSlotId = 107;
    p->AnimLength = 29.5f;
    p->PrevAnimTime = 4.25f;
    p->PrevAnimGroup = 6;
    p->PrevAnim = 2;
    // With 81 entries in a group, g * 100 + a is different for each cell, and swapped indexes show
    // up. Group 29, entry 80 holds 2980 and lies at 127 + 29 * 324 + 80 * 4 = 9843, the last word
    // before AnimAction at 9847.
    for (int g = 0; g < MAX_ANIM_GROUPS; ++g)
        for (int a = 0; a < MAX_ANIM_IDS; ++a)
            p->AnimTable[g][a] = g * 100 + a;
    p->AnimAction = 9847;
    p->ScaleOn = 1;
    p->Scale = 0.5f;
    p->ShrinkScale = 0.25f;
    p->GrowScale = 2.0f;
    p->HeadPitch = 0.125f;
    p->HeadYaw = -0.25f;
    p->MaxAttack = 2;
    p->RunningAttack = 1;
    // An entry takes 52 bytes in the image. Group, frameId and hit vary with i so that entries
    // cannot be mixed up; the other values repeat.
    for (int i = 0; i < MAX_ATTACKS; ++i) {
        AttackDef& a = p->Attacks[i];
        a.used = 1;
        a.group = i;
        a.anim = 44;
        a.type = 1;
        a.frameId = 12 + i;
        a.bullet = 3;
        a.hit = 40 + i;
        a.distMin = 10.0f;
        a.distMax = 900.0f;
        a.animEnd = 70;
        a.freqFire = 5;
        a.freqMove = 6;
        // Must not be null: the image has to hold zero in this place, which proves something only
        // if the record held an address. The pointer is never followed here.
        a.firePoint = reinterpret_cast<Zarngen::ModelPart*>(p.get()); // any non-null pointer
    }
    p->Pos.Set(1.0f, 2.0f, 3.0f);
    p->PrevPos.Set(4.0f, 5.0f, 6.0f);
    p->ShadowMode = 3;
    p->ShadowPoint.Set(7.0f, 8.0f, 9.0f);
    p->Unknown10443 = 31.0f;
    p->ShadowRotation.Set(0.1f, 0.2f, 0.3f, 0.4f);
    p->FallStart.Set(10.0f, 11.0f, 12.0f);
    p->SpeedRot = 0.75f;
    p->Heading = 1.5f;
    // The top byte is set, so cutting the value down to 24 bits on its way to the image would be
    // noticed.
    p->PrevAngles = 0xAB123456;
    p->FormCopied10487 = 10487;
    p->Angles = 0xCD654321;
    p->Angles2 = 0x00FFF000;
    p->DrawnWeapon = 3;
    p->DefaultWeapon = 20;
    // The offset table expects the number 2 for this and 5 for S_ATTACK, so renumbering either
    // constant breaks the test, as it would change the meaning of stored images.
    p->Ctrl = CTRL_MANUAL;
    p->Unknown10511 = 201;
    p->Trajectory = 15;
    p->KeyTraject = 16;
    p->KeyCount = 17;
    p->AttackTurnTime = 0.5f;
    p->TouchedSlot = 5;
    p->ColRadius = 45.0f;
    p->Flags = 0x10002;
    p->Status = S_ATTACK;
    p->NotHeroClass = 1;
    p->CarriedItem = 88;
    p->Souls = 3;
    p->SpellTimer = 2.5f;
    p->AttackTarget = 8;
    p->TargetPerception = 2;
    p->TargetDirection = 0x00400200;
    p->FormCopied10575 = 10575;
    p->TargetDistance = 300.0f;
    p->AttackTimer = 4.0f;
    p->TimeMemory = 9.0f;
    p->PerceptionCount = 9;
    // Each entry is six words, 24 bytes. Nine of them reach from 10595 to 10811, where the
    // reserved bytes begin.
    for (int i = 0; i < MAX_PERCEPTIONS; ++i)
        p->Perceptions[i] = {100.0f + i, i, 2, 0x1000u + i, 77, 1.5f};
    for (int i = 0; i < 24; ++i)
        p->Reserved10811[i] = static_cast<std::uint8_t>(0xA0 + i);
    p->Unknown10835 = 10835;
    p->Life = 80;
    p->TimeDead = 6.5f;
    // A 16-bit field with its highest and lowest bits set: both bytes differ, which shows their
    // order, and a sign extension on reading would alter the value.
    p->DoorBits = 0x8001;
    p->LastHitKind = 4;
    p->ViewDistance = 800.0f;
    p->ViewAngle = 2001;
    p->Transpa = 0.3f;
    p->Goal.Set(13.0f, 14.0f, 15.0f);
    p->BurnState = 0x19;
    p->MeshCount = 321;
    // The mask alternates 0 and 1, so a shift by a single byte is visible. Its 900 bytes run from
    // 10882 to 11782.
    for (int i = 0; i < MAX_MESH_MASK; ++i)
        p->MeshMask[i] = static_cast<std::uint8_t>(i & 1);
    for (int i = 0; i < HIT_COUNTERS; ++i)
        p->HitCounters[i] = 1000 + i;
    p->FlagSpeaking = 1;
    p->FlagWindowSpeaking = 2;
    p->SpeakTime = 3.5f;
    p->CloseupPoint.Set(16.0f, 17.0f, 18.0f);
    p->CloseupValue = 19.0f;
    p->Effect = 6;
    p->EffectPoint.Set(20.0f, 21.0f, 22.0f);
    p->EffectTime = 0.75f;
    p->EffectDuration = 1.25f;
    for (int i = 0; i < 8; ++i)
        p->Reserved11930[i] = static_cast<std::uint8_t>(0xE0 + i);
    p->EffectSavedFlags = 0x82;
    p->EffectSavedCtrl = 1;
    return p;
}

// The expected offsets are written out as numbers instead of being taken from the struct, because
// the image has a packed layout of its own that must stay put when the struct in memory changes.
TEST(PersoImage, EveryFieldSitsAtItsOffset) {
    const auto p = DistinctRecord();
    const Image image = Serialize(*p);
    EXPECT_STREQ(reinterpret_cast<const char*>(&image[0]), "Guard");
    EXPECT_EQ(image[5], 0); // zero-filled behind the name
    EXPECT_STREQ(reinterpret_cast<const char*>(&image[32]), "GARDE01");
    const struct {
        std::size_t offset;
        std::uint32_t value;
    } words[] = {
        {64, 0x11223344},
        {68, 4},
        {75, 75},
        {79, 79},
        {83, 0x200},
        {87, Bits(3.0f)},
        {91, Bits(-1.5f)},
        {95, 7},
        {99, 35},
        {103, 50},
        {107, 107},
        {111, Bits(29.5f)},
        {115, Bits(4.25f)},
        {119, 6},
        {123, 2},
        {127, 0},
        {127 + 324 + 4, 101},
        {127 + 29 * 324 + 80 * 4, 2980},
        {9847, 9847},
        {9851, 1},
        {9855, Bits(0.5f)},
        {9859, Bits(0.25f)},
        {9863, Bits(2.0f)},
        {9867, Bits(0.125f)},
        {9871, Bits(-0.25f)},
        {9875, 2},
        {9879, 1},
        {9883, 1},
        {9883 + 52 + 4, 1},
        {9883 + 20, 3},
        {9883 + 24, 40},
        {9883 + 28, Bits(10.0f)},
        {9883 + 32, Bits(900.0f)},
        {9883 + 36, 70},
        {9883 + 40, 5},
        {9883 + 44, 6},
        {10403, Bits(1.0f)},
        {10411, Bits(3.0f)},
        {10415, Bits(4.0f)},
        {10427, 3},
        {10431, Bits(7.0f)},
        {10443, Bits(31.0f)},
        {10447, Bits(0.1f)},
        {10459, Bits(0.4f)},
        {10463, Bits(10.0f)},
        {10475, Bits(0.75f)},
        {10479, Bits(1.5f)},
        {10483, 0xAB123456},
        {10487, 10487},
        {10491, 0xCD654321},
        {10495, 0x00FFF000},
        {10499, 3},
        {10503, 20},
        {10507, 2},
        {10511, 201},
        {10515, 15},
        {10519, 16},
        {10523, 17},
        {10527, Bits(0.5f)},
        {10531, 5},
        {10535, Bits(45.0f)},
        {10539, 0x10002},
        {10543, 5},
        {10547, 1},
        {10551, 88},
        {10555, 3},
        {10559, Bits(2.5f)},
        {10563, 8},
        {10567, 2},
        {10571, 0x00400200},
        {10575, 10575},
        {10579, Bits(300.0f)},
        {10583, Bits(4.0f)},
        {10587, Bits(9.0f)},
        {10591, 9},
        {10595, Bits(100.0f)},
        {10595 + 24 + 4, 1},
        {10595 + 8, 2},
        {10595 + 12, 0x1000},
        {10595 + 16, 77},
        {10595 + 20, Bits(1.5f)},
        {10835, 10835},
        {10839, 80},
        {10843, Bits(6.5f)},
        {10849, 4},
        {10853, Bits(800.0f)},
        {10857, 2001},
        {10861, Bits(0.3f)},
        {10865, Bits(13.0f)},
        {10878, 321},
        {11782, 1000},
        {11782 + 92, 1023},
        {11878, 1},
        {11882, 2},
        {11886, Bits(3.5f)},
        {11890, Bits(16.0f)},
        {11902, Bits(19.0f)},
        {11906, 6},
        {11910, Bits(20.0f)},
        {11922, Bits(0.75f)},
        {11926, Bits(1.25f)},
        {11938, 0x82},
        {11942, 1},
    };
    for (const auto& w : words)
        EXPECT_EQ(Word(image, w.offset), w.value) << "offset " << w.offset;
    // Fields narrower than a word are checked byte by byte, since Word would also pick up their
    // neighbours.
    EXPECT_EQ(image[72], 'A');
    EXPECT_EQ(image[74], 0);
    EXPECT_EQ(image[10847], 0x01);
    EXPECT_EQ(image[10848], 0x80);
    EXPECT_EQ(image[10877], 0x19);
    EXPECT_EQ(image[10882], 0);
    EXPECT_EQ(image[10883], 1);
    EXPECT_EQ(image[10811], 0xA0);
    EXPECT_EQ(image[11930 + 7], 0xE7);
    // The fire point is the last word of each 52-byte entry. For entry 9 that is 9883 + 468 + 48 =
    // 10399, right before the position at 10403.
    for (int i = 0; i < MAX_ATTACKS; ++i)
        EXPECT_EQ(Word(image, 9883 + 52 * static_cast<std::size_t>(i) + 48), 0u) << "fire point " << i;
}

// Equal bytes after reading and writing cover fields that the offset table does not list, as long
// as both directions handle them.
TEST(PersoImage, ReadThenWriteKeepsEveryByteAndDropsTheFirePoint) {
    const auto p = DistinctRecord();
    const Image first = Serialize(*p);
    auto q = std::make_unique<Perso>();
    DeserializePersoImage(*q, first.data());
    // The stored word is zero, so a read record has no fire point, while the rest of the entry
    // survives: frameId is 12 + 3 = 15.
    EXPECT_EQ(q->Attacks[3].firePoint, nullptr);
    EXPECT_EQ(q->Attacks[3].frameId, 15);
    EXPECT_EQ(q->AnimTable[29][80], 2980);
    EXPECT_EQ(q->DoorBits, 0x8001);
    EXPECT_FLOAT_EQ(q->ShadowRotation.w, 0.4f);
    EXPECT_EQ(Serialize(*q), first);

    // Reserved areas hold whatever the file held.
    Image patterned = first;
    // These words have no checked meaning, so an odd pattern must pass through unchanged,
    // including 10443, which the record keeps as a float.
    for (std::size_t o : {10443u, 10487u, 10511u, 10575u, 10835u})
        SetWord(patterned, o, 0xDEADBEEF);
    for (std::size_t i = 0; i < 24; ++i)
        patterned[10811 + i] = static_cast<std::uint8_t>(0x5A ^ i);
    for (std::size_t i = 0; i < 8; ++i)
        patterned[11930 + i] = static_cast<std::uint8_t>(0xC3 ^ i);
    // Reads into the record that was already filled, so values left over from the first image
    // would show up in the comparison.
    DeserializePersoImage(*q, patterned.data());
    EXPECT_EQ(Serialize(*q), patterned);
}

TEST(PersoImage, CheckRefusesEveryIndexOutOfRange) {
    auto p = std::make_unique<Perso>();
    std::strcpy(p->Name, "Guard");
    std::strcpy(p->GenName, "GARDE01");
    // An entry of -1 is accepted, which gives the cases below a table without faults.
    for (auto& group : p->AnimTable)
        for (auto& entry : group)
            entry = -1;
    const Image good = Serialize(*p);
    // The cases prove something only if the unpatched image passes, hence the assertion.
    ASSERT_EQ(CheckPersoImage(good.data()), "");

    // Many values are the first one past a capacity: 30 for a group, 81 for an animation, 901 for
    // the mesh count. The AnimTable case hits entry 2000, which is group 24, animation 56, so the
    // check must go beyond the first group.
    const struct {
        std::size_t offset;
        std::uint32_t value;
        const char* field;
    } cases[] = {
        {68, 10, "Class"},
        {68, static_cast<std::uint32_t>(-2), "Class"},
        {79, 350, "Model"},
        {95, 30, "AnimGroup"},
        {99, 81, "Anim"},
        {107, 1000, "AnimSlotId"},
        {119, static_cast<std::uint32_t>(-1), "PrevAnimGroup"},
        {123, 81, "PrevAnim"},
        {127 + 4 * 2000, 1000, "AnimTable"},
        {9875, 11, "MaxAttack"},
        {9879, 0, "RunningAttack"}, // MaxAttack is 0
        {9883 + 52 * 9 + 4, 30, "Attacks"},
        {9883 + 8, 81, "Attacks"},
        {10499, 40, "DrawnWeapon"},
        {10503, static_cast<std::uint32_t>(-2), "DefaultWeapon"},
        {10515, 1000, "Trajectory"},
        {10519, static_cast<std::uint32_t>(-2), "KeyTraject"},
        {10531, 64, "TouchedSlot"},
        {10551, 130, "CarriedItem"},
        {10563, 64, "AttackTarget"},
        {10591, 10, "PerceptionCount"},
        {10567, 9, "TargetPerception"},
        {10878, 901, "MeshCount"},
        {11906, 8, "Effect"},
    };
    for (const auto& c : cases) {
        // A fresh copy for each case keeps one fault per image; with two, the reported name would
        // depend on the order of the checks.
        Image bad = good;
        SetWord(bad, c.offset, c.value);
        EXPECT_EQ(CheckPersoImage(bad.data()), c.field) << "offset " << c.offset;
    }

    // A character that left or ended its trajectory holds key -1.
    Image noKey = good;
    // Only -1 is the allowed negative key here; the table above has -2 refused at the same offset.
    SetWord(noKey, 10519, static_cast<std::uint32_t>(-1));
    EXPECT_EQ(CheckPersoImage(noKey.data()), "");

    Image perceptions = good;
    // The count is raised first so that entry 1 is in use; its second word then gets 64, the same
    // value that TouchedSlot and AttackTarget refuse.
    SetWord(perceptions, 10591, 2);
    SetWord(perceptions, 10595 + 24 + 4, 64);
    EXPECT_EQ(CheckPersoImage(perceptions.data()), "Perceptions");

    Image name = good;
    // Fills all 32 bytes and leaves no terminator, so reading the name as a string would run on
    // into GenName.
    std::memset(&name[0], 'x', 32);
    EXPECT_EQ(CheckPersoImage(name.data()), "Name");
    Image genName = good;
    std::memset(&genName[32], 'x', 32);
    EXPECT_EQ(CheckPersoImage(genName.data()), "GenName");
}

} // namespace
