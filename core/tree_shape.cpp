#include "core/tree_shape.h"

#include <unordered_map>

namespace {
// A forest that only grows by appending a last child (or a last root), and answers which of two
// nodes comes first top to bottom. Appending never reorders existing nodes, so an answer once
// given stays true. Each node keeps one jump pointer whose length depends only on its depth
// (skew-binary jumps), so adding is O(1) and climbing to a given depth is O(log n).
class GrowingForest
{
public:
    std::int32_t Add(std::int32_t parent)
    {
        const auto node = static_cast<std::int32_t>(parent_.size());
        parent_.push_back(parent);
        if (parent == TreeShape::kTopLevel)
        {
            depth_.push_back(0);
            jump_.push_back(node);
        }
        else
        {
            depth_.push_back(depth_[At(parent)] + 1);
            const std::int32_t step = jump_[At(parent)];
            const std::int32_t stepOfStep = jump_[At(step)];
            const bool equalSteps = depth_[At(parent)] - depth_[At(step)] == depth_[At(step)] - depth_[At(stepOfStep)];
            jump_.push_back(equalSteps ? stepOfStep : parent);
        }
        return node;
    }

    // Whether node `a` comes before node `b` top to bottom; a != b.
    bool ComesBefore(std::int32_t a, std::int32_t b) const
    {
        const std::int32_t liftedA = AncestorAtDepth(a, depth_[At(b)]);
        const std::int32_t liftedB = AncestorAtDepth(b, depth_[At(a)]);
        // One lies inside the other's branch: the ancestor comes first.
        if (liftedA == b)
            return false;
        if (liftedB == a)
            return true;
        // Climb to the two siblings where the branches part; the one added earlier comes first.
        std::int32_t x = liftedA;
        std::int32_t y = liftedB;
        while (parent_[At(x)] != parent_[At(y)])
        {
            if (jump_[At(x)] != jump_[At(y)])
            {
                x = jump_[At(x)];
                y = jump_[At(y)];
            }
            else
            {
                x = parent_[At(x)];
                y = parent_[At(y)];
            }
        }
        return x < y;
    }

private:
    static std::size_t At(std::int32_t node) { return static_cast<std::size_t>(node); }

    // The node itself when it is not deeper than `depth`.
    std::int32_t AncestorAtDepth(std::int32_t node, std::int32_t depth) const
    {
        while (depth_[At(node)] > depth)
            node = depth_[At(jump_[At(node)])] >= depth ? jump_[At(node)] : parent_[At(node)];
        return node;
    }

    std::vector<std::int32_t> parent_;
    std::vector<std::int32_t> depth_;
    std::vector<std::int32_t> jump_;
};
} // namespace

TreeShape ComputeTreeShape(const tkarts& karts)
{
    TreeShape shape;
    shape.nodes.reserve(karts.size());
    GrowingForest forest;
    // For every id value, the node with that data that comes first top to bottom so far.
    std::unordered_map<std::int32_t, std::int32_t> firstNodeWithData;
    firstNodeWithData.reserve(karts.size());

    for (std::size_t position = 0; position < karts.size(); ++position)
    {
        const tkart& section = karts[position];
        std::int32_t parentNode = TreeShape::kTopLevel;
        if (position > 0 && section.parent != 0)
        {
            const auto found = firstNodeWithData.find(section.parent);
            if (found == firstNodeWithData.end())
                continue;
            parentNode = found->second;
        }
        const std::int32_t node = forest.Add(parentNode);
        shape.nodes.push_back({position, parentNode, false});

        const auto [first, inserted] = firstNodeWithData.try_emplace(section.id, node);
        if (!inserted && forest.ComesBefore(node, first->second))
            first->second = node;
    }

    std::vector<bool> hasChildren(shape.nodes.size(), false);
    for (const TreeShape::Node& node : shape.nodes)
        if (node.parent != TreeShape::kTopLevel)
            hasChildren[static_cast<std::size_t>(node.parent)] = true;
    for (std::size_t node = 0; node < shape.nodes.size(); ++node)
    {
        // The data of a node in a damaged store may name another section, or none.
        const std::int32_t data = karts[shape.nodes[node].section].id;
        shape.nodes[node].expanded =
            hasChildren[node] && IsSectionId(karts, data) && karts[static_cast<std::size_t>(data) - 1].expanded != 0;
    }
    return shape;
}
