#include "engine/scene/binary_writer.h"

#include <cmath>
#include <cstring>

#include "engine/core/exception.h"

namespace Zarngen {

const char* const kInvalidDbFile = "Load, invalid .db file";

void ThrowInvalidDbFile() { throw CException(kInvalidDbFile); }

void ReadDbBytes(CBinaryInputStream& in, void* dst, std::size_t n) {
    if (n == 0) return;
    if (in.Read(dst, n) != n) ThrowInvalidDbFile();
}

void RequireDbBytes(CBinaryInputStream& in, std::uint64_t n) {
    if (in.Remaining() < n) ThrowInvalidDbFile();
}

void WriteDbBytes(CBinaryOutputStream& out, const void* src, std::size_t n) {
    if (n != 0) out.Write(src, n);
}

namespace {

template <class T>
void WriteRaw(CBinaryOutputStream& out, const T& v) {
    WriteDbBytes(out, &v, sizeof(T));
}

template <class T>
void ReadRaw(CBinaryInputStream& in, T& v) {
    ReadDbBytes(in, &v, sizeof(T));
}

}  // namespace

void WriteDbMagic(CBinaryOutputStream& out) { WriteValue(out, std::uint32_t{0xFF}); }

void SkipDbMagic(CBinaryInputStream& in) {
    std::uint32_t magic = 0;
    ReadRaw(in, magic);
}

void WriteValue(CBinaryOutputStream& out, std::int8_t v) { WriteRaw(out, v); }
void WriteValue(CBinaryOutputStream& out, std::uint8_t v) { WriteRaw(out, v); }
void WriteValue(CBinaryOutputStream& out, std::int16_t v) { WriteRaw(out, v); }
void WriteValue(CBinaryOutputStream& out, std::uint16_t v) { WriteRaw(out, v); }
void WriteValue(CBinaryOutputStream& out, std::int32_t v) { WriteRaw(out, v); }
void WriteValue(CBinaryOutputStream& out, std::uint32_t v) { WriteRaw(out, v); }
void WriteValue(CBinaryOutputStream& out, float v) { WriteRaw(out, v); }
void WriteValue(CBinaryOutputStream& out, double v) { WriteRaw(out, v); }
void WriteValue(CBinaryOutputStream& out, const DbPair& v) { WriteRaw(out, v); }
void WriteValue(CBinaryOutputStream& out, const CVector3& v) { WriteRaw(out, v); }
void WriteValue(CBinaryOutputStream& out, const CQuaternion& v) { WriteRaw(out, v); }
void WriteValue(CBinaryOutputStream& out, const DbPlane& v) { WriteRaw(out, v); }
void WriteValue(CBinaryOutputStream& out, const CMatrix3& v) { WriteRaw(out, v); }
void WriteValue(CBinaryOutputStream& out, const DbAxisBox& v) { WriteRaw(out, v); }

void ReadValue(CBinaryInputStream& in, std::int8_t& v) { ReadRaw(in, v); }
void ReadValue(CBinaryInputStream& in, std::uint8_t& v) { ReadRaw(in, v); }
void ReadValue(CBinaryInputStream& in, std::int16_t& v) { ReadRaw(in, v); }
void ReadValue(CBinaryInputStream& in, std::uint16_t& v) { ReadRaw(in, v); }
void ReadValue(CBinaryInputStream& in, std::int32_t& v) { ReadRaw(in, v); }
void ReadValue(CBinaryInputStream& in, std::uint32_t& v) { ReadRaw(in, v); }
void ReadValue(CBinaryInputStream& in, float& v) { ReadRaw(in, v); }
void ReadValue(CBinaryInputStream& in, double& v) { ReadRaw(in, v); }
void ReadValue(CBinaryInputStream& in, DbPair& v) { ReadRaw(in, v); }
void ReadValue(CBinaryInputStream& in, CVector3& v) { ReadRaw(in, v); }
void ReadValue(CBinaryInputStream& in, CQuaternion& v) { ReadRaw(in, v); }
void ReadValue(CBinaryInputStream& in, DbPlane& v) { ReadRaw(in, v); }
void ReadValue(CBinaryInputStream& in, CMatrix3& v) { ReadRaw(in, v); }
void ReadValue(CBinaryInputStream& in, DbAxisBox& v) { ReadRaw(in, v); }

void WriteDbString(CBinaryOutputStream& out, const std::string& s) {
    WriteValue(out, static_cast<std::uint32_t>(s.size() + 1));
    WriteDbBytes(out, s.c_str(), s.size() + 1);
}

void ReadDbString(CBinaryInputStream& in, std::string& s) {
    std::uint32_t n = 0;
    ReadValue(in, n);
    RequireDbBytes(in, n);
    s.resize(n);
    ReadDbBytes(in, s.data(), n);
    s.resize(std::strlen(s.c_str()));
}

void WriteDbOrientedBox(CBinaryOutputStream& out, const OrientedBox& box) {
    WriteValue(out, box.centre);
    for (int i = 0; i < 3; ++i) {
        WriteValue(out, box.axis[i]);
        WriteValue(out, box.halfExtent[i]);
    }
}

void ReadDbOrientedBox(CBinaryInputStream& in, OrientedBox& box) {
    ReadValue(in, box.centre);
    for (int i = 0; i < 3; ++i) {
        ReadValue(in, box.axis[i]);
        ReadValue(in, box.halfExtent[i]);
    }
    const float* e = box.halfExtent;
    box.radius = std::sqrt(e[0] * e[0] + e[1] * e[1] + e[2] * e[2]);
}

void WriteDbList(CBinaryOutputStream& out, const std::vector<std::string>& list) {
    WriteValue(out, static_cast<std::uint32_t>(list.size()));
    for (const std::string& s : list) WriteDbString(out, s);
}

void ReadDbList(CBinaryInputStream& in, std::vector<std::string>& list) {
    const std::uint32_t count = ReadDbCount(in, 4);
    list.clear();
    list.resize(count);
    for (std::string& s : list) ReadDbString(in, s);
}

std::uint32_t ReadDbCount(CBinaryInputStream& in, std::uint32_t minBytes) {
    std::uint32_t count = 0;
    ReadValue(in, count);
    RequireDbBytes(in, std::uint64_t{count} * minBytes);
    return count;
}

}  // namespace Zarngen
