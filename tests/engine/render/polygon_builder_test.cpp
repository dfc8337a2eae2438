// Immediate polygons: projection by the polygon camera, the depth key, rejection at the near plane.
#include <gtest/gtest.h>

#include "engine/core/transform.h"
#include "engine/render/camera.h"
#include "engine/render/mesh_renderer.h"
#include "pipeline_fixture.h"

namespace Zarngen {
namespace {

class PolygonBuilderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        test::SetUpViewCamera(camera);
        renderer.SetPolygonFrame(camera, *RootTransform);
        renderer.immediateMaterial = &material;
    }

    // A point on the view axis side at depth z.
    void Add(float x, float y, float z) { renderer.AddPolygonVertex(CVector3{x, y, z}); }

    CCamera camera;
    CMeshRenderer renderer{2048, 2048, 16};
    Material material;
};

TEST_F(PolygonBuilderTest, ProjectsThePointsAndKeysByTheirMeanRhw) {
    renderer.immediateVertex.u1 = 0.5f;
    renderer.immediateVertex.diffuse = 0x80FF0000;
    renderer.immediateVertex.u2 = 7.0f;
    renderer.immediateVertex.specular = 0x12345678;
    DeferredPolygon& begun = renderer.BeginPolygon(0);
    EXPECT_EQ(begun.attributes, 15u);
    EXPECT_EQ(begun.material, &material);
    Add(1, 2, 10);
    Add(0, 0, 5);
    Add(0, 0, 10.0f / 3.0f);
    Add(0, 0, 2.5f);
    DeferredPolygon* face = renderer.EndPolygon();
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->vertexCount, 4);
    EXPECT_NEAR(face->depthKey, 0.25f, 1e-6f);
    EXPECT_EQ(face->firstVertex, 0u);
    ASSERT_EQ(renderer.deferredVertices.Count(), 4u);
    const DeferredVertex& v = renderer.deferredVertices[0];
    EXPECT_FLOAT_EQ(v.x, 0.1f * camera.scaleX * 1.0f + camera.centreX);
    EXPECT_FLOAT_EQ(v.y, 0.1f * camera.scaleY * 2.0f + camera.centreY);
    EXPECT_FLOAT_EQ(v.z, camera.depthA - 0.1f * camera.depthB);
    EXPECT_FLOAT_EQ(v.rhw, 0.1f);
    // What the caller wrote travels with every point; the builder leaves u2, v2 and specular alone.
    EXPECT_EQ(v.u1, 0.5f);
    EXPECT_EQ(v.diffuse, 0x80FF0000u);
    EXPECT_EQ(v.u2, 7.0f);
    EXPECT_EQ(v.specular, 0x12345678u);
}

TEST_F(PolygonBuilderTest, FramedByTheCameraPose) {
    camera.frame.SetPosition(*RootTransform, CVector3{0, 0, -10});
    renderer.SetPolygonFrame(camera, *RootTransform);
    renderer.BeginPolygon(0);
    Add(0, 0, 0);
    renderer.EndPolygon();
    EXPECT_FLOAT_EQ(renderer.deferredVertices[0].rhw, 0.1f);
}

TEST_F(PolygonBuilderTest, ACornerBehindTheNearPlaneDropsExactlyThatPolygon) {
    renderer.BeginPolygon(0);
    Add(0, 0, 10);
    Add(1, 0, 10);
    Add(0, 1, 10);
    ASSERT_NE(renderer.EndPolygon(), nullptr);

    renderer.BeginPolygon(0);
    Add(0, 0, 10);
    Add(1, 0, 0.5f); // nearer than the near plane (1)
    Add(0, 1, 10);   // ignored once rejected
    EXPECT_EQ(renderer.deferredPolygons[1].vertexCount, -1);
    EXPECT_EQ(renderer.EndPolygon(), nullptr);
    EXPECT_EQ(renderer.deferredPolygons.Count(), 1u);
    EXPECT_EQ(renderer.deferredPolygons[0].vertexCount, 3);
    // The point added before the rejection stays in the vertex list, unreferenced.
    EXPECT_EQ(renderer.deferredVertices.Count(), 4u);
}

TEST_F(PolygonBuilderTest, FaceFlagsCollectTheOutcodes) {
    renderer.BeginPolygon(0);
    Add(-10000, 0, 10); // left of the view
    Add(0, 0, 5000);    // beyond the far plane (1000)
    Add(0, 0, 10);
    DeferredPolygon* face = renderer.EndPolygon();
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->faceFlags, static_cast<uint32_t>(CLIP_LEFT | CLIP_FAR));
}

TEST(TransformPointByFrame, TranslationPlusMatrixRows) {
    ImmediateFrame frame;
    frame.translation.Set(1, 2, 3);
    const float m[3][3] = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            frame.rotation.m[r][c] = m[r][c];
    CVector3 out;
    CMeshRenderer::TransformPointByFrame(out, frame, CVector3{1, 0, -1});
    EXPECT_FLOAT_EQ(out.x, 1 + 1 - 3);
    EXPECT_FLOAT_EQ(out.y, 2 + 4 - 6);
    EXPECT_FLOAT_EQ(out.z, 3 + 7 - 9);
}

} // namespace
} // namespace Zarngen
