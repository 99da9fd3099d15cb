#pragma once

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

// The order of a merged list (a section's children, or a card). `basis` is the list of the side whose
// order wins; `other` the other side's. The kept members of `basis` come in its order. A kept member only
// `other` holds follows the last kept member it followed there when the base had it (kept over a
// deletion), or goes to the end when it is new there. Members are small integers.
class ListOrderMerger
{
public:
    // heldByBasis(m), inBase(m) and kept(m) answer for a member m.
    template <typename HeldByBasis, typename InBase, typename Kept>
    void Merge(const std::vector<std::uint32_t>& basis, const std::vector<std::uint32_t>& other,
               HeldByBasis heldByBasis, InBase inBase, Kept kept, std::vector<std::uint32_t>& out)
    {
        out.clear();
        placed_.clear();
        added_.clear();
        std::uint32_t anchor = kFront;
        for (const std::uint32_t member : other)
        {
            if (heldByBasis(member))
            {
                if (kept(member))
                    anchor = member;
            }
            else if (kept(member))
            {
                if (inBase(member))
                    placed_.emplace_back(anchor, member);
                else
                    added_.push_back(member);
            }
        }
        // Grouped by anchor, each group in `other`'s order.
        std::stable_sort(placed_.begin(), placed_.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        AppendPlacedAfter(kFront, out);
        for (const std::uint32_t member : basis)
            if (kept(member))
            {
                out.push_back(member);
                AppendPlacedAfter(member, out);
            }
        out.insert(out.end(), added_.begin(), added_.end());
    }

private:
    static constexpr std::uint32_t kFront = UINT32_MAX;

    void AppendPlacedAfter(std::uint32_t anchor, std::vector<std::uint32_t>& out) const
    {
        if (placed_.empty())
            return;
        auto at = std::lower_bound(placed_.begin(), placed_.end(), anchor,
                                   [](const auto& entry, std::uint32_t value) { return entry.first < value; });
        for (; at != placed_.end() && at->first == anchor; ++at)
            out.push_back(at->second);
    }

    std::vector<std::pair<std::uint32_t, std::uint32_t>> placed_; // (anchor, member)
    std::vector<std::uint32_t> added_;
};
