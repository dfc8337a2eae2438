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
