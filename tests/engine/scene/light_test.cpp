/*
 * Checks how a stored light record turns into a scene light. ConvertLightRecord unpacks the
 * colours, scales the diffuse one by the intensity, remaps the flag bits and places the light's
 * frame in the world. It writes into a light that already exists and leaves some fields alone, so
 * several tests fill the light beforehand to see what is replaced and what survives. The colour
 * types are also tested on their own at the end.
 */
#include "engine/scene/light.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/scene/color32.h"

namespace Zarngen {
namespace {

void ExpectColour(const Float4& c, float r, float g, float b, float a) {
    EXPECT_NEAR(c.r, r, 1e-5f);
    EXPECT_NEAR(c.g, g, 1e-5f);
    EXPECT_NEAR(c.b, b, 1e-5f);
    EXPECT_NEAR(c.a, a, 1e-5f);
}

TEST(Light, StartingValues) {
    const CLight light;
    EXPECT_EQ(light.flags, 1u);
    EXPECT_EQ(light.attenuation0, 1.0f);
    EXPECT_EQ(light.attenuation1, 0.0f);
    EXPECT_EQ(light.attenuation2, 0.0f);
    EXPECT_EQ(light.spotAngle, 0.0f);
    EXPECT_EQ(light.spotCosine, 1.0f);
    EXPECT_EQ(light.spotExponent, 1.0f);
    EXPECT_EQ(light.word, 0u);
    EXPECT_TRUE(light.name.empty());
    ExpectColour(light.diffuse, 0, 0, 0, 0);
    EXPECT_EQ(light.frame.parent, RootTransform);
}

TEST(Light, ColoursAndIntensity) {
    DbLight record;
    record.name = "lamp";
    record.diffuse = 0xFFFF00FF;
    record.intensity = 2;
    record.ambient = 0xFFFFFFFF;
    record.specular = 0x00000000;
    CLight light;
    ConvertLightRecord(record, light);
    EXPECT_EQ(light.name, "lamp");
    // The packed order is alpha, red, green, blue. Intensity 2 doubles all four diffuse channels,
    // alpha included, without clamping to 1; ambient and specular are not scaled.
    ExpectColour(light.diffuse, 2, 0, 2, 2);
    ExpectColour(light.ambient, 1, 1, 1, 1);
    ExpectColour(light.specular, 0, 0, 0, 0);
    record.ambient = 0x80402010;
    ConvertLightRecord(record, light);
    ExpectColour(light.ambient, 64 / 255.0f, 32 / 255.0f, 16 / 255.0f, 128 / 255.0f);
}

TEST(Light, FlagRemapping) {
    struct Case {
        std::uint32_t source, expected;
    } cases[] = {
        {0x1F, 0x1F},
        {0x40, 0x100},
        {0x100, 0x1000},
        {0x200, 0x3000},
        {0x400, 0x5000},
        {0x601, 0x7001},
        {0x10000000, 0x20000000},
        {0x01000000, 0},
        {0x20 | 0x80 | 0x800, 0},
    };
    for (const Case& c : cases) {
        DbLight record;
        record.flags = c.source;
        CLight light;
        // Starting with every bit set shows that the conversion replaces the flags and does not
        // merge into them.
        light.flags = 0xFFFFFFFF;
        ConvertLightRecord(record, light);
        EXPECT_EQ(light.flags, c.expected) << std::hex << c.source;
    }
}

TEST(Light, RangeAndAttenuationTakenOnlyWhenUsable) {
    struct Case {
        float range, a1, a2;
        float expected0, expected1, expected2;
    } cases[] = {
        {0, -1, -1, 9, 8, 7},
        {0.5f, 0, 0, 0.5f, 0, 0},
        {-2, 3, -0.5f, 9, 3, 7},
    };
    for (const Case& c : cases) {
        DbLight record;
        record.range = c.range;
        record.attenuation1 = c.a1;
        record.attenuation2 = c.a2;
        CLight light;
        light.attenuation0 = 9;
        light.attenuation1 = 8;
        light.attenuation2 = 7;
        ConvertLightRecord(record, light);
        EXPECT_EQ(light.attenuation0, c.expected0);
        EXPECT_EQ(light.attenuation1, c.expected1);
        EXPECT_EQ(light.attenuation2, c.expected2);
    }
}

TEST(Light, SpotAndPose) {
    DbLight record;
    record.spotAngle = 0;
    record.position = CVector3{1, 2, 3};
    record.rotation.SetAxisAngle(CVector3{0, 1, 0}, 1.0f);
    CLight light;
    light.word = 42;
    ConvertLightRecord(record, light);
    EXPECT_EQ(light.spotCosine, 1.0f);
    EXPECT_EQ(light.spotExponent, 4.0f);
    EXPECT_EQ(light.word, 42u);
    record.spotAngle = 1.0f;
    ConvertLightRecord(record, light);
    // The cosine is taken of the whole angle, in radians, not of half of it.
    EXPECT_FLOAT_EQ(light.spotCosine, std::cos(1.0f));

    // The world pose is set wherever the light's node hangs.
    CTransform parent;
    parent.SetPosition(*RootTransform, CVector3{10, 0, 0});
    parent.SetRotation(*RootTransform, record.rotation);
    CLight child;
    child.frame.SetParent(parent, false);
    ConvertLightRecord(record, child);
    CVector3 p;
    // The parent is moved and turned, so a pose written as local values would end up elsewhere.
    // Measured from the root, the light must still be at the record's position.
    child.frame.GetPosition(p, *RootTransform);
    EXPECT_NEAR(p.x, 1, 1e-5f);
    EXPECT_NEAR(p.z, 3, 1e-5f);
    CQuaternion q;
    child.frame.GetRotation(q, *RootTransform);
    EXPECT_NEAR(q.y, record.rotation.y, 1e-6f);
    EXPECT_EQ(child.frame.parent, &parent);
}

TEST(Colours, PackAndSet) {
    Color32 c;
    c.PackColor(1, 2, 3, 4);
    EXPECT_EQ(c.argb, 0x04010203u);
    // Channels above 255 are clamped. Keeping only the low byte would turn 256 into 0.
    c.PackColor(300, 0, 256, 999);
    EXPECT_EQ(c.argb, 0xFFFF00FFu);
    Color32 d;
    Color32::Copy(d, c);
    EXPECT_EQ(d.argb, 0xFFFF00FFu);
    Color32::Clear(d);
    EXPECT_EQ(d.argb, 0u);
    Float4 f;
    EXPECT_EQ(&f.Set(1, 2, 3, 4), &f);
    ExpectColour(f, 1, 2, 3, 4);
}

} // namespace
} // namespace Zarngen
