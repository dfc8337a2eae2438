// Test-side .db writer: emits files and records of any version byte by byte,
// independently of the production writer.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <sstream>

#include "engine/core/binary_stream.h"
#include "engine/scene/scene_db.h"

namespace Zarngen::test {

// Each call appends to bytes and returns the same object, so the order of a call chain is the
// order of the bytes in the file.
class DbBytes {
  public:
    std::vector<std::uint8_t> bytes;

    // Copies the memory as it stands, so the numbers written through it have the byte order of the
    // machine that runs the test.
    DbBytes& Raw(const void* p, std::size_t n) {
        auto b = static_cast<const std::uint8_t*>(p);
        bytes.insert(bytes.end(), b, b + n);
        return *this;
    }
    DbBytes& U8(std::uint8_t v) { return Raw(&v, 1); }
    DbBytes& U16(std::uint16_t v) { return Raw(&v, 2); }
    DbBytes& U32(std::uint32_t v) { return Raw(&v, 4); }
    DbBytes& I32(std::int32_t v) { return Raw(&v, 4); }
    DbBytes& F32(float v) { return Raw(&v, 4); }
    // The length counts the terminating zero, which is written too: "ab" gives length 3 and three
    // bytes, and an empty string gives length 1 and one zero byte.
    DbBytes& Str(const std::string& s) {
        U32(static_cast<std::uint32_t>(s.size() + 1));
        Raw(s.c_str(), s.size() + 1);
        return *this;
    }
    DbBytes& Vec(const CVector3& v) { return F32(v.x).F32(v.y).F32(v.z); }
    DbBytes& Quat(const CQuaternion& q) { return F32(q.x).F32(q.y).F32(q.z).F32(q.w); }
    DbBytes& Zeros(std::size_t n) {
        bytes.insert(bytes.end(), n, 0);
        return *this;
    }
    // Writes the number of elements, not of bytes, then their memory image. T must therefore be
    // trivially copyable, with a layout that matches the file's rows, as any padding would be
    // written too. An empty list is just a zero count.
    template <class T> DbBytes& Block(const std::vector<T>& list) {
        U32(static_cast<std::uint32_t>(list.size()));
        if (!list.empty()) Raw(list.data(), list.size() * sizeof(T));
        return *this;
    }
    DbBytes& Strings(const std::vector<std::string>& list) {
        U32(static_cast<std::uint32_t>(list.size()));
        for (const auto& s : list)
            Str(s);
        return *this;
    }
    // Each axis is followed at once by its half extent, so a box takes 3 + 3 * 4 = 15 floats, or
    // 60 bytes.
    DbBytes& Box(const OrientedBox& b) {
        Vec(b.centre);
        for (int i = 0; i < 3; ++i)
            Vec(b.axis[i]).F32(b.halfExtent[i]);
        return *this;
    }
    DbBytes& Params(const DbTcbParams& p) {
        return F32(p.continuity).F32(p.bias).F32(p.tension).F32(p.extra1).F32(p.extra2);
    }

    // A mesh record of version r; the rows that r drops are filled with
    // junk of the given count so that skipping them is exercised.
    DbBytes& Mesh(const DbMesh& m, std::uint32_t r, const std::vector<CVector3>& oldFaceNormals = {},
                  std::uint32_t junk = 2) {
        // The record starts with its own version, and version 0 consists of nothing else.
        U32(r);
        if (r == 0) return *this;
        // The counts come from the mesh's fields and not from the list sizes, so a test can make
        // them disagree.
        Str(m.name).Str(m.secondName).Box(m.bounds).U32(m.vertexCount).U32(m.faceCount).U32(m.indexCount);
        Strings(m.materialNames).Block(m.positions).Block(m.listA);
        // With the default count this is a 2 followed by two 16-bit values. Versions 6 and 7 have
        // this junk row and no other; version 5 has all four.
        if (r <= 7) Block(std::vector<std::uint16_t>(junk, 0xBEEF));
        Block(m.faceMaterials);
        if (r <= 5) Block(oldFaceNormals);
        Block(m.listB).Block(m.faceIndices).Block(m.cornerColours).Block(m.cornerNormals);
        Block(m.texCoords1).Block(m.texCoords2).Block(m.texCoords3).Block(m.listC);
        if (r <= 5) Block(std::vector<CVector3>(junk, CVector3{9, 9, 9}));
        // Versions 1 to 3 end here, without bones or render vertices.
        if (r >= 4) {
            Block(m.listD).Block(m.materialFaceCounts);
            if (r <= 5) Block(std::vector<float>(junk, 7.0f));
            Strings(m.boneNames).Block(m.vertexBones).Block(m.cornerRenderVertices);
            Block(m.materialRenderVertexCounts).Block(m.renderVertexSources).Block(m.renderVertexNormals);
            Block(m.normals);
            if (r == 5) Block(std::vector<std::uint16_t>(junk, 0xCAFE));
        }
        // The planes start in version 6, just where the old face normals are no longer written.
        if (r >= 6) Block(m.facePlanes).Block(m.edgePlanes);
        return *this;
    }

    DbBytes& Node(const DbNode& n, std::uint32_t r) {
        // The fields only grow with the version: 1 to 6 share one layout, 7 adds the flags, 9 adds
        // listE and 10 the remaining three lists.
        U32(r);
        if (r >= 1)
            Str(n.name)
                .Str(n.kindName)
                .Str(n.meshName)
                .Str(n.parentName)
                .Quat(n.rotation)
                .Vec(n.position)
                .F32(n.scale);
        if (r >= 7) U32(n.flags);
        if (r >= 9) Block(n.listE);
        if (r >= 10) Block(n.listF).Strings(n.listG).Block(n.listH);
        return *this;
    }

    DbBytes& Material(const DbMaterial& m, std::uint32_t r) {
        U32(r);
        if (r >= 1) {
            // No count is written for names or colours, so a reader has to know how many there
            // are.
            for (const auto& s : m.names)
                Str(s);
            for (auto c : m.colours)
                U32(c);
            F32(m.valueA).F32(m.transparency).U32(m.flags);
        }
        // Versions 1 to 3 end before this value.
        if (r >= 4) F32(m.valueB);
        return *this;
    }

    DbBytes& Animation(const DbAnimation& a, std::uint32_t r) {
        U32(r);
        if (r == 0) return *this;
        Str(a.name).Str(a.secondName).I32(a.frameCount);
        U32(static_cast<std::uint32_t>(a.rotationKeys.size()));
        for (const auto& k : a.rotationKeys) {
            I32(k.time).Quat(k.value);
            // Versions below 9 have room for a second quaternion here, filled with zeros. A
            // rotation key takes 76 bytes from version 9 on and 92 before.
            if (r < 9) Zeros(16);
            Quat(k.inControl).Quat(k.outControl).U32(k.word).Params(k.params);
        }
        U32(static_cast<std::uint32_t>(a.scaleKeys.size()));
        for (const auto& k : a.scaleKeys) {
            I32(k.time).Vec(k.value);
            // Here the older versions have room for three more floats, so a scale key takes 48
            // bytes instead of 36.
            if (r < 9) Zeros(12);
            Params(k.params);
        }
        U32(static_cast<std::uint32_t>(a.positionKeys.size()));
        for (const auto& k : a.positionKeys) {
            I32(k.time).Vec(k.value);
            if (r < 9) Zeros(12);
            Vec(k.inTangent).Vec(k.outTangent).Params(k.params);
        }
        // Morph keys look the same in every version from 1 on; events follow from version 4 and
        // the three sample lists from version 11.
        U32(static_cast<std::uint32_t>(a.morphKeys.size()));
        for (const auto& k : a.morphKeys)
            Str(k.name).I32(k.value).Block(k.vectors).Params(k.params);
        if (r >= 4) {
            U32(static_cast<std::uint32_t>(a.eventKeys.size()));
            for (const auto& e : a.eventKeys)
                I32(e.time).Str(e.text);
        }
        if (r >= 11) {
            U32(static_cast<std::uint32_t>(a.rotationSamples.size()));
            for (const auto& s : a.rotationSamples)
                I32(s.time).Quat(s.rotation);
            U32(static_cast<std::uint32_t>(a.scaleSamples.size()));
            for (const auto& s : a.scaleSamples)
                I32(s.time).Vec(s.value);
            U32(static_cast<std::uint32_t>(a.positionSamples.size()));
            for (const auto& s : a.positionSamples)
                I32(s.time).Vec(s.value);
        }
        return *this;
    }

    // Unlike meshes, nodes, materials and animations, a camera is written without a version. After
    // the two strings come 44 bytes.
    DbBytes& Camera(const DbCamera& c) {
        return Str(c.name)
            .Str(c.secondName)
            .Quat(c.rotation)
            .Vec(c.position)
            .F32(c.fieldOfView)
            .F32(c.nearPlane)
            .F32(c.farPlane)
            .U32(c.value);
    }

    // Also without a version; the two strings are followed by 64 bytes.
    DbBytes& Light(const DbLight& l) {
        return Str(l.name)
            .Str(l.secondName)
            .Quat(l.rotation)
            .Vec(l.position)
            .U32(l.ambient)
            .U32(l.diffuse)
            .U32(l.specular)
            .F32(l.range)
            .F32(l.attenuation1)
            .F32(l.attenuation2)
            .F32(l.spotAngle)
            .F32(l.intensity)
            .U32(l.flags);
    }
};

// An input stream over its own copy of the bytes.
class ByteInput {
  public:
    explicit ByteInput(std::vector<std::uint8_t> bytes)
        : m_bytes(std::move(bytes)), m_in(m_bytes.data(), m_bytes.size()) {}
    // The stream points into this object's own bytes, so a copy would read from the buffer of the
    // original.
    ByteInput(const ByteInput&) = delete;
    ByteInput& operator=(const ByteInput&) = delete;

    // Lets a ByteInput be passed directly to a function that takes a std::istream&.
    operator std::istream&() { return m_in; }
    // Bytes not read yet.
    std::size_t Remaining() {
        const auto pos = m_in.tellg();
        // A failed stream reports position -1 and counts as having nothing left, so 0 alone does
        // not prove that all bytes were read.
        return pos < 0 ? 0 : m_bytes.size() - static_cast<std::size_t>(pos);
    }

  private:
    // Must stay declared before m_in: members are initialised in this order, and the stream takes
    // its pointer and size from the filled vector.
    std::vector<std::uint8_t> m_bytes;
    CMemoryInputStream m_in;
};

inline ByteInput StreamOf(const std::vector<std::uint8_t>& bytes) {
    // ByteInput can be neither copied nor moved, so this relies on C++17 building the returned
    // object directly in the caller's place.
    return ByteInput(bytes);
}

// An output stream collecting bytes.
class ByteOutput {
  public:
    operator std::ostream&() { return m_out; }
    std::vector<std::uint8_t> Bytes() const {
        // str() returns a new string on each call, so it is kept here to give both iterators the
        // same source.
        const std::string s = m_out.str();
        return std::vector<std::uint8_t>(s.begin(), s.end());
    }
    // Empties the buffer only; error flags of the stream stay set.
    void Clear() { m_out.str(""); }

  private:
    std::ostringstream m_out;
};

inline std::vector<std::uint8_t> SavedBytes(const CSceneDb& db) {
    ByteOutput out;
    db.Save(out);
    return out.Bytes();
}

} // namespace Zarngen::test
