#pragma once

#include "core/store.h"
#include "core/store_tree.h"

#include <cstdint>
#include <vector>

// Sections of several stores known by where they stand: the path of names from the top, where the k-th
// sibling of a name pairs with the k-th sibling of that name in another store. Each place gets one key,
// shared by every store that has a section there. A parent's key is smaller than its children's, so
// walking keys downwards visits every branch before the section it hangs from.
//
// The stores must outlive this object: their names are viewed, not copied.
class SectionKeys
{
public:
    static constexpr std::uint32_t kAbsent = UINT32_MAX;
    static constexpr std::uint32_t kTop = UINT32_MAX; // the parent key of top-level sections

    explicit SectionKeys(const std::vector<const tkarts*>& stores);

    std::uint32_t KeyCount() const { return static_cast<std::uint32_t>(parentKey_.size()); }
    std::uint32_t ParentKey(std::uint32_t key) const { return parentKey_[key]; }
    // The store position of the section at `key`, or kAbsent when the store has none there.
    std::uint32_t Position(std::size_t store, std::uint32_t key) const { return position_[store][key]; }
    bool Holds(std::size_t store, std::uint32_t key) const { return position_[store][key] != kAbsent; }
    std::uint32_t KeyAt(std::size_t store, std::int32_t position) const
    {
        return keyAt_[store][static_cast<std::size_t>(position)];
    }
    const StoreTree& Tree(std::size_t store) const { return trees_[store]; }

    // The keys of the children of `key` (kTop: of the top level) in `store`, in its order, into `out`.
    void ChildKeys(std::size_t store, std::uint32_t key, std::vector<std::uint32_t>& out) const;

private:
    std::vector<std::uint32_t> parentKey_;
    std::vector<std::vector<std::uint32_t>> position_; // per store, per key
    std::vector<std::vector<std::uint32_t>> keyAt_;    // per store, per position
    std::vector<StoreTree> trees_;
};
