// Box trees: building, box and segment queries against a brute-force scan, callbacks and refit.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <vector>

#include "engine/core/exception.h"
#include "engine/scene/box_geometry.h"
#include "engine/scene/box_tree.h"
#include "engine/scene/db_mesh.h"
#include "engine/scene/face_geometry.h"
#include "engine/scene/instance_box.h"
#include "tests/engine/scene/geometry_fixture.h"

using namespace Zarngen;
using namespace Zarngen::test;

namespace {

// Builds a cube whose edge is twice half: centre (1, 0, 0) with half 0.5 spans 0.5 to 1.5 in x and
// -0.5 to 0.5 in y and z.
AxisBox BoxAt(const CVector3& centre, float half) {
    return AxisBox{Vec(centre.x - half, centre.y - half, centre.z - half),
                   Vec(centre.x + half, centre.y + half, centre.z + half)};
}

// Boxes are appended in draw order, and a box's index in the list is the element number the trees
// report, so the list must keep its order after a build.
std::vector<AxisBox> RandomBoxes(TestRandom& random, int count) {
    std::vector<AxisBox> boxes;
    for (int i = 0; i < count; ++i) {
        const CVector3 lo = random.GridVector(-20, 20);
        boxes.push_back(
            AxisBox{lo, Vec(lo.x + random.Grid(0, 3), lo.y + random.Grid(0, 3), lo.z + random.Grid(0, 3))});
    }
    return boxes;
}

// Pass only a leaf: the downcast relies on IsLeaf meaning that the node is a CBoxTreeLeaf. The
// returned reference lives as long as the tree that owns the node.
const CBoxTreeLeaf& Leaf(const CBoxTreeNode* node) {
    EXPECT_TRUE(node && node->IsLeaf());
    return static_cast<const CBoxTreeLeaf&>(*node);
}

// Copies the numbers in stored order, so a comparison with a literal list also checks their order
// within the leaf.
std::vector<uint16_t> Elements(const CBoxTreeNode* node) {
    const auto& e = Leaf(node).elements;
    return {e.begin(), e.end()};
}

// Takes its argument by value, so the caller's list keeps the order in which the query reported
// it.
std::vector<uint16_t> Sorted(std::vector<uint16_t> v) {
    std::sort(v.begin(), v.end());
    return v;
}

// The set folds repeats together, so the sizes differ as soon as one number occurs twice: {1, 1,
// 2} gives 2 against 3.
bool Unique(const std::vector<uint16_t>& v) {
    return std::set<uint16_t>(v.begin(), v.end()).size() == v.size();
}

// Boxes are apart only when one ends strictly before the other begins on some axis. Equal bounds
// count as overlap, so spans 0 to 1 and 1 to 2 meet at 1.
bool Overlap(const AxisBox& a, const AxisBox& b) {
    return !(a.min.x > b.max.x || a.max.x < b.min.x || a.min.y > b.max.y || a.max.y < b.min.y ||
             a.min.z > b.max.z || a.max.z < b.min.z);
}

// Every node with its box and its parent, in pre-order.
void Collect(const CBoxTreeNode* node, const CBoxTreeNode* parent,
             std::map<const CBoxTreeNode*, std::pair<AxisBox, const CBoxTreeNode*>>& out) {
    // A null child ends the descent, and a null root adds nothing to the map.
    if (!node) return;
    // The box is copied, so the map is a snapshot that a later refit cannot alter. The node's
    // address is the key that lets two snapshots be compared.
    out[node] = {node->box, parent};
    Collect(node->left.get(), node, out);
    Collect(node->right.get(), node, out);
}

// Searches depth first, left before right, and returns null when no leaf below the node names the
// element.
const CBoxTreeNode* LeafHolding(const CBoxTreeNode* node, uint16_t element) {
    if (!node) return nullptr;
    if (node->IsLeaf()) {
        const auto& e = static_cast<const CBoxTreeLeaf*>(node)->elements;
        return std::find(e.begin(), e.end(), element) != e.end() ? node : nullptr;
    }
    if (const CBoxTreeNode* found = LeafHolding(node->left.get(), element)) return found;
    return LeafHolding(node->right.get(), element);
}

// Record is given an element number and nothing else, so it needs storage outside itself. A test
// must clear this list before each run it wants to compare.
std::vector<uint16_t> calledWith;
void Record(uint16_t element) {
    calledWith.push_back(element);
}

// A bumpy grid of (cells x cells) quads, two faces each.
DbMesh GridMesh(int cells) {
    DbMesh mesh;
    // Vertices go row by row, x fastest, so vertex (x, z) has index z * row + x. Heights cycle
    // through 0 to 1 in steps of 0.25: at x = 2, z = 1 the sum 17 leaves 2, which gives 0.5.
    for (int z = 0; z <= cells; ++z)
        for (int x = 0; x <= cells; ++x)
            mesh.positions.push_back(Vec(static_cast<float>(x),
                                         static_cast<float>((x * 7 + z * 3) % 5) * 0.25f,
                                         static_cast<float>(z)));
    // A row has one more vertex than it has cells.
    const int row = cells + 1;
    for (int z = 0; z < cells; ++z)
        for (int x = 0; x < cells; ++x) {
            // Here a is the cell's corner at (x, z), b its neighbour in x, c its neighbour in z
            // and d the opposite corner. With 2 cells, cell (1, 1) gives a = 4, b = 5, c = 7, d =
            // 8.
            const uint16_t a = static_cast<uint16_t>(z * row + x), b = static_cast<uint16_t>(a + 1);
            const uint16_t c = static_cast<uint16_t>(a + row), d = static_cast<uint16_t>(c + 1);
            // The two faces share the edge from b to c and are wound the same way.
            for (uint16_t i : {a, c, b, b, c, d})
                mesh.faceIndices.push_back(i);
        }
    // The counts follow from the lists, so they agree with them until a test damages a list. 24
    // cells a side give 625 vertices, 1152 faces and 3456 indices.
    mesh.vertexCount = static_cast<uint32_t>(mesh.positions.size());
    mesh.faceCount = static_cast<uint32_t>(mesh.faceIndices.size() / 3);
    mesh.indexCount = static_cast<uint32_t>(mesh.faceIndices.size());
    return mesh;
}

} // namespace

TEST(BoxTree, EqualCentroidsAreDealtAlternately) {
    // Two faces with the same centroid: every direction splits 2 to 0, so (1, 0, 0) is kept and the
    // faces are dealt, the first to the left leaf.
    DbMesh mesh;
    // The last two positions belong to no face. They stretch the root box to -3 in x and y, which
    // sets it apart from the union of its children.
    mesh.positions = {Vec(0, 0, 0), Vec(3, 0, 0), Vec(0, 3, 0), Vec(3, 3, 0), Vec(-3, 0, 0), Vec(0, -3, 0)};
    // Face 0 (0,0,0) (3,0,0) (0,3,0) has centroid (1,1,0); face 1 (3,3,0) (0,0,0) (0,0,0) as well.
    mesh.faceIndices = {0, 1, 2, 3, 0, 0};
    mesh.faceCount = 2;
    BoxTreeHolder root;
    // A threshold of 1 forces a split, although no direction can tell the two faces apart.
    BuildBoxTree(mesh, root, 1);
    // Stops the test here on failure, because the lines below go through both children.
    ASSERT_TRUE(root && !root->IsLeaf());
    EXPECT_EQ(Elements(root->left.get()), std::vector<uint16_t>{0});
    EXPECT_EQ(Elements(root->right.get()), std::vector<uint16_t>{1});
    // Root box: all the mesh's positions; child boxes: their faces' corners.
    EXPECT_TRUE(SameVector(root->box.min, Vec(-3, -3, 0)));
    EXPECT_TRUE(SameVector(root->box.max, Vec(3, 3, 0)));
    // Face 1 has its corners at (3, 3, 0) and (0, 0, 0), so the unused positions at -3 must not
    // show in this box.
    EXPECT_TRUE(SameVector(root->right->box.min, Vec(0, 0, 0)));
    EXPECT_TRUE(SameVector(root->right->box.max, Vec(3, 3, 0)));
}

TEST(BoxTree, BoxesSplitAlongTheFirstBalancedDirection) {
    // Centres on the x axis at -3, -1, 1, 3 (given out of order): (1, 0, 0) splits them two and two.
    const std::vector<AxisBox> boxes = {BoxAt(Vec(1, 0, 0), 0.5f), BoxAt(Vec(-3, 0, 0), 0.5f),
                                        BoxAt(Vec(3, 0, 0), 0.5f), BoxAt(Vec(-1, 0, 0), 0.5f)};
    BoxTreeHolder root;
    // With a threshold of 2, each half of the four boxes is small enough to be a leaf.
    BuildBoxTreeFromBoxes(boxes, root, 2);
    ASSERT_TRUE(root && !root->IsLeaf());
    // Boxes 1 and 3 are the ones centred at -3 and -1. Within the leaf they keep the order of the
    // input.
    EXPECT_EQ(Elements(root->left.get()), (std::vector<uint16_t>{1, 3}));
    EXPECT_EQ(Elements(root->right.get()), (std::vector<uint16_t>{0, 2}));
    // The leftmost centre less the half size: -3 - 0.5 = -3.5.
    EXPECT_TRUE(SameVector(root->box.min, Vec(-3.5f, -0.5f, -0.5f)));
    // The left leaf ends at its rightmost box: -1 + 0.5 = -0.5.
    EXPECT_TRUE(SameVector(root->left->box.max, Vec(-0.5f, 0.5f, 0.5f)));
    // With threshold 1 every leaf holds one box, and the leaves come left to right along x.
    BuildBoxTreeFromBoxes(boxes, root, 1);
    CBoxTreeQuery query;
    query.QueryBox(root, AxisBox{Vec(-10, -10, -10), Vec(10, 10, 10)});
    // Compared unsorted, because the order is the point: the numbers stand for the centres -3, -1,
    // 1, 3, so the left child is reported before the right one.
    EXPECT_EQ(query.results, (std::vector<uint16_t>{1, 3, 0, 2}));
}

TEST(BoxTree, TiedDirectionsKeepTheEarlierOne) {
    // Corners of a square: x, y and four diagonal planes all split two and two; x comes first.
    const std::vector<AxisBox> boxes = {BoxAt(Vec(-1, -1, 0), 0.5f), BoxAt(Vec(-1, 1, 0), 0.5f),
                                        BoxAt(Vec(1, -1, 0), 0.5f), BoxAt(Vec(1, 1, 0), 0.5f)};
    BoxTreeHolder root;
    BuildBoxTreeFromBoxes(boxes, root, 2);
    ASSERT_TRUE(root && !root->IsLeaf());
    // The list shows which direction won: a split along x puts 0 and 1 together at x = -1, while
    // one along y would pair 0 with 2.
    EXPECT_EQ(Elements(root->left.get()), (std::vector<uint16_t>{0, 1}));
    EXPECT_EQ(Elements(root->right.get()), (std::vector<uint16_t>{2, 3}));
}

TEST(BoxTree, QueriesMatchBruteForceScan) {
    TestRandom random(21);
    const std::vector<AxisBox> boxes = RandomBoxes(random, 400);
    // Both trees hold the same boxes. The first has one element per leaf and so can be exact,
    // while the second lets up to five share a leaf box.
    BoxTreeHolder exact, coarse;
    BuildBoxTreeFromBoxes(boxes, exact, 1);
    BuildBoxTreeFromBoxes(boxes, coarse, 5);
    CBoxTreeQuery query;
    for (int n = 0; n < 300; ++n) {
        const CVector3 lo = random.GridVector(-22, 20);
        const AxisBox q{lo,
                        Vec(lo.x + random.Grid(0, 6), lo.y + random.Grid(0, 6), lo.z + random.Grid(0, 6))};
        const CVector3 a = random.GridVector(-25, 25), b = random.GridVector(-25, 25);
        const float radius = random.Grid(0, 2);
        std::vector<uint16_t> byBox, bySegment, byThick;
        // The scan runs upwards, so the three expected lists are already sorted, as the
        // comparisons below need.
        for (uint16_t i = 0; i < boxes.size(); ++i) {
            if (Overlap(q, boxes[i])) byBox.push_back(i);
            if (BoxSegmentTest(a, b, boxes[i])) bySegment.push_back(i);
            // A thick segment is checked as a thin one against the box grown by the radius on each
            // side. The grown box keeps square corners, so this is not a true distance test.
            const AxisBox grown{
                Vec(boxes[i].min.x - radius, boxes[i].min.y - radius, boxes[i].min.z - radius),
                Vec(boxes[i].max.x + radius, boxes[i].max.y + radius, boxes[i].max.z + radius)};
            if (BoxSegmentTest(a, b, grown)) byThick.push_back(i);
        }
        // Pairs one expected list with the answers of both trees, so that the three kinds of query
        // share one set of checks.
        struct Run {
            std::vector<uint16_t>* expected;
            std::vector<uint16_t> exact, coarse;
        };
        query.QueryBox(exact, q);
        // The results are copied at once, because the next query on the same object replaces them.
        Run box{&byBox, query.results, {}};
        query.QueryBox(coarse, q);
        box.coarse = query.results;
        query.QuerySegment(exact, a, b);
        Run segment{&bySegment, query.results, {}};
        query.QuerySegment(coarse, a, b);
        segment.coarse = query.results;
        query.QueryThickSegment(exact, a, b, radius);
        Run thick{&byThick, query.results, {}};
        query.QueryThickSegment(coarse, a, b, radius);
        thick.coarse = query.results;
        for (Run* run : {&box, &segment, &thick}) {
            // One element per leaf: exactly the scan. Larger leaves: the scan and perhaps leaf mates.
            EXPECT_TRUE(Unique(run->exact)) << n;
            EXPECT_EQ(Sorted(run->exact), *run->expected) << n;
            EXPECT_TRUE(Unique(run->coarse)) << n;
            const std::vector<uint16_t> coarse = Sorted(run->coarse);
            // A coarse leaf is reported as a whole, so extra numbers are allowed but missing ones
            // are not. std::includes needs both ranges sorted.
            EXPECT_TRUE(
                std::includes(coarse.begin(), coarse.end(), run->expected->begin(), run->expected->end()))
                << n;
        }
        // Radius 0 is the thin query, order included.
        query.QueryThickSegment(coarse, a, b, 0.0f);
        // Neither side is sorted here, so the two queries must also visit the leaves in the same
        // order.
        EXPECT_EQ(query.results, segment.coarse) << n;
    }
}

TEST(BoxTree, CallbackReceivesWhatTheListWouldHold) {
    TestRandom random(4);
    const std::vector<AxisBox> boxes = RandomBoxes(random, 200);
    BoxTreeHolder root;
    BuildBoxTreeFromBoxes(boxes, root, 3);
    CBoxTreeQuery query;
    const CVector3 a = Vec(-20, -5, -20), b = Vec(20, 5, 20);
    const AxisBox q{Vec(-8, -8, -8), Vec(8, 8, 8)};
    // Gives the three kinds of query one signature, so that a single loop can run them. Each entry
    // ignores the arguments it has no use for.
    struct Form {
        const char* what;
        void (*run)(CBoxTreeQuery&, const BoxTreeHolder&, const CVector3&, const CVector3&, const AxisBox&,
                    BoxTreeCallback);
    };
    // The lambdas capture nothing, which is what lets them convert to the plain function pointer
    // in Form.
    const Form forms[] = {
        {"box", [](CBoxTreeQuery& qr, const BoxTreeHolder& t, const CVector3&, const CVector3&,
                   const AxisBox& box, BoxTreeCallback cb) { qr.QueryBox(t, box, cb); }},
        {"segment", [](CBoxTreeQuery& qr, const BoxTreeHolder& t, const CVector3& s, const CVector3& e,
                       const AxisBox&, BoxTreeCallback cb) { qr.QuerySegment(t, s, e, cb); }},
        {"thick segment",
         [](CBoxTreeQuery& qr, const BoxTreeHolder& t, const CVector3& s, const CVector3& e, const AxisBox&,
            BoxTreeCallback cb) { qr.QueryThickSegment(t, s, e, 1.5f, cb); }},
    };
    for (const Form& form : forms) {
        form.run(query, root, a, b, q, nullptr);
        // Copied because the run with a callback empties the query's own list.
        const std::vector<uint16_t> listed = query.results;
        // Two empty lists would compare equal and prove nothing, so each form must reach at least
        // one element.
        ASSERT_FALSE(listed.empty()) << form.what;
        calledWith.clear();
        form.run(query, root, a, b, q, Record);
        EXPECT_EQ(calledWith, listed) << form.what;
        // The earlier run had filled this list, so an empty one shows that it was cleared and that
        // the callback took the place of storing.
        EXPECT_TRUE(query.results.empty()) << form.what;
        // The query keeps the address of the holder itself, not that of the root node.
        EXPECT_EQ(query.tree, &root) << form.what;
    }
}

TEST(BoxTree, EmptyHoldersTreesAndMisses) {
    CBoxTreeQuery query;
    BoxTreeHolder root;
    TestRandom random(9);
    const std::vector<AxisBox> boxes = RandomBoxes(random, 50);
    BuildBoxTreeFromBoxes(boxes, root, 1);
    // Covers the whole range the boxes are drawn from, so each of the 50 must be reported.
    query.QueryBox(root, AxisBox{Vec(-30, -30, -30), Vec(30, 30, 30)});
    ASSERT_EQ(query.results.size(), 50u);
    // A query that reaches nothing, or an empty holder, leaves the results empty.
    query.QuerySegment(root, Vec(100, 100, 100), Vec(200, 100, 100));
    EXPECT_TRUE(query.results.empty());
    // Fills the list again, so that the query on the empty holder has something to clear.
    query.QueryBox(root, AxisBox{Vec(-30, -30, -30), Vec(30, 30, 30)});
    BoxTreeHolder none;
    query.QueryBox(none, AxisBox{Vec(-30, -30, -30), Vec(30, 30, 30)});
    EXPECT_TRUE(query.results.empty());
    EXPECT_GE(query.results.capacity(), 50u); // storage kept
    EXPECT_FALSE(RefitBoxTree(boxes, none));

    // No elements: one leaf without numbers and a zero box, which refit keeps.
    BuildBoxTreeFromBoxes(std::span<const AxisBox>{}, root, 1);
    ASSERT_TRUE(root && root->IsLeaf());
    EXPECT_TRUE(Leaf(root.get()).elements.empty());
    EXPECT_TRUE(SameVector(root->box.min, Vec(0, 0, 0)));
    EXPECT_TRUE(SameVector(root->box.max, Vec(0, 0, 0)));
    // The query box surrounds the leaf's zero box, so the leaf is reached, yet it has no number to
    // report.
    query.QueryBox(root, AxisBox{Vec(-1, -1, -1), Vec(1, 1, 1)});
    EXPECT_TRUE(query.results.empty());
    // Fifty boxes are passed, but the leaf names none of them, so its box has nothing to be
    // refitted to.
    EXPECT_FALSE(RefitBoxTree(boxes, root));
    EXPECT_TRUE(SameVector(root->box.max, Vec(0, 0, 0)));
}

TEST(BoxTree, TouchingBoxesOverlap) {
    const std::vector<AxisBox> boxes = {AxisBox{Vec(0, 0, 0), Vec(1, 1, 1)},
                                        AxisBox{Vec(5, 0, 0), Vec(6, 1, 1)}};
    BoxTreeHolder root;
    BuildBoxTreeFromBoxes(boxes, root, 1);
    CBoxTreeQuery query;
    struct Case {
        const char* what;
        AxisBox q;
        std::vector<uint16_t> expected;
    };
    // The third query spans x from 1 to 5 and meets the first box at (1, 1, 1) and the second at
    // (5, 1, 1). The last one leaves a gap of 0.001 on either side and must find nothing.
    const Case cases[] = {
        {"touching a face", AxisBox{Vec(1, 0, 0), Vec(2, 1, 1)}, {0}},
        {"touching a corner", AxisBox{Vec(-1, -1, -1), Vec(0, 0, 0)}, {0}},
        {"touching both", AxisBox{Vec(1, 1, 1), Vec(5, 2, 2)}, {0, 1}},
        {"just apart", AxisBox{Vec(1.001f, 0, 0), Vec(4.999f, 1, 1)}, {}},
    };
    for (const Case& c : cases) {
        query.QueryBox(root, c.q);
        EXPECT_EQ(Sorted(query.results), c.expected) << c.what;
    }
    // A segment that touches a box reaches it.
    query.QuerySegment(root, Vec(2, 1, 0.5f), Vec(4, 1, 0.5f));
    EXPECT_TRUE(query.results.empty());
    // Comes down along x = 1 and stops at y = 1, so its end point lies on an edge of box 0 and
    // nothing of it goes inside.
    query.QuerySegment(root, Vec(1, 3, 0.5f), Vec(1, 1, 0.5f));
    EXPECT_EQ(query.results, std::vector<uint16_t>{0});
}

TEST(BoxTree, RefitChangesOnlyThePathOfAMovedBox) {
    TestRandom random(31);
    std::vector<AxisBox> boxes = RandomBoxes(random, 200);
    BoxTreeHolder root;
    BuildBoxTreeFromBoxes(boxes, root, 1);
    std::map<const CBoxTreeNode*, std::pair<AxisBox, const CBoxTreeNode*>> before, after;
    Collect(root.get(), nullptr, before);

    // Nothing moved: false at the root and no box touched.
    EXPECT_FALSE(RefitBoxTree(boxes, root));
    Collect(root.get(), nullptr, after);
    for (const auto& [node, entry] : before)
        EXPECT_TRUE(after[node].first == entry.first);

    // The first, a middle and the last element. The moves add up, since boxes is not restored
    // between rounds.
    for (const uint16_t moved : {uint16_t{0}, uint16_t{77}, uint16_t{199}}) {
        // The snapshot is taken anew each round, because the previous move has already changed
        // some of the boxes.
        before.clear();
        Collect(root.get(), nullptr, before);
        boxes[moved].min.x += 100.0f;
        boxes[moved].max.x += 100.0f;
        EXPECT_TRUE(RefitBoxTree(boxes, root));
        std::set<const CBoxTreeNode*> path;
        // Climbs from the leaf to the root by the parent links of the snapshot. This works because
        // refit changes boxes and leaves the nodes where they are.
        for (const CBoxTreeNode* n = LeafHolding(root.get(), moved); n; n = before[n].second)
            path.insert(n);
        after.clear();
        Collect(root.get(), nullptr, after);
        for (const auto& [node, entry] : after) {
            if (path.count(node)) {
                if (!node->IsLeaf()) {
                    // An inner node on the path must fit its two children exactly: a box that is
                    // merely large enough would fail.
                    EXPECT_TRUE(entry.first == BoxUnion(node->left->box, node->right->box));
                }
            } else {
                EXPECT_TRUE(entry.first == before[node].first) << "a node off the path changed";
            }
        }
        // With a threshold of 1 the leaf holds this element alone, so its box is the moved box
        // itself.
        EXPECT_TRUE(LeafHolding(root.get(), moved)->box == boxes[moved]);
        EXPECT_TRUE(root->box.max.x >= boxes[moved].max.x);
        // The refitted tree answers like a fresh scan.
        CBoxTreeQuery query;
        query.QueryBox(root, boxes[moved]);
        // Other boxes may overlap the moved one, so only its presence is checked and not the whole
        // list.
        EXPECT_NE(std::find(query.results.begin(), query.results.end(), moved), query.results.end());
    }
}

TEST(BoxTree, BuildRefusalsAndRebuilds) {
    BoxTreeHolder root;
    const std::vector<AxisBox> two = {BoxAt(Vec(0, 0, 0), 1), BoxAt(Vec(4, 0, 0), 1)};
    BuildBoxTreeFromBoxes(two, root, 1);
    // The root's address identifies the tree, so comparing it later shows whether a failed build
    // touched the holder.
    const CBoxTreeNode* held = root.get();
    EXPECT_THROW(BuildBoxTreeFromBoxes(two, root, 0), CException);
    EXPECT_THROW(BuildBoxTreeFromBoxes(two, root, -3), CException);
    // One box more than the limit: element numbers have 16 bits, and 65535 boxes are the most a
    // build takes.
    const std::vector<AxisBox> tooMany(65536, BoxAt(Vec(0, 0, 0), 1));
    EXPECT_THROW(BuildBoxTreeFromBoxes(tooMany, root, 1), CException);
    EXPECT_EQ(root.get(), held); // a refused build keeps the held tree

    // The most that 16-bit numbers can name is accepted.
    BuildBoxTreeFromBoxes(std::span<const AxisBox>(tooMany.data(), 65535), root, 16);
    CBoxTreeQuery query;
    query.QueryBox(root, BoxAt(Vec(0, 0, 0), 1));
    ASSERT_EQ(query.results.size(), 65535u);
    // Numbers start at 0, so 65535 boxes end at 65534. The size is asserted first because back()
    // needs a list that is not empty.
    EXPECT_EQ(Sorted(query.results).back(), 65534);

    // Building into a holder replaces the tree it held.
    BuildBoxTreeFromBoxes(two, root, 1);
    query.QueryBox(root, BoxAt(Vec(0, 0, 0), 10));
    EXPECT_EQ(query.results, (std::vector<uint16_t>{0, 1}));

    DbMesh broken = GridMesh(2);
    // A grid of 2 by 2 cells has 9 vertices, so index 200 names none of them.
    broken.faceIndices[4] = 200;
    EXPECT_THROW(BuildBoxTree(broken, root, 1), CException);
    DbMesh shortMesh = GridMesh(2);
    // Leaves 23 indices while faceCount still says 8 faces, which need 24.
    shortMesh.faceIndices.pop_back();
    EXPECT_THROW(BuildBoxTree(shortMesh, root, 1), CException);
}

TEST(BoxTree, FaceTreeFindsEveryCrossedFace) {
    const DbMesh mesh = GridMesh(24);
    BoxTreeHolder root;
    BuildBoxTree(mesh, root, 1);
    CBoxTreeQuery query;
    TestRandom random(17);
    // Counts the real crossings, so that the test cannot pass on segments that all miss the mesh.
    int crossed = 0;
    for (int n = 0; n < 300; ++n) {
        const CVector3 a = Vec(random.Grid(-2, 26), random.Grid(-1, 4), random.Grid(-2, 26));
        const CVector3 b = Vec(random.Grid(-2, 26), random.Grid(-1, 4), random.Grid(-2, 26));
        query.QuerySegment(root, a, b);
        const std::set<uint16_t> found(query.results.begin(), query.results.end());
        // Equal sizes mean that no face was reported twice.
        EXPECT_EQ(found.size(), query.results.size());
        for (uint32_t f = 0; f < mesh.faceCount; ++f) {
            const CVector3& v0 = mesh.positions[mesh.faceIndices[3 * f]];
            const CVector3& v1 = mesh.positions[mesh.faceIndices[3 * f + 1]];
            const CVector3& v2 = mesh.positions[mesh.faceIndices[3 * f + 2]];
            if (IntersectSegmentTriangle(a, b, v0, v1, v2, 3).flags) {
                ++crossed;
                // Checked in one direction only: a segment can pass through a face's box and miss
                // the face, so extra reports are correct.
                EXPECT_TRUE(found.count(static_cast<uint16_t>(f))) << "face " << f << " of segment " << n;
            }
        }
        // Box query: every face whose corner box overlaps.
        const AxisBox q{Vec(std::min(a.x, b.x), -1, std::min(a.z, b.z)),
                        Vec(std::max(a.x, b.x), 0.5f, std::max(a.z, b.z))};
        query.QueryBox(root, q);
        const std::set<uint16_t> inBox(query.results.begin(), query.results.end());
        for (uint32_t f = 0; f < mesh.faceCount; ++f) {
            const std::vector<CVector3> corners = {mesh.positions[mesh.faceIndices[3 * f]],
                                                   mesh.positions[mesh.faceIndices[3 * f + 1]],
                                                   mesh.positions[mesh.faceIndices[3 * f + 2]]};
            AxisBox faceBox;
            BoxOfPoints(faceBox, corners);
            // Unlike the segment check this one works both ways: with one face per leaf, the leaf
            // box is the face's corner box, so a face is reported exactly when that box overlaps.
            EXPECT_EQ(inBox.count(static_cast<uint16_t>(f)) == 1, Overlap(q, faceBox)) << "face " << f;
        }
    }
    EXPECT_GT(crossed, 100);
}
