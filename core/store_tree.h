#pragma once

#include "core/store.h"

#include <cstdint>
#include <vector>

// A store read as a tree: where every section hangs and the order of its children. Comparing and
// merging walk branches, since the ids of two copies of one tree need not agree.
struct StoreTree
{
    static constexpr std::int32_t kTopLevel = -1;

    // For every store position, the position of its parent section (always an earlier one), or kTopLevel.
    std::vector<std::int32_t> parent;
    // The children of position p, in store order, are children[firstChild[p] .. firstChild[p + 1]);
    // the top-level sections, in store order, are topLevel.
    std::vector<std::uint32_t> firstChild;
    std::vector<std::int32_t> children;
    std::vector<std::int32_t> topLevel;

    // The children of `position`, or the top-level sections for kTopLevel.
    const std::int32_t* ChildrenBegin(std::int32_t position) const;
    const std::int32_t* ChildrenEnd(std::int32_t position) const;
};

// A sound store hangs every section under the section its parent id names. A damaged one is read as the
// section tree shows it, and a section the tree gives no node (its parent names no section before it) is
// read as top-level, so nothing a damaged store holds is lost by walking its tree.
StoreTree ReadStoreTree(const tkarts& karts);

// Ids are positions + 1, every parent is 0 or an earlier id.
bool IsSoundStore(const tkarts& karts);

// Store positions in depth-first pre-order: a section, then its children's branches in store order.
std::vector<std::int32_t> PreOrder(const StoreTree& tree);

// The same sections in the same places, with the same names, cards, notes and expanded bits; ids and the
// order in which the two stores list their sections do not count.
bool SameTree(const tkarts& a, const tkarts& b);
