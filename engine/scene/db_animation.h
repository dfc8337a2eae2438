// DbAnimation: the keyframes of one node in a .db file, with the versioned
// file forms of its keys.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/quaternion.h"
#include "engine/core/vector3.h"
#include "engine/scene/binary_writer.h"

namespace Zarngen {

// Kochanek-Bartels parameters; extra1 and extra2 are stored only (the spline
// track reads them as ease to and ease from).
struct DbTcbParams {
    float continuity = 0.0f;
    float bias = 0.0f;
    float tension = 0.0f;
    float extra1 = 0.0f;
    float extra2 = 0.0f;
};

struct DbRotKey {
    std::int32_t time = 0;
    CQuaternion value{0.0f, 0.0f, 0.0f, 1.0f};
    CQuaternion inControl{0.0f, 0.0f, 0.0f, 1.0f};
    CQuaternion outControl{0.0f, 0.0f, 0.0f, 1.0f};
    std::uint32_t word = 0;
    DbTcbParams params;
};

struct DbScaleKey {
    std::int32_t time = 0;
    CVector3 value{0.0f, 0.0f, 0.0f}; // x is the uniform scale
    DbTcbParams params;
};

struct DbPosKey {
    std::int32_t time = 0;
    CVector3 value{0.0f, 0.0f, 0.0f};
    CVector3 inTangent{0.0f, 0.0f, 0.0f};
    CVector3 outTangent{0.0f, 0.0f, 0.0f};
    DbTcbParams params;
};

struct DbMorphKey {
    std::string name;
    std::int32_t value = 0;
    std::vector<CVector3> vectors;
    DbTcbParams params;
};

struct DbEventKey {
    std::int32_t time = 0;
    std::string text;
};

struct DbRotSample {
    std::int32_t time = 0;
    CQuaternion rotation{0.0f, 0.0f, 0.0f, 1.0f};
};

struct DbVecSample {
    std::int32_t time = 0;
    CVector3 value{0.0f, 0.0f, 0.0f};
};

struct DbAnimation {
    std::string name;
    std::int32_t frameCount = 0;
    std::string secondName;
    std::vector<DbRotKey> rotationKeys;
    std::vector<DbScaleKey> scaleKeys;
    std::vector<DbPosKey> positionKeys;
    std::vector<DbMorphKey> morphKeys;
    std::vector<DbEventKey> eventKeys;
    std::vector<DbRotSample> rotationSamples;
    std::vector<DbVecSample> scaleSamples; // x is the scale
    std::vector<DbVecSample> positionSamples;
};

// Key readers take the version of the record that holds them.
void ReadDbRotKey(std::istream& in, DbRotKey& key, std::uint32_t version);
void ReadDbScaleKey(std::istream& in, DbScaleKey& key, std::uint32_t version);
void ReadDbPosKey(std::istream& in, DbPosKey& key, std::uint32_t version);
void ReadDbMorphKey(std::istream& in, DbMorphKey& key);
void ReadDbEventKey(std::istream& in, DbEventKey& key);
void WriteDbRotKey(std::ostream& out, const DbRotKey& key);
void WriteDbScaleKey(std::ostream& out, const DbScaleKey& key);
void WriteDbPosKey(std::ostream& out, const DbPosKey& key);
void WriteDbMorphKey(std::ostream& out, const DbMorphKey& key);
void WriteDbEventKey(std::ostream& out, const DbEventKey& key);

// Reads one record of any version; lists the version lacks keep their content.
void ReadDbAnimation(std::istream& in, DbAnimation& animation);
// Writes version 11, spline keys in their 76/36/60-byte forms.
void WriteDbAnimation(std::ostream& out, const DbAnimation& animation);

} // namespace Zarngen
