/*
 * Moves .db values between memory and binary streams as raw bytes. The typed overloads funnel
 * through two small templates into one byte reader and one byte writer, so the short-read check
 * sits in a single place and each failed read ends in the same exception. Strings, boxes and
 * string lists are built from those overloads, and their readers must take fields in exactly the
 * order the writers put them. Writers throw nothing of their own; a failed write shows in the
 * stream's state.
 */
#include "engine/scene/binary_writer.h"

#include <cmath>
#include <cstring>

#include "engine/core/exception.h"

namespace Zarngen {

const char* const kInvalidDbFile = "Load, invalid .db file";

void ThrowInvalidDbFile() {
    throw CException(kInvalidDbFile);
}

void ReadDbBytes(std::istream& in, void* dst, std::size_t n) {
    // Zero bytes is a success that leaves the stream and dst untouched, so dst may be null for an
    // empty block.
    if (n == 0) return;
    in.read(static_cast<char*>(dst), static_cast<std::streamsize>(n));
    // A short read sets the stream's fail state. By then dst may already hold part of the data.
    if (!in || static_cast<std::size_t>(in.gcount()) != n) ThrowInvalidDbFile();
}

void WriteDbBytes(std::ostream& out, const void* src, std::size_t n) {
    if (n != 0) out.write(static_cast<const char*>(src), static_cast<std::streamsize>(n));
}

namespace {

// The object's memory is the stored form, so the member order and size of T are part of the file
// format.
template <class T> void WriteRaw(std::ostream& out, const T& v) {
    WriteDbBytes(out, &v, sizeof(T));
}

template <class T> void ReadRaw(std::istream& in, T& v) {
    ReadDbBytes(in, &v, sizeof(T));
}

} // namespace

void WriteDbMagic(std::ostream& out) {
    // On disk this is FF 00 00 00.
    WriteValue(out, std::uint32_t{0xFF});
}

void SkipDbMagic(std::istream& in) {
    std::uint32_t magic = 0;
    ReadRaw(in, magic);
}

void WriteValue(std::ostream& out, std::int8_t v) {
    WriteRaw(out, v);
}
void WriteValue(std::ostream& out, std::uint8_t v) {
    WriteRaw(out, v);
}
void WriteValue(std::ostream& out, std::int16_t v) {
    WriteRaw(out, v);
}
void WriteValue(std::ostream& out, std::uint16_t v) {
    WriteRaw(out, v);
}
void WriteValue(std::ostream& out, std::int32_t v) {
    WriteRaw(out, v);
}
void WriteValue(std::ostream& out, std::uint32_t v) {
    WriteRaw(out, v);
}
void WriteValue(std::ostream& out, float v) {
    WriteRaw(out, v);
}
void WriteValue(std::ostream& out, double v) {
    WriteRaw(out, v);
}
void WriteValue(std::ostream& out, const DbPair& v) {
    WriteRaw(out, v);
}
void WriteValue(std::ostream& out, const CVector3& v) {
    WriteRaw(out, v);
}
void WriteValue(std::ostream& out, const CQuaternion& v) {
    WriteRaw(out, v);
}
void WriteValue(std::ostream& out, const DbPlane& v) {
    WriteRaw(out, v);
}
void WriteValue(std::ostream& out, const CMatrix3& v) {
    WriteRaw(out, v);
}
void WriteValue(std::ostream& out, const DbAxisBox& v) {
    WriteRaw(out, v);
}

void ReadValue(std::istream& in, std::int8_t& v) {
    ReadRaw(in, v);
}
void ReadValue(std::istream& in, std::uint8_t& v) {
    ReadRaw(in, v);
}
void ReadValue(std::istream& in, std::int16_t& v) {
    ReadRaw(in, v);
}
void ReadValue(std::istream& in, std::uint16_t& v) {
    ReadRaw(in, v);
}
void ReadValue(std::istream& in, std::int32_t& v) {
    ReadRaw(in, v);
}
void ReadValue(std::istream& in, std::uint32_t& v) {
    ReadRaw(in, v);
}
void ReadValue(std::istream& in, float& v) {
    ReadRaw(in, v);
}
void ReadValue(std::istream& in, double& v) {
    ReadRaw(in, v);
}
void ReadValue(std::istream& in, DbPair& v) {
    ReadRaw(in, v);
}
void ReadValue(std::istream& in, CVector3& v) {
    ReadRaw(in, v);
}
void ReadValue(std::istream& in, CQuaternion& v) {
    ReadRaw(in, v);
}
void ReadValue(std::istream& in, DbPlane& v) {
    ReadRaw(in, v);
}
void ReadValue(std::istream& in, CMatrix3& v) {
    ReadRaw(in, v);
}
void ReadValue(std::istream& in, DbAxisBox& v) {
    ReadRaw(in, v);
}

void WriteDbString(std::ostream& out, const std::string& s) {
    // The count includes the closing zero: "abc" stores 4 and then four bytes, an empty string
    // stores 1 and a single zero.
    WriteValue(out, static_cast<std::uint32_t>(s.size() + 1));
    WriteDbBytes(out, s.c_str(), s.size() + 1);
}

void ReadDbString(std::istream& in, std::string& s) {
    std::uint32_t n = 0;
    ReadValue(in, n);
    s.clear();
    std::size_t done = 0;
    while (done < n) {
        // A count of 2500000 is read as 1048576, 1048576 and 402848 bytes, so a damaged count
        // throws before much memory is taken.
        const std::size_t chunk = std::min<std::size_t>(n - done, kDbReadChunk);
        s.resize(done + chunk);
        ReadDbBytes(in, s.data() + done, chunk);
        done += chunk;
    }
    // Cuts at the first zero: five stored bytes "ab", 0, "cd" give "ab". With a count of 0, or no
    // zero among the bytes, the string's own terminator ends the scan.
    s.resize(std::strlen(s.c_str()));
}

void WriteDbOrientedBox(std::ostream& out, const OrientedBox& box) {
    WriteValue(out, box.centre);
    for (int i = 0; i < 3; ++i) {
        WriteValue(out, box.axis[i]);
        WriteValue(out, box.halfExtent[i]);
    }
}

void ReadDbOrientedBox(std::istream& in, OrientedBox& box) {
    ReadValue(in, box.centre);
    for (int i = 0; i < 3; ++i) {
        ReadValue(in, box.axis[i]);
        ReadValue(in, box.halfExtent[i]);
    }
    const float* e = box.halfExtent;
    // Half the box diagonal: half extents 1, 2, 2 give 3.
    box.radius = std::sqrt(e[0] * e[0] + e[1] * e[1] + e[2] * e[2]);
}

void WriteDbList(std::ostream& out, const std::vector<std::string>& list) {
    WriteValue(out, static_cast<std::uint32_t>(list.size()));
    for (const std::string& s : list)
        WriteDbString(out, s);
}

void ReadDbList(std::istream& in, std::vector<std::string>& list) {
    // Each string is filled inside the list; if one throws, the list keeps those read before it.
    ReadDbRecordList(in, list, [&](std::string& s) { ReadDbString(in, s); });
}

} // namespace Zarngen
