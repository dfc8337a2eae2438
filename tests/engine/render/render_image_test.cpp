// Face groups drawn through the batch by the software rasterizer into a small 16-bit image: the
// states the manager chooses give the expected pixels.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/image/image.h"
#include "engine/image/pixel_format.h"
#include "engine/render/camera.h"
#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/render_state_manager.h"
#include "engine/render/texture_record.h"
#include "engine/render/vertex_batch.h"
#include "pipeline_fixture.h"
#include "render_fixture.h"

namespace Zarngen {
namespace {

// Five-bit channels of an r5g5b5 pixel.
struct Rgb5 {
    int r, g, b;
};

::testing::AssertionResult Near(const Rgb5& actual, const Rgb5& expected, int tolerance = 1) {
    if (std::abs(actual.r - expected.r) <= tolerance && std::abs(actual.g - expected.g) <= tolerance &&
        std::abs(actual.b - expected.b) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "(" << actual.r << ", " << actual.g << ", " << actual.b << ") is not (" << expected.r << ", "
           << expected.g << ", " << expected.b << ")";
}

Material Mat(uint32_t flags, float r, float g, float b, float a = 1.0f) {
    Material m;
    m.diffuse.Set(r, g, b, a);
    m.flags = flags;
    return m;
}

class RenderImageTest : public test::RenderDeviceTest {
  protected:
    void SetUp() override {
        test::RenderDeviceTest::SetUp();
        platform::DisplayConfiguration().recordDeviceCalls = false;
        OpenDevice();
        manager.Setup();
        manager.ResetStates();
        batch.BeginScene();
        Clear(0xFF000000);
    }

    void Clear(uint32_t colour) {
        platform::ClearRect rect{0, 0, static_cast<int32_t>(WIDTH), static_cast<int32_t>(HEIGHT)};
        DirectXRegistry.viewport->Clear2(1, &rect, platform::clearf::Target | platform::clearf::ZBuffer,
                                         colour, 1.0f, 0);
    }

    // One quad from (x0, y0) to (x1, y1) at depth z, texture set 1 over the whole texture. A nonzero
    // diffuse is written into every vertex before it is finished.
    void Quad(float x0, float y0, float x1, float y1, float z, uint32_t diffuse = 0) {
        const float corners[4][4] = {{x0, y0, 0, 0}, {x1, y0, 1, 0}, {x1, y1, 1, 1}, {x0, y1, 0, 1}};
        batch.BeginPolygon();
        for (const auto& c : corners) {
            batch.Current().diffuse.argb = diffuse;
            batch.Current().specular.argb = 0xFF000000;
            batch.SetTexCoords1(Float2{c[2], c[3]});
            batch.EmitVertex(ProjectedPoint{c[0], c[1], z, 1.0f});
        }
    }

    // Chooses the group's states, draws the quad when the group is drawn at once, ends the group.
    int DrawGroup(const Material* material, const Material* textureMaterial, float z, uint32_t diffuse = 0,
                  uint32_t drawWord = 0) {
        const int result = manager.SetFaceRenderState(batch, material, textureMaterial, drawWord);
        if (result == DRAW_NOW) {
            Quad(0, 0, WIDTH, HEIGHT, z, diffuse);
            batch.Flush();
        }
        manager.EndFaceGroup(batch, material, textureMaterial);
        return result;
    }

    void DrawDeferredGroup(const Material* material, const Material* textureMaterial, float z,
                           uint32_t diffuse = 0) {
        manager.SetDeferredFaceState(batch, material, textureMaterial, 0);
        Quad(0, 0, WIDTH, HEIGHT, z, diffuse);
        batch.Flush();
        manager.EndDeferredGroup(batch, material, textureMaterial);
    }

    Rgb5 Pixel(int x, int y) {
        platform::SurfaceDesc desc;
        EXPECT_EQ(target->Lock(nullptr, &desc, 0, nullptr), platform::ResultOk);
        const auto* row = reinterpret_cast<const uint8_t*>(desc.surface) + y * desc.pitch;
        const uint16_t p = reinterpret_cast<const uint16_t*>(row)[x];
        target->Unlock(nullptr);
        return Rgb5{(p >> 10) & 31, (p >> 5) & 31, p & 31};
    }

    CRenderStateManager& manager = RenderStateManager;
    CVertexBatch& batch = VertexBatch;
};

TEST_F(RenderImageTest, OpaqueMaterialsDrawTheirConstantColour) {
    const Material red = Mat(0, 1.0f, 0.0f, 0.0f);
    EXPECT_EQ(DrawGroup(&red, nullptr, 0.5f), DRAW_NOW);
    EXPECT_TRUE(Near(Pixel(16, 16), {31, 0, 0}));

    // A textured material modulates the texture by the material colour.
    Material tinted = Mat(0, 1.0f, 0.5f, 0.0f);
    tinted.texture = MakeTexture(PF_R5G6B5, [](int, int) { return uint16_t(0xFFFF); });
    EXPECT_EQ(DrawGroup(&tinted, nullptr, 0.25f), DRAW_NOW);
    EXPECT_TRUE(Near(Pixel(5, 20), {31, 15, 0}));

    // A group without a material draws in the running false colour 0x00204060.
    manager.ResetStates();
    EXPECT_EQ(DrawGroup(nullptr, nullptr, 0.1f), DRAW_NOW);
    EXPECT_TRUE(Near(Pixel(10, 10), {0x20 >> 3, 0x40 >> 3, 0x60 >> 3}));
}

TEST_F(RenderImageTest, LayersAtEqualDepthAddAndMultiply) {
    const Material grey = Mat(0, 0.25f, 0.25f, 0.25f);
    DrawGroup(&grey, nullptr, 0.5f);
    ASSERT_TRUE(Near(Pixel(16, 16), {7, 7, 7}));

    // Additive colour: the vertex colour is added where the depth is equal, nowhere else.
    const Material glow = Mat(MF_ADDITIVE_COLOUR, 0.5f, 0.0f, 0.0f);
    DrawGroup(&glow, nullptr, 0.5f, 0xFF800000);
    EXPECT_TRUE(Near(Pixel(16, 16), {7 + 16, 7, 7}));
    DrawGroup(&glow, nullptr, 0.4f, 0xFF800000);
    EXPECT_TRUE(Near(Pixel(16, 16), {7 + 16, 7, 7}));

    // Multiplying layer: the frame times the layer's green texture.
    Material layer = Mat(MF_MULTIPLY_LAYER, 1.0f, 1.0f, 1.0f);
    layer.texture = MakeTexture(PF_R5G6B5, [](int, int) { return uint16_t(0x07E0); });
    const Material white = Mat(0, 1.0f, 1.0f, 1.0f);
    Clear(0xFF000000);
    DrawGroup(&white, nullptr, 0.5f);
    EXPECT_EQ(DrawGroup(&white, &layer, 0.5f), DRAW_NOW);
    EXPECT_TRUE(Near(Pixel(16, 16), {0, 31, 0}));

    // Additive texture layer: the white texture added at the material's layer alpha.
    Clear(0xFF000000);
    DrawGroup(&grey, nullptr, 0.5f);
    Material base = Mat(0, 0.25f, 0.25f, 0.25f);
    base.layerAlpha = 0.5f;
    Material additive = Mat(MF_ADDITIVE_LAYER, 1.0f, 1.0f, 1.0f);
    additive.texture = MakeTexture(PF_R5G6B5, [](int, int) { return uint16_t(0xFFFF); });
    EXPECT_EQ(DrawGroup(&base, &additive, 0.5f), DRAW_NOW);
    EXPECT_TRUE(Near(Pixel(16, 16), {7 + 15, 7 + 15, 7 + 15}, 2));
}

TEST_F(RenderImageTest, MeshWithoutVertexColoursAddsTheAdditiveMaterialColour) {
    CCamera camera;
    ClipRect whole;
    camera.SetViewport(whole.Set(0, 0, WIDTH - 1, HEIGHT - 1));
    camera.SetCentre(16.0f, 16.0f);
    camera.SetFar(100.0f);
    camera.SetNear(1.0f);
    camera.SetScale(16.0f, 16.0f);
    auto renderer = std::make_unique<CMeshRenderer>(64, 64, 4);
    renderer->batch = &batch;
    renderer->stateManager = &manager;
    const Material grey = Mat(0, 0.25f, 0.25f, 0.25f);
    const Material glow = Mat(MF_ADDITIVE_COLOUR, 0.5f, 0.0f, 0.0f);
    // A face inside the depth range, then one crossing the near plane (drawn clipped).
    for (float nearCorner : {10.0f, 0.5f}) {
        SCOPED_TRACE(nearCorner);
        Clear(0xFF000000);
        test::TestMesh mesh;
        mesh.FacingTriangle({-40, -40, nearCorner}, {40, -40, 10}, {0, 40, 10});
        mesh.FitBox();
        CTransform node;
        for (const Material* m : {&grey, &glow}) {
            mesh.materials = {const_cast<Material*>(m)};
            const RenderMeshView view = mesh.View();
            renderer->Transform(camera, node, view, RF_TRANSFORM);
            renderer->BuildMaterialList(view);
            renderer->Draw(camera, view, 0);
        }
        EXPECT_TRUE(Near(Pixel(16, 16), {7 + 16, 7, 7}));
    }
}

TEST_F(RenderImageTest, AlphaTestCutsOutTransparentTexels) {
    // Left half of the texture transparent, right half opaque white.
    Material cutout = Mat(MF_OPACITY | MF_CLAMP, 1.0f, 1.0f, 1.0f);
    cutout.alphaRef = 64;
    cutout.texture = MakeTexture(PF_A1R5G5B5, [](int x, int) { return uint16_t(x < 2 ? 0x7FFF : 0xFFFF); });
    Clear(0xFF0000FF);
    EXPECT_EQ(DrawGroup(&cutout, nullptr, 0.5f), DRAW_NOW);
    EXPECT_TRUE(Near(Pixel(2, 16), {0, 0, 31}));
    EXPECT_TRUE(Near(Pixel(29, 16), {31, 31, 31}));

    // Without the alpha-test flag the same material is translucent: deferred, nothing drawn now.
    Clear(0xFF0000FF);
    cutout.flags = MF_CLAMP;
    EXPECT_EQ(DrawGroup(&cutout, nullptr, 0.5f), DRAW_DEFERRED);
    EXPECT_TRUE(Near(Pixel(29, 16), {0, 0, 31}));
}

TEST_F(RenderImageTest, DeferredTranslucentFacesBlendOverTheFrame) {
    const Material red = Mat(0, 1.0f, 0.0f, 0.0f);
    DrawGroup(&red, nullptr, 0.5f);
    // Half-transparent blue, nearer: blended by its stamped alpha.
    const Material blue = Mat(0, 0.0f, 0.0f, 1.0f, 0.5f);
    EXPECT_EQ(DrawGroup(&blue, nullptr, 0.25f), DRAW_DEFERRED);
    DrawDeferredGroup(&blue, nullptr, 0.25f);
    EXPECT_TRUE(Near(Pixel(16, 16), {15, 0, 16}, 1));
    // Additive deferred faces write no depth: a farther opaque face still covers them afterwards.
    Material spark = Mat(MF_ADDITIVE, 0.0f, 1.0f, 0.0f, 1.0f);
    spark.diffuse.a = 0.5f;
    DrawDeferredGroup(&spark, nullptr, 0.1f);
    EXPECT_TRUE(Near(Pixel(16, 16), {15, 15, 16}, 1));
    const Material green = Mat(0, 0.0f, 1.0f, 0.0f);
    DrawGroup(&green, nullptr, 0.2f);
    EXPECT_TRUE(Near(Pixel(16, 16), {0, 31, 0}));
}

} // namespace
} // namespace Zarngen
