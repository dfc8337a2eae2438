/*
 * Collects rotations and writes them out as a trajectory image with the layout that
 * CheckTrajectoryImage accepts.
 */
#include "game/data/trajectory_writer.h"

#include <cstring>
#include <stdexcept>

namespace Brask {

namespace {

// Stores the value's bit pattern lowest byte first on any host: 1006 becomes EE 03 00 00 in hex.
template <class T> void Put(std::vector<std::uint8_t>& bytes, std::size_t offset, T value) {
    static_assert(sizeof(T) == 4);
    std::uint32_t word = 0;
    std::memcpy(&word, &value, 4);
    for (int i = 0; i < 4; ++i)
        bytes[offset + i] = static_cast<std::uint8_t>(word >> (8 * i));
}

} // namespace

TrajectoryWriter& TrajectoryWriter::AddKey(const Zarngen::CQuaternion& rotation) {
    // Keeps the key count and the keys' total byte size within a signed 32-bit integer.
    if (m_rotations.size() >= 0x7FFFFFFF / TrajectoryLayout::KEY_SIZE)
        throw std::length_error("too many trajectory keys");
    m_rotations.push_back(rotation);
    return *this;
}

std::vector<std::uint8_t> TrajectoryWriter::Bytes() const {
    using namespace TrajectoryLayout;
    // Zero-filled, so whatever is not written below stays 0.
    std::vector<std::uint8_t> bytes(KEYS_OFFSET + KEY_SIZE * m_rotations.size(), 0);
    Put(bytes, VERSION_OFFSET, VERSION);
    Put(bytes, KEY_COUNT_OFFSET, static_cast<std::int32_t>(m_rotations.size()));
    for (std::size_t k = 0; k < m_rotations.size(); ++k) {
        const Zarngen::CQuaternion& q = m_rotations[k];
        const std::size_t at = KEYS_OFFSET + KEY_SIZE * k + KEY_ROTATION_OFFSET;
        // w goes first, the order InvertTrajectoryRotations reads.
        Put(bytes, at, q.w);
        Put(bytes, at + 4, q.x);
        Put(bytes, at + 8, q.y);
        Put(bytes, at + 12, q.z);
    }
    return bytes;
}

} // namespace Brask
