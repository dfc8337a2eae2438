/*
 * Loads trajectory files into the slots of TabTraject, frees them again, and converts the key
 * rotations in place. InitAllTraject first empties every slot, then fills them from the level's
 * list and after that from the GEN file, whose entries start right behind the listed ones. Each
 * file passes CheckTrajectoryImage before its key count is believed. The rotations are converted
 * last, in one pass over the used slots.
 */
#include "game/data/trajectories.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/debug_trace.h"
#include "game/data/archive_set.h"
#include "game/data/fatal_error.h"
#include "game/data/gen_file.h"
#include "game/data/level_files.h"
#include "game/data/level_objects.h"
#include "game/data/trajectory_writer.h"
#include "game/session/perception.h"
#include "game/session/record_bytes.h"

namespace Brask {

TrajectSlot TabTraject[MAX_TRAJECTORIES];
std::int32_t TrajectCount = 0;

namespace {

using namespace TrajectoryLayout;

constexpr const char* TRAJECT_FOLDER = "DATAS/TRAJECT/";
constexpr const char* TOO_MANY = "(InitAllTraject) MAX_INIT_TRAJ REACH!!!";

// Loads the file into the slot when it exists; false for a bad file.
bool LoadTrajectory(int slot, std::string path) {
    ReplaceExtension(path, ".TRJ");
    // A missing or empty file is no error: the slot stays unused but still counts in TrajectCount,
    // so later trajectories keep their index.
    if (GetFileSize(path) == 0) return true;
    std::optional<FileBlock> file = LoadWholeFile(path);
    if (!file) return true;
    TrajectSlot& t = TabTraject[slot];
    const std::int32_t keys = CheckTrajectoryImage(file->Data(), file->Size());
    t.used = 1;
    t.block = std::move(file->bytes);
    // A bad file keeps its block with 0 keys, so the conversion skips it and FreeAllTraject still
    // releases it.
    t.keyCount = std::max(keys, 0);
    if (keys >= 0) return true;
    Zarngen::TraceMessage("BUG VERSION TRAJECTOIRE : %s", path.c_str());
    return false;
}

} // namespace

std::uint8_t* TrajectSlot::Keys() {
    return block.size() > KEYS_OFFSET ? block.data() + KEYS_OFFSET : nullptr;
}

const std::uint8_t* TrajectSlot::Keys() const {
    return block.size() > KEYS_OFFSET ? block.data() + KEYS_OFFSET : nullptr;
}

std::int32_t CheckTrajectoryImage(const std::uint8_t* bytes, std::size_t size) {
    if (size < KEYS_OFFSET) return -1;
    if (static_cast<std::int32_t>(GetLe32(bytes + VERSION_OFFSET)) != VERSION) return -1;
    const auto keys = static_cast<std::int32_t>(GetLe32(bytes + KEY_COUNT_OFFSET));
    if (keys < 0) return -1;
    // The 64-bit product cannot wrap for a huge key count. A 482-byte image leaves 176 bytes after
    // the header, so it passes with 2 keys and fails with 3.
    if (static_cast<std::uint64_t>(keys) * KEY_SIZE > size - KEYS_OFFSET) return -1;
    return keys;
}

// Works in place and must run only once per load, since a second pass would take x for w. Example:
// w, x, y, z of 3, 0, 4, 0 has length 5 and becomes x, y, z, w of 0, -0.8, 0, 0.6.
void InvertTrajectoryRotations(std::uint8_t* keys, std::int32_t keyCount) {
    for (std::int32_t k = 0; k < keyCount; ++k) {
        std::uint8_t* q = keys + KEY_SIZE * static_cast<std::size_t>(k) + KEY_ROTATION_OFFSET;
        const float w = GetLeFloat(q);
        const float x = GetLeFloat(q + 4);
        const float y = GetLeFloat(q + 8);
        const float z = GetLeFloat(q + 12);
        const float length = std::sqrt(x * x + y * y + z * z + w * w);
        // Written as a negation so that a NaN length also gives the identity.
        if (!(length > 0.0f)) {
            PutLeFloat(q, 0.0f);
            PutLeFloat(q + 4, 0.0f);
            PutLeFloat(q + 8, 0.0f);
            PutLeFloat(q + 12, 1.0f);
            continue;
        }
        const float n = 1.0f / length;
        PutLeFloat(q, -x * n);
        PutLeFloat(q + 4, -y * n);
        PutLeFloat(q + 8, -z * n);
        PutLeFloat(q + 12, w * n);
    }
}

void InitAllTraject() {
    SelectArchive(ARCHIVE_TRAJECTS);
    FreeAllTraject();
    std::string folder = TRAJECT_FOLDER;
    const int listed = static_cast<int>(std::min<std::size_t>(TrajectIndex.size(), MAX_TRAJECTORIES));
    if (TrajectIndex.size() >= static_cast<std::size_t>(MAX_TRAJECTORIES)) FatalError(0, TOO_MANY);
    bool good = true;
    for (int i = 0; i < listed; ++i)
        good = LoadTrajectory(i, folder + TrajectIndex[i]) && good;

    GenFile gen;
    std::string genPath = "DATAS/GENs/TRAJECT.GEN";
    int fromGen = 0;
    if (gen.Open(genPath)) {
        SelectArchive(ARCHIVE_TRAJECTS);
        folder = gen.GetString("DIRECTORY").value_or("");
        fromGen = std::max(gen.GetInt("MAX_TRAJECT"), 0);
        // With 150 listed files, 49 more are accepted and 50 are fatal.
        if (fromGen >= MAX_TRAJECTORIES - listed) FatalError(0, TOO_MANY);
        for (int j = 0; j < fromGen; ++j) {
            gen.SelectSection("TRAJECT", j);
            // The load stands left of && so that it still runs after an earlier failure, and each
            // bad file gets its trace.
            good = LoadTrajectory(listed + j, folder + gen.GetString("FILENAME").value_or("")) && good;
        }
        gen.Close();
    }
    if (!good) FatalError(0, "(InitAllTraject) BAD VERSION NUMBER ON TRAJECT(s) !!!");

    TrajectCount = listed + fromGen;
    for (TrajectSlot& t : TabTraject)
        if (t.used && t.keyCount > 0) InvertTrajectoryRotations(t.Keys(), t.keyCount);
}

int LoadedTrajectoryCount() {
    return TrajectCount;
}

void FreeAllTraject() {
    for (TrajectSlot& t : TabTraject) {
        if (!t.used) continue;
        t.block.clear();
        t.block.shrink_to_fit();
        t.keyCount = 0;
        t.used = 0;
    }
    DeactivateAllFollowers();
}

} // namespace Brask
