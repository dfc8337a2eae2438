#include "engine/scene/box_tree.h"

#include <array>
#include <new>

#include "engine/core/exception.h"
#include "engine/core/vector3.h"
#include "engine/scene/box_geometry.h"
#include "engine/scene/db_mesh.h"
#include "engine/scene/instance_box.h"

namespace Zarngen {

using namespace geometry;

// Every node and element list of a built tree below its root, in three
// blocks: inner nodes, leaves, and the element lists.
struct BoxTreeStorage {
    BoxTreeStorage(uint32_t innerCount, uint32_t leafCount, uint32_t elementCount)
        : lists(std::size_t{elementCount} * sizeof(uint16_t) + 64), inner(new CBoxTreeNode[innerCount]),
          leafBytes(new std::byte[std::size_t{leafCount} * sizeof(CBoxTreeLeaf)]), innerRoom(innerCount),
          leafRoom(leafCount) {}
    ~BoxTreeStorage() {
        CBoxTreeLeaf* leaves = Leaves();
        for (uint32_t i = 0; i < leavesUsed; ++i)
            leaves[i].~CBoxTreeLeaf();
    }
    BoxTreeStorage(const BoxTreeStorage&) = delete;
    BoxTreeStorage& operator=(const BoxTreeStorage&) = delete;

    CBoxTreeLeaf* Leaves() { return reinterpret_cast<CBoxTreeLeaf*>(leafBytes.get()); }
    CBoxTreeNode* NewInner() {
        if (innerUsed == innerRoom) throw CException("Box tree, node pool exhausted");
        return &inner[innerUsed++];
    }
    CBoxTreeLeaf* NewLeaf() {
        if (leavesUsed == leafRoom) throw CException("Box tree, node pool exhausted");
        CBoxTreeLeaf* leaf = new (Leaves() + leavesUsed) CBoxTreeLeaf(&lists);
        ++leavesUsed;
        return leaf;
    }

    std::pmr::monotonic_buffer_resource lists; // first: outlives the leaves using it
    std::unique_ptr<CBoxTreeNode[]> inner;
    std::unique_ptr<std::byte[]> leafBytes;
    uint32_t innerRoom, leafRoom;
    uint32_t innerUsed = 0, leavesUsed = 0;
};

void BoxTreeChildDeleter::operator()(CBoxTreeNode* node) const {
    if (!pooled) delete node;
}

CBoxTreeNode::CBoxTreeNode() = default;
CBoxTreeNode::~CBoxTreeNode() = default;
CBoxTreeLeaf::~CBoxTreeLeaf() = default;

namespace {

// Split directions, tried in this order (not normalised).
constexpr std::array<CVector3, 9> SPLIT_DIRECTIONS = {
    {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 0}, {1, -1, 0}, {1, 0, 1}, {1, 0, -1}, {0, 1, 1}, {0, 1, -1}}};

// Each source has a centroid per element and gives the box of a list of its elements.
class FaceSource {
  public:
    explicit FaceSource(const DbMesh& mesh) : m_mesh(mesh) {
        centroids.resize(mesh.faceCount);
        for (uint32_t f = 0; f < mesh.faceCount; ++f) {
            const CVector3 sum = Plus(Plus(Corner(f, 0), Corner(f, 1)), Corner(f, 2));
            centroids[f] = Times(sum, 0.33333334f);
        }
    }
    AxisBox BoxOf(const uint16_t* elements, uint32_t count) const {
        BoxExtremes extremes;
        for (uint32_t i = 0; i < count; ++i)
            for (uint32_t c = 0; c < 3; ++c)
                extremes.Fold(Corner(elements[i], c));
        return AxisBox{extremes.min, extremes.max};
    }

    std::vector<CVector3> centroids;

  private:
    const CVector3& Corner(uint32_t face, uint32_t corner) const {
        return m_mesh.positions[m_mesh.faceIndices[3 * face + corner]];
    }
    const DbMesh& m_mesh;
};

class BoxSource {
  public:
    explicit BoxSource(std::span<const AxisBox> boxes) : m_boxes(boxes) {
        centroids.resize(boxes.size());
        for (std::size_t i = 0; i < boxes.size(); ++i)
            centroids[i] = Times(Plus(boxes[i].min, boxes[i].max), 1.0f / 2.0f);
    }
    AxisBox BoxOf(const uint16_t* elements, uint32_t count) const {
        if (count == 0) return AxisBox{};
        AxisBox box = m_boxes[elements[0]];
        for (uint32_t i = 1; i < count; ++i)
            box = BoxUnion(box, m_boxes[elements[i]]);
        return box;
    }

    std::vector<CVector3> centroids;

  private:
    std::span<const AxisBox> m_boxes;
};

void CheckBuild(std::size_t count, int leafThreshold) {
    if (leafThreshold < 1) throw CException("Box tree, leaf threshold below 1");
    if (count > MAX_BOX_TREE_ELEMENTS) throw CException("Box tree, more than 65535 elements");
}

// Builds the tree over elements 0 .. n - 1 with the given root box. Works from an explicit list of
// pending nodes, so the depth of the tree never reaches the call stack.
template <class Source>
std::unique_ptr<CBoxTreeNode> BuildTree(const Source& source, uint32_t n, const AxisBox& rootBox,
                                        uint32_t threshold) {
    std::vector<uint16_t> order(n), scratch(n);
    for (uint32_t i = 0; i < n; ++i)
        order[i] = static_cast<uint16_t>(i);

    // At most n leaves and n - 1 inner nodes below the root, which is made alone.
    const uint32_t room = n > 0 ? n : 1;
    auto storage = std::make_unique<BoxTreeStorage>(room, room, n);
    struct Pending {
        BoxTreeChild* slot; // null for the root
        uint32_t begin, end;
        AxisBox box;
    };
    std::unique_ptr<CBoxTreeNode> root;
    std::vector<Pending> pending;
    pending.push_back(Pending{nullptr, 0, n, rootBox});
    while (!pending.empty()) {
        const Pending work = pending.back();
        pending.pop_back();
        const uint32_t count = work.end - work.begin;
        const uint16_t* list = order.data() + work.begin;
        if (count <= threshold) {
            CBoxTreeLeaf* leaf;
            if (work.slot == nullptr) {
                root = std::make_unique<CBoxTreeLeaf>();
                leaf = static_cast<CBoxTreeLeaf*>(root.get());
            } else {
                leaf = storage->NewLeaf();
                *work.slot = BoxTreeChild(leaf, BoxTreeChildDeleter(true));
            }
            leaf->box = work.box;
            leaf->elements.assign(list, list + count);
            continue;
        }

        CVector3 mean{0.0f, 0.0f, 0.0f};
        for (uint32_t i = 0; i < count; ++i)
            mean = Plus(mean, source.centroids[list[i]]);
        mean.ScaleBy(1.0f / static_cast<float>(count));

        std::size_t best = 0;
        uint32_t bestDifference = 0, bestAhead = 0;
        for (std::size_t d = 0; d < SPLIT_DIRECTIONS.size(); ++d) {
            uint32_t ahead = 0;
            for (uint32_t i = 0; i < count; ++i)
                if (Dot(Minus(source.centroids[list[i]], mean), SPLIT_DIRECTIONS[d]) >= 0.0f) ++ahead;
            const uint32_t behind = count - ahead;
            const uint32_t difference = ahead > behind ? ahead - behind : behind - ahead;
            if (d == 0 || difference < bestDifference) {
                best = d;
                bestDifference = difference;
                bestAhead = ahead;
            }
        }

        // Left list first, right list after it, both in list order.
        uint32_t leftCount = 0, rightCount = 0;
        uint16_t* left = scratch.data() + work.begin;
        if (bestAhead != 0 && bestAhead != count) {
            uint16_t* rightOut = left + (count - bestAhead);
            for (uint32_t i = 0; i < count; ++i) {
                if (Dot(Minus(source.centroids[list[i]], mean), SPLIT_DIRECTIONS[best]) >= 0.0f)
                    rightOut[rightCount++] = list[i];
                else
                    left[leftCount++] = list[i];
            }
        } else {
            // All on one side: deal alternately, left first.
            const uint32_t leftSize = (count + 1) / 2;
            for (uint32_t i = 0; i < count; ++i) {
                if (i % 2 == 0)
                    left[leftCount++] = list[i];
                else
                    left[leftSize + rightCount++] = list[i];
            }
        }
        std::copy(left, left + count, order.data() + work.begin);

        CBoxTreeNode* node;
        if (work.slot == nullptr) {
            root = std::make_unique<CBoxTreeNode>();
            node = root.get();
        } else {
            node = storage->NewInner();
            *work.slot = BoxTreeChild(node, BoxTreeChildDeleter(true));
        }
        node->box = work.box;
        const uint32_t middle = work.begin + leftCount;
        const AxisBox leftBox = source.BoxOf(order.data() + work.begin, leftCount);
        const AxisBox rightBox = source.BoxOf(order.data() + middle, rightCount);
        pending.push_back(Pending{&node->right, middle, work.end, rightBox});
        pending.push_back(Pending{&node->left, work.begin, middle, leftBox});
    }
    root->storage = std::move(storage);
    return root;
}

bool Disjoint(const AxisBox& q, const AxisBox& n) {
    return q.min.x > n.max.x || q.max.x < n.min.x || q.min.y > n.max.y || q.max.y < n.min.y ||
           q.min.z > n.max.z || q.max.z < n.min.z;
}

} // namespace

void BuildBoxTree(const DbMesh& mesh, BoxTreeHolder& root, int leafThreshold) {
    CheckBuild(mesh.faceCount, leafThreshold);
    if (mesh.faceIndices.size() / 3 < mesh.faceCount)
        throw CException("Box tree, mesh faces missing corners");
    for (std::size_t i = 0; i < std::size_t{mesh.faceCount} * 3; ++i)
        if (mesh.faceIndices[i] >= mesh.positions.size())
            throw CException("Box tree, face corner out of range");
    root.reset();
    const uint32_t n = mesh.faceCount;
    AxisBox rootBox{};
    if (n > 0) BoxOfPoints(rootBox, mesh.positions);
    root = BuildTree(FaceSource(mesh), n, rootBox, static_cast<uint32_t>(leafThreshold));
}

void BuildBoxTreeFromBoxes(std::span<const AxisBox> boxes, BoxTreeHolder& root, int leafThreshold) {
    CheckBuild(boxes.size(), leafThreshold);
    root.reset();
    const uint32_t n = static_cast<uint32_t>(boxes.size());
    AxisBox rootBox{};
    if (n > 0) {
        rootBox = boxes[0];
        for (uint32_t i = 1; i < n; ++i) {
            rootBox.max = BoxMax(rootBox.max, boxes[i].max);
            rootBox.min = BoxMin(rootBox.min, boxes[i].min);
        }
    }
    root = BuildTree(BoxSource(boxes), n, rootBox, static_cast<uint32_t>(leafThreshold));
}

bool RefitBoxTreeNode(std::span<const AxisBox> boxes, CBoxTreeNode& node) {
    if (!node.IsLeaf()) {
        const bool leftChanged = RefitBoxTreeNode(boxes, *node.left);
        const bool rightChanged = RefitBoxTreeNode(boxes, *node.right);
        if (!leftChanged && !rightChanged) return false;
        node.box = BoxUnion(node.left->box, node.right->box);
        return true;
    }
    const auto& elements = static_cast<const CBoxTreeLeaf&>(node).elements;
    bool any = false;
    AxisBox box{};
    for (const uint16_t e : elements) {
        if (e >= boxes.size()) continue; // not one of these boxes
        box = any ? BoxUnion(box, boxes[e]) : boxes[e];
        any = true;
    }
    if (!any || box == node.box) return false; // an empty leaf keeps its box
    node.box = box;
    return true;
}

bool RefitBoxTree(std::span<const AxisBox> boxes, BoxTreeHolder& root) {
    if (!root) return false;
    return RefitBoxTreeNode(boxes, *root);
}

void CBoxTreeQuery::Begin(const BoxTreeHolder& holder, BoxTreeCallback cb) {
    tree = &holder;
    callback = cb;
    results.clear();
}

void CBoxTreeQuery::Emit(const CBoxTreeNode& leaf) {
    const auto& elements = static_cast<const CBoxTreeLeaf&>(leaf).elements;
    if (callback) {
        for (const uint16_t e : elements)
            callback(e);
    } else {
        results.insert(results.end(), elements.begin(), elements.end());
    }
}

void CBoxTreeQuery::DescendBox(const CBoxTreeNode* node, const AxisBox& box) {
    while (node) {
        if (Disjoint(box, node->box)) return;
        if (node->IsLeaf()) {
            Emit(*node);
            return;
        }
        DescendBox(node->left.get(), box);
        node = node->right.get();
    }
}

void CBoxTreeQuery::DescendSegment(const CBoxTreeNode* node, const CVector3& start, const CVector3& end,
                                   float radius) {
    while (node) {
        AxisBox box = node->box;
        if (radius != 0.0f) {
            box.min = CVector3{box.min.x - radius, box.min.y - radius, box.min.z - radius};
            box.max = CVector3{box.max.x + radius, box.max.y + radius, box.max.z + radius};
        }
        if (!BoxSegmentTest(start, end, box)) return;
        if (node->IsLeaf()) {
            Emit(*node);
            return;
        }
        DescendSegment(node->left.get(), start, end, radius);
        node = node->right.get();
    }
}

void CBoxTreeQuery::QueryBox(const BoxTreeHolder& holder, const AxisBox& box, BoxTreeCallback cb) {
    Begin(holder, cb);
    if (holder) DescendBox(holder.get(), box);
}

void CBoxTreeQuery::QuerySegment(const BoxTreeHolder& holder, const CVector3& start, const CVector3& end,
                                 BoxTreeCallback cb) {
    Begin(holder, cb);
    if (holder) DescendSegment(holder.get(), start, end, 0.0f);
}

void CBoxTreeQuery::QueryThickSegment(const BoxTreeHolder& holder, const CVector3& start, const CVector3& end,
                                      float radius, BoxTreeCallback cb) {
    Begin(holder, cb);
    if (holder) DescendSegment(holder.get(), start, end, radius);
}

} // namespace Zarngen
