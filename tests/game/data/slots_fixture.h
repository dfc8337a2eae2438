// Pictures, models and definition files written into a temporary working
// folder, with the display layer's driver selected so that texture surfaces
// exist, and every registry and table reset around each test.
#pragma once

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "data_fixture.h"
#include "engine/core/direct_draw.h"
#include "engine/core/dx_registry.h"
#include "engine/image/memory_image.h"
#include "engine/image/tga.h"
#include "engine/render/render_state_manager.h"
#include "engine/scene/scene_db.h"
#include "game/data/object_slots.h"
#include "game/data/picture.h"
#include "platform/display/display_config.h"
#include "platform/display/system_environment.h"
#include "tools/show/mesh_builder.h"

namespace brask_test {

// A TGA file of w x h pixels of one colour of the format (16 or 32 bits).
inline std::string TgaOf(std::uint32_t w, std::uint32_t h, std::uint32_t formatId, std::uint32_t pixel) {
    Zarngen::CMemoryImage image(w, h, Zarngen::PixelFormatFromId(formatId));
    const std::uint32_t bytes = image.format.BytesPerPixel();
    for (std::uint32_t y = 0; y < h; ++y)
        for (std::uint32_t x = 0; x < w; ++x)
            std::memcpy(image.Row(y) + x * bytes, &pixel, bytes);
    std::ostringstream out;
    if (bytes == 4)
        Zarngen::WriteTga32(out, image);
    else
        Zarngen::WriteTga(out, image);
    return out.str();
}

inline std::string SceneBytes(const Zarngen::CSceneDb& scene) {
    std::ostringstream out;
    Zarngen::WriteSceneDb(out, scene);
    return out.str();
}

inline Zarngen::DbNode NodeOf(const std::string& name, const std::string& parent,
                              const std::string& mesh = {}, std::uint32_t flags = 0,
                              const std::string& kind = {}) {
    Zarngen::DbNode node;
    node.name = name;
    node.parentName = parent;
    node.meshName = mesh;
    node.flags = flags;
    node.kindName = kind;
    return node;
}

// A scene of one box mesh with one textured material, and one node per name
// given (all below the root, the first carrying the mesh).
inline Zarngen::CSceneDb BoxScene(const std::string& meshName, const std::string& materialName,
                                  const std::string& textureName,
                                  const std::vector<std::string>& nodes = {}) {
    Zarngen::CSceneDb scene;
    BraskShow::MeshBuilder builder(meshName);
    builder.Box({-10, -10, -10}, {10, 10, 10}, builder.Material(materialName), 20.0f);
    scene.meshes[meshName] = builder.Finish();
    Zarngen::DbMaterial material;
    material.names[0] = materialName;
    material.names[2] = textureName;
    material.colours[1] = 0xFFFFFFFF;
    scene.materials[materialName] = material;
    for (std::size_t i = 0; i < nodes.size(); ++i)
        scene.nodes[nodes[i]] = NodeOf(nodes[i], "", i == 0 ? meshName : std::string());
    return scene;
}

class SlotsTest : public DataTest {
  protected:
    void SetUp() override {
        DataTest::SetUp();
        platform::ResetDisplayConfiguration();
        platform::ResetEnvironment();
        Zarngen::DirectXRegistry.Reset();
        Zarngen::DirectXRegistry.CountIn();
        auto it = Zarngen::CDirectDraw::DriversBegin();
        ASSERT_NE(it, Zarngen::CDirectDraw::DriversEnd());
        Zarngen::CDirectDraw::Driver(*it);
        Zarngen::RenderStateManager.simultaneousTextures = 1;
        Brask::ResetObjectSlots();
        Brask::DataDirectory.clear();
        Brask::SharedSceneDb.Clear();
    }
    void TearDown() override {
        Brask::ResetObjectSlots();
        Brask::SharedSceneDb.Clear();
        Zarngen::DirectXRegistry.Reset();
        platform::ResetDisplayConfiguration();
        platform::ResetEnvironment();
        DataTest::TearDown();
    }
    // Writes the objects archive with the files and opens it.
    void OpenObjects(const std::vector<ArchiveFile>& files) {
        WriteArchive(folder, "Datas/objects.gtz", files);
        Brask::OpenArchive(Brask::ArchiveId::Objects, "Datas/objects.gtz");
    }
};

} // namespace brask_test
