// Near and far clipping of one face into the batch, and the deferred faces: records, keys, clipping
// against one plane, the sorted flush and its state runs.
#include <gtest/gtest.h>

#include <algorithm>

#include <bit>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/camera.h"
#include "engine/render/colour_pack.h"
#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/render_state_manager.h"
#include "engine/render/vertex_batch.h"
#include "pipeline_fixture.h"
#include "render_fixture.h"

namespace Zarngen {
namespace {

Material Opaque() {
    Material m;
    m.diffuse.Set(0.5f, 0.5f, 0.5f, 1.0f);
    m.flags = MF_KEEP_VERTEX_COLOURS;
    return m;
}

enum Where { I, N, F }; // inside, in front of near, beyond far

// One face set up by hand in the renderer's arrays: corner k is vertex k and colour index k.
class OneFace {
  public:
    OneFace(CMeshRenderer& r, const CCamera& c) : renderer(r), camera(c) {}

    // Depth of a corner by where it lies, unless given.
    void Corner(int k, Where w, float z = 0.0f, uint32_t colour = 0xFFFFFFFF, Float2 uv = {}) {
        if (z == 0.0f) z = w == N ? 0.5f : w == F ? 200.0f : 10.0f;
        const float x = static_cast<float>(k) - 1.0f, y = static_cast<float>(k % 2);
        renderer.viewVertices[k] = ViewVertex{x, y, z, 0};
        renderer.vertexCodes[k] = static_cast<uint8_t>(0x80 | (w == N ? CLIP_NEAR : w == F ? CLIP_FAR : 0));
        renderer.screenVertices[k] =
            w == N ? ProjectedPoint{-1, -1, -1, -1} : ProjectToScreen(camera, {x, y, z});
        colours[k] = colour;
        texCoords[k] = uv;
        code |= renderer.vertexCodes[k];
    }
    void Point() {
        renderer.drawFaceCursor = face;
        renderer.drawCornerCursor = face;
        renderer.drawCodeCursor = &code;
        renderer.drawDiffuse = colours;
        renderer.drawSpecular = colours;
        renderer.drawTexCoords[0] = texCoords;
        renderer.drawTexCoords[1] = texCoords;
    }

    CMeshRenderer& renderer;
    const CCamera& camera;
    uint16_t face[3] = {0, 1, 2};
    uint32_t colours[3] = {};
    Float2 texCoords[3];
    uint8_t code = 0;
};

class ClipTest : public ::testing::Test {
  protected:
    void SetUp() override {
        test::SetUpViewCamera(camera, 100.0f);
        batch = std::make_unique<CVertexBatch>();
        renderer.batch = batch.get();
    }

    // Polygon vertices from the fan slots (P1 P2 P3), (P3 P1 P4), (P4 P1 P5).
    std::vector<BatchVertex> Polygon() const {
        std::vector<BatchVertex> p;
        const std::size_t n = batch->FilledSlots();
        for (std::size_t s = 0; s < n; ++s)
            if (s < 3 || s % 3 == 2) p.push_back(batch->vertices[s]);
        return p;
    }

    CCamera camera;
    CMeshRenderer renderer{2048, 2048, 0};
    std::unique_ptr<CVertexBatch> batch;
};

TEST_F(ClipTest, SlotCountsForEveryConfiguration) {
    struct Case {
        Where w[3];
        std::size_t slots;
    };
    const Case cases[] = {
        {{I, I, I}, 3}, {{N, I, I}, 6}, {{I, F, I}, 6}, {{N, N, I}, 3}, {{I, F, F}, 3}, {{N, F, I}, 9},
        {{I, N, F}, 9}, {{N, N, F}, 6}, {{F, N, F}, 6}, {{N, N, N}, 0}, {{F, F, F}, 0},
    };
    for (const Case& c : cases) {
        batch->writePtr = nullptr;
        OneFace f(renderer, camera);
        for (int k = 0; k < 3; ++k)
            f.Corner(k, c.w[k]);
        f.Point();
        renderer.ClipEmit<0>(camera);
        EXPECT_EQ(batch->FilledSlots(), c.slots) << c.w[0] << c.w[1] << c.w[2];
        for (std::size_t s = 0; s < batch->FilledSlots(); ++s) {
            const BatchVertex& v = batch->vertices[s];
            EXPECT_TRUE(v.rhw == v.rhw && v.x == v.x && v.z == v.z);
            EXPECT_GE(v.rhw, 1.0f / 100.0f - 1e-7f);
            EXPECT_LE(v.rhw, 1.0f);
        }
    }
}

TEST_F(ClipTest, FarAndNearVerticesComeInEdgeOrder) {
    OneFace f(renderer, camera);
    f.Corner(0, F);
    f.Corner(1, N);
    f.Corner(2, I);
    f.Point();
    renderer.ClipEmit<0>(camera);
    const auto p = Polygon();
    ASSERT_EQ(p.size(), 5u);
    // Edge 2-0: far; edge 0-1: far then near; edge 1-2: near, then corner 2.
    const float farRhw = 1.0f / 100.0f;
    EXPECT_FLOAT_EQ(p[0].rhw, farRhw);
    EXPECT_FLOAT_EQ(p[1].rhw, farRhw);
    EXPECT_EQ(p[2].rhw, 1.0f);
    EXPECT_EQ(p[3].rhw, 1.0f);
    EXPECT_EQ(p[4].x, renderer.screenVertices[2].x);
    // The reverse edge direction gives near first.
    batch->writePtr = nullptr;
    OneFace g(renderer, camera);
    g.Corner(0, N);
    g.Corner(1, F);
    g.Corner(2, I);
    g.Point();
    renderer.ClipEmit<0>(camera);
    const auto q = Polygon();
    ASSERT_EQ(q.size(), 5u);
    EXPECT_EQ(q[0].rhw, 1.0f);
    EXPECT_EQ(q[1].rhw, 1.0f);
    EXPECT_FLOAT_EQ(q[2].rhw, farRhw);
}

TEST_F(ClipTest, ColoursAndTextureCoordinatesInterpolateByTheDepthParameter) {
    struct Case {
        float insideZ, nearZ; // t = (1 - insideZ) / (nearZ - insideZ)
        uint32_t inside, outside, expected;
    };
    const Case cases[] = {
        {10.0f, -8.0f, 0xFF000000, 0xFFFFFFFF, 0xFF7F7F7F},  // t = 0.5: 127.5 truncated
        {10.0f, -26.0f, 0xFF000000, 0x80402010, 0xDF100804}, // t = 0.25
    };
    for (const Case& c : cases) {
        batch->writePtr = nullptr;
        OneFace f(renderer, camera);
        // Edge 2 -> 0 runs from the inside corner 2 to the near corner 0.
        f.Corner(0, N, c.nearZ, c.outside, Float2{1.0f, 8.0f});
        f.Corner(1, I, 0.0f, 0x12345678, Float2{0.5f, 0.5f});
        f.Corner(2, I, c.insideZ, c.inside, Float2{0.0f, 0.0f});
        f.Point();
        renderer.ClipEmit<DA_DIFFUSE | DA_SPECULAR | DA_TEX1 | DA_TEX2>(camera);
        const auto p = Polygon();
        ASSERT_EQ(p.size(), 4u);
        const float t = (1.0f - c.insideZ) / (c.nearZ - c.insideZ);
        EXPECT_EQ(p[0].diffuse.argb, c.expected);
        EXPECT_EQ(p[0].specular.argb, c.expected);
        EXPECT_FLOAT_EQ(p[0].u1, t * 1.0f);
        EXPECT_FLOAT_EQ(p[0].v2, t * 8.0f);
        // Corners that stay keep their words bit for bit.
        EXPECT_EQ(p[2].diffuse.argb, 0x12345678u);
        EXPECT_EQ(p[3].diffuse.argb, c.inside);
        EXPECT_EQ(p[3].u1, 0.0f);
    }
}

TEST_F(ClipTest, CornerOnTheNearPlaneGivesARepeatedPointAndConstantColourWins) {
    OneFace f(renderer, camera);
    f.Corner(0, N);
    f.Corner(1, I, 1.0f); // exactly on the near plane: coded inside
    f.Corner(2, I);
    f.Point();
    batch->useConstantColour = 1;
    batch->constantColour.argb = 0xFF00FF00;
    renderer.ClipEmit<DA_DIFFUSE>(camera);
    const auto p = Polygon();
    ASSERT_EQ(p.size(), 4u);
    // Edge 0-1 meets the plane at t = 1 from corner 0: the point is corner 1 itself.
    EXPECT_FLOAT_EQ(p[1].x, p[2].x);
    EXPECT_FLOAT_EQ(p[1].y, p[2].y);
    for (const BatchVertex& v : p)
        EXPECT_EQ(v.diffuse.argb, 0xFF00FF00u);
}

class DeferredTest : public test::RenderDeviceTest {
  protected:
    void SetUp() override {
        RenderDeviceTest::SetUp();
        OpenForRenderer(renderer);
        test::SetUpViewCamera(camera, 100.0f);
        Device().ClearCalls();
    }

    // A record of three vertices at the given rhw values, with x marking its order of submission.
    void Record(float rhw, const Material* material, float mark, uint32_t word = 0) {
        DeferredPolygon r;
        r.vertexCount = 3;
        r.attributes = DA_DIFFUSE;
        r.material = material;
        r.drawWord = word;
        r.firstVertex = static_cast<uint32_t>(renderer.deferredVertices.Count());
        r.depthKey = rhw;
        for (int k = 0; k < 3; ++k) {
            DeferredVertex v;
            v.x = mark + static_cast<float>(k);
            v.y = static_cast<float>(k);
            v.rhw = rhw;
            v.z = 0.5f;
            v.diffuse = 0x80FFFFFF;
            renderer.deferredVertices.Append(v);
        }
        renderer.deferredPolygons.Append(r);
    }

    CCamera camera;
    CMeshRenderer renderer{2048, 2048, 0};
};

TEST_F(DeferredTest, TriangleKeyIsTheMeanRhwInSinglePrecision) {
    OneFace f(renderer, camera);
    f.Corner(0, I, 2.0f);
    f.Corner(1, I, 4.0f);
    f.Corner(2, I, 8.0f);
    f.Point();
    renderer.DeferTriangle<0>(nullptr, nullptr);
    ASSERT_EQ(renderer.deferredPolygons.Count(), 1u);
    EXPECT_EQ(std::bit_cast<uint32_t>(renderer.deferredPolygons[0].depthKey), 0x3E955556u);
    EXPECT_EQ(renderer.deferredVertices[2].diffuse, 0xFFFFFFFFu);
    EXPECT_EQ(renderer.deferredVertices[2].specular, 0u);
}

TEST_F(DeferredTest, OnePlaneClipGivesTheRecordOrderOfEachOutsideCorner) {
    // Letters: a corner k's own vertex "k", a new vertex "ab" from inside a toward outside b.
    struct Case {
        Where w[3];
        std::vector<std::string> order;
    };
    const Case cases[] = {
        {{N, I, I}, {"20", "10", "1", "2"}},
        {{I, N, I}, {"0", "01", "21", "2"}},
        {{I, I, N}, {"02", "0", "1", "12"}},
        {{N, N, I}, {"20", "21", "2"}},
        {{I, N, N}, {"02", "0", "01"}},
        {{N, I, N}, {"10", "1", "12"}},
        {{F, I, I}, {"20", "10", "1", "2"}},
        {{N, F, I}, {"20", "10", "1", "2"}}, // near only: the far corner stays with its projected point
    };
    for (const Case& c : cases) {
        renderer.ClearFaceLists();
        OneFace f(renderer, camera);
        for (int k = 0; k < 3; ++k)
            f.Corner(k, c.w[k]);
        f.Point();
        renderer.DeferFace<DA_DIFFUSE>(camera, nullptr, nullptr);
        ASSERT_EQ(renderer.deferredPolygons.Count(), 1u);
        const DeferredPolygon& r = renderer.deferredPolygons[0];
        ASSERT_EQ(static_cast<std::size_t>(r.vertexCount), c.order.size());
        const bool nearPlane = (f.code & CLIP_NEAR) != 0;
        const float plane = nearPlane ? camera.nearPlane : camera.farPlane;
        float sum = 0.0f;
        for (std::size_t i = 0; i < c.order.size(); ++i) {
            const DeferredVertex& v = renderer.deferredVertices[r.firstVertex + i];
            sum += v.rhw;
            const std::string& what = c.order[i];
            if (what.size() == 1) {
                EXPECT_EQ(v.x, renderer.screenVertices[what[0] - '0'].x) << i;
                continue;
            }
            const ViewVertex& a = renderer.viewVertices[what[0] - '0'];
            const ViewVertex& b = renderer.viewVertices[what[1] - '0'];
            const float t = (plane - a.z) / (b.z - a.z);
            const ProjectedPoint s =
                ProjectToScreen(camera, CVector3{a.x + t * (b.x - a.x), a.y + t * (b.y - a.y), plane});
            EXPECT_FLOAT_EQ(v.x, s.x) << what;
            EXPECT_FLOAT_EQ(v.rhw, 1.0f / plane) << what;
        }
        EXPECT_FLOAT_EQ(r.depthKey, sum / static_cast<float>(r.vertexCount));
    }
}

TEST_F(DeferredTest, FlushDrawsFarthestFirstStablyWithOneStateRunPerTriple) {
    Material a = Opaque(), b = Opaque();
    Record(0.5f, &a, 100);
    Record(0.1f, &a, 200);
    Record(0.3f, &b, 300);
    Record(0.1f, &a, 400); // equal key: after 200
    Record(0.2f, &a, 500);
    renderer.DrawDeferred();
    const auto draws = Draws();
    // Sorted: 200, 400 (a), 500 (a), 300 (b), 100 (a): three runs.
    ASSERT_EQ(draws.size(), 3u);
    ASSERT_EQ(draws[0].size(), 9u);
    EXPECT_EQ(draws[0][0].x, 200.0f);
    EXPECT_EQ(draws[0][3].x, 400.0f);
    EXPECT_EQ(draws[0][6].x, 500.0f);
    EXPECT_EQ(draws[1][0].x, 300.0f);
    EXPECT_EQ(draws[2][0].x, 100.0f);
    // Slots of attributes a record does not carry are defined: no fog.
    EXPECT_EQ(draws[0][0].specular.argb, 0xFF000000u);
    // The lists stay: a second flush draws everything again.
    renderer.DrawDeferred();
    EXPECT_EQ(Draws().size(), 3u);
    EXPECT_EQ(renderer.deferredPolygons.Count(), 5u);
}

TEST_F(DeferredTest, ManyEqualKeysKeepTheirRecordOrder) {
    // Forty records on five keys: past sixteen elements a sort that is not stable reorders them.
    Material a = Opaque();
    const float keys[5] = {0.4f, 0.1f, 0.3f, 0.0f, 0.2f};
    std::vector<std::pair<float, float>> expected; // (key, mark) in drawing order
    for (int i = 0; i < 40; ++i) {
        const float key = keys[(i * 3) % 5];
        const float mark = static_cast<float>(10 * i);
        Record(key, &a, mark);
        expected.emplace_back(key, mark);
    }
    std::stable_sort(expected.begin(), expected.end(),
                     [](const auto& x, const auto& y) { return x.first < y.first; });
    renderer.DrawDeferred();
    std::vector<float> drawn;
    for (const auto& d : Draws())
        for (std::size_t k = 0; k < d.size(); k += 3)
            drawn.push_back(d[k].x);
    ASSERT_EQ(drawn.size(), expected.size());
    for (std::size_t k = 0; k < drawn.size(); ++k)
        EXPECT_EQ(drawn[k], expected[k].second) << k;
}

TEST_F(DeferredTest, EmptyListsMakeNoCallAndTheFirstRecordAlwaysChoosesItsStates) {
    renderer.DrawDeferred();
    EXPECT_TRUE(Device().Calls().empty());

    // A first record whose triple is (none, none, 0) still gets its states before it is drawn.
    Record(0.5f, nullptr, 10);
    renderer.DrawDeferred();
    bool stateBeforeDraw = false, drawn = false;
    for (const platform::DeviceCall& c : Device().Calls()) {
        if (c.kind == platform::DeviceCallKind::DrawPrimitive) {
            drawn = true;
            break;
        }
        if (c.kind == platform::DeviceCallKind::SetRenderState) stateBeforeDraw = true;
    }
    EXPECT_TRUE(drawn);
    EXPECT_TRUE(stateBeforeDraw);
}

TEST_F(DeferredTest, RecordsThatCannotFormATriangleAreSkipped) {
    Material a = Opaque();
    Record(0.5f, &a, 10);
    Record(0.4f, &a, 20);
    renderer.deferredPolygons[1].vertexCount = 2;
    Record(0.3f, &a, 30);
    renderer.deferredPolygons[2].vertexCount = -1;
    Record(0.2f, &a, 40);
    renderer.deferredPolygons[3].firstVertex = 100; // past the vertex list
    renderer.DrawDeferred();
    const auto draws = Draws();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].size(), 3u);
    EXPECT_EQ(draws[0][0].x, 10.0f);
}

TEST_F(DeferredTest, ClearFaceListsEmptiesTheListsAndKeepsTheirStorage) {
    Material a = Opaque();
    Record(0.5f, &a, 10);
    renderer.ownedMaterials.emplace_back(a);
    renderer.DrawDeferred();
    const std::size_t capacity = renderer.deferredVertices.Capacity();
    renderer.ClearFaceLists();
    EXPECT_EQ(renderer.deferredVertices.Count(), 0u);
    EXPECT_EQ(renderer.deferredPolygons.Count(), 0u);
    EXPECT_TRUE(renderer.ownedMaterials.empty());
    EXPECT_EQ(renderer.deferredOrder.Count(), 1u);
    EXPECT_EQ(renderer.deferredVertices.Capacity(), capacity);
    EXPECT_GE(capacity, 2048u);
}

} // namespace
} // namespace Zarngen
