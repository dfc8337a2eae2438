// The level's trajectories: whole ".TRJ" files in 200 slots, loaded from the
// level's trajectory list and from TRAJECT.GEN, their rotations turned into
// the engine's inverse quaternions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Brask {

constexpr int MAX_TRAJECTORIES = 200;

struct TrajectSlot {
    std::int32_t used = 0;
    // The whole file followed by one zero byte; empty while unused.
    std::vector<std::uint8_t> block;
    // Keys the block holds in full: the file's key count when its layout is
    // sound, else 0.
    std::int32_t keyCount = 0;

    // The first key (byte 306 of the block), none when the block is shorter.
    std::uint8_t* Keys();
    const std::uint8_t* Keys() const;
};

extern TrajectSlot TabTraject[MAX_TRAJECTORIES];
// List entries plus MAX_TRAJECT of the last load.
extern std::int32_t TrajectCount;

// Checks a ".TRJ" image: version 1006, at least the header, a key count of
// 0 or more whose keys end within the bytes. Answers the key count, or -1.
std::int32_t CheckTrajectoryImage(const std::uint8_t* bytes, std::size_t size);
// Rewrites each key's rotation (w, x, y, z) as the normalised inverse in the
// engine's order (x, y, z, w); a rotation of length 0 becomes the identity.
void InvertTrajectoryRotations(std::uint8_t* keys, std::int32_t keyCount);

} // namespace Brask
