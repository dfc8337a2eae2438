// The test scene lit per vertex by each light kind, with and without depth fog, drawn through the whole
// per-mesh protocol into the back buffer and compared with kept references.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/core/quaternion.h"
#include "engine/scene/light.h"
#include "tests/engine/render/scene_fixture.h"
#include "tests/support/reference_image.h"

namespace Zarngen {
namespace {

using test::ReferenceImage;

// Renders the test scene once per light set and checks each frame against a stored image, then
// compares frames with each other to show that lights and fog really change the picture. The
// fixture reloads the scene with corner normals so that its meshes build lit, and keeps one view
// per mesh. RenderLit resets the renderer, registers the lights, sets the fog and sends each
// instance through DrawLitInstance before flushing and reading the back buffer. The order matters,
// because the per-instance flags depend on the lights and fog already set.
constexpr uint32_t FOG_COLOUR = 0xFF506070;

struct Fog {
    float start = 0.0f, end = 0.0f; // no fog when end is 0
    std::string clearOf;            // an instance drawn clear of the fog
};

// Scene fixture whose meshes carry corner normals. Tests create lights on the stack and pass
// pointers to RenderLit, so the lights must live through that call.
class LitSceneImageTest : public test::SceneTest {
  protected:
    void SetUp() override {
        test::SceneTest::SetUp();
        // A fatal failure in the base SetUp returns only from that function, so it has to be
        // tested here before the scene is touched.
        if (HasFatalFailure()) return;
        // The scene again, its meshes with a normal per corner (the face's own), so that they build lit.
        Unload();
        CSceneDb scene = test::MakeTestScene();
        for (auto& [name, mesh] : scene.meshes) {
            mesh.cornerNormals.clear();
            // The f + 2 bound leaves out an incomplete last triangle.
            for (std::size_t f = 0; f + 2 < mesh.faceIndices.size(); f += 3) {
                const CVector3& p0 = mesh.positions[mesh.faceIndices[f]];
                const CVector3& p1 = mesh.positions[mesh.faceIndices[f + 1]];
                const CVector3& p2 = mesh.positions[mesh.faceIndices[f + 2]];
                CVector3 e1, e2, n, u;
                p1.Sub(e1, p0);
                p2.Sub(e2, p0);
                n.Set(e1.y * e2.z - e1.z * e2.y, e1.z * e2.x - e1.x * e2.z, e1.x * e2.y - e1.y * e2.x);
                n.Normalized(u);
                // All three corners share the face normal, so shading does not blend across edges.
                mesh.cornerNormals.insert(mesh.cornerNormals.end(), {u, u, u});
            }
        }
        LoadScene(scene);
        // The scene file gives no ambient colours; let every material take its diffuse colour.
        for (auto& [name, material] : materials)
            material.ambient = material.diffuse;
        for (const auto& [name, mesh] : meshes) {
            views[name] = ViewOf(mesh);
            // Without FLAG_LIT, DrawLitInstance would skip both lighting and fog, and the image
            // checks would be testing something else.
            ASSERT_TRUE(views[name].flags & RenderMeshView::FLAG_LIT) << name;
        }
    }

    // The per-mesh protocol of a lit instance.
    void DrawLitInstance(const std::string& name, const CTransform& node, const Fog& fog) {
        // Instances look up their view by their own name, so an instance needs a mesh of the same
        // name; at() throws otherwise.
        const RenderMeshView& view = views.at(name);
        uint32_t flags = ProjectionFlags(camera.projectionKind) | RF_TRANSFORM | RF_BOX_TEST;
        if (!renderer.lights.empty()) flags |= RF_LIGHT;
        if (fog.end > 0.0f) renderer.fogMode = name == fog.clearOf ? FOG_CLEAR : FOG_BY_DEPTH;
        RenderStateManager.SetMode(true); // the vertex colours are the lighting
        renderer.Transform(camera, node, view, flags);
        // Transform leaves its clip result in commonCode. With a CODE_PLANES bit set the mesh is
        // not drawn, and the same test follows GenerateTexCoords in case a bit is set by then.
        // EndMesh runs on either path.
        if (!(renderer.commonCode & CODE_PLANES)) {
            renderer.BuildMaterialList(view);
            flags |= renderer.GenerateTexCoords(camera, node, view, flags);
            if (!(renderer.commonCode & CODE_PLANES)) {
                if (view.flags & RenderMeshView::FLAG_LIT) {
                    if (flags & RF_LIGHT) {
                        renderer.PrepareLights(camera, node, view, flags);
                        renderer.drawDiffuse = renderer.LightDiffuse(camera, node, view, flags);
                        // Set only when LightDiffuse has filled drawDiffuse, so that the later
                        // steps know there are lit colours to use.
                        flags |= RF_DIFFUSE;
                    }
                    flags |= renderer.ComputeFog(camera, node, view, flags);
                }
                renderer.Draw(camera, view, flags);
            }
        }
        renderer.EndMesh();
    }

    // Draws one complete frame and returns its pixels. State is reset first, so frames can be
    // compared without the previous one's lights or face lists leaking in. An empty light list
    // leaves RF_LIGHT off for the whole frame.
    std::vector<uint16_t> RenderLit(const std::vector<CLight*>& lights, const Fog& fog = {}) {
        DirectXRegistry.device->ClearCalls();
        window->Clear(0xFF000000, false);
        renderer.overrideMaterial = renderer.overrideTextureMaterial = nullptr;
        RenderStateManager.ResetStates();
        VertexBatch.BeginScene();
        renderer.ClearFaceLists();
        renderer.ClearLights();
        for (CLight* l : lights)
            renderer.AddLight(l);
        if (fog.end > 0.0f) {
            renderer.fogNear = 1.0f / fog.start;
            renderer.fogFar = 1.0f / fog.end;
            // Fog works on reciprocal depth, so this scale spans 255 steps between 1/start and
            // 1/end. For 6 and 20 it is 255 / (0.1667 - 0.05), about 2186; depth 10 then gives
            // (0.1 - 0.05) * 2186, about 109, while 6 gives 255 and 20 gives 0. Start must be
            // above zero and differ from end.
            renderer.fogScale = 255.0f / (renderer.fogNear - renderer.fogFar);
            RenderStateManager.SetFog(true, FOG_COLOUR, 0.995f, 1.0f);
        } else {
            RenderStateManager.SetFog(false, 0, 0.0f, 0.0f);
        }
        for (const auto& [name, node] : instances)
            DrawLitInstance(name, *node, fog);
        // Faces held back during the instance loop are drawn once all instances are through, and
        // must reach the batch before it is flushed.
        renderer.DrawDeferred();
        VertexBatch.Flush();
        DirectXRegistry.device->EndScene();
        // Fog is switched off again so that it does not carry over into later drawing.
        RenderStateManager.SetFog(false, 0, 0.0f, 0.0f);
        return BackBuffer();
    }

    // A light shining along dir (its local +Z turned onto dir).
    static void Aim(CLight& light, const CVector3& dir) {
        CVector3 d, axis, z;
        dir.Normalized(d);
        z.Set(0, 0, 1);
        // The cross product of +Z and d, which reduces to (-d.y, d.x, 0), is the turning axis, and
        // acos(d.z) is the angle. For d = (0, 1, 0) that is 90 degrees about -X. A direction along
        // Z would give a zero axis, so dir needs an x or y part.
        axis.Set(z.y * d.z - z.z * d.y, z.z * d.x - z.x * d.z, z.x * d.y - z.y * d.x);
        CQuaternion q;
        q.SetAxisAngle(axis, std::acos(d.z));
        light.frame.SetRotation(*RootTransform, q);
    }

    // Intensity scales the slightly warm colour but not alpha: 2 gives (2, 1.9, 1.7, 1).
    static CLight MakeLight(uint32_t flags, const CVector3& at, float intensity = 1.0f) {
        CLight light;
        light.flags = flags;
        light.frame.SetPosition(*RootTransform, at);
        light.diffuse = Float4{intensity, intensity * 0.95f, intensity * 0.85f, 1.0f};
        return light;
    }

    std::map<std::string, RenderMeshView> views;
};

// Averages one five-bit channel, from 0 to 31, over the frame: shift 0 reads the lowest five bits
// and shift 10 reads bits 10 to 14. The frame must not be empty.
double Mean(const std::vector<uint16_t>& frame, int shift) {
    double sum = 0;
    for (uint16_t p : frame)
        sum += (p >> shift) & 31;
    return sum / static_cast<double>(frame.size());
}

TEST_F(LitSceneImageTest, EachLightKindMatchesItsReference) {
    CLight ambient = MakeLight(LIGHT_AMBIENT, {0, 0, 0});
    ambient.ambient = Float4{60.0f / 255, 60.0f / 255, 60.0f / 255, 1.0f};

    CLight directional = MakeLight(LIGHT_DIRECTIONAL, {0, 0, 0});
    Aim(directional, {0.4f, 0.7f, 0.6f});
    CLight fromPosition = MakeLight(LIGHT_DIRECTIONAL_FROM_POSITION, {-6, -4, -6});
    CLight point = MakeLight(LIGHT_POINT, {0, -3, -3});
    CLight attenuated = MakeLight(LIGHT_POINT | LIGHT_ATTENUATION0 | LIGHT_ATTENUATION1 | LIGHT_ATTENUATION2,
                                  {0, -3, -3}, 2.0f);
    attenuated.attenuation0 = 1.0f;
    attenuated.attenuation1 = 0.05f;
    attenuated.attenuation2 = 0.005f;
    CLight rangePoint = MakeLight(LIGHT_POINT | LIGHT_RANGE_LIMITED, {2, 0, 2});
    rangePoint.attenuation0 = 4.0f;
    rangePoint.attenuation1 = 12.0f;
    CLight spot = MakeLight(LIGHT_SPOT, {0, -4, -7});
    Aim(spot, {4, 6, 11});
    spot.spotCosine = std::cos(0.45f);
    spot.spotExponent = 4.0f;
    CLight rangeSpot = MakeLight(LIGHT_SPOT | LIGHT_RANGE_LIMITED, {0, -4, -7});
    Aim(rangeSpot, {4, 6, 11});
    rangeSpot.spotCosine = std::cos(0.45f);
    rangeSpot.attenuation1 = 25.0f;
    // For this light attenuation2 holds a cosine. cos(0.2), about 0.98, is a narrower cone than
    // spotCosine's cos(0.45), about 0.90.
    rangeSpot.attenuation2 = std::cos(0.2f);

    // The spot's direction towards the light points back along its beam.
    spot.frame.UpdateWorld();
    CVector3 back, down;
    // The beam runs along (4, 6, 11), so turning local -Z must give negative y and z. UpdateWorld
    // comes first so that worldRotation includes the rotation set by Aim.
    QuatRotate(back, spot.frame.worldRotation, down.Set(0, 0, -1));
    ASSERT_LT(back.y, 0.0f);
    ASSERT_LT(back.z, 0.0f);

    // The ambient light is in every case and alone in the first, which makes frame 0 the baseline
    // for the brightness check.
    const struct {
        const char* reference;
        std::vector<CLight*> lights;
    } cases[] = {
        {"lit_ambient.tga", {&ambient}},
        {"lit_directional.tga", {&ambient, &directional}},
        {"lit_directional_from_position.tga", {&ambient, &fromPosition}},
        {"lit_point.tga", {&ambient, &point}},
        {"lit_point_attenuated.tga", {&ambient, &attenuated}},
        {"lit_point_range_limited.tga", {&ambient, &rangePoint}},
        {"lit_spot.tga", {&ambient, &spot}},
        {"lit_spot_range_limited.tga", {&ambient, &rangeSpot}},
    };
    ForReferenceAndShippedFamilies([&] {
        // Frames are collected afresh on each run of the lambda, so comparisons stay within one
        // run.
        std::vector<std::vector<uint16_t>> frames;
        for (const auto& c : cases) {
            frames.push_back(RenderLit(c.lights));
            ReferenceImage::Check(frames.back(), c.reference);
        }
        // Every light adds to the ambient picture, and no two kinds give the same picture.
        for (std::size_t i = 1; i < frames.size(); ++i) {
            EXPECT_GT(Mean(frames[i], 10), Mean(frames[0], 10)) << cases[i].reference;
            // Starting k at 0 and stopping below i compares each pair once, 28 pairs for the eight
            // cases.
            for (std::size_t k = 0; k < i; ++k)
                EXPECT_NE(frames[i], frames[k]) << cases[i].reference << " " << cases[k].reference;
        }
    });
}

TEST_F(LitSceneImageTest, DepthFogAndAnInstanceClearOfIt) {
    CLight ambient = MakeLight(LIGHT_AMBIENT, {0, 0, 0});
    ambient.ambient = Float4{60.0f / 255, 60.0f / 255, 60.0f / 255, 1.0f};
    CLight point = MakeLight(LIGHT_POINT, {0, -3, -3});

    ForReferenceAndShippedFamilies([&] {
        // The unfogged frame has no stored image here; it serves as the baseline for the blue
        // mean.
        const std::vector<uint16_t> clear = RenderLit({&ambient, &point});
        Fog fog;
        fog.start = 6.0f;
        fog.end = 20.0f;
        const std::vector<uint16_t> fogged = RenderLit({&ambient, &point}, fog);
        ReferenceImage::Check(fogged, "lit_point_fog.tga");
        fog.clearOf = "block";
        const std::vector<uint16_t> blockClear = RenderLit({&ambient, &point}, fog);
        ReferenceImage::Check(blockClear, "lit_point_fog_block_clear.tga");

        // Fog pulls the picture towards its colour (blue 0x70 is above the unfogged mean).
        EXPECT_GT(Mean(fogged, 0), Mean(clear, 0));
        // The two frames differ only in clearOf, so a difference shows that the block's own fog
        // mode took effect.
        EXPECT_NE(fogged, blockClear);
        // Without lights the per-mesh protocol still fogs: the view is never unfogged by accident.
        const std::vector<uint16_t> unlit = RenderLit({}, Fog{6.0f, 20.0f, ""});
        // The frame is cleared to black, so a blue mean above zero has to come from something
        // drawn.
        EXPECT_GT(Mean(unlit, 0), 0.0);
    });
}

} // namespace
} // namespace Zarngen
