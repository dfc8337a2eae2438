// Binary trees of axis-aligned boxes over the faces of a mesh or over an array of boxes, their
// queries by box, segment and thick segment, and the refit of box trees to moving boxes.
#pragma once

#include <cstdint>
#include <memory>
#include <memory_resource>
#include <span>
#include <vector>

#include "engine/core/vector3.h"
#include "engine/scene/axis_box.h"

namespace Zarngen {

struct DbMesh;

class CBoxTreeNode;
struct BoxTreeStorage; // the nodes and element lists of a built tree

// Children of a node: a built tree's come from its storage and are freed
// with it; a node made with new (a hand-built tree) is deleted.
struct BoxTreeChildDeleter {
    bool pooled = false;
    BoxTreeChildDeleter() = default;
    explicit BoxTreeChildDeleter(bool fromPool) : pooled(fromPool) {}
    template <typename U> BoxTreeChildDeleter(const std::default_delete<U>&) noexcept {}
    void operator()(CBoxTreeNode* node) const;
};
using BoxTreeChild = std::unique_ptr<CBoxTreeNode, BoxTreeChildDeleter>;

// Inner node: both children present. A leaf (CBoxTreeLeaf) has neither; the left child tells them
// apart. A node's box holds everything below it; destroying a node destroys its children.
class CBoxTreeNode {
  public:
    CBoxTreeNode();
    CBoxTreeNode(const CBoxTreeNode&) = delete;
    CBoxTreeNode& operator=(const CBoxTreeNode&) = delete;
    virtual ~CBoxTreeNode();

    bool IsLeaf() const { return left == nullptr; }

    AxisBox box{};
    std::unique_ptr<BoxTreeStorage> storage; // at the root of a built tree; outlives the children
    BoxTreeChild left;
    BoxTreeChild right;
};

// A leaf and the face or box numbers it holds, in list order.
class CBoxTreeLeaf : public CBoxTreeNode {
  public:
    CBoxTreeLeaf() = default;
    explicit CBoxTreeLeaf(std::pmr::memory_resource* lists) : elements(lists) {}
    ~CBoxTreeLeaf() override;

    std::pmr::vector<uint16_t> elements;
};

// The owner of a tree: its user (a render mesh, a game table) holds the root here.
using BoxTreeHolder = std::unique_ptr<CBoxTreeNode>;

// Element numbers are 16-bit.
inline constexpr uint32_t MAX_BOX_TREE_ELEMENTS = 65535;

// Destroy the held tree and build one over faces 0 .. face count - 1 of the record. Throws
// CException, leaving the holder as it was, for more than 65535 faces, a threshold below 1 or a record
// whose face corners do not name its vertices.
void BuildBoxTree(const DbMesh& mesh, BoxTreeHolder& root, int leafThreshold);
// The same over boxes 0 .. count - 1.
void BuildBoxTreeFromBoxes(std::span<const AxisBox> boxes, BoxTreeHolder& root, int leafThreshold);
// Refits a tree built from boxes to their current values; boxes change only along changed paths and
// an empty leaf keeps its box. Returns whether the root's box changed; false without a tree.
bool RefitBoxTree(std::span<const AxisBox> boxes, BoxTreeHolder& root);
// One node of the refit; returns whether its box changed.
bool RefitBoxTreeNode(std::span<const AxisBox> boxes, CBoxTreeNode& node);

// Called with each element number of every leaf a query reaches; none collects into the results.
using BoxTreeCallback = void (*)(uint16_t element);

// Walks a tree and gives the element numbers of the leaves it reaches, leaf by leaf, left before right.
// Results stay valid until the next query and keep their storage. Not re-entrant.
class CBoxTreeQuery {
  public:
    // Leaves whose path boxes all overlap the box (touching boxes overlap).
    void QueryBox(const BoxTreeHolder& tree, const AxisBox& box, BoxTreeCallback callback = nullptr);
    // Leaves whose path boxes all pass BoxSegmentTest with the segment.
    void QuerySegment(const BoxTreeHolder& tree, const CVector3& start, const CVector3& end,
                      BoxTreeCallback callback = nullptr);
    // The same with every node box grown by the radius on every axis.
    void QueryThickSegment(const BoxTreeHolder& tree, const CVector3& start, const CVector3& end,
                           float radius, BoxTreeCallback callback = nullptr);

    const BoxTreeHolder* tree = nullptr;
    std::vector<uint16_t> results;
    BoxTreeCallback callback = nullptr;

  private:
    void Begin(const BoxTreeHolder& holder, BoxTreeCallback cb);
    void Emit(const CBoxTreeNode& leaf);
    void DescendBox(const CBoxTreeNode* node, const AxisBox& box);
    void DescendSegment(const CBoxTreeNode* node, const CVector3& start, const CVector3& end, float radius);
};

} // namespace Zarngen
