#include "engine/scene/db_animation.h"

namespace Zarngen {

namespace {

void ReadParams(CBinaryInputStream& in, DbTcbParams& p) {
    ReadValue(in, p.continuity);
    ReadValue(in, p.bias);
    ReadValue(in, p.tension);
    ReadValue(in, p.extra1);
    ReadValue(in, p.extra2);
}

void WriteParams(CBinaryOutputStream& out, const DbTcbParams& p) {
    WriteValue(out, p.continuity);
    WriteValue(out, p.bias);
    WriteValue(out, p.tension);
    WriteValue(out, p.extra1);
    WriteValue(out, p.extra2);
}

void Skip(CBinaryInputStream& in, std::size_t n) {
    std::uint8_t bytes[16];
    ReadDbBytes(in, bytes, n);
}

// Counted list of records; minBytes is the smallest file form of one record.
template <class T, class ReadOne>
void ReadRecordList(CBinaryInputStream& in, std::vector<T>& list, std::uint32_t minBytes,
                    ReadOne readOne) {
    const std::uint32_t count = ReadDbCount(in, minBytes);
    list.clear();
    list.resize(count);
    for (T& item : list) readOne(item);
}

template <class T, class WriteOne>
void WriteRecordList(CBinaryOutputStream& out, const std::vector<T>& list, WriteOne writeOne) {
    WriteValue(out, static_cast<std::uint32_t>(list.size()));
    for (const T& item : list) writeOne(item);
}

}  // namespace

void ReadDbRotKey(CBinaryInputStream& in, DbRotKey& key, std::uint32_t version) {
    ReadValue(in, key.time);
    ReadValue(in, key.value);
    if (version < 9) Skip(in, 16);
    ReadValue(in, key.inControl);
    ReadValue(in, key.outControl);
    ReadValue(in, key.word);
    ReadParams(in, key.params);
}

void ReadDbScaleKey(CBinaryInputStream& in, DbScaleKey& key, std::uint32_t version) {
    ReadValue(in, key.time);
    ReadValue(in, key.value);
    if (version < 9) Skip(in, 12);
    ReadParams(in, key.params);
}

void ReadDbPosKey(CBinaryInputStream& in, DbPosKey& key, std::uint32_t version) {
    ReadValue(in, key.time);
    ReadValue(in, key.value);
    if (version < 9) Skip(in, 12);
    ReadValue(in, key.inTangent);
    ReadValue(in, key.outTangent);
    ReadParams(in, key.params);
}

void ReadDbMorphKey(CBinaryInputStream& in, DbMorphKey& key) {
    ReadDbString(in, key.name);
    ReadValue(in, key.value);
    ReadDbList(in, key.vectors);
    ReadParams(in, key.params);
}

void ReadDbEventKey(CBinaryInputStream& in, DbEventKey& key) {
    ReadValue(in, key.time);
    ReadDbString(in, key.text);
}

void WriteDbRotKey(CBinaryOutputStream& out, const DbRotKey& key) {
    WriteValue(out, key.time);
    WriteValue(out, key.value);
    WriteValue(out, key.inControl);
    WriteValue(out, key.outControl);
    WriteValue(out, key.word);
    WriteParams(out, key.params);
}

void WriteDbScaleKey(CBinaryOutputStream& out, const DbScaleKey& key) {
    WriteValue(out, key.time);
    WriteValue(out, key.value);
    WriteParams(out, key.params);
}

void WriteDbPosKey(CBinaryOutputStream& out, const DbPosKey& key) {
    WriteValue(out, key.time);
    WriteValue(out, key.value);
    WriteValue(out, key.inTangent);
    WriteValue(out, key.outTangent);
    WriteParams(out, key.params);
}

void WriteDbMorphKey(CBinaryOutputStream& out, const DbMorphKey& key) {
    WriteDbString(out, key.name);
    WriteValue(out, key.value);
    WriteDbList(out, key.vectors);
    WriteParams(out, key.params);
}

void WriteDbEventKey(CBinaryOutputStream& out, const DbEventKey& key) {
    WriteValue(out, key.time);
    WriteDbString(out, key.text);
}

void ReadDbAnimation(CBinaryInputStream& in, DbAnimation& a) {
    std::uint32_t r = 0;
    ReadValue(in, r);
    if (r >= 1) {
        const std::uint32_t wide = r < 9 ? 16 : 0;
        const std::uint32_t narrow = r < 9 ? 12 : 0;
        ReadDbString(in, a.name);
        ReadDbString(in, a.secondName);
        ReadValue(in, a.frameCount);
        ReadRecordList(in, a.rotationKeys, 76 + wide, [&](DbRotKey& k) { ReadDbRotKey(in, k, r); });
        ReadRecordList(in, a.scaleKeys, 36 + narrow, [&](DbScaleKey& k) { ReadDbScaleKey(in, k, r); });
        ReadRecordList(in, a.positionKeys, 60 + narrow, [&](DbPosKey& k) { ReadDbPosKey(in, k, r); });
        ReadRecordList(in, a.morphKeys, 32, [&](DbMorphKey& k) { ReadDbMorphKey(in, k); });
    }
    if (r >= 4) ReadRecordList(in, a.eventKeys, 8, [&](DbEventKey& k) { ReadDbEventKey(in, k); });
    if (r >= 11) {
        ReadRecordList(in, a.rotationSamples, 20, [&](DbRotSample& s) {
            ReadValue(in, s.time);
            ReadValue(in, s.rotation);
        });
        ReadRecordList(in, a.scaleSamples, 16, [&](DbVecSample& s) {
            ReadValue(in, s.time);
            ReadValue(in, s.value);
        });
        ReadRecordList(in, a.positionSamples, 16, [&](DbVecSample& s) {
            ReadValue(in, s.time);
            ReadValue(in, s.value);
        });
    }
}

void WriteDbAnimation(CBinaryOutputStream& out, const DbAnimation& a) {
    WriteValue(out, std::uint32_t{11});
    WriteDbString(out, a.name);
    WriteDbString(out, a.secondName);
    WriteValue(out, a.frameCount);
    WriteRecordList(out, a.rotationKeys, [&](const DbRotKey& k) { WriteDbRotKey(out, k); });
    WriteRecordList(out, a.scaleKeys, [&](const DbScaleKey& k) { WriteDbScaleKey(out, k); });
    WriteRecordList(out, a.positionKeys, [&](const DbPosKey& k) { WriteDbPosKey(out, k); });
    WriteRecordList(out, a.morphKeys, [&](const DbMorphKey& k) { WriteDbMorphKey(out, k); });
    WriteRecordList(out, a.eventKeys, [&](const DbEventKey& k) { WriteDbEventKey(out, k); });
    auto writeVec = [&](const DbVecSample& s) {
        WriteValue(out, s.time);
        WriteValue(out, s.value);
    };
    WriteRecordList(out, a.rotationSamples, [&](const DbRotSample& s) {
        WriteValue(out, s.time);
        WriteValue(out, s.rotation);
    });
    WriteRecordList(out, a.scaleSamples, writeVec);
    WriteRecordList(out, a.positionSamples, writeVec);
}

}  // namespace Zarngen
