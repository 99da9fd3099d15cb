#include "core/section_keys.h"

#include <functional>
#include <string_view>
#include <unordered_map>

namespace {
// Siblings of one name under one parent key; the k-th of them in each store shares the k-th key.
struct NameGroup
{
    std::uint32_t parentKey;
    std::string_view name;

    bool operator==(const NameGroup&) const = default;
};

struct NameGroupHash
{
    std::size_t operator()(const NameGroup& group) const
    {
        return std::hash<std::string_view>{}(group.name) ^ (group.parentKey * 0x9E3779B97F4A7C15ULL);
    }
};

std::uint64_t Occurrence(std::uint32_t group, std::uint32_t index)
{
    return (static_cast<std::uint64_t>(group) << 32) | index;
}

// The tables live only while the keys are made; afterwards a key is all a store's section needs.
struct KeyTables
{
    std::unordered_map<NameGroup, std::uint32_t, NameGroupHash> groups;
    std::vector<std::uint32_t> firstKey; // per group, the key of its first sibling
    // Keys of later siblings of a name; most names occur once under a parent, so this stays small.
    std::unordered_map<std::uint64_t, std::uint32_t> laterKeys;
};
} // namespace

SectionKeys::SectionKeys(const std::vector<const tkarts*>& stores)
    : position_(stores.size()), keyAt_(stores.size()), trees_(stores.size())
{
    std::size_t total = 0;
    for (const tkarts* karts : stores)
        total += karts->size();
    parentKey_.reserve(total);
    KeyTables tables;
    tables.groups.reserve(total);
    tables.firstKey.reserve(total);
    std::vector<std::uint32_t> seen; // per group, how many siblings of the name this store has had
    for (std::size_t store = 0; store < stores.size(); ++store)
    {
        const tkarts& karts = *stores[store];
        trees_[store] = ReadStoreTree(karts);
        keyAt_[store].resize(karts.size());
        seen.assign(tables.firstKey.size(), 0);
        // Positions in store order: a parent always comes before its children, so its key is known.
        for (std::size_t p = 0; p < karts.size(); ++p)
        {
            const std::int32_t parent = trees_[store].parent[p];
            const std::uint32_t parentKey = parent == StoreTree::kTopLevel ? kTop : KeyAt(store, parent);
            const auto [found, added] = tables.groups.try_emplace(NameGroup{parentKey, karts[p].name},
                                                                  static_cast<std::uint32_t>(tables.firstKey.size()));
            const std::uint32_t group = found->second;
            if (added)
            {
                tables.firstKey.push_back(KeyCount());
                parentKey_.push_back(parentKey);
                seen.push_back(0);
            }
            const std::uint32_t index = seen[group]++;
            std::uint32_t key = tables.firstKey[group];
            if (index > 0)
            {
                const auto [later, isNew] = tables.laterKeys.try_emplace(Occurrence(group, index), KeyCount());
                if (isNew)
                    parentKey_.push_back(parentKey);
                key = later->second;
            }
            keyAt_[store][p] = key;
        }
    }
    for (std::size_t store = 0; store < stores.size(); ++store)
    {
        position_[store].assign(KeyCount(), kAbsent);
        for (std::size_t p = 0; p < keyAt_[store].size(); ++p)
            position_[store][keyAt_[store][p]] = static_cast<std::uint32_t>(p);
    }
}

void SectionKeys::ChildKeys(std::size_t store, std::uint32_t key, std::vector<std::uint32_t>& out) const
{
    out.clear();
    std::int32_t position = StoreTree::kTopLevel;
    if (key != kTop)
    {
        if (!Holds(store, key))
            return;
        position = static_cast<std::int32_t>(Position(store, key));
    }
    const StoreTree& tree = trees_[store];
    for (const std::int32_t* child = tree.ChildrenBegin(position); child != tree.ChildrenEnd(position); ++child)
        out.push_back(KeyAt(store, *child));
}
