// TrajectoryWriter: ".TRJ" trajectory files, and the byte layout the
// trajectory loader shares.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/core/quaternion.h"

namespace Brask {

namespace TrajectoryLayout {
inline constexpr std::size_t VERSION_OFFSET = 22;
inline constexpr std::int32_t VERSION = 1006;
inline constexpr std::size_t KEY_COUNT_OFFSET = 286;
inline constexpr std::size_t KEYS_OFFSET = 306;
inline constexpr std::size_t KEY_SIZE = 88;
// Four floats in the order w, x, y, z.
inline constexpr std::size_t KEY_ROTATION_OFFSET = 64;
} // namespace TrajectoryLayout

class TrajectoryWriter {
  public:
    // Appends a key holding its rotation; the key's other bytes are 0.
    TrajectoryWriter& AddKey(const Zarngen::CQuaternion& rotation);
    std::size_t KeyCount() const { return m_rotations.size(); }
    // The whole file: header with version and key count, then the keys.
    std::vector<std::uint8_t> Bytes() const;

  private:
    std::vector<Zarngen::CQuaternion> m_rotations;
};

} // namespace Brask
