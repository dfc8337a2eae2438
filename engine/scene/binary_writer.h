// Value forms of .db scene files: little-endian scalars, composites, counted
// strings and counted lists on binary streams. Readers never allocate more
// than the stream has delivered (plus one bounded chunk) and throw
// "Load, invalid .db file" on a short or damaged stream.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <istream>
#include <ostream>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/core/matrix3.h"
#include "engine/core/oriented_box.h"
#include "engine/core/quaternion.h"
#include "engine/core/vector3.h"

namespace Zarngen {

static_assert(std::endian::native == std::endian::little, ".db values are copied as little-endian");

// A plane: the points p with normal . p = d.
struct DbPlane {
    float x = 0.0f;
    float y = 0.0f;
    float z = 1.0f;
    float d = 0.0f;
};

// Two 32-bit values; texture coordinates u, v in mesh records.
struct DbPair {
    float u = 0.0f;
    float v = 0.0f;
};

// Axis-aligned box: minimum corner, then maximum corner.
struct DbAxisBox {
    CVector3 min{};
    CVector3 max{};
};

static_assert(sizeof(CVector3) == 12 && sizeof(CQuaternion) == 16 && sizeof(CMatrix3) == 36);
static_assert(sizeof(DbPlane) == 16 && sizeof(DbPair) == 8 && sizeof(DbAxisBox) == 24);

// The message of every rejected .db stream.
extern const char* const kInvalidDbFile;
[[noreturn]] void ThrowInvalidDbFile();

// Reads exactly n bytes or throws "Load, invalid .db file".
void ReadDbBytes(std::istream& in, void* dst, std::size_t n);
void WriteDbBytes(std::ostream& out, const void* src, std::size_t n);

// Largest block a reader allocates ahead of the bytes actually read.
inline constexpr std::size_t kDbReadChunk = 1 << 20;

// Replaces list with count elements read as one block, growing it only as
// the bytes arrive.
template <class T> void ReadDbBlock(std::istream& in, std::vector<T>& list, std::uint32_t count) {
    list.clear();
    const std::size_t perChunk = std::max<std::size_t>(1, kDbReadChunk / sizeof(T));
    std::size_t done = 0;
    while (done < count) {
        const std::size_t n = std::min<std::size_t>(count - done, perChunk);
        list.resize(done + n);
        ReadDbBytes(in, list.data() + done, n * sizeof(T));
        done += n;
    }
}

void WriteDbMagic(std::ostream& out);
// Consumes four bytes whatever they hold.
void SkipDbMagic(std::istream& in);

void WriteValue(std::ostream& out, std::int8_t v);
void WriteValue(std::ostream& out, std::uint8_t v);
void WriteValue(std::ostream& out, std::int16_t v);
void WriteValue(std::ostream& out, std::uint16_t v);
void WriteValue(std::ostream& out, std::int32_t v);
void WriteValue(std::ostream& out, std::uint32_t v);
void WriteValue(std::ostream& out, float v);
void WriteValue(std::ostream& out, double v);
void WriteValue(std::ostream& out, const DbPair& v);
void WriteValue(std::ostream& out, const CVector3& v);
void WriteValue(std::ostream& out, const CQuaternion& v);
void WriteValue(std::ostream& out, const DbPlane& v);
void WriteValue(std::ostream& out, const CMatrix3& v);
void WriteValue(std::ostream& out, const DbAxisBox& v);

void ReadValue(std::istream& in, std::int8_t& v);
void ReadValue(std::istream& in, std::uint8_t& v);
void ReadValue(std::istream& in, std::int16_t& v);
void ReadValue(std::istream& in, std::uint16_t& v);
void ReadValue(std::istream& in, std::int32_t& v);
void ReadValue(std::istream& in, std::uint32_t& v);
void ReadValue(std::istream& in, float& v);
void ReadValue(std::istream& in, double& v);
void ReadValue(std::istream& in, DbPair& v);
void ReadValue(std::istream& in, CVector3& v);
void ReadValue(std::istream& in, CQuaternion& v);
void ReadValue(std::istream& in, DbPlane& v);
void ReadValue(std::istream& in, CMatrix3& v);
void ReadValue(std::istream& in, DbAxisBox& v);

// u32 n = length + 1, the characters, one zero byte.
void WriteDbString(std::ostream& out, const std::string& s);
// Replaces s with the bytes before the first zero of the n stored bytes.
void ReadDbString(std::istream& in, std::string& s);

// Centre, then each axis followed by its half extent (60 bytes); the radius
// is not stored and is recomputed on reading.
void WriteDbOrientedBox(std::ostream& out, const OrientedBox& box);
void ReadDbOrientedBox(std::istream& in, OrientedBox& box);

// Element types stored as one block in a counted list.
template <class T>
concept DbBlockElement = std::is_same_v<T, std::uint8_t> || std::is_same_v<T, std::uint16_t> ||
    std::is_same_v<T, std::int32_t> || std::is_same_v<T, std::uint32_t> || std::is_same_v<T, float> ||
    std::is_same_v<T, CVector3> || std::is_same_v<T, DbPair> || std::is_same_v<T, DbPlane>;

// u32 count, then the elements as one block.
template <DbBlockElement T> void WriteDbList(std::ostream& out, const std::vector<T>& list) {
    WriteValue(out, static_cast<std::uint32_t>(list.size()));
    if (!list.empty()) WriteDbBytes(out, list.data(), list.size() * sizeof(T));
}

// Replaces list with the N stored elements.
template <DbBlockElement T> void ReadDbList(std::istream& in, std::vector<T>& list) {
    std::uint32_t count = 0;
    ReadValue(in, count);
    ReadDbBlock(in, list, count);
}

// u32 count, then that many counted strings.
void WriteDbList(std::ostream& out, const std::vector<std::string>& list);
void ReadDbList(std::istream& in, std::vector<std::string>& list);

// Replaces list with a u32 count of records, each read in place by readOne
// from a default element; storage grows with the records read.
template <class T, class ReadOne>
void ReadDbRecordList(std::istream& in, std::vector<T>& list, ReadOne readOne) {
    std::uint32_t count = 0;
    ReadValue(in, count);
    list.clear();
    list.reserve(std::min<std::size_t>(count, 1024));
    for (std::uint32_t i = 0; i < count; ++i)
        readOne(list.emplace_back());
}

template <class T, class WriteOne>
void WriteDbRecordList(std::ostream& out, const std::vector<T>& list, WriteOne writeOne) {
    WriteValue(out, static_cast<std::uint32_t>(list.size()));
    for (const T& item : list)
        writeOne(item);
}

} // namespace Zarngen
