/*
 * Converts animation records between a binary stream and DbAnimation, field by field in file
 * order. ReadDbAnimation takes the version word first and hands it to the rotation, scale and
 * position key readers, whose layout changed at version 9; morph and event keys have one layout.
 * The writers emit the newest layout alone, so each must list its fields in the same order as its
 * reader. The order in the file is set by these calls and not by the structs: frameCount follows
 * secondName here, though it precedes it in DbAnimation.
 */
#include "engine/scene/db_animation.h"

namespace Zarngen {

namespace {

void ReadParams(std::istream& in, DbTcbParams& p) {
    ReadValue(in, p.continuity);
    ReadValue(in, p.bias);
    ReadValue(in, p.tension);
    ReadValue(in, p.extra1);
    ReadValue(in, p.extra2);
}

void WriteParams(std::ostream& out, const DbTcbParams& p) {
    WriteValue(out, p.continuity);
    WriteValue(out, p.bias);
    WriteValue(out, p.tension);
    WriteValue(out, p.extra1);
    WriteValue(out, p.extra2);
}

// Moves the stream past n bytes by reading them into a scratch buffer, so n must not exceed 16,
// the larger of the two sizes passed below.
void Skip(std::istream& in, std::size_t n) {
    std::uint8_t bytes[16];
    ReadDbBytes(in, bytes, n);
}

} // namespace

void ReadDbRotKey(std::istream& in, DbRotKey& key, std::uint32_t version) {
    ReadValue(in, key.time);
    ReadValue(in, key.value);
    // Keys before version 9 hold 16 more bytes here, the size of one quaternion. They must be
    // consumed or inControl and all later fields would be read from the wrong place: an old key
    // takes 92 bytes, a current one 76.
    if (version < 9) Skip(in, 16);
    ReadValue(in, key.inControl);
    ReadValue(in, key.outControl);
    ReadValue(in, key.word);
    ReadParams(in, key.params);
}

void ReadDbScaleKey(std::istream& in, DbScaleKey& key, std::uint32_t version) {
    ReadValue(in, key.time);
    ReadValue(in, key.value);
    // The extra 12 bytes make an old scale key 48 bytes long instead of 36.
    if (version < 9) Skip(in, 12);
    ReadParams(in, key.params);
}

void ReadDbPosKey(std::istream& in, DbPosKey& key, std::uint32_t version) {
    ReadValue(in, key.time);
    ReadValue(in, key.value);
    // As with scale keys, one vector's worth of old data sits between the value and the tangents,
    // giving 72 bytes instead of 60.
    if (version < 9) Skip(in, 12);
    ReadValue(in, key.inTangent);
    ReadValue(in, key.outTangent);
    ReadParams(in, key.params);
}

void ReadDbMorphKey(std::istream& in, DbMorphKey& key) {
    ReadDbString(in, key.name);
    ReadValue(in, key.value);
    ReadDbList(in, key.vectors);
    ReadParams(in, key.params);
}

void ReadDbEventKey(std::istream& in, DbEventKey& key) {
    ReadValue(in, key.time);
    ReadDbString(in, key.text);
}

void WriteDbRotKey(std::ostream& out, const DbRotKey& key) {
    WriteValue(out, key.time);
    WriteValue(out, key.value);
    WriteValue(out, key.inControl);
    WriteValue(out, key.outControl);
    WriteValue(out, key.word);
    WriteParams(out, key.params);
}

void WriteDbScaleKey(std::ostream& out, const DbScaleKey& key) {
    WriteValue(out, key.time);
    WriteValue(out, key.value);
    WriteParams(out, key.params);
}

void WriteDbPosKey(std::ostream& out, const DbPosKey& key) {
    WriteValue(out, key.time);
    WriteValue(out, key.value);
    WriteValue(out, key.inTangent);
    WriteValue(out, key.outTangent);
    WriteParams(out, key.params);
}

void WriteDbMorphKey(std::ostream& out, const DbMorphKey& key) {
    WriteDbString(out, key.name);
    WriteValue(out, key.value);
    WriteDbList(out, key.vectors);
    WriteParams(out, key.params);
}

void WriteDbEventKey(std::ostream& out, const DbEventKey& key) {
    WriteValue(out, key.time);
    WriteDbString(out, key.text);
}

void ReadDbAnimation(std::istream& in, DbAnimation& a) {
    std::uint32_t r = 0;
    ReadValue(in, r);
    // A version 0 record is the version word alone, so the animation passed in keeps all it held.
    if (r >= 1) {
        ReadDbString(in, a.name);
        ReadDbString(in, a.secondName);
        ReadValue(in, a.frameCount);
        ReadDbRecordList(in, a.rotationKeys, [&](DbRotKey& k) { ReadDbRotKey(in, k, r); });
        ReadDbRecordList(in, a.scaleKeys, [&](DbScaleKey& k) { ReadDbScaleKey(in, k, r); });
        ReadDbRecordList(in, a.positionKeys, [&](DbPosKey& k) { ReadDbPosKey(in, k, r); });
        ReadDbRecordList(in, a.morphKeys, [&](DbMorphKey& k) { ReadDbMorphKey(in, k); });
    }
    // Versions 1 to 3 end after the morph keys; reading a list there would consume bytes of
    // whatever follows the record.
    if (r >= 4) ReadDbRecordList(in, a.eventKeys, [&](DbEventKey& k) { ReadDbEventKey(in, k); });
    if (r >= 11) {
        ReadDbRecordList(in, a.rotationSamples, [&](DbRotSample& s) {
            ReadValue(in, s.time);
            ReadValue(in, s.rotation);
        });
        ReadDbRecordList(in, a.scaleSamples, [&](DbVecSample& s) {
            ReadValue(in, s.time);
            ReadValue(in, s.value);
        });
        ReadDbRecordList(in, a.positionSamples, [&](DbVecSample& s) {
            ReadValue(in, s.time);
            ReadValue(in, s.value);
        });
    }
}

void WriteDbAnimation(std::ostream& out, const DbAnimation& a) {
    // The version word must match the layout written below: 11 makes the reader skip no old key
    // bytes and expect both the event keys and the three sample lists.
    WriteValue(out, std::uint32_t{11});
    WriteDbString(out, a.name);
    WriteDbString(out, a.secondName);
    WriteValue(out, a.frameCount);
    WriteDbRecordList(out, a.rotationKeys, [&](const DbRotKey& k) { WriteDbRotKey(out, k); });
    WriteDbRecordList(out, a.scaleKeys, [&](const DbScaleKey& k) { WriteDbScaleKey(out, k); });
    WriteDbRecordList(out, a.positionKeys, [&](const DbPosKey& k) { WriteDbPosKey(out, k); });
    WriteDbRecordList(out, a.morphKeys, [&](const DbMorphKey& k) { WriteDbMorphKey(out, k); });
    WriteDbRecordList(out, a.eventKeys, [&](const DbEventKey& k) { WriteDbEventKey(out, k); });
    auto writeVec = [&](const DbVecSample& s) {
        WriteValue(out, s.time);
        WriteValue(out, s.value);
    };
    WriteDbRecordList(out, a.rotationSamples, [&](const DbRotSample& s) {
        WriteValue(out, s.time);
        WriteValue(out, s.rotation);
    });
    WriteDbRecordList(out, a.scaleSamples, writeVec);
    WriteDbRecordList(out, a.positionSamples, writeVec);
}

} // namespace Zarngen
