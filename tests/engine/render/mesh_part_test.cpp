// Model parts from generated scene hierarchies: walk order, parents, meshes, predicates, cycles, the
// pairing of collected tracks with parts, and the binding of a model's meshes to its bones.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/render/anim_track_library.h"
#include "engine/render/mesh_part.h"
#include "engine/render/render_mesh.h"
#include "tests/engine/render/scene_file.h"

namespace Zarngen {
namespace {

using test::Node;
using test::SceneFile;

// The flags are compared as a whole, not tested for bit 0: flags 1 makes a bone of a node of
// whatever kind, while flags 3 does not. The kind name must match "skeleton" exactly, case
// included.
bool IsBone(const DbNode& node) {
    return node.flags == 1 || node.kindName == "skeleton";
}
// The exact complement of IsBone, so a mesh walk and a bone walk over the same scene put each node
// they reach into one owner or the other, never into both.
bool IsMesh(const DbNode& node) {
    return !IsBone(node);
}

// Lists names in the order the parts are stored, which is the order the walk appended them, so one
// comparison checks both the selection and the order.
template <typename Part> std::vector<std::string> Names(const PartOwner<Part>& owner) {
    std::vector<std::string> names;
    for (const Part& part : owner.parts)
        names.push_back(part.name);
    return names;
}

// Name of the part a part hangs under, or "owner".
template <typename Part> std::string ParentName(const PartOwner<Part>& owner, const Part& part) {
    // Parents are compared by address, not by name, so two parts with equal names can still be
    // told apart.
    if (part.parent == &owner) return "owner";
    for (const Part& other : owner.parts)
        if (part.parent == &other) return other.name;
    // Reached when the parent is neither the owner nor one of its parts. The word matches no
    // expected list, so a link to a foreign transform shows up as a plain mismatch.
    return "elsewhere";
}

// Runs parallel to Names: entry i here is the parent of entry i there.
template <typename Part> std::vector<std::string> Parents(const PartOwner<Part>& owner) {
    std::vector<std::string> parents;
    for (const Part& part : owner.parts)
        parents.push_back(ParentName(owner, part));
    return parents;
}

// body
//   b_arm (mesh "arm")
//     hand (mesh "missing")
//   a_leg (mesh "leg")
//   spine (bone)
//     c_head (mesh "head")
//     bone2 (bone: flags 1)
// prop (top level, mesh "leg")
SceneFile Hierarchy() {
    // Siblings are listed out of name order on purpose (b_arm before a_leg), so a walk that merely
    // followed the order of the records would fail the order checks.
    SceneFile file;
    file.nodes = {
        Node("body", "", "body"),
        Node("b_arm", "body", "arm"),
        Node("hand", "b_arm", "missing"),
        Node("a_leg", "body", "leg"),
        Node("spine", "body", "", 0, "skeleton"),
        Node("c_head", "spine", "head"),
        Node("bone2", "spine", "", 1),
        Node("prop", "", "leg"),
    };
    // Index 1 is b_arm. With z and w both sqrt(0.5) this is a quarter turn about z. The flags
    // value 6 set below differs from 1, so the node still counts as a mesh.
    file.nodes[1].rotation = CQuaternion{0.0f, 0.0f, std::sqrt(0.5f), std::sqrt(0.5f)};
    file.nodes[1].position = CVector3{1, 2, 3};
    file.nodes[1].scale = 0.5f;
    file.nodes[1].flags = 6;
    return file;
}

// "missing" is deliberately not inserted, so the node "hand" names a mesh that the library cannot
// supply.
MeshLibrary Meshes() {
    MeshLibrary meshes;
    for (const char* name : {"body", "arm", "leg", "head"})
        meshes.Insert(name);
    return meshes;
}

TEST(MeshPartTest, HierarchyBecomesMeshPartsInDepthFirstNameOrder) {
    const CSceneDb scene = Hierarchy().Load();
    MeshLibrary meshes = Meshes();
    MeshOwner owner;
    AttachChildMeshes(scene, "", meshes, owner, IsMesh);
    // Siblings ascend by name, each followed by its subtree; the bone "spine" is skipped but its mesh
    // child still comes, hanging under the owner.
    EXPECT_EQ(Names(owner), (std::vector<std::string>{"body", "a_leg", "b_arm", "hand", "c_head", "prop"}));
    // c_head is a child of spine in the scene. As spine never became a part of this owner, the
    // child falls back to the owner itself and not to body, the next mesh further up.
    EXPECT_EQ(Parents(owner), (std::vector<std::string>{"owner", "body", "body", "b_arm", "owner", "owner"}));
    EXPECT_EQ(owner.Count(), 6u);

    // Index 2 is b_arm in walk order, the one node that was given a pose and flags of its own.
    const MeshPart& arm = owner.parts[2];
    EXPECT_EQ(arm.mesh, meshes.Find("arm"));
    EXPECT_EQ(owner.parts[3].mesh, nullptr); // "missing" is not in the library
    // prop uses the same mesh as a_leg. Both resolve to the one library entry, so a mesh can be
    // shared between parts.
    EXPECT_EQ(owner.parts[5].mesh, meshes.Find("leg"));
    EXPECT_EQ(arm.flags, 6u);
    EXPECT_EQ(arm.drawState, 0u);
    EXPECT_EQ(arm.localScale, 0.5f);
    EXPECT_EQ(arm.localPosition.x, 1.0f);
    EXPECT_EQ(arm.localPosition.z, 3.0f);
    const float h = std::sqrt(0.5f);
    // A quaternion and its negation are the same rotation, so only the magnitudes of z and w are
    // compared.
    EXPECT_NEAR(std::fabs(arm.localRotation.z), h, 1e-6f);
    EXPECT_NEAR(std::fabs(arm.localRotation.w), h, 1e-6f);
    EXPECT_NEAR(arm.localRotation.x, 0.0f, 1e-6f);

    // The same scene with the opposite predicate: body is refused as a part, yet the walk still
    // descends through it to reach spine.
    BoneOwner bones;
    AttachChildBones(scene, "", meshes, bones, IsBone);
    EXPECT_EQ(Names(bones), (std::vector<std::string>{"spine", "bone2"}));
    EXPECT_EQ(Parents(bones), (std::vector<std::string>{"owner", "spine"}));
}

TEST(MeshPartTest, WalkFromANodeCoversItsSubtreeAndChildrenFindTheFirstPartOfAName) {
    const CSceneDb scene = Hierarchy().Load();
    MeshLibrary meshes = Meshes();
    MeshOwner owner;
    // The root of the walk is not appended itself, only what lies below it. As body is therefore
    // no part of the owner, its children hang directly under the owner.
    AttachChildMeshes(scene, "body", meshes, owner, IsMesh);
    EXPECT_EQ(Names(owner), (std::vector<std::string>{"a_leg", "b_arm", "hand", "c_head"}));
    // A second walk appends parts of the same names; their children attach to the first ones.
    AttachChildMeshes(scene, "b_arm", meshes, owner, IsMesh);
    // Asserted rather than expected, because the next check indexes part 4.
    ASSERT_EQ(Names(owner), (std::vector<std::string>{"a_leg", "b_arm", "hand", "c_head", "hand"}));
    // The second walk starts at b_arm, which the first walk already stored at index 1, so the new
    // hand hangs under that part and not under the owner.
    EXPECT_EQ(owner.parts[4].parent, &owner.parts[1]);
}

TEST(MeshPartTest, NodePredicatesOfTheLoaders) {
    struct Case {
        const char* kind;
        uint32_t flags;
        bool bone;
    };
    // Each row yields its own node name, because kind and flags are both built into it. The rows
    // with capital letters also need Find on the owner to respect case, or n_Skeleton_0 would be
    // found among the bones.
    const Case cases[] = {
        {"skeleton", 0, true}, {"Skeleton", 0, false}, {"SKELETON", 0, false}, {"skeletons", 0, false},
        {"", 1, true},         {"mesh", 1, true},      {"", 0, false},         {"", 3, false},
    };
    SceneFile file;
    for (const Case& c : cases)
        file.nodes.push_back(
            Node(std::string("n_") + c.kind + "_" + std::to_string(c.flags), "", "", c.flags, c.kind));
    const CSceneDb scene = file.Load();
    // The library stays empty: a node becomes a part whether or not its mesh can be found.
    MeshLibrary meshes;
    BoneOwner bones;
    AttachChildBones(scene, "", meshes, bones, IsBone);
    MeshOwner parts;
    AttachChildMeshes(scene, "", meshes, parts, IsMesh);
    for (const Case& c : cases) {
        const std::string name = std::string("n_") + c.kind + "_" + std::to_string(c.flags);
        SCOPED_TRACE(name);
        EXPECT_EQ(bones.Find(name) != nullptr, c.bone);
        EXPECT_EQ(parts.Find(name) != nullptr, !c.bone);
    }
}

TEST(MeshPartTest, CyclesAndEmptyNamesEndTheWalk) {
    SceneFile file;
    file.nodes = {
        Node("", "", "m"),                       // a top-level node with an empty name
        Node("a", "b"),    Node("b", "a"),       // a cycle, unreachable from the top
        Node("c", "a"),    Node("self", "self"), // its own parent
        Node("top", ""),   Node("under", "top"),
    };
    const CSceneDb scene = file.Load();
    MeshLibrary meshes;
    AnimTrackLibrary tracks;
    // "a" and "top" get no track, so the walks below also pass nodes whose slot must be null.
    for (const char* name : {"", "b", "c", "under", "self"}) {
        CAnimTrack track;
        track.name = name;
        tracks.Insert(name, track);
    }
    struct Case {
        const char* root;
        std::vector<std::string> parts;
        std::vector<std::string> parents;
    };
    // From "a", the child b comes first and leads back to a, which is appended under b. By the
    // time c is appended, a part named a exists, so c hangs under it. "self" hangs under the
    // owner, because no such part existed when it was appended.
    const Case cases[] = {
        // The walk from "" meets the empty-named node, whose children are the top level again.
        {"", {"", "top", "under"}, {"owner", "owner", "top"}},
        {"a", {"b", "a", "c"}, {"owner", "b", "a"}},
        {"self", {"self"}, {"owner"}},
        {"nobody", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.root);
        MeshOwner owner;
        AttachChildMeshes(scene, c.root, meshes, owner, IsMesh);
        EXPECT_EQ(Names(owner), c.parts);
        EXPECT_EQ(Parents(owner), c.parents);

        std::vector<CAnimTrack*> collected;
        // Uses the same root and the same predicate as the mesh walk. Only then does track i
        // belong to part i.
        CollectChildNodes(scene, c.root, tracks, collected, IsMesh);
        ASSERT_EQ(collected.size(), owner.Count());
        for (std::size_t i = 0; i < collected.size(); ++i) {
            // Compares pointers, so the collected entries must be the library's own tracks and not
            // copies. For a name without a track both sides are null.
            EXPECT_EQ(collected[i], tracks.Find(owner.parts[i].name));
            if (collected[i]) {
                EXPECT_EQ(collected[i]->name, owner.parts[i].name);
            }
        }
    }
}

TEST(MeshPartTest, CollectedTracksPairWithPartsAndMissingOnesAreNull) {
    const CSceneDb scene = Hierarchy().Load();
    MeshLibrary meshes = Meshes();
    MeshOwner owner;
    AttachChildMeshes(scene, "", meshes, owner, IsMesh);
    AnimTrackLibrary tracks;
    for (const char* name : {"body", "hand", "prop", "spine"}) {
        CAnimTrack track;
        track.name = name;
        track.frameCount = 7;
        tracks.Insert(name, track);
    }
    // Inserting a name twice keeps the first entry: the returned iterator leads to the old track
    // with 7 frames, and the default track is dropped.
    auto [again, inserted] = tracks.Insert("body", CAnimTrack{});
    EXPECT_FALSE(inserted);
    EXPECT_EQ(again->second.frameCount, 7);

    std::vector<CAnimTrack*> meshTracks;
    CollectChildNodes(scene, "", tracks, meshTracks, IsMesh);
    ASSERT_EQ(meshTracks.size(), owner.Count());
    // Follows the walk order body, a_leg, b_arm, hand, c_head, prop, with "" standing for a null
    // track. spine has a track too, but the mesh predicate leaves it out.
    const std::vector<std::string> expected = {"body", "", "", "hand", "", "prop"};
    for (std::size_t i = 0; i < meshTracks.size(); ++i) {
        SCOPED_TRACE(owner.parts[i].name);
        EXPECT_EQ(meshTracks[i] ? meshTracks[i]->name : "", expected[i]);
    }
    std::vector<CAnimTrack*> boneTracks;
    CollectChildNodes(scene, "", tracks, boneTracks, IsBone);
    ASSERT_EQ(boneTracks.size(), 2u);
    EXPECT_EQ(boneTracks[0], tracks.Find("spine"));
    // bone2 has no track but keeps its slot, otherwise later tracks would slide onto the wrong
    // bones.
    EXPECT_EQ(boneTracks[1], nullptr);
}

TEST(MeshPartTest, ErasingPartsHandsChildrenOnAndKeepsTheirPose) {
    const CSceneDb scene = Hierarchy().Load();
    MeshLibrary meshes = Meshes();
    MeshOwner owner;
    AttachChildMeshes(scene, "", meshes, owner, IsMesh);
    // A transform that is not one of the owner's parts but hangs under the first one. Clearing the
    // parts must relink it, or its parent pointer would be left dangling.
    CTransform outsider(owner.parts[0], CVector3{0, 0, 5}, CQuaternion{}, 1.0f);
    CVector3 before;
    outsider.GetPosition(before, *RootTransform);
    owner.Clear();
    EXPECT_EQ(owner.Count(), 0u);
    EXPECT_EQ(outsider.parent, &owner);
    // Positions are compared in the root's frame, since moving to another parent may change the
    // local values but must not move the object.
    CVector3 after;
    outsider.GetPosition(after, *RootTransform);
    EXPECT_NEAR(after.z, before.z, 1e-6f);
}

TEST(MeshPartTest, SubObjectsAreFoundByNameIgnoringAsciiCase) {
    BoneOwner skeleton;
    CMatrix3 identity;
    identity.SetIdentity();
    // "TARGET" and "target" differ only in case, and the last name is empty. The escape \xE9 ends
    // at the letter l because that is no hex digit; a letter from a to f there would be read as
    // part of the byte.
    for (const char* name : {"Reference", "TARGET", "2: h\xE9lice - 2", "target", ""})
        skeleton.Append(BonePart(nullptr, skeleton, name, identity, CVector3{0, 0, 0}, 1.0f, 0));
    struct Case {
        std::string key;
        int found; // index of the part, -1 for none
    } cases[] = {
        {"reference", 0},         {"REFERENCE", 0}, {"Target", 1}, // the first of two equal names
        {"2: H\xE9LICE - 2", 2},                                   // bytes outside A-Z compare as they are
        {"2: H\xC9LICE - 2", -1}, {"Referenc", -1}, {"References", -1}, {"", 4},
    };
    for (const Case& c : cases) {
        // A key that is not found expects null. Otherwise the address of the part is compared,
        // which tells index 1 from index 3 although their names match alike.
        const BonePart* expected = c.found < 0 ? nullptr : &skeleton.parts[std::size_t(c.found)];
        EXPECT_EQ(FindSubObject(skeleton, c.key), expected) << c.key;
    }

    MeshOwner scenery;
    scenery.Append(MeshPart(nullptr, scenery, "VY_HELL_1_A0", identity, CVector3{0, 0, 0}, 1.0f, 0));
    EXPECT_EQ(FindSubObjectOfNode(scenery, "vy_hell_1_a0"), &scenery.parts[0]);
    EXPECT_EQ(FindSubObjectOfNode(scenery, "gaz"), nullptr);
    // The const overload must lead to the same part, not to a copy.
    const MeshOwner& constScenery = scenery;
    EXPECT_EQ(FindSubObjectOfNode(constScenery, "Vy_Hell_1_A0"), &scenery.parts[0]);
}

TEST(MeshPartTest, ModelMeshesAreBoundToTheSkeleton) {
    // A two-bone leg with one skinned mesh under a moved model node.
    DbMesh skin = test::MeshRecord("skin", {{0, 0, 0}, {1, 0, 0}, {0, 2, 0}, {1, 2, 0}}, {0, 1, 2, 2, 1, 3});
    skin.materialNames = {"m"};
    skin.faceMaterials = {0, 0};
    // One normal for each face corner: two faces of three corners need six.
    skin.cornerNormals.assign(6, CVector3{0, 0, 1});
    skin.boneNames = {"thigh", "shin"};
    // Vertices 0 and 1 belong to bone 0 (thigh), vertices 2 and 3 to bone 1 (shin), which gives
    // the two runs of 2 checked below.
    skin.vertexBones = {0, 0, 1, 1};
    SceneFile file;
    file.meshes = {skin};
    file.nodes = {Node("model", "", "skin"), Node("thigh", "", "", 1), Node("shin", "thigh", "", 1)};
    file.nodes[0].position = CVector3{10, 0, 0};
    file.nodes[2].position = CVector3{0, 1, 0};
    const CSceneDb scene = file.Load();

    MeshLibrary meshes;
    MaterialLibrary materials;
    for (const auto& [name, record] : scene.meshes) {
        auto [entry, inserted] = meshes.Insert(name, CRenderMesh{});
        if (inserted) BuildRenderMeshFromDb(record, entry->second, materials, 0x12);
    }
    MeshOwner parts;
    BoneOwner skeleton;
    AttachChildMeshes(scene, "", meshes, parts, IsMesh);
    AttachChildBones(scene, "", meshes, skeleton, IsBone);
    skeleton.SetPosition(*RootTransform, CVector3{4, 4, 4}); // placed at the origin by the binding
    // Runs after both walks, because it needs the placed parts as well as the placed bones. It
    // rewrites the vertex positions of the library's mesh, which is read back through Find below.
    BindModelMeshes(parts, skeleton);

    const CRenderMesh& mesh = *meshes.Find("skin");
    EXPECT_EQ(mesh.boneVertexCounts, (std::vector<uint16_t>{2, 2}));
    // Positions now lie in their bones' frames: world = model (10, 0, 0) + local.
    EXPECT_NEAR(mesh.positions[0].x, 10.0f, 1e-5f);
    // Vertex 2 starts at (0, 2, 0) and the model node carries it to (10, 2, 0). shin sits at (0,
    // 1, 0), so in the frame of that bone the vertex is (10, 1, 0).
    EXPECT_NEAR(mesh.positions[2].x, 10.0f, 1e-5f);
    EXPECT_NEAR(mesh.positions[2].y, 1.0f, 1e-5f); // shin sits at y = 1
    CVector3 origin;
    skeleton.GetPosition(origin, *RootTransform);
    // The skeleton was put at (4, 4, 4) before the binding and is still at the origin afterwards,
    // so the binding does not restore the earlier place.
    EXPECT_EQ(origin.x, 0.0f);
}

} // namespace
} // namespace Zarngen
