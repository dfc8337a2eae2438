// Value forms of .db scene files: little-endian scalars, composites, counted
// strings and counted lists on binary streams. Readers check every count and
// length against the bytes left and throw "Load, invalid .db file" on a short
// or damaged stream.
#pragma once

#include <bit>
#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/core/binary_stream.h"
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
void ReadDbBytes(CBinaryInputStream& in, void* dst, std::size_t n);
// Throws "Load, invalid .db file" unless at least n bytes are left.
void RequireDbBytes(CBinaryInputStream& in, std::uint64_t n);
void WriteDbBytes(CBinaryOutputStream& out, const void* src, std::size_t n);

void WriteDbMagic(CBinaryOutputStream& out);
// Consumes four bytes whatever they hold.
void SkipDbMagic(CBinaryInputStream& in);

void WriteValue(CBinaryOutputStream& out, std::int8_t v);
void WriteValue(CBinaryOutputStream& out, std::uint8_t v);
void WriteValue(CBinaryOutputStream& out, std::int16_t v);
void WriteValue(CBinaryOutputStream& out, std::uint16_t v);
void WriteValue(CBinaryOutputStream& out, std::int32_t v);
void WriteValue(CBinaryOutputStream& out, std::uint32_t v);
void WriteValue(CBinaryOutputStream& out, float v);
void WriteValue(CBinaryOutputStream& out, double v);
void WriteValue(CBinaryOutputStream& out, const DbPair& v);
void WriteValue(CBinaryOutputStream& out, const CVector3& v);
void WriteValue(CBinaryOutputStream& out, const CQuaternion& v);
void WriteValue(CBinaryOutputStream& out, const DbPlane& v);
void WriteValue(CBinaryOutputStream& out, const CMatrix3& v);
void WriteValue(CBinaryOutputStream& out, const DbAxisBox& v);

void ReadValue(CBinaryInputStream& in, std::int8_t& v);
void ReadValue(CBinaryInputStream& in, std::uint8_t& v);
void ReadValue(CBinaryInputStream& in, std::int16_t& v);
void ReadValue(CBinaryInputStream& in, std::uint16_t& v);
void ReadValue(CBinaryInputStream& in, std::int32_t& v);
void ReadValue(CBinaryInputStream& in, std::uint32_t& v);
void ReadValue(CBinaryInputStream& in, float& v);
void ReadValue(CBinaryInputStream& in, double& v);
void ReadValue(CBinaryInputStream& in, DbPair& v);
void ReadValue(CBinaryInputStream& in, CVector3& v);
void ReadValue(CBinaryInputStream& in, CQuaternion& v);
void ReadValue(CBinaryInputStream& in, DbPlane& v);
void ReadValue(CBinaryInputStream& in, CMatrix3& v);
void ReadValue(CBinaryInputStream& in, DbAxisBox& v);

// u32 n = length + 1, the characters, one zero byte.
void WriteDbString(CBinaryOutputStream& out, const std::string& s);
// Replaces s with the bytes before the first zero of the n stored bytes.
void ReadDbString(CBinaryInputStream& in, std::string& s);

// Centre, then each axis followed by its half extent (60 bytes); the radius
// is not stored and is recomputed on reading.
void WriteDbOrientedBox(CBinaryOutputStream& out, const OrientedBox& box);
void ReadDbOrientedBox(CBinaryInputStream& in, OrientedBox& box);

// Element types stored as one block in a counted list.
template <class T>
concept DbBlockElement = std::is_same_v<T, std::uint8_t> || std::is_same_v<T, std::uint16_t> ||
                         std::is_same_v<T, std::int32_t> || std::is_same_v<T, std::uint32_t> ||
                         std::is_same_v<T, CVector3> || std::is_same_v<T, DbPair> ||
                         std::is_same_v<T, DbPlane>;

// u32 count, then the elements as one block.
template <DbBlockElement T>
void WriteDbList(CBinaryOutputStream& out, const std::vector<T>& list) {
    WriteValue(out, static_cast<std::uint32_t>(list.size()));
    if (!list.empty()) WriteDbBytes(out, list.data(), list.size() * sizeof(T));
}

// Replaces list with the N stored elements.
template <DbBlockElement T>
void ReadDbList(CBinaryInputStream& in, std::vector<T>& list) {
    std::uint32_t count = 0;
    ReadValue(in, count);
    RequireDbBytes(in, std::uint64_t{count} * sizeof(T));
    list.clear();
    list.resize(count);
    if (count != 0) ReadDbBytes(in, list.data(), std::size_t{count} * sizeof(T));
}

// u32 count, then that many counted strings.
void WriteDbList(CBinaryOutputStream& out, const std::vector<std::string>& list);
void ReadDbList(CBinaryInputStream& in, std::vector<std::string>& list);

// Reads a u32 count of records whose file form takes at least minBytes each,
// refusing counts the stream cannot hold.
std::uint32_t ReadDbCount(CBinaryInputStream& in, std::uint32_t minBytes);

}  // namespace Zarngen
