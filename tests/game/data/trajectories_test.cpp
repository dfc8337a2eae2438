/*
 * Checks how trajectory files are loaded into the slots of TabTraject by InitAllTraject. Names
 * from TrajectIndex take the first slots and the sections of TRAJECT.GEN follow them. A test
 * writes its files with TrajectoryWriter into the temporary folder, fills the list, runs the
 * loader and reads the slots back. Slots, list and trace output are global state, which the
 * fixture clears before and after each test. The remaining tests cover the layout check, the
 * rewriting of rotations, the slot limit and loading twice.
 */
#include "game/data/trajectories.h"

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "data_fixture.h"
#include "engine/core/debug_trace.h"
#include "game/data/gen_writer.h"
#include "game/data/level_files.h"
#include "game/data/level_objects.h"
#include "game/data/trajectory_writer.h"
#include "game/session/record_bytes.h"

using namespace Brask;
using namespace brask_test;
using Zarngen::CQuaternion;

namespace {

// Filled by the trace callback that SetUp installs. It lives at file level because that lambda
// captures nothing.
std::vector<std::string> TraceLines;

// Turns file bytes into the string that folder.Write takes. The range constructor keeps zero
// bytes, which would end a C string.
std::string Bytes(const std::vector<std::uint8_t>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

// The contents of a valid file with a single key, enough for tests that only care whether a slot
// was filled.
std::string OneKey(const CQuaternion& q) {
    return Bytes(TrajectoryWriter().AddKey(q).Bytes());
}

// The rotation (x, y, z, w) of key k after loading.
CQuaternion RotationOf(const TrajectSlot& slot, int k) {
    // Keys lie one after another, KEY_SIZE bytes apart, and the rotation is four little-endian
    // floats at a fixed offset inside the key.
    const std::uint8_t* q =
        slot.Keys() + TrajectoryLayout::KEY_SIZE * k + TrajectoryLayout::KEY_ROTATION_OFFSET;
    return CQuaternion{GetLeFloat(q), GetLeFloat(q + 4), GetLeFloat(q + 8), GetLeFloat(q + 12)};
}

class TrajectoriesTest : public DataTest {
  protected:
    void SetUp() override {
        DataTest::SetUp();
        TraceLines.clear();
        // The callback in place before the test is kept, so that TearDown can put it back.
        m_previous = Zarngen::SetTraceCallback([](const char* text) { TraceLines.emplace_back(text); });
        TrajectIndex.clear();
        FreeAllTraject();
        TrajectCount = 0;
    }
    void TearDown() override {
        FreeAllTraject();
        TrajectIndex.clear();
        Zarngen::SetTraceCallback(m_previous);
        DataTest::TearDown();
    }
    // TRAJECT.GEN with the folder and one section per file name.
    void WriteGen(const std::string& directory, const std::vector<std::string>& files) {
        GenWriter gen;
        // MAX_TRAJECT is the number of names and the sections are numbered from 0. An empty list
        // writes a count of 0 and no section.
        gen.Key("DIRECTORY", directory).Key("MAX_TRAJECT", static_cast<int>(files.size()));
        for (std::size_t j = 0; j < files.size(); ++j)
            gen.Section("TRAJECT", static_cast<int>(j)).Key("FILENAME", files[j]);
        folder.Write("DATAS/GENs/TRAJECT.GEN", gen.Text());
    }

    Zarngen::TraceCallback m_previous = nullptr;
};

TEST_F(TrajectoriesTest, ListThenGenFillSlotsInOrderAndNullStaysUnused) {
    // "B.XYZ" is expected to load B.TRJ: the extension in the list is replaced, not appended to.
    TrajectIndex = {"A", "B.XYZ", "C"};
    for (const char* name : {"A", "B", "C"})
        folder.Write(std::string("DATAS/TRAJECT/") + name + ".TRJ", OneKey({0, 0, 0, 1}));
    std::vector<std::string> files;
    // Section 4 is "NULL" and has no file. After the three listed names it lands in slot 3 + 4 =
    // 7, which must stay unused while the sections after it keep their own places.
    for (int j = 0; j < 10; ++j) {
        files.push_back(j == 4 ? "NULL" : "G" + std::to_string(j));
        if (j != 4) folder.Write("DATAS/PATHS/G" + std::to_string(j) + ".TRJ", OneKey({0, 0, 0, 1}));
    }
    WriteGen("DATAS/PATHS/", files);

    InitAllTraject();
    EXPECT_EQ(TrajectCount, 13);
    // Slot 13 is the first one past the 13 counted, and it must be untouched.
    for (int slot = 0; slot < 14; ++slot)
        EXPECT_EQ(TabTraject[slot].used, slot == 7 || slot == 13 ? 0 : 1) << slot;
    EXPECT_EQ(TabTraject[0].keyCount, 1);
    // The block is one byte longer than the file's header and key.
    EXPECT_EQ(TabTraject[0].block.size(), TrajectoryLayout::KEYS_OFFSET + TrajectoryLayout::KEY_SIZE + 1);
    EXPECT_TRUE(TraceLines.empty());
}

// A listed file that does not exist is no error: its slot stays unused but still counts, so the
// total is 2.
TEST_F(TrajectoriesTest, WithoutGenOnlyTheListLoads) {
    TrajectIndex = {"A", "MISSING"};
    folder.Write("DATAS/TRAJECT/A.TRJ", OneKey({0, 0, 0, 1}));
    InitAllTraject();
    EXPECT_EQ(TrajectCount, 2);
    EXPECT_EQ(TabTraject[0].used, 1);
    EXPECT_EQ(TabTraject[1].used, 0);
}

TEST_F(TrajectoriesTest, RotationsBecomeNormalisedInversesInEngineOrder) {
    struct Case {
        float w, x, y, z;
        CQuaternion expected; // x, y, z, w
    };
    // Inputs are given as w, x, y, z and results as x, y, z, w. For w 0 and (0, 3, 4) the length
    // is 5, so the normalised vector is (0, 0.6, 0.8), and the inverse negates it. The all-zero
    // input has no length to divide by and becomes the identity.
    const Case cases[] = {
        {2, 0, 0, 0, {0, 0, 0, 1}},         {0, 1, 0, 0, {-1, 0, 0, 0}},
        {0, 0, 3, 4, {0, -0.6f, -0.8f, 0}}, {1, 1, 1, 1, {-0.5f, -0.5f, -0.5f, 0.5f}},
        {0, 0, 0, 0, {0, 0, 0, 1}}, // no rotation at all: the identity
    };
    TrajectoryWriter writer;
    // All cases go into one file as consecutive keys, so key k of the slot answers to cases[k].
    for (const Case& c : cases)
        writer.AddKey(CQuaternion{c.x, c.y, c.z, c.w});
    folder.Write("DATAS/TRAJECT/R.TRJ", Bytes(writer.Bytes()));
    TrajectIndex = {"R"};
    InitAllTraject();
    ASSERT_EQ(TabTraject[0].keyCount, 5);
    for (int k = 0; k < 5; ++k) {
        const CQuaternion q = RotationOf(TabTraject[0], k);
        EXPECT_FLOAT_EQ(q.x, cases[k].expected.x) << k;
        EXPECT_FLOAT_EQ(q.y, cases[k].expected.y) << k;
        EXPECT_FLOAT_EQ(q.z, cases[k].expected.z) << k;
        EXPECT_FLOAT_EQ(q.w, cases[k].expected.w) << k;
    }
}

TEST_F(TrajectoriesTest, ImageChecksOfLayout) {
    const std::vector<std::uint8_t> good =
        TrajectoryWriter().AddKey({0, 0, 0, 1}).AddKey({0, 0, 0, 1}).Bytes();
    // Makes a variant of the good two-key file with another size, version and key count, and
    // returns the check's answer: the number of keys, or -1 when refused. The header fields are
    // patched only if the size leaves room for the header.
    auto with = [&](std::size_t size, std::int32_t version, std::int32_t keys) {
        std::vector<std::uint8_t> bytes = good;
        bytes.resize(size, 0);
        if (size >= TrajectoryLayout::KEYS_OFFSET) {
            PutLe32(bytes.data() + TrajectoryLayout::VERSION_OFFSET, static_cast<std::uint32_t>(version));
            PutLe32(bytes.data() + TrajectoryLayout::KEY_COUNT_OFFSET, static_cast<std::uint32_t>(keys));
        }
        return CheckTrajectoryImage(bytes.data(), bytes.size());
    };
    EXPECT_EQ(with(good.size(), 1006, 2), 2);
    EXPECT_EQ(with(good.size(), 1006, 1), 1); // spare bytes after the keys are allowed
    // A header with no keys is the smallest accepted file: 306 bytes pass here and 305 are refused
    // below.
    EXPECT_EQ(with(306, 1006, 0), 0);
    EXPECT_EQ(with(good.size(), 1005, 2), -1);
    EXPECT_EQ(with(good.size(), 1006, 3), -1);
    EXPECT_EQ(with(good.size() - 1, 1006, 2), -1);
    EXPECT_EQ(with(good.size(), 1006, -1), -1);
    // Such a count times the key size does not fit in 32 bits. It must be refused and not wrap
    // round to a small size that seems to fit.
    EXPECT_EQ(with(good.size(), 1006, 0x7FFFFFFF), -1);
    EXPECT_EQ(with(305, 1006, 0), -1);
    EXPECT_EQ(with(0, 1006, 0), -1);
}

TEST_F(TrajectoriesTest, BadFilesAreFatalOnlyAfterEveryFileWasLoadedAndReported) {
    std::vector<std::uint8_t> oldVersion = TrajectoryWriter().AddKey({0, 0, 0, 1}).Bytes();
    PutLe32(oldVersion.data() + TrajectoryLayout::VERSION_OFFSET, 1005);
    std::vector<std::uint8_t> truncated =
        TrajectoryWriter().AddKey({0, 0, 0, 1}).AddKey({0, 0, 0, 1}).Bytes();
    // Cuts into the last key, so the count in the header promises more bytes than the file holds.
    truncated.resize(truncated.size() - 10);
    folder.Write("DATAS/TRAJECT/OLD.TRJ", Bytes(oldVersion));
    folder.Write("DATAS/TRAJECT/CUT.TRJ", Bytes(truncated));
    folder.Write("DATAS/TRAJECT/SHORT.TRJ", std::string(100, '\0'));
    folder.Write("DATAS/TRAJECT/GOOD.TRJ", OneKey({1, 0, 0, 0}));
    TrajectIndex = {"OLD", "CUT", "SHORT"};
    // The good file comes from the definitions and so lands in slot 3, after the three bad ones.
    // It shows that loading goes on past them.
    WriteGen("DATAS/TRAJECT/", {"GOOD"});

    try {
        InitAllTraject();
        FAIL() << "no fatal error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "(InitAllTraject) BAD VERSION NUMBER ON TRAJECT(s) !!!");
    }
    EXPECT_EQ(TraceLines, (std::vector<std::string>{"BUG VERSION TRAJECTOIRE : DATAS/TRAJECT/OLD.TRJ",
                                                    "BUG VERSION TRAJECTOIRE : DATAS/TRAJECT/CUT.TRJ",
                                                    "BUG VERSION TRAJECTOIRE : DATAS/TRAJECT/SHORT.TRJ"}));
    // The file after the bad ones was loaded, and nothing was rewritten.
    EXPECT_EQ(TabTraject[3].used, 1);
    EXPECT_EQ(TabTraject[1].keyCount, 0);
    // The file stores w first and x second, so the x of 1 sits 4 bytes into the rotation. Had the
    // key been rewritten, x would be the first float and hold -1.
    EXPECT_FLOAT_EQ(GetLeFloat(TabTraject[3].Keys() + TrajectoryLayout::KEY_ROTATION_OFFSET + 4), 1.0f);
}

TEST_F(TrajectoriesTest, TooManyTrajectoriesAreFatal) {
    // Loads the given numbers of listed and defined names and returns the error text, empty if
    // there was none. No file called NONE is written, and missing files are tolerated, so only the
    // counts decide.
    auto fatalWith = [&](std::size_t listed, int fromGen) {
        TrajectIndex.assign(listed, "NONE");
        WriteGen("DATAS/TRAJECT/", std::vector<std::string>(fromGen, "NONE"));
        try {
            InitAllTraject();
        } catch (const std::runtime_error& e) {
            return std::string(e.what());
        }
        return std::string();
    };
    const std::string message = "(InitAllTraject) MAX_INIT_TRAJ REACH!!!";
    EXPECT_EQ(fatalWith(199, 0), "");
    EXPECT_EQ(TrajectCount, 199);
    EXPECT_EQ(fatalWith(200, 0), message);
    EXPECT_EQ(fatalWith(0, 199), "");
    EXPECT_EQ(fatalWith(0, 200), message);
    // The limit applies to the sum of both sources: 3 + 196 = 199 still loads, while 3 + 197 = 200
    // is fatal.
    EXPECT_EQ(fatalWith(3, 196), "");
    EXPECT_EQ(fatalWith(3, 197), message);
}

TEST_F(TrajectoriesTest, ASecondLoadFreesTheFirst) {
    folder.Write("DATAS/TRAJECT/A.TRJ", OneKey({0, 0, 0, 1}));
    folder.Write("DATAS/TRAJECT/B.TRJ", OneKey({0, 0, 0, 1}));
    TrajectIndex = {"A", "B"};
    InitAllTraject();
    ASSERT_EQ(TabTraject[1].used, 1);
    // The shorter list must not leave the old second trajectory behind: slot 1 has to lose its
    // used mark and its data.
    TrajectIndex = {"A"};
    InitAllTraject();
    EXPECT_EQ(TrajectCount, 1);
    EXPECT_EQ(TabTraject[0].used, 1);
    EXPECT_EQ(TabTraject[1].used, 0);
    EXPECT_TRUE(TabTraject[1].block.empty());
    // The fresh copy is rewritten once: still the identity.
    EXPECT_FLOAT_EQ(RotationOf(TabTraject[0], 0).w, 1.0f);
    FreeAllTraject();
    EXPECT_EQ(TabTraject[0].used, 0);
    EXPECT_EQ(TabTraject[0].Keys(), nullptr);
}

} // namespace
