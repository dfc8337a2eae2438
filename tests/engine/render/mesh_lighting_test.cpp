// Lighting, texture coordinates and fog of whole meshes through the mesh pipeline: every light kind on
// rigid and deforming meshes, the light list, the normal rebuild, each texture mode and the fog factors.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/quaternion.h"
#include "engine/core/sqrt_tables.h"
#include "engine/core/transform.h"
#include "engine/render/camera.h"
#include "engine/render/material.h"
#include "engine/render/mesh_pipeline.h"
#include "engine/render/render_mesh.h"
#include "engine/scene/light.h"
#include "lit_mesh_fixture.h"

namespace Zarngen {
namespace {

using test::LitMesh;

constexpr uint32_t DRAW_FLAGS = RF_TRANSFORM | RF_BOX_TEST;

CVector3 V(float x, float y, float z) {
    CVector3 v;
    return v.Set(x, y, z);
}

class MeshLighting : public ::testing::Test {
  protected:
    void SetUp() override {
        InitSqrtTables();
        test::SetUpViewCamera(camera);
        white.diffuse = Float4{1, 1, 1, 1};
    }

    // The triangle A (0, 0, 10), B (3, 0, 10), C (0, 4, 10) facing the camera, normals towards it.
    void BuildTriangle() {
        lit.mesh.FacingTriangle(V(0, 0, 10), V(3, 0, 10), V(0, 4, 10));
        lit.mesh.FitBox();
        view = lit.View();
    }
    void Run(uint32_t flags) {
        pipeline.Transform(camera, node, view, flags);
        pipeline.drawMaterials.assign({&white, nullptr});
        pipeline.PrepareLights(camera, node, view, flags);
        words = pipeline.LightDiffuse(camera, node, view, flags);
    }
    // The word of the output vertex at a position.
    uint32_t WordAt(uint16_t position) const {
        for (std::size_t j = 0; j < lit.outputPositions.size(); ++j)
            if (lit.outputPositions[j] == position) return words[j];
        ADD_FAILURE() << "no output vertex at " << position;
        return 0;
    }

    CCamera camera;
    CTransform node;
    CMeshPipeline pipeline{2048, 2048, 16};
    Material white;
    LitMesh lit;
    RenderMeshView view;
    const uint32_t* words = nullptr;
};

uint32_t Grey(uint32_t v) {
    return v * 0x01010101u;
}

struct KindCase {
    std::string name;
    uint32_t flags;
    CVector3 position;
    float a0, a1, spotCosine;
    uint32_t a, b, c;      // byte at A, B, C on a rigid mesh
    int deformingAll = -1; // the byte at every vertex of a deforming mesh, when it differs
};

// Light diffuse 0.6 (153 per channel) on a white material; every channel carries the same share.
TEST_F(MeshLighting, EveryLightKindOnRigidAndDeformingMeshes) {
    BuildTriangle();
    const std::vector<KindCase> cases = {
        {"directional", LIGHT_DIRECTIONAL, V(0, 0, 0), 1, 0, 1, 153, 153, 153},
        // Rigid: from the mesh centre (1.5, 2, 10) towards (0, 0, -50), n = 60 / 60.052; deforming: from
        // the instance's position (the origin), n = 1.
        {"directional from position", LIGHT_DIRECTIONAL_FROM_POSITION, V(0, 0, -50), 1, 0, 1, 152, 152, 152,
         153},
        // d = 4, 5, 5.657 and n = 4: shares 1, 0.8, 0.7071.
        {"point", LIGHT_POINT, V(0, 0, 6), 1, 0, 1, 153, 122, 108},
        {"point with only the constant term", LIGHT_POINT | LIGHT_ATTENUATION0, V(0, 0, 6), 2, 0, 1, 76, 61,
         54},
        // Cosines 1, 0.8, 0.7071 against the outer cosine 0.75; exponent 1.
        {"spot", LIGHT_SPOT, V(0, 0, 6), 1, 0, 0.75f, 153, 97, 0},
        {"spot on its cone edge", LIGHT_SPOT, V(0, 0, 6), 1, 0, 0.8f, 153, 0, 0},
        // Fade from 4.5 to 6: t = 1/3 at B and 0.7712 at C.
        {"range-limited point", LIGHT_POINT | LIGHT_RANGE_LIMITED, V(0, 0, 6), 4.5f, 6, 1, 153, 90, 14},
        {"ambient only", LIGHT_AMBIENT, V(0, 0, 6), 1, 0, 1, 0, 0, 0},
        // Skipped for rigid meshes only.
        {"switched off", LIGHT_DIRECTIONAL | LIGHT_OFF, V(0, 0, 0), 1, 0, 1, 0, 0, 0, 153},
    };
    for (bool deforming : {false, true}) {
        for (const KindCase& c : cases) {
            CLight light;
            light.flags = c.flags;
            light.frame.SetPosition(*RootTransform, c.position);
            light.diffuse = Float4{0.6f, 0.6f, 0.6f, 0.6f};
            light.attenuation0 = c.a0;
            light.attenuation1 = c.a1;
            light.spotCosine = c.spotCosine;
            pipeline.ClearLights();
            pipeline.AddLight(&light);
            Run(DRAW_FLAGS | RF_LIGHT | (deforming ? static_cast<uint32_t>(RF_DEFORMING) : 0u));
            const std::string what = c.name + (deforming ? " deforming" : " rigid");
            ASSERT_EQ(words, pipeline.diffuseColours.Data()) << what;
            const bool same = !deforming || c.deformingAll < 0;
            const auto all = static_cast<uint32_t>(c.deformingAll);
            EXPECT_EQ(WordAt(0), Grey(same ? c.a : all)) << what;
            EXPECT_EQ(WordAt(1), Grey(same ? c.b : all)) << what;
            EXPECT_EQ(WordAt(2), Grey(same ? c.c : all)) << what;
        }
    }
}

// The default ambient light of a view without lights: emissive x 255 plus ambient x 15 per colour
// channel, alpha emissive x 255 plus ambient x 255; a given vertex colour replaces the emissive part.
TEST_F(MeshLighting, DefaultAmbientLightAndGivenVertexColours) {
    BuildTriangle();
    CLight ambient;
    ambient.flags = LIGHT_AMBIENT;
    ambient.ambient = Float4{15.0f / 255, 15.0f / 255, 15.0f / 255, 1.0f};
    pipeline.AddLight(&ambient);
    white.emissive = Float4{0.1f, 0.3f, 0.5f, 0.7f};
    white.ambient = Float4{0.25f, 0.75f, 0.25f, 0.25f};
    Run(DRAW_FLAGS | RF_LIGHT);
    // (25.5 + 3.75, 76.5 + 11.25, 127.5 + 3.75, 178.5 + 63.75)
    for (uint16_t p = 0; p < 3; ++p)
        EXPECT_EQ(WordAt(p), 0xF21D5783u);

    // A given colour 0x10203040 (alpha 16, red 32, green 48, blue 64), lit in place.
    std::fill(pipeline.diffuseColours.Data(), pipeline.diffuseColours.Data() + 3, 0x10203040u);
    pipeline.drawDiffuse = pipeline.diffuseColours.Data();
    Run(DRAW_FLAGS | RF_LIGHT);
    for (uint16_t p = 0; p < 3; ++p)
        EXPECT_EQ(WordAt(p), 0x4F233B43u); // (32 + 3.75, 48 + 11.25, 64 + 3.75, 16 + 63.75)
}

TEST_F(MeshLighting, WithoutPreparedLights) {
    BuildTriangle();
    lit.mesh.NewGroup();
    lit.mesh.FacingTriangle(V(0, 0, 20), V(3, 0, 20), V(0, 4, 20));
    lit.mesh.FitBox();
    view = lit.View();
    white.emissive = Float4{0.5f, 0.25f, 1.0f, 2.0f};
    pipeline.Transform(camera, node, view, DRAW_FLAGS);
    pipeline.drawMaterials.assign({&white, nullptr, nullptr});
    std::fill(pipeline.diffuseColours.Data(), pipeline.diffuseColours.Data() + 6, 0x12345678u);

    // No lights and no given colours: the emissive colour, only in groups with a material.
    pipeline.PrepareLights(camera, node, view, DRAW_FLAGS | RF_LIGHT);
    const uint32_t* result = pipeline.LightDiffuse(camera, node, view, DRAW_FLAGS | RF_LIGHT);
    EXPECT_EQ(result, pipeline.diffuseColours.Data());
    for (int j = 0; j < 3; ++j)
        EXPECT_EQ(result[j], 0xFF7F3FFFu) << j;
    for (int j = 3; j < 6; ++j)
        EXPECT_EQ(result[j], 0x12345678u) << j;

    // Given colours come back as they are, nothing written.
    const uint32_t given[6] = {1, 2, 3, 4, 5, 6};
    pipeline.drawDiffuse = given;
    std::fill(pipeline.diffuseColours.Data(), pipeline.diffuseColours.Data() + 6, 0u);
    EXPECT_EQ(pipeline.LightDiffuse(camera, node, view, DRAW_FLAGS | RF_LIGHT), given);
    EXPECT_EQ(pipeline.diffuseColours[0], 0u);

    // Vertex colours of colour mode 1.
    EXPECT_EQ(pipeline.UseVertexColours(camera, node, view, 0), 0u);
    pipeline.colourMode = COLOUR_MODE_VERTEX;
    EXPECT_EQ(pipeline.UseVertexColours(camera, node, view, 0), static_cast<uint32_t>(RF_DIFFUSE));
}

// A vertex that no kept face uses is not lit; nearer-than-near and beyond-far vertices of kept faces
// are, for the clipper to interpolate.
TEST_F(MeshLighting, OnlyVerticesOfKeptFacesAreLit) {
    lit.mesh.FacingTriangle(V(0, 0, 10), V(3, 0, 10), V(0, 4, 10));
    lit.mesh.FacingTriangle(V(0, 0, 0.5f), V(3, 0, 10), V(0, 4, 10)); // crosses the near plane
    lit.mesh.Face(0, 1, 2);                                           // turned away: culled
    lit.mesh.FitBox();
    view = lit.View();
    CLight light;
    light.flags = LIGHT_DIRECTIONAL;
    light.diffuse = Float4{0.6f, 0.6f, 0.6f, 0.6f};
    pipeline.AddLight(&light);
    std::fill(pipeline.diffuseColours.Data(), pipeline.diffuseColours.Data() + 9, 0x12345678u);
    Run(DRAW_FLAGS | RF_LIGHT);
    ASSERT_EQ(pipeline.drawFaceCodes[2], CODE_CULLED);
    for (int j = 0; j < 6; ++j)
        EXPECT_EQ(words[j], Grey(153)) << j;
    // The culled face's corners are written because its positions are those of a kept face; a
    // position of its own would not be.
    lit.mesh.faces[6] = lit.mesh.Vertex(9, 9, 30);
    lit.mesh.FitBox();
    view = lit.View();
    std::fill(pipeline.diffuseColours.Data(), pipeline.diffuseColours.Data() + 9, 0x12345678u);
    Run(DRAW_FLAGS | RF_LIGHT);
    EXPECT_EQ(words[6], 0x12345678u);
}

TEST_F(MeshLighting, LightListGrowsByEightAndKeepsOrder) {
    BuildTriangle();
    std::vector<CLight> lights(17);
    for (CLight& l : lights) {
        l.flags = LIGHT_AMBIENT;
        l.ambient = Float4{0.01f, 0.01f, 0.01f, 0.01f};
    }
    white.ambient = Float4{1, 1, 1, 1};
    for (int i = 0; i < 16; ++i)
        pipeline.AddLight(&lights[i]);
    EXPECT_EQ(pipeline.lightCapacity, 16u);
    pipeline.AddLight(&lights[16]);
    EXPECT_EQ(pipeline.lightCapacity, 24u);
    EXPECT_EQ(pipeline.preparedLights.Count(), 24u);
    EXPECT_EQ(pipeline.vertexCapacity, 2048u);
    Run(DRAW_FLAGS | RF_LIGHT);
    EXPECT_EQ(pipeline.preparedLightCount, 17u);
    EXPECT_EQ(WordAt(0), Grey(43)); // 17 x 2.55

    // A pipeline without lights gets room for 8 at the first one.
    CMeshPipeline debug(2048, 2048, 0);
    debug.AddLight(&lights[0]);
    EXPECT_EQ(debug.lightCapacity, 8u);

    // The same light twice: removing it takes the first; an absent light changes nothing.
    pipeline.ClearLights();
    EXPECT_TRUE(pipeline.lights.empty());
    for (CLight* l : {&lights[0], &lights[1], &lights[0], &lights[2]})
        pipeline.AddLight(l);
    pipeline.RemoveLight(&lights[0]);
    pipeline.RemoveLight(&lights[9]);
    EXPECT_EQ(pipeline.lights, (std::vector<CLight*>{&lights[1], &lights[0], &lights[2]}));
}

// Face 0 (A, C, B) faces the camera, face 1 (A, B, D) lies in a plane through the eye and is culled.
// A and B share normal indices between the faces; D is used by no kept face.
TEST_F(MeshLighting, NormalRebuildFromCameraSpaceFaces) {
    const uint16_t a = lit.mesh.Vertex(0, 0, 10), b = lit.mesh.Vertex(3, 0, 10),
                   c = lit.mesh.Vertex(0, 4, 10), d = lit.mesh.Vertex(0, 0, 14);
    lit.mesh.Face(a, c, b);
    lit.mesh.Face(a, b, d);
    lit.mesh.FitBox();
    view = lit.View();
    const uint16_t cornerNormals[] = {0, 1, 2, 0, 2, 3};
    view.cornerNormals = cornerNormals;
    view.normalCount = 5; // index 4 is used by no corner
    pipeline.Transform(camera, node, view, DRAW_FLAGS | RF_DEFORMING);
    ASSERT_EQ(pipeline.faceCodes[0] & CODE_CULLED, 0);
    ASSERT_EQ(pipeline.faceCodes[1], CODE_CULLED);
    pipeline.RebuildVertexNormals(view);
    const float h = std::sqrt(0.5f);
    const NormalEntry expected[] = {
        {0, -h, -h, 1}, {0, 0, -1, 1}, {0, -h, -h, 1}, {0, 0, 0, 0}, {0, 0, 0, 0}};
    for (int i = 0; i < 5; ++i) {
        const NormalEntry& n = pipeline.vertexNormals[i];
        EXPECT_NEAR(n.x, expected[i].x, 2e-4f) << i;
        EXPECT_NEAR(n.y, expected[i].y, 2e-4f) << i;
        EXPECT_NEAR(n.z, expected[i].z, 2e-4f) << i;
        EXPECT_EQ(n.w, expected[i].w) << i;
    }
}

TEST_F(MeshLighting, SpecularPassAndItsPower) {
    BuildTriangle();
    CLight light;
    light.flags = LIGHT_POINT | LIGHT_SPECULAR;
    light.specular = Float4{1, 1, 1, 1};
    white.specular = Float4{1, 1, 1, 1};
    white.specularPower = 1.0f;
    pipeline.AddLight(&light); // at the eye
    const uint32_t flags = DRAW_FLAGS | RF_LIGHT | RF_LIGHT_SPECULAR;
    pipeline.Transform(camera, node, view, flags);
    pipeline.drawMaterials.assign({&white, nullptr});
    pipeline.PrepareLights(camera, node, view, flags);
    std::fill(pipeline.specularColours.Data(), pipeline.specularColours.Data() + 3, 7u);
    uint32_t* s =
        pipeline.LightSpecular(camera, node, view, flags & ~static_cast<uint32_t>(RF_LIGHT_SPECULAR));
    EXPECT_EQ(s, pipeline.specularColours.Data());
    EXPECT_EQ(s[0], 7u); // products set, nothing lit without RF_LIGHT_SPECULAR
    s = pipeline.LightSpecular(camera, node, view, flags);
    EXPECT_EQ(s[0], 0xFFFFFFFFu); // output vertex 0 is A, straight under the light and the eye

    // A range-limited spot with specular keeps its reciprocal range for the diffuse pass.
    CLight spot;
    spot.flags = LIGHT_SPOT | LIGHT_RANGE_LIMITED | LIGHT_SPECULAR;
    spot.frame.SetPosition(*RootTransform, V(0, 0, 6));
    spot.diffuse = Float4{0.6f, 0.6f, 0.6f, 0.6f};
    spot.attenuation1 = 8.0f;
    spot.attenuation2 = 0.9f;
    spot.spotCosine = 0.5f;
    pipeline.ClearLights();
    pipeline.AddLight(&spot);
    white.specularPower = 30.0f;
    Run(DRAW_FLAGS | RF_LIGHT);
    const uint32_t alone = WordAt(0);
    EXPECT_EQ(alone, Grey(76)); // inside the inner cone, 4 of 8: 153 x 0.5
    pipeline.PrepareLights(camera, node, view, flags);
    pipeline.LightSpecular(camera, node, view, flags);
    words = pipeline.LightDiffuse(camera, node, view, flags);
    EXPECT_EQ(WordAt(0), alone);
}

// A mesh built from a scene record, two face groups of two materials: each group's output vertices take
// their own material, on rigid and deforming meshes alike.
TEST_F(MeshLighting, BuiltRenderMeshLitGroupByGroup) {
    DbMesh record;
    record.name = "two";
    record.materialNames = {"red", "green"};
    record.positions = {{0, 0, 10}, {1, 0, 10}, {0, 1, 10}, {2, 0, 10}, {3, 0, 10}, {2, 1, 10}};
    record.faceIndices = {0, 2, 1, 3, 5, 4}; // both facing the camera at the origin
    record.faceMaterials = {0, 1};
    record.cornerNormals.assign(6, CVector3{0, 0, -1});
    record.vertexCount = 6;
    record.faceCount = 2;
    record.indexCount = 6;
    record.bounds.Set({1.5f, 0.5f, 10}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, 1.5f, 0.5f, 0.1f);
    MaterialLibrary library;
    Material red, green;
    red.diffuse = Float4{1, 0, 0, 1};
    green.diffuse = Float4{0, 1, 0, 1};
    library.Insert("red", red);
    library.Insert("green", green);
    CRenderMesh mesh;
    BuildRenderMeshFromDb(record, mesh, library, 2);
    const RenderMeshView built = ViewOf(mesh);
    ASSERT_TRUE(built.flags & RenderMeshView::FLAG_LIT);
    ASSERT_NE(built.groupVertexCounts, nullptr);
    ASSERT_NE(built.outputNormals, nullptr);

    CLight light;
    light.flags = LIGHT_DIRECTIONAL;
    light.diffuse = Float4{0.6f, 0.6f, 0.6f, 0.6f};
    pipeline.AddLight(&light);
    for (uint32_t extra : {0u, static_cast<uint32_t>(RF_DEFORMING)}) {
        const uint32_t flags = DRAW_FLAGS | RF_LIGHT | extra;
        pipeline.Transform(camera, node, built, flags);
        pipeline.drawMaterials.assign({library.Find("red"), library.Find("green"), nullptr});
        pipeline.PrepareLights(camera, node, built, flags);
        const uint32_t* result = pipeline.LightDiffuse(camera, node, built, flags);
        uint32_t first = 0;
        for (uint32_t g = 0; g < built.groupCount; ++g) {
            const uint32_t expected = g == 0 ? 0x99990000u : 0x99009900u;
            for (uint32_t j = first; j < first + built.groupVertexCounts[g]; ++j)
                EXPECT_EQ(result[j], expected)
                    << "group " << g << " vertex " << j << (extra ? " deforming" : "");
            first += built.groupVertexCounts[g];
        }
        EXPECT_EQ(first, built.outputVertexCount);
    }
}

struct TexCase {
    uint32_t mode;
    Float2 expected[3]; // at A, B, C
};

TEST_F(MeshLighting, TextureCoordinateModes) {
    BuildTriangle();
    lit.mesh.texCoords = {{0.0f, 0.0f}, {1.0f, 0.0f}, {0.0f, 1.0f}};
    view = lit.View();
    pipeline.texGenOffset[0].Set(0.5f, 0.25f);
    pipeline.texGenScale[0].Set(2.0f, -1.0f);
    pipeline.Transform(camera, node, view, DRAW_FLAGS);
    // The mesh's pairs follow its corners; find each position's corner.
    int corner[3];
    for (int k = 0; k < 3; ++k)
        corner[lit.mesh.faces[k]] = k;
    const Float2* source = lit.mesh.texCoords.data();

    // Affine from the mesh pairs.
    pipeline.texGenMode[0] = TEXGEN_AFFINE;
    EXPECT_EQ(pipeline.GenerateTexCoords(camera, node, view, DRAW_FLAGS), static_cast<uint32_t>(RF_TEX1));
    ASSERT_EQ(pipeline.drawTexCoords[0], pipeline.generatedTexCoords[0].Data());
    for (int k = 0; k < 3; ++k) {
        EXPECT_FLOAT_EQ(pipeline.drawTexCoords[0][k].u, 0.5f + 2.0f * source[k].u);
        EXPECT_FLOAT_EQ(pipeline.drawTexCoords[0][k].v, 0.25f - source[k].v);
    }
    // Planar: the face normal (0, 0, -1) gives T = (1, 0, 0), B = (0, -1, 0).
    pipeline.texGenMode[0] = TEXGEN_PLANAR;
    pipeline.GenerateTexCoords(camera, node, view, DRAW_FLAGS);
    EXPECT_NEAR(pipeline.drawTexCoords[0][corner[1]].u, 0.012f, 1e-6f);
    EXPECT_NEAR(pipeline.drawTexCoords[0][corner[2]].v, -0.016f, 1e-6f);
    EXPECT_NEAR(pipeline.drawTexCoords[0][corner[0]].u, 0.0f, 1e-6f);
    // A mode outside the table, and set 2 left at its start value: no coordinates.
    pipeline.texGenMode[0] = 5;
    EXPECT_EQ(pipeline.GenerateTexCoords(camera, node, view, DRAW_FLAGS), 0u);
    EXPECT_EQ(pipeline.drawTexCoords[0], nullptr);
    // Affine with no source array at all.
    pipeline.texGenMode[0] = TEXGEN_AFFINE;
    RenderMeshView bare = view;
    bare.flags &= ~RenderMeshView::FLAG_TEXCOORDS;
    EXPECT_EQ(pipeline.GenerateTexCoords(camera, node, bare, DRAW_FLAGS), 0u);
}

// Environment mapping of a rigid mesh turned a quarter about y: object normals into camera space.
TEST_F(MeshLighting, EnvironmentMappingRigidAndDeforming) {
    BuildTriangle();
    lit.normals.clear();
    lit.SetNormals(V(0, 1, 0));
    lit.normals[0] = 0, lit.normals[1] = 0, lit.normals[2] = 1; // output vertex 0: object +z
    view = lit.View();
    CVector3 up;
    CQuaternion quarter;
    quarter.SetAxisAngle(up.Set(0, 1, 0), static_cast<float>(M_PI / 2));
    CTransform turned;
    turned.SetRotation(*RootTransform, quarter);
    CVector3 objectZ;
    QuatRotate(objectZ, quarter, V(0, 0, 1)); // where object +z points in camera space
    ASSERT_NEAR(std::fabs(objectZ.x), 1.0f, 1e-5f);

    pipeline.texGenMode[0] = TEXGEN_ENVIRONMENT;
    // The codes come from the untouched node (the face kept); the coordinates follow the turned one.
    pipeline.Transform(camera, node, view, DRAW_FLAGS);
    EXPECT_EQ(pipeline.GenerateTexCoords(camera, turned, view, DRAW_FLAGS), static_cast<uint32_t>(RF_TEX1));
    const Float2* t = pipeline.drawTexCoords[0];
    const int first = 0; // corner 0 has output vertex 0
    EXPECT_NEAR(t[first].u, (objectZ.x + 1.0f) * 0.5f, 1e-5f);
    EXPECT_NEAR(t[first].v, 0.5f, 1e-5f);
    EXPECT_NEAR(t[1].u, 0.5f, 1e-5f);
    EXPECT_NEAR(t[1].v, 1.0f, 1e-5f);

    // Deforming: rebuilt camera-space normals of a face tilted to (0, 0.8, -0.6).
    LitMesh tilted;
    tilted.mesh.FacingTriangle(V(0, 0, 10), V(4, 0, 10), V(0, 3, 14));
    tilted.mesh.FitBox();
    RenderMeshView tiltedView = tilted.View();
    pipeline.Transform(camera, node, tiltedView, DRAW_FLAGS | RF_DEFORMING);
    pipeline.GenerateTexCoords(camera, node, tiltedView, DRAW_FLAGS | RF_DEFORMING);
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(pipeline.drawTexCoords[0][k].u, 0.5f, 2e-4f);
        EXPECT_NEAR(pipeline.drawTexCoords[0][k].v, 0.9f, 2e-4f);
    }
}

// The light spot on the face plane z = 10 (normal (0, 0, -1)), light 3 in front of it, spot radius 5.
TEST_F(MeshLighting, LightSpotCullsAndRejects) {
    BuildTriangle();
    lit.mesh.FacingTriangle(V(0, 0, 20), V(3, 0, 20), V(0, 4, 20)); // 13 from the light
    lit.mesh.FitBox();
    view = lit.View();
    pipeline.texGenMode[1] = TEXGEN_LIGHT_SPOT;
    pipeline.texGenScale[1].Set(5.0f, 0.0f);
    pipeline.texGenOffset[1].Set(0.5f, 0.5f);

    // No light: the mesh is dropped, the generated array handed on.
    pipeline.Transform(camera, node, view, DRAW_FLAGS);
    ASSERT_EQ(pipeline.commonCode & CODE_PLANES, 0u);
    EXPECT_EQ(pipeline.GenerateTexCoords(camera, node, view, DRAW_FLAGS), static_cast<uint32_t>(RF_TEX2));
    EXPECT_EQ(pipeline.commonCode, CODE_PLANES);
    EXPECT_EQ(pipeline.drawTexCoords[1], pipeline.generatedTexCoords[1].Data());

    // A light whose doubled spot misses the mesh's bounding sphere.
    CLight light;
    light.frame.SetPosition(*RootTransform, V(0, 0, -100));
    pipeline.AddLight(&light);
    pipeline.Transform(camera, node, view, DRAW_FLAGS);
    pipeline.GenerateTexCoords(camera, node, view, DRAW_FLAGS);
    EXPECT_EQ(pipeline.commonCode, CODE_PLANES);

    // In reach: the near face gets the disc of radius 4 around (0, 0, 10), the far one is culled.
    light.frame.SetPosition(*RootTransform, V(0, 0, 7));
    pipeline.Transform(camera, node, view, DRAW_FLAGS);
    EXPECT_EQ(pipeline.GenerateTexCoords(camera, node, view, DRAW_FLAGS), static_cast<uint32_t>(RF_TEX2));
    EXPECT_EQ(pipeline.commonCode & CODE_PLANES, 0u);
    EXPECT_EQ(pipeline.drawFaceCodes[0] & CODE_CULLED, 0);
    EXPECT_EQ(pipeline.drawFaceCodes[1], CODE_CULLED);
    const Float2* t = pipeline.drawTexCoords[1];
    for (int k = 0; k < 3; ++k) {
        const CVector3& q = lit.mesh.positions[lit.mesh.faces[k]];
        // |q - c| / 8 from the offset: A at the centre, B 3/8 and C 4/8 away.
        const float distance = std::hypot(t[k].u - 0.5f, t[k].v - 0.5f);
        EXPECT_NEAR(distance, std::hypot(q.x, q.y) / 8.0f, 1e-4f) << k;
    }
}

// Fog from 10 (rhw 0.1) to 30 (rhw 1/30).
TEST_F(MeshLighting, FogFactorsPerOutputVertex) {
    lit.mesh.FacingTriangle(V(0, 0, 5), V(1, 0, 12), V(0, 1, 40));
    lit.mesh.FacingTriangle(V(0, 0, 0.5f), V(1, 0, 2000), V(0, 1, 12));
    lit.mesh.FitBox();
    view = lit.View();
    pipeline.fogNear = 0.1f;
    pipeline.fogFar = 1.0f / 30.0f;
    pipeline.fogScale = 255.0f / (pipeline.fogNear - pipeline.fogFar);
    pipeline.Transform(camera, node, view, DRAW_FLAGS);

    pipeline.fogMode = FOG_NONE;
    EXPECT_EQ(pipeline.ComputeFog(camera, node, view, 0), 0u);
    EXPECT_EQ(pipeline.drawSpecular, nullptr);

    pipeline.fogMode = FOG_BY_DEPTH;
    EXPECT_EQ(pipeline.ComputeFog(camera, node, view, 0), static_cast<uint32_t>(RF_SPECULAR));
    EXPECT_EQ(pipeline.drawSpecular, pipeline.specularColours.Data());
    const auto wordOf = [&](float z) {
        for (std::size_t j = 0; j < lit.outputPositions.size(); ++j)
            if (lit.mesh.positions[lit.outputPositions[j]].z == z) return pipeline.drawSpecular[j];
        return 0xDEADu;
    };
    EXPECT_EQ(wordOf(5), 0xFF000000u);
    EXPECT_EQ(wordOf(12), 0xC0000000u); // t = (0.1 - 1/12) x 3825 = 63.75
    EXPECT_EQ(wordOf(40), 0u);
    EXPECT_EQ(wordOf(0.5f), 0xFF000000u); // nearer than the near plane
    EXPECT_EQ(wordOf(2000), 0u);          // beyond the far plane

    pipeline.specularColours[6] = 0x12345678u;
    pipeline.fogMode = FOG_CLEAR;
    EXPECT_EQ(pipeline.ComputeFog(camera, node, view, 0), static_cast<uint32_t>(RF_SPECULAR));
    for (int j = 0; j < 6; ++j)
        EXPECT_EQ(pipeline.drawSpecular[j], 0xFFFFFFFFu) << j;
    EXPECT_EQ(pipeline.specularColours[6], 0x12345678u);
}

} // namespace
} // namespace Zarngen
