// Loading a level-sized .db file (100,000 faces, 50 animations) against
// reading the same bytes.
#include <benchmark/benchmark.h>

#include <sstream>
#include <string>
#include <vector>

#include "engine/core/binary_stream.h"
#include "engine/scene/scene_db.h"

using namespace Zarngen;

namespace {

// Fills a mesh record whose array sizes match a real level, while most contents are plain filler.
// Indices are stored in 16 bits, so vertices must not exceed 65,536.
DbMesh LevelMesh(std::uint32_t faces, std::uint32_t vertices) {
    DbMesh m;
    m.name = "level";
    m.vertexCount = vertices;
    m.faceCount = faces;
    m.indexCount = faces * 3;
    m.materialNames = {"stone", "wood", "metal", "glass"};
    // Lays the vertices out in rows of 250: vertex 260 is at x = 10, z = 1.
    for (std::uint32_t v = 0; v < vertices; ++v)
        m.positions.push_back(CVector3{static_cast<float>(v % 250), 0.0f, static_cast<float>(v / 250)});
    for (std::uint32_t c = 0; c < m.indexCount; ++c) {
        // Face f uses vertices f, f + 1 and f + 2, wrapped at the vertex count. Corner 7 belongs
        // to face 2 and gets index 3; with 50,000 vertices, face 50,000 starts at vertex 0 again.
        m.faceIndices.push_back(static_cast<std::uint16_t>((c / 3 + c % 3) % vertices));
        m.cornerColours.push_back(0xFF808080u);
        m.cornerRenderVertices.push_back(static_cast<std::uint16_t>(c % 65536));
    }
    m.texCoords1.resize(vertices);
    m.materialFaceCounts = {static_cast<std::uint16_t>(faces / 4), 0, 0, 0};
    m.renderVertexSources.resize(vertices);
    m.renderVertexNormals.resize(vertices);
    m.normals.resize(vertices);
    m.facePlanes.resize(faces);
    // One plane for each of a face's three edges; the product is widened to size_t before
    // multiplying.
    m.edgePlanes.resize(std::size_t{faces} * 3);
    return m;
}

// Builds the database in memory and returns what Save writes, so the load benchmark needs no file
// on disk and follows changes to the format.
std::string LevelFile() {
    CSceneDb db;
    db.meshes["level"] = LevelMesh(100000, 50000);
    for (int a = 0; a < 50; ++a) {
        const std::string name = "bone" + std::to_string(a);
        DbNode& node = db.nodes[name];
        node.name = name;
        node.meshName = "level";
        DbAnimation& anim = db.animations[name];
        anim.name = name;
        anim.frameCount = 240;
        // Every frame has a key in all three tracks: 50 x 240 x 3 = 36,000 samples in the file.
        for (int k = 0; k < 240; ++k) {
            anim.rotationSamples.push_back(DbRotSample{k, CQuaternion{}});
            anim.positionSamples.push_back(DbVecSample{k, CVector3{1.0f, 2.0f, static_cast<float>(k)}});
            anim.scaleSamples.push_back(DbVecSample{k, CVector3{1.0f, 1.0f, 1.0f}});
        }
        // Ten events 24 frames apart, at frames 0 to 216, within the 240.
        for (int e = 0; e < 10; ++e)
            anim.eventKeys.push_back(DbEventKey{e * 24, "step"});
    }
    std::ostringstream out;
    db.Save(out);
    return out.str();
}

// Builds the file on the first call and keeps it for the whole process. Both benchmarks call this
// before their loops, so they work on identical bytes and the building is not timed.
const std::string& File() {
    static const std::string file = LevelFile();
    return file;
}

void BM_LoadSceneDb(benchmark::State& state) {
    const std::string& file = File();
    for (auto _ : state) {
        // The stream is read to the end by a load, so each iteration needs a new one. The database
        // is new too, and its destruction counts towards the time.
        CMemoryInputStream in(file.data(), file.size());
        CSceneDb db;
        db.Load(in);
        benchmark::DoNotOptimize(db.meshes.size());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(file.size()));
}
BENCHMARK(BM_LoadSceneDb)->Unit(benchmark::kMillisecond);

// The lower bound to compare BM_LoadSceneDb with. Each iteration also pays for allocating and
// zeroing the buffer, not just for the copy.
void BM_ReadSameBytes(benchmark::State& state) {
    const std::string& file = File();
    for (auto _ : state) {
        CMemoryInputStream in(file.data(), file.size());
        std::vector<char> bytes(file.size());
        in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(file.size()));
}
BENCHMARK(BM_ReadSameBytes)->Unit(benchmark::kMillisecond);

} // namespace
