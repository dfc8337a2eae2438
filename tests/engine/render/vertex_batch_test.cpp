// The vertex batch: fans, colour stamping, 2D vertices, flushing and the capacity of one batch.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <set>
#include <vector>

#include "engine/render/camera.h"
#include "engine/render/vertex_batch.h"
#include "render_fixture.h"

namespace Zarngen {
namespace {

using test::RenderDeviceTest;

// Tests tell vertices apart by x, and y where given; the last two values are fixed because these
// tests do not vary depth.
ProjectedPoint P(float x, float y = 0.0f) {
    return ProjectedPoint{x, y, 0.5f, 1.0f};
}

// Reads the finished slots in buffer order. The slot at writePtr is excluded because it is the one
// still being filled.
std::vector<float> SlotXs(const CVertexBatch& b) {
    std::vector<float> xs;
    for (const BatchVertex* v = b.vertices; v < b.writePtr; ++v)
        xs.push_back(v->x);
    return xs;
}

// The recorded call holds its vertices as raw bytes, so they are copied into typed storage before
// being read. The empty case skips memcpy, since an empty vector may return a null pointer.
std::vector<BatchVertex> DrawnVertices(const platform::DeviceCall& call) {
    std::vector<BatchVertex> out(call.data.size() / sizeof(BatchVertex));
    if (!out.empty()) std::memcpy(out.data(), call.data.data(), out.size() * sizeof(BatchVertex));
    return out;
}

class VertexBatchTest : public RenderDeviceTest {
  protected:
    void SetUp() override {
        RenderDeviceTest::SetUp();
        OpenDevice();
        batch.BeginScene();
        // BeginScene itself records a "begin" call, so the list is cleared last and each test sees
        // just the calls it causes.
        Device().ClearCalls();
    }
    // A reference to the global batch, not a copy: switches and vertices set through it act on the
    // shared object.
    CVertexBatch& batch = VertexBatch;

    // Emits n corners with x rising by one from firstX, so Polygon(4, 10.0f) has corners 10, 11,
    // 12 and 13. Attributes other than the position are left as the slots hold them.
    void Polygon(int n, float firstX = 1.0f) {
        batch.BeginPolygon();
        for (int i = 0; i < n; ++i)
            batch.EmitVertex(P(firstX + static_cast<float>(i)));
    }
};

// The three slots pending from the polygon are discarded, not drawn: "begin" is the sole recorded
// call.
TEST_F(VertexBatchTest, BeginSceneStartsTheDeviceSceneAndEmptiesTheBatch) {
    Polygon(3);
    EXPECT_EQ(batch.BeginScene(), platform::ResultOk);
    EXPECT_EQ(batch.writePtr, batch.vertices);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"begin"}));
}

TEST_F(VertexBatchTest, FlushOfAnEmptyBatchMakesNoCall) {
    batch.Flush();
    EXPECT_EQ(batch.writePtr, batch.vertices);
    EXPECT_TRUE(Calls().empty());
}

// The first three corners fill three slots; each further corner adds a whole triangle made of the
// previous corner, the first corner and itself. Corner 4 therefore appends 3, 1, 4, and n corners
// take 3 * (n - 2) slots.
TEST_F(VertexBatchTest, PolygonsBecomeFansOfWholeTriangles) {
    struct Case {
        int corners;
        std::vector<float> slots;
    } cases[] = {
        {3, {1, 2, 3}},
        {4, {1, 2, 3, 3, 1, 4}},
        {5, {1, 2, 3, 3, 1, 4, 4, 1, 5}},
        {6, {1, 2, 3, 3, 1, 4, 4, 1, 5, 5, 1, 6}},
    };
    for (const Case& c : cases) {
        batch.BeginScene();
        Polygon(c.corners);
        EXPECT_EQ(SlotXs(batch), c.slots) << c.corners << " corners";
        EXPECT_EQ(batch.FilledSlots(), static_cast<size_t>(3 * (c.corners - 2)));
    }
    // A second polygon fans around its own first vertex.
    batch.BeginScene();
    Polygon(3);
    Polygon(4, 10.0f);
    EXPECT_EQ(SlotXs(batch), (std::vector<float>{1, 2, 3, 10, 11, 12, 12, 10, 13}));
}

TEST_F(VertexBatchTest, ConstantColourAndAlphaAreStampedOnFinishedVertices) {
    struct Case {
        uint8_t useColour;
        uint8_t useAlpha;
        uint32_t expected;
    } cases[] = {
        {0, 0, 0x11223344}, // the caller's diffuse is drawn unchanged
        {1, 0, 0xAABBCCDD}, // overwritten
        {0, 1, 0xAA223344}, // only the alpha byte replaced
        {1, 1, 0xAABBCCDD}, // the constant colour wins
    };
    for (const Case& c : cases) {
        batch.BeginScene();
        batch.constantColour.argb = 0xAABBCCDD;
        // The constant alpha is held already shifted into the top byte, so it replaces that byte
        // directly: 0x11223344 becomes 0xAA223344.
        batch.constantAlpha = 0xAA000000;
        batch.useConstantColour = c.useColour;
        batch.useConstantAlpha = c.useAlpha;
        batch.BeginPolygon();
        for (int i = 0; i < 4; ++i) {
            // Attributes go into the current slot before EmitVertex, which finishes that slot and
            // moves on. They are written again for every corner because each corner starts in a
            // different slot.
            batch.Current().diffuse.argb = 0x11223344;
            batch.Current().specular.argb = 0x55667788;
            batch.SetTexCoords1(Float2{0.25f, 0.75f});
            batch.EmitVertex(P(static_cast<float>(i)));
        }
        ASSERT_EQ(batch.FilledSlots(), 6u);
        // The fan's copies carry the stamped colour too; specular and texture pairs are never stamped.
        for (const BatchVertex* v = batch.vertices; v < batch.writePtr; ++v) {
            EXPECT_EQ(v->diffuse.argb, c.expected) << int(c.useColour) << int(c.useAlpha);
            EXPECT_EQ(v->specular.argb, 0x55667788u);
            EXPECT_EQ(v->u1, 0.25f);
            EXPECT_EQ(v->v1, 0.75f);
        }
    }
}

// BeginScene rewinds the write pointer without clearing the slots, so the second vertex replaces
// the position in slot 0 and inherits the rest. A caller must write every attribute its drawing
// depends on.
TEST_F(VertexBatchTest, AttributesNotWrittenKeepTheSlotsEarlierContent) {
    batch.BeginPolygon();
    Float4 colour;
    batch.SetDiffuse(colour.Set(1.0f, 0.5f, 0.0f, 1.0f));
    batch.SetSpecular(colour.Set(0.0f, 0.0f, 0.0f, 0.5f));
    batch.SetTexCoords2(Float2{3.0f, 4.0f});
    batch.EmitVertex(P(1));
    batch.BeginScene();
    batch.BeginPolygon();
    batch.EmitVertex(P(2));
    EXPECT_EQ(batch.vertices[0].x, 2.0f);
    // Components are scaled by 255 and truncated: 0.5 gives 127.5, stored as 0x7F and not rounded
    // up to 0x80.
    EXPECT_EQ(batch.vertices[0].diffuse.argb, 0xFFFF7F00u);
    EXPECT_EQ(batch.vertices[0].specular.argb, 0x7F000000u);
    EXPECT_EQ(batch.vertices[0].u2, 3.0f);
    EXPECT_EQ(batch.vertices[0].v2, 4.0f);
}

// The third component is used as rhw and depth is one minus it, so 1 lands at depth 0 and 0 at
// depth 1.
TEST_F(VertexBatchTest, ScreenVerticesTakeDepthFromTheThirdComponent) {
    struct Case {
        float third;
        float z;
        float rhw;
    } cases[] = {{1.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f}, {0.99999f, 1.0f - 0.99999f, 0.99999f}};
    for (const Case& c : cases) {
        batch.BeginScene();
        batch.BeginPolygon();
        CVector3 p;
        batch.EmitScreenVertex(p.Set(12.5f, 7.0f, c.third));
        const BatchVertex& v = batch.vertices[0];
        EXPECT_EQ(v.x, 12.5f);
        EXPECT_EQ(v.y, 7.0f);
        EXPECT_EQ(v.z, c.z);
        EXPECT_EQ(v.rhw, c.rhw);
    }
}

TEST_F(VertexBatchTest, FlushDrawsOneTriangleListAndKeepsTheSwitches) {
    batch.constantColour.argb = 0x80FFFFFF;
    batch.constantAlpha = 0x80000000;
    batch.useConstantAlpha = 1;
    Polygon(3);
    Polygon(5);
    // Saved before the flush to show that Flush rewinds writePtr but leaves polygonStart where it
    // was.
    BatchVertex* start = batch.polygonStart;
    batch.Flush();
    const auto& calls = Device().Calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].kind, platform::DeviceCallKind::DrawPrimitive);
    EXPECT_EQ(calls[0].a, 4u);
    EXPECT_EQ(calls[0].b, 0x2C4u);
    // Three slots from the triangle plus nine from the five-corner polygon.
    EXPECT_EQ(calls[0].c, 12u);
    EXPECT_EQ(calls[0].d, 0x18u);
    const std::vector<BatchVertex> drawn = DrawnVertices(calls[0]);
    ASSERT_EQ(drawn.size(), 12u);
    EXPECT_EQ(drawn[11].x, 5.0f);
    EXPECT_EQ(batch.writePtr, batch.vertices);
    EXPECT_EQ(batch.polygonStart, start);
    EXPECT_EQ(batch.useConstantAlpha, 1);
    EXPECT_EQ(batch.constantAlpha, 0x80000000u);
}

TEST_F(VertexBatchTest, BeginPolygonFlushesWhenTooFewSlotsRemain) {
    // Fill up to nine slots short of the end, then a polygon still fits.
    const size_t triangles = (MAX_BATCH_VERTICES - POLYGON_RESERVE) / 3;
    for (size_t i = 0; i < triangles; ++i)
        Polygon(3);
    ASSERT_EQ(batch.FilledSlots(), MAX_BATCH_VERTICES - POLYGON_RESERVE);
    // Five corners take 3 * (5 - 2) = 9 slots, exactly the reserve, so BeginPolygon has no need to
    // flush and the batch ends up full.
    Polygon(5);
    EXPECT_TRUE(Device().Calls().empty());
    EXPECT_EQ(batch.FilledSlots(), MAX_BATCH_VERTICES);
    // Now full: the next polygon starts a new batch.
    Polygon(3, 100.0f);
    const auto& calls = Device().Calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].c, MAX_BATCH_VERTICES);
    EXPECT_EQ(SlotXs(batch), (std::vector<float>{100, 101, 102}));
}

// Triangles as sets of corner x values, so that windings compare equal.
std::multiset<std::array<float, 3>> Triangles(const std::vector<BatchVertex>& v) {
    // A multiset keeps repeats, so a triangle drawn twice does not pass for one drawn once.
    // Sorting makes (3, 1, 4) and (1, 3, 4) the same entry.
    std::multiset<std::array<float, 3>> out;
    for (size_t i = 0; i + 2 < v.size(); i += 3) {
        std::array<float, 3> t{v[i].x, v[i + 1].x, v[i + 2].x};
        std::sort(t.begin(), t.end());
        out.insert(t);
    }
    return out;
}

TEST_F(VertexBatchTest, PolygonLargerThanTheRestOfTheBatchCarriesOnInTheNext) {
    batch.useConstantColour = 1;
    batch.constantColour.argb = 0xFF00FF00;
    // Leave exactly twelve free slots, then emit a twelve-corner polygon (thirty slots).
    const size_t triangles = (MAX_BATCH_VERTICES - 12) / 3;
    // The filler triangles have x values of -10, -9 and -8, which lets the x > 0 test below
    // separate them from the polygon's corners.
    for (size_t i = 0; i < triangles; ++i)
        Polygon(3, -10.0f);
    const int corners = 12;
    // Twelve free slots exceed the nine-slot reserve, so no flush happens here. Six corners use
    // them up, and the other six need 18 more slots in the second batch. Corner 1 and the previous
    // corner must be carried across for the fan to continue.
    batch.BeginPolygon();
    for (int i = 0; i < corners; ++i) {
        // Each corner gets u1 equal to its x minus one, so a copy that lost or mixed up its
        // attributes during the carry-over is detected.
        batch.Current().u1 = static_cast<float>(i); // an attribute set before the vertex is finished
        batch.EmitVertex(P(static_cast<float>(i + 1)));
    }
    batch.Flush();
    const auto& calls = Device().Calls();
    ASSERT_EQ(calls.size(), 2u);
    std::vector<BatchVertex> all;
    for (const auto& call : calls) {
        EXPECT_EQ(call.c % 3, 0u);
        EXPECT_LE(call.c, MAX_BATCH_VERTICES);
        const std::vector<BatchVertex> drawn = DrawnVertices(call);
        for (const BatchVertex& v : drawn)
            if (v.x > 0.0f) {
                all.push_back(v);
                EXPECT_EQ(v.u1, v.x - 1.0f); // every copy keeps its own attributes
                EXPECT_EQ(v.diffuse.argb, 0xFF00FF00u);
            }
    }
    // The same triangles as one uninterrupted fan: (1, 2, 3) and (k - 1, 1, k).
    std::multiset<std::array<float, 3>> expected;
    expected.insert({1, 2, 3});
    for (int k = 4; k <= corners; ++k)
        expected.insert({1, static_cast<float>(k - 1), static_cast<float>(k)});
    // Ten triangles are expected: the first one plus one for each of corners 4 to 12.
    EXPECT_EQ(Triangles(all), expected);
}

TEST(ProjectToScreenTest, UsesScaleCentreAndDepthMapping) {
    CCamera camera;
    camera.SetCentre(320.0f, 240.0f);
    camera.SetNear(2.0f);
    camera.SetFar(1000.0f);
    CVector3 p;
    ProjectedPoint s = ProjectToScreen(camera, p.Set(10.0f, -20.0f, 4.0f));
    // rhw is the reciprocal of view depth: 1 / 4 = 0.25. It also scales x and y before the centre
    // is added.
    EXPECT_EQ(s.rhw, 0.25f);
    EXPECT_FLOAT_EQ(s.x, 10.0f * camera.scaleX * 0.25f + 320.0f);
    EXPECT_FLOAT_EQ(s.y, -20.0f * camera.scaleY * 0.25f + 240.0f);
    EXPECT_FLOAT_EQ(s.z, camera.depthA - 0.25f * camera.depthB);
    // Depth is linear in rhw and runs from 0 at the near plane to 1 at the far plane. With planes
    // 2 and 1000, depthA is about 1.002 and depthB about 2.004: at the near plane 1.002 - 0.5 *
    // 2.004 = 0.
    EXPECT_NEAR(ProjectToScreen(camera, p.Set(0, 0, 2.0f)).z, 0.0f, 1e-6f);
    EXPECT_NEAR(ProjectToScreen(camera, p.Set(0, 0, 1000.0f)).z, 1.0f, 1e-6f);
    // The same point as the camera's own projection.
    CVector3 projected;
    // Set changes p in place, so the next call projects the same point.
    camera.Project(projected, p.Set(3.0f, 4.0f, 50.0f));
    s = ProjectToScreen(camera, p);
    EXPECT_FLOAT_EQ(s.x, projected.x);
    EXPECT_FLOAT_EQ(s.y, projected.y);
    // The camera's own projection returns rhw in z, not the mapped depth, so it is compared with
    // s.rhw.
    EXPECT_FLOAT_EQ(s.rhw, projected.z);
}

} // namespace
} // namespace Zarngen
