#pragma once

#include "core/store.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// Where the section tree puts every section, worked out from the store alone, so the view only
// has to create its nodes. Nodes are listed in the order they are created: store order, skipping
// the sections that get no node.
struct TreeShape
{
    static constexpr std::int32_t kTopLevel = -1;

    struct Node
    {
        std::size_t section = 0;         // store position of the section the node shows
        std::int32_t parent = kTopLevel; // index of the parent node in `nodes`, or kTopLevel
        bool expanded = false;           // the state the node is left in
    };

    std::vector<Node> nodes;
};

// The first section is always a top-level node; every later one is top-level when its parent is 0,
// otherwise the last child of the first node, top to bottom, whose data (a section's `id`) equals
// that parent when the section's turn comes, and no node at all when there is none.
// A node is expanded when it has children and the section at position data - 1 exists and is
// marked expanded. Damaged stores (repeated, zero or negative ids, parents that come later or
// name nothing) are placed by the same rule.
TreeShape ComputeTreeShape(const tkarts& karts);
