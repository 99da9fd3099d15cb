/*
 * Turns a store's flat section list into parent positions and child lists, and compares two stores
 * in that form. ReadStoreTree takes the parents straight from a sound store's ids, otherwise from
 * ComputeTreeShape, and ListChildren then derives the lists that the Children accessors and
 * PreOrder read. SameTree builds both trees and walks their pre-orders in step.
 */
#include "core/store_tree.h"

#include "core/tree_shape.h"

namespace {
std::size_t At(std::int32_t position)
{
    return static_cast<std::size_t>(position);
}

// Lists every section's children in one counting pass over the parents.
void ListChildren(StoreTree& tree)
{
    const std::size_t count = tree.parent.size();
    tree.firstChild.assign(count + 1, 0);
    for (const std::int32_t parent : tree.parent)
        if (parent != StoreTree::kTopLevel)
            ++tree.firstChild[At(parent) + 1];
    // Running sums turn the counts into start offsets: parents {-1, 0, 0, 1} count to {0, 2, 1, 0,
    // 0} and sum to {0, 2, 3, 3, 3}, so position 0 owns children[0..2).
    for (std::size_t p = 0; p < count; ++p)
        tree.firstChild[p + 1] += tree.firstChild[p];
    tree.children.resize(tree.firstChild[count]);
    // A separate write cursor for each parent, so `firstChild` keeps the starts while the slots
    // fill.
    std::vector<std::uint32_t> next(tree.firstChild.begin(), tree.firstChild.end() - 1);
    for (std::size_t p = 0; p < count; ++p)
    {
        const auto position = static_cast<std::int32_t>(p);
        if (tree.parent[p] == StoreTree::kTopLevel)
            tree.topLevel.push_back(position);
        else
            tree.children[next[At(tree.parent[p])]++] = position;
    }
}
} // namespace

const std::int32_t* StoreTree::ChildrenBegin(std::int32_t position) const
{
    return position == kTopLevel ? topLevel.data() : children.data() + firstChild[At(position)];
}

const std::int32_t* StoreTree::ChildrenEnd(std::int32_t position) const
{
    // The extra last entry of `firstChild` makes position + 1 valid for the last section too.
    return position == kTopLevel ? topLevel.data() + topLevel.size() : children.data() + firstChild[At(position) + 1];
}

bool IsSoundStore(const tkarts& karts)
{
    for (std::size_t p = 0; p < karts.size(); ++p)
        if (karts[p].id != static_cast<std::int32_t>(p + 1) || karts[p].parent < 0 || karts[p].parent > karts[p].id - 1)
            return false;
    return true;
}

StoreTree ReadStoreTree(const tkarts& karts)
{
    StoreTree tree;
    if (IsSoundStore(karts))
    {
        tree.parent.reserve(karts.size());
        for (const tkart& section : karts)
            tree.parent.push_back(section.parent == 0 ? StoreTree::kTopLevel : section.parent - 1);
    }
    else
    {
        tree.parent.assign(karts.size(), StoreTree::kTopLevel);
        const TreeShape shape = ComputeTreeShape(karts);
        // A node's `parent` indexes shape.nodes, not the store, so that node's `section` supplies
        // the store position.
        for (const TreeShape::Node& node : shape.nodes)
            if (node.parent != TreeShape::kTopLevel)
                tree.parent[node.section] = static_cast<std::int32_t>(shape.nodes[At(node.parent)].section);
    }
    ListChildren(tree);
    return tree;
}

std::vector<std::int32_t> PreOrder(const StoreTree& tree)
{
    std::vector<std::int32_t> order;
    order.reserve(tree.parent.size());
    // A stack filled in reverse, so the first sibling is popped first: with top level {0, 3} and 0
    // holding {1, 2}, the order is 0, 1, 2, 3.
    std::vector<std::int32_t> pending(tree.topLevel.rbegin(), tree.topLevel.rend());
    while (!pending.empty())
    {
        const std::int32_t position = pending.back();
        pending.pop_back();
        order.push_back(position);
        for (const std::int32_t* child = tree.ChildrenEnd(position); child != tree.ChildrenBegin(position);)
            pending.push_back(*--child);
    }
    return order;
}

bool SameTree(const tkarts& a, const tkarts& b)
{
    if (a.size() != b.size())
        return false;
    const StoreTree treeA = ReadStoreTree(a);
    const StoreTree treeB = ReadStoreTree(b);
    const std::vector<std::int32_t> orderA = PreOrder(treeA);
    const std::vector<std::int32_t> orderB = PreOrder(treeB);
    // Pre-order with each section's depth fixes the tree.
    std::vector<std::int32_t> depthA(a.size(), 0);
    std::vector<std::int32_t> depthB(b.size(), 0);
    // Parents stand at earlier positions, so one forward pass finds each parent's depth already
    // set.
    for (std::size_t p = 0; p < a.size(); ++p)
    {
        depthA[p] = treeA.parent[p] == StoreTree::kTopLevel ? 0 : depthA[At(treeA.parent[p])] + 1;
        depthB[p] = treeB.parent[p] == StoreTree::kTopLevel ? 0 : depthB[At(treeB.parent[p])] + 1;
    }
    // Depth tells apart trees with equal pre-orders: two children under one section give 0, 1, 1,
    // a chain gives 0, 1, 2.
    for (std::size_t k = 0; k < orderA.size(); ++k)
    {
        const tkart& x = a[At(orderA[k])];
        const tkart& y = b[At(orderB[k])];
        if (depthA[At(orderA[k])] != depthB[At(orderB[k])] || x.name != y.name || x.fields != y.fields ||
            x.notes != y.notes || x.expanded != y.expanded)
            return false;
    }
    return true;
}
