// Properties of the merge over many small random stores with repeated names: the three identities,
// no change lost, a sound result, the same result every time.
#include "core/merge.h"
#include "merge_stores.h"

#include <gtest/gtest.h>

namespace {
const MergeOptions kOptions{"2026-12-20"};
constexpr std::uint32_t kCases = 400;

// A base, and two copies edited apart from it; every few cases an unrelated store stands in for one.
struct Copies
{
    tkarts base;
    tkarts ours;
    tkarts theirs;
};

Copies RandomCopies(std::uint32_t seed)
{
    RandomStores random(seed);
    Copies copies;
    copies.base = random.Store();
    copies.ours = seed % 7 == 0 ? random.Store() : random.Edited(copies.base);
    copies.theirs = seed % 11 == 0 ? random.Store() : random.Edited(copies.base);
    return copies;
}

// The names of a path without the places among same-named siblings: those shift when one side deletes
// an earlier sibling of the name, so a kept section may stand at another place of the same names.
std::vector<std::string> NamesOf(const SectionPath& path)
{
    std::vector<std::string> names;
    for (const auto& [name, place] : path)
        names.push_back(name);
    return names;
}

// Every field whose value `side` changed from the base (or added) is in a merged section of the same names.
void ExpectChangesKept(const tkarts& base, const tkarts& side, const tkarts& merged, const char* which)
{
    const auto baseSections = SectionsByPath(base);
    std::map<std::vector<std::string>, std::vector<const tkart*>> mergedSections;
    for (const auto& [path, section] : SectionsByPath(merged))
        mergedSections[NamesOf(path)].push_back(section);
    for (const auto& [path, section] : SectionsByPath(side))
    {
        const auto before = baseSections.find(path);
        const auto baseFields =
            before == baseSections.end() ? std::map<NamePlace, const tzapkart*>{} : FieldsByPlace(*before->second);
        for (const auto& [place, field] : FieldsByPlace(*section))
        {
            const auto old = baseFields.find(place);
            if (old != baseFields.end() && old->second->value == field->value)
                continue;
            bool found = false;
            for (const tkart* kept : mergedSections[NamesOf(path)])
                for (const tzapkart& keptField : kept->fields)
                    found = found || keptField.value == field->value;
            EXPECT_TRUE(found) << which << " set \"" << place.first << "\" to \"" << field->value << "\"; merged"
                               << Describe(merged);
        }
    }
}

TEST(MergeProperties, OneSideUnchangedOrBothAlikeGivesThatSide)
{
    for (std::uint32_t seed = 0; seed < kCases; ++seed)
    {
        SCOPED_TRACE(seed);
        const Copies copies = RandomCopies(seed);
        const tkarts& b = copies.base;
        const tkarts& x = copies.ours;
        EXPECT_TRUE(SameTree(Merge(b, x, x, kOptions), x)) << Describe(b) << "\nx" << Describe(x);
        EXPECT_TRUE(SameTree(Merge(b, b, x, kOptions), x)) << Describe(b) << "\nx" << Describe(x);
        EXPECT_TRUE(SameTree(Merge(b, x, b, kOptions), x)) << Describe(b) << "\nx" << Describe(x);
        EXPECT_TRUE(SameTree(MergeWithoutBase(x, x, kOptions), x)) << Describe(x);
    }
}

TEST(MergeProperties, NoChangeOfEitherSideIsLost)
{
    for (std::uint32_t seed = 0; seed < kCases; ++seed)
    {
        SCOPED_TRACE(seed);
        const Copies copies = RandomCopies(seed);
        const tkarts merged = Merge(copies.base, copies.ours, copies.theirs, kOptions);
        ExpectChangesKept(copies.base, copies.ours, merged, "ours");
        ExpectChangesKept(copies.base, copies.theirs, merged, "theirs");
    }
}

TEST(MergeProperties, WithoutBaseEverySectionAndValueOfEitherSideIsKept)
{
    const tkarts nothing;
    for (std::uint32_t seed = 0; seed < kCases; ++seed)
    {
        SCOPED_TRACE(seed);
        const Copies copies = RandomCopies(seed);
        const tkarts merged = MergeWithoutBase(copies.ours, copies.theirs, kOptions);
        const auto mergedSections = SectionsByPath(merged);
        for (const tkarts* side : {&copies.ours, &copies.theirs})
            for (const auto& entry : SectionsByPath(*side))
                EXPECT_TRUE(mergedSections.contains(entry.first)) << Describe(merged);
        // Against an empty base every field is an addition, so each must be there.
        ExpectChangesKept(nothing, copies.ours, merged, "ours");
        ExpectChangesKept(nothing, copies.theirs, merged, "theirs");
    }
}

TEST(MergeProperties, TheResultIsSoundAndTheSameEveryTime)
{
    for (std::uint32_t seed = 0; seed < kCases; ++seed)
    {
        SCOPED_TRACE(seed);
        const Copies copies = RandomCopies(seed);
        const tkarts merged = Merge(copies.base, copies.ours, copies.theirs, kOptions);
        EXPECT_TRUE(IsSoundStore(merged)) << Describe(merged);
        EXPECT_EQ(Merge(RandomCopies(seed).base, copies.ours, copies.theirs, kOptions), merged);
        EXPECT_TRUE(IsSoundStore(MergeWithoutBase(copies.ours, copies.theirs, kOptions)));
    }
}

TEST(MergeProperties, TheDistanceIsZeroForTheSameTreeSymmetricAndTriangular)
{
    for (std::uint32_t seed = 0; seed < kCases; ++seed)
    {
        SCOPED_TRACE(seed);
        const Copies copies = RandomCopies(seed);
        EXPECT_EQ(StoreDistance(copies.ours, copies.ours), 0u);
        EXPECT_EQ(StoreDistance(copies.base, copies.ours), StoreDistance(copies.ours, copies.base));
        if (SameTree(copies.base, copies.ours))
        {
            EXPECT_EQ(StoreDistance(copies.base, copies.ours), 0u);
        }
        EXPECT_LE(StoreDistance(copies.ours, copies.theirs),
                  StoreDistance(copies.ours, copies.base) + StoreDistance(copies.base, copies.theirs));
    }
}
} // namespace
