/*
 * Pins the byte layout of a saved door record and the checks made when a table of them is read
 * back. Sample supplies one record whose object numbers suit a level of two objects. The first
 * test writes it and compares bytes at fixed offsets; the second reads an image of two such
 * records into the global table, writes one out again, and then damages the image in one place at
 * a time to see it refused with the table untouched.
 */
#include <cstring>
#include <vector>

#include "tests/game/combat/door_fixture.h"

namespace {

using namespace Brask;
using brask_test::DoorTest;

// Joins four bytes with the lowest first, whatever the byte order of the machine running the test.
// The bytes 00 00 80 3F give 0x3F800000, the bits of the float 1.0.
std::uint32_t Word(const std::uint8_t* b, std::size_t at) {
    return static_cast<std::uint32_t>(b[at]) | static_cast<std::uint32_t>(b[at + 1]) << 8 |
           static_cast<std::uint32_t>(b[at + 2]) << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

ObjAction Sample() {
    ObjAction d;
    // Three bytes take in the terminating zero of the two-letter room code.
    std::memcpy(d.roomA, "AA", 3);
    std::memcpy(d.roomB, "BB", 3);
    std::strcpy(d.name, "AA_POR_BB");
    d.sceneObject = 1;
    d.frameObject = 0;
    d.kind = DOOR_HINGED;
    d.state = DOOR_OPENING;
    d.lock = VL_FIRE_LOCKED;
    d.stayOpen = 1;
    d.opener = 7;
    d.closedRotation.Set(0.0f, 0.0f, 0.0f, 1.0f);
    d.openRotation.Set(0.0f, 0.5f, 0.0f, 0.75f);
    d.rotation.Set(1.0f, 2.0f, 3.0f, 4.0f);
    d.closedPosition = {1.0f, 2.0f, 3.0f};
    d.middlePosition = {-1.0f, -2.0f, -3.0f};
    d.openPosition = {10.0f, 20.0f, 30.0f};
    d.position = {0.5f, 0.25f, 2.0f};
    d.timer = 1.5f;
    return d;
}

TEST(DoorImage, GoldenBytesOfARecord) {
    std::uint8_t b[DOOR_RECORD_SIZE];
    // A filler other than zero exposes bytes the writer leaves alone, such as the unused tail of
    // the name, which has to come out as zeros.
    std::memset(b, 0xEE, sizeof b);
    WriteDoorRecord(Sample(), b);
    // Two room codes of 3 bytes each put the name at offset 6, and its nine letters and terminator
    // end at 16. The name field itself runs on to 40, where the numbers begin.
    EXPECT_EQ(std::memcmp(b, "AA\0BB\0AA_POR_BB\0", 16), 0);
    for (std::size_t i = 16; i < 40; ++i)
        EXPECT_EQ(b[i], 0) << i;
    // Integers come first, then three rotations of 16 bytes from 68, four positions of 12 bytes
    // from 116, and the timer at 164. For example, 140 holds the X of the open position, 10.0, as
    // 0x41200000.
    const std::pair<std::size_t, std::uint32_t> words[] = {
        {40, 1},
        {44, 0},
        {48, 1},
        {52, 5},
        {56, 3},
        {60, 1},
        {64, 7},
        {68, 0},
        {80, 0x3F800000u},
        {88, 0x3F000000u},
        {96, 0x3F400000u},
        {100, 0x3F800000u},
        {112, 0x40800000u},
        {116, 0x3F800000u},
        {124, 0x40400000u},
        {128, 0xBF800000u},
        {140, 0x41200000u},
        {148, 0x41F00000u},
        {152, 0x3F000000u},
        {156, 0x3E800000u},
        {160, 0x40000000u},
        {164, 0x3FC00000u},
    };
    for (const auto& [at, value] : words)
        EXPECT_EQ(Word(b, at), value) << at;
}

TEST_F(DoorTest, ATableImageRoundTripsAndBadImagesAreRefusedWhole) {
    // Two objects make 0 and 1 the valid object numbers, which the sample's frame 0 and scene
    // object 1 need to be accepted.
    AddObject("AA_ENC_BB", nullptr);
    AddBox("AA_POR_BB", {0, -100, 0}, {100, 0, 10});
    Build();
    const ObjAction good = Sample();
    std::vector<std::uint8_t> image(2 * DOOR_RECORD_SIZE);
    WriteDoorRecord(good, image.data());
    WriteDoorRecord(good, image.data() + DOOR_RECORD_SIZE);
    std::string error;
    ASSERT_TRUE(ReadDoorTableImage(image.data(), image.size(), 2, error)) << error;
    EXPECT_EQ(TabObjAction.count, 2);
    std::uint8_t again[DOOR_RECORD_SIZE];
    WriteDoorRecord(TabObjAction.doors[1], again);
    EXPECT_EQ(std::memcmp(again, image.data(), DOOR_RECORD_SIZE), 0);

    struct Bad {
        std::size_t at;
        std::int32_t value;
        const char* why;
    };
    // Values just outside what is accepted, so kinds run from 1 to 5, states from 0 to 6 and locks
    // from 0 to 3. A frame is tried with -2 because -1 is a legal value meaning no frame.
    const Bad bads[] = {
        {48, 0, "kind"},  {48, 6, "kind"},   {52, -1, "state"},  {52, 7, "state"}, {56, 4, "lock"},
        {56, -1, "lock"}, {40, 2, "object"}, {40, -1, "object"}, {44, 2, "frame"}, {44, -2, "frame"},
    };
    for (const Bad& bad : bads) {
        std::vector<std::uint8_t> broken = image;
        // The damage goes into the second record, so a reader that stored records while still
        // checking would already have overwritten door 0.
        std::uint8_t* second = broken.data() + DOOR_RECORD_SIZE;
        for (int i = 0; i < 4; ++i)
            second[bad.at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(bad.value >> (8 * i));
        // Count and state are set to differ from the image, which has 2 records in the opening
        // state, so even a partial write would show.
        TabObjAction.count = 1;
        TabObjAction.doors[0].state = DOOR_CLOSED;
        EXPECT_FALSE(ReadDoorTableImage(broken.data(), broken.size(), 2, error)) << bad.why << bad.value;
        EXPECT_NE(error.find(bad.why), std::string::npos) << error;
        EXPECT_EQ(TabObjAction.count, 1); // nothing changed
        EXPECT_EQ(TabObjAction.doors[0].state, DOOR_CLOSED);
    }
    std::vector<std::uint8_t> unended = image;
    // Fills the whole name field of the first record, leaving no terminating zero inside it.
    std::memset(unended.data() + 6, 'X', DOOR_NAME_SIZE);
    EXPECT_FALSE(ReadDoorTableImage(unended.data(), unended.size(), 2, error));
    EXPECT_FALSE(ReadDoorTableImage(image.data(), image.size() - 1, 2, error));
    EXPECT_FALSE(ReadDoorTableImage(image.data(), image.size(), MAX_DOORS + 1, error));
    EXPECT_FALSE(ReadDoorTableImage(image.data(), image.size(), -1, error));
}

} // namespace
