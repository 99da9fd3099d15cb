/*
 * Merges two stores, with or without the base they came from, by giving their sections shared
 * numeric keys and comparing by key. StoreMerger works in two passes: DecideWhatStays marks the
 * keys that survive, then Build walks the merged tree from the top, taking the order of children
 * from MergedChildren and the content from AppendSection. The second pass reads the marks of the
 * first, so their order is fixed. The input stores are only read. StoreDistance uses the same kind
 * of keys to count differences without merging.
 */
#include "core/merge.h"

#include "core/merge_order.h"
#include "core/section_content_merge.h"
#include "core/section_keys.h"

#include <optional>
#include <utility>

namespace {
// Store slots of the section keys.
constexpr std::size_t kOurs = 0;
constexpr std::size_t kTheirs = 1;
// The slots must match the order in Stores(); the base comes last because it can be absent.
constexpr std::size_t kBase = 2;

// The texts of the conflict labels come from a file name or a time; a line break there would shift the
// body's layout, like one in any other name.
// The section's data changed; its expanded bit records a view and does not count.
bool ChangedFromBase(const tkart& section, const tkart& base)
{
    return section.fields != base.fields || section.notes != base.notes;
}

class StoreMerger
{
public:
    StoreMerger(const tkarts* base, const tkarts& ours, const tkarts& theirs, const MergeOptions& options)
        : base_(base), ours_(ours), theirs_(theirs), keys_(Stores()), content_(options)
    {
    }

    tkarts Run(MergeReport& report)
    {
        DecideWhatStays(report);
        return Build(report);
    }

private:
    std::vector<const tkarts*> Stores() const
    {
        std::vector<const tkarts*> stores{&ours_, &theirs_};
        if (base_)
            stores.push_back(base_);
        return stores;
    }

    // The top level is no section but counts as held by both sides, and by the base when there is
    // one. Without a base the answer is false before keys_ is asked for a slot it was not given.
    bool Holds(std::size_t store, std::uint32_t key) const
    {
        if (store == kBase && !base_)
            return false;
        return key == SectionKeys::kTop || keys_.Holds(store, key);
    }

    const tkarts& StoreAt(std::size_t store) const
    {
        return store == kOurs ? ours_ : store == kTheirs ? theirs_ : *base_;
    }

    // Needs a key that this store holds and that is not kTop; callers check Holds first.
    const tkart& Section(std::size_t store, std::uint32_t key) const
    {
        return StoreAt(store)[keys_.Position(store, key)];
    }

    // Children before parents: a section one side deleted stays when the other changed it or when
    // anything beneath it stays.
    void DecideWhatStays(MergeReport& report)
    {
        const std::uint32_t count = keys_.KeyCount();
        stays_.assign(count, 0);
        std::vector<std::uint8_t> keepsBranch(count, 0);
        // Counting down relies on a parent having a lower key than its children, so keepsBranch is
        // complete for a section when its turn comes.
        for (std::uint32_t key = count; key-- > 0;)
        {
            const bool inOurs = Holds(kOurs, key);
            const bool inTheirs = Holds(kTheirs, key);
            const bool inBase = Holds(kBase, key);
            bool stays = inOurs && inTheirs;
            if (inOurs != inTheirs)
            {
                const std::size_t holder = inOurs ? kOurs : kTheirs;
                // With one holder, the section is either new or deleted by the other side. If ours
                // deleted it and theirs left it as in the base, it goes, unless a child theirs
                // added beneath it has already set keepsBranch. A key only the base holds never
                // gets here and stays false.
                stays = !inBase || keepsBranch[key] || ChangedFromBase(Section(holder, key), Section(kBase, key));
            }
            stays_[key] = stays ? 1 : 0;
            // Marking the direct parent is enough, since a parent that stays marks its own in
            // turn. No section is thus left without its parent in the result.
            if (stays && keys_.ParentKey(key) != SectionKeys::kTop)
                keepsBranch[keys_.ParentKey(key)] = 1;

            // Each condition adds 0 or 1. Without a base, a section only theirs holds counts both
            // as added and as being on one side only.
            report.sectionsAdded += inTheirs && !inOurs && !inBase;
            report.sectionsRemoved += inOurs && !inTheirs && inBase && !stays;
            report.sectionsKeptOverDeletion += inOurs != inTheirs && inBase && stays;
            report.sectionsOnOneSideOnly += !base_ && inOurs != inTheirs;
        }
    }

    // The children of `parent` that stay, in their merged order, into `out`.
    void MergedChildren(std::uint32_t parent, std::vector<std::uint32_t>& out)
    {
        keys_.ChildKeys(kOurs, parent, oursChildren_);
        keys_.ChildKeys(kTheirs, parent, theirsChildren_);
        baseChildren_.clear();
        if (base_)
            keys_.ChildKeys(kBase, parent, baseChildren_);
        // Theirs' order when ours left the children as the base had them, or when only theirs holds
        // the parent; else ours'.
        std::size_t basis = kOurs;
        // For example, base A B, ours A B and theirs B A give B A. Without a base the base list is
        // empty, so a parent both hold takes theirs' order only when ours has no children there.
        if (!Holds(kOurs, parent) || (Holds(kTheirs, parent) && oursChildren_ == baseChildren_))
            basis = kTheirs;
        const auto& basisChildren = basis == kOurs ? oursChildren_ : theirsChildren_;
        const auto& otherChildren = basis == kOurs ? theirsChildren_ : oursChildren_;
        orderMerger_.Merge(
            basisChildren, otherChildren, [&](std::uint32_t key) { return Holds(basis, key); },
            [&](std::uint32_t key) { return Holds(kBase, key); }, [&](std::uint32_t key) { return stays_[key] != 0; },
            out);
    }

    void AppendSection(std::uint32_t key, std::int32_t parentId, tkarts& result, MergeReport& report)
    {
        tkart& section = result.emplace_back();
        // The size already includes the new section, so the first one gets id 1 and 0 is left to
        // mean the top level.
        section.id = static_cast<std::int32_t>(result.size());
        section.parent = parentId;
        const bool inOurs = Holds(kOurs, key);
        const bool inTheirs = Holds(kTheirs, key);
        // A key that stays is held by at least one side, so when ours lacks it theirs has it.
        const tkart& holder = Section(inOurs ? kOurs : kTheirs, key);
        section.name = holder.name;
        if (inOurs && inTheirs)
        {
            const tkart* base = Holds(kBase, key) ? &Section(kBase, key) : nullptr;
            content_.Merge(base, holder, Section(kTheirs, key), section, report);
            // Updated means different from ours, as ours is the holder here; taking over only
            // theirs' expanded bit counts too.
            report.sectionsUpdated +=
                section.fields != holder.fields || section.notes != holder.notes || section.expanded != holder.expanded;
            return;
        }
        section.fields = holder.fields;
        section.notes = holder.notes;
        section.expanded = holder.expanded;
    }

    // Depth-first pre-order, so parents come first and ids are positions + 1.
    tkarts Build(MergeReport& report)
    {
        tkarts result;
        std::size_t staying = 0;
        for (const std::uint8_t stays : stays_)
            staying += stays;
        result.reserve(staying);
        std::vector<std::pair<std::uint32_t, std::int32_t>> pending; // key, parent id
        std::vector<std::uint32_t> children;
        MergedChildren(SectionKeys::kTop, children);
        // The stack gives back the last entry first, so children go on in reverse. With A and B on
        // top and C under A, A is taken first as id 1, then C as id 2 with parent 1, then B as id
        // 3 with parent 0.
        for (auto child = children.rbegin(); child != children.rend(); ++child)
            pending.emplace_back(*child, 0);
        while (!pending.empty())
        {
            const auto [key, parentId] = pending.back();
            pending.pop_back();
            AppendSection(key, parentId, result, report);
            const auto id = static_cast<std::int32_t>(result.size());
            MergedChildren(key, children);
            for (auto child = children.rbegin(); child != children.rend(); ++child)
                pending.emplace_back(*child, id);
        }
        return result;
    }

    // The stores must be declared before keys_, because members are initialised in this order and
    // keys_ is built from Stores(), which reads them.
    const tkarts* base_;
    const tkarts& ours_;
    const tkarts& theirs_;
    SectionKeys keys_;
    SectionContentMerger content_;
    ListOrderMerger orderMerger_;
    std::vector<std::uint8_t> stays_; // per key
    // Refilled for each parent; as members they can reuse their memory between calls.
    std::vector<std::uint32_t> oursChildren_;
    std::vector<std::uint32_t> theirsChildren_;
    std::vector<std::uint32_t> baseChildren_;
};

tkarts MergeStores(const tkarts* base, const tkarts& ours, const tkarts& theirs, const MergeOptions& options,
                   MergeReport* report)
{
    // Counting goes to a local report, so the merger needs no null checks when the caller wants
    // none.
    MergeReport counts;
    tkarts merged = StoreMerger(base, ours, theirs, options).Run(counts);
    if (report)
        *report = counts;
    return merged;
}
} // namespace

tkarts Merge(const tkarts& base, const tkarts& ours, const tkarts& theirs, const MergeOptions& options,
             MergeReport* report)
{
    return MergeStores(&base, ours, theirs, options, report);
}

tkarts MergeWithoutBase(const tkarts& ours, const tkarts& theirs, const MergeOptions& options, MergeReport* report)
{
    return MergeStores(nullptr, ours, theirs, options, report);
}

std::size_t StoreDistance(const tkarts& a, const tkarts& b)
{
    const SectionKeys keys({&a, &b});
    SectionContentMerger fields{MergeOptions{}};
    std::size_t distance = 0;
    for (std::uint32_t key = 0; key < keys.KeyCount(); ++key)
    {
        const bool inA = keys.Holds(0, key);
        const bool inB = keys.Holds(1, key);
        if (inA != inB)
        {
            // A section with three fields that only one store holds adds 4. Keys come from these
            // two stores alone, so a key not in both is in exactly one.
            distance += 1 + (inA ? a[keys.Position(0, key)] : b[keys.Position(1, key)]).fields.size();
            continue;
        }
        const tkart& x = a[keys.Position(0, key)];
        const tkart& y = b[keys.Position(1, key)];
        // Notes and expanded bit together add at most 1, even when both differ.
        distance += (x.notes != y.notes || x.expanded != y.expanded) + fields.DifferingFields(x.fields, y.fields);
    }
    return distance;
}
