// Animation files and small models for the animated-object and character
// loader tests.
#pragma once

#include <string>
#include <vector>

#include "engine/scene/scene_db.h"
#include "slots_fixture.h"

namespace brask_test {

// An animation file: one skeleton node "Root" and the mesh nodes, a track of
// the frame count for each, and an event at frame 0 of the first.
inline Zarngen::CSceneDb AnimScene(int frames, const std::vector<std::string>& meshNodes = {}) {
    Zarngen::CSceneDb scene;
    scene.nodes["Root"] = NodeOf("Root", "", {}, 1);
    for (const std::string& name : meshNodes)
        scene.nodes[name] = NodeOf(name, "");
    std::vector<std::string> names = meshNodes;
    names.push_back("Root");
    for (const std::string& name : names) {
        Zarngen::DbAnimation anim;
        anim.name = name;
        anim.frameCount = frames;
        Zarngen::DbPosKey key;
        key.time = frames;
        anim.positionKeys.push_back(key);
        scene.animations[name] = anim;
    }
    return scene;
}

} // namespace brask_test

namespace brask_test {

// A character model: the body box "BODY" on node "Body" with a hat "ACC"
// under it, the skeleton "Bip01" with a "Hand" below, and the materials
// "SKIN" and "SKIN_env".
inline Zarngen::CSceneDb CharacterModelScene() {
    Zarngen::CSceneDb scene;
    BraskShow::MeshBuilder body("BODY");
    body.Box({-10, -60, -10}, {10, 0, 10}, body.Material("SKIN"), 20.0f);
    scene.meshes["BODY"] = body.Finish();
    BraskShow::MeshBuilder hat("ACC");
    hat.Box({-5, -70, -5}, {5, -60, 5}, hat.Material("SKIN_env"), 20.0f);
    scene.meshes["ACC"] = hat.Finish();
    for (const char* name : {"SKIN", "SKIN_env"}) {
        Zarngen::DbMaterial material;
        material.names[0] = name;
        material.colours[1] = 0xFFFFFFFF;
        scene.materials[name] = material;
    }
    scene.nodes["Body"] = NodeOf("Body", "", "BODY");
    scene.nodes["Hat"] = NodeOf("Hat", "Body", "ACC");
    scene.nodes["Bip01"] = NodeOf("Bip01", "", {}, 1);
    scene.nodes["Hand"] = NodeOf("Hand", "Bip01", {}, 1);
    return scene;
}

} // namespace brask_test
