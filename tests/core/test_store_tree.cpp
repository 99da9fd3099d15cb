#include "core/store_tree.h"
#include "merge_stores.h"

#include <gtest/gtest.h>

namespace {
tkart Section(std::int32_t id, std::int32_t parent, const char* name, std::uint8_t expanded = 0)
{
    return tkart{parent, id, name, {}, {}, expanded};
}

// A, B top-level, C under A: listed in store order, and with C moved before B.
const tkarts kListedInStoreOrder = {Section(1, 0, "A"), Section(2, 0, "B"), Section(3, 1, "C")};
const tkarts kListedInPreOrder = {Section(1, 0, "A"), Section(2, 1, "C"), Section(3, 0, "B")};

TEST(SameTree, IdsAndTheOrderOfListingDoNotCount)
{
    EXPECT_TRUE(SameTree(kListedInStoreOrder, kListedInPreOrder));
    EXPECT_TRUE(SameTree(kListedInPreOrder, kListedInStoreOrder));
}

struct Difference
{
    const char* what;
    tkarts other;
};

void PrintTo(const Difference& difference, std::ostream* out)
{
    *out << difference.what;
}

tkarts Changed(void (*change)(tkarts&))
{
    tkarts karts = kListedInPreOrder;
    change(karts);
    return karts;
}

const Difference kDifferences[] = {
    {"a name", Changed([](tkarts& k) { RenameSection(k, 2, "D"); })},
    {"a field", Changed([](tkarts& k) {
         k[1].fields.push_back({"login", "x", 0});
     })},
    {"an attribute", Changed([](tkarts& k) {
         k[0].fields = {{"", "", 1}};
     })},
    {"notes", Changed([](tkarts& k) { SetSectionNotes(k, 3, "n"); })},
    {"an expanded bit", Changed([](tkarts& k) { k[0].expanded = 1; })},
    {"a place: C top-level", Changed([](tkarts& k) { k[1].parent = 0; })},
    {"the order of siblings", {Section(1, 0, "B"), Section(2, 0, "A"), Section(3, 2, "C")}},
    {"a section more", Changed([](tkarts& k) { AddSection(k, 3); })},
};

class TreeDifference : public testing::TestWithParam<Difference>
{
};

TEST_P(TreeDifference, MakesAnotherTree)
{
    EXPECT_FALSE(SameTree(kListedInStoreOrder, GetParam().other)) << GetParam().what;
    EXPECT_FALSE(SameTree(GetParam().other, kListedInStoreOrder)) << GetParam().what;
}

INSTANTIATE_TEST_SUITE_P(SameTree, TreeDifference, testing::ValuesIn(kDifferences));

TEST(ReadStoreTree, PreOrderVisitsEachBranchBeforeTheNextSibling)
{
    const StoreTree tree = ReadStoreTree(kListedInStoreOrder);
    EXPECT_EQ(tree.parent, (std::vector<std::int32_t>{StoreTree::kTopLevel, StoreTree::kTopLevel, 0}));
    EXPECT_EQ(PreOrder(tree), (std::vector<std::int32_t>{0, 2, 1}));
}

TEST(ReadStoreTree, ADamagedStoreHangsLikeTheTreeShowsIt)
{
    // Id 2 twice: the section tree hangs C under the first section with that id; D names an id that
    // comes later and gets no node, so it is read as top-level, E under it as its child... D's id 9 is
    // no node's data either, so E is top-level too.
    const tkarts damaged = {Section(1, 0, "A"), Section(2, 1, "B"), Section(2, 0, "B2"),
                            Section(4, 2, "C"), Section(9, 7, "D"), Section(6, 9, "E")};
    EXPECT_FALSE(IsSoundStore(damaged));
    const StoreTree tree = ReadStoreTree(damaged);
    EXPECT_EQ(tree.parent, (std::vector<std::int32_t>{StoreTree::kTopLevel, 0, StoreTree::kTopLevel, 1,
                                                      StoreTree::kTopLevel, StoreTree::kTopLevel}));
    EXPECT_EQ(tree.topLevel, (std::vector<std::int32_t>{0, 2, 4, 5}));
}

TEST(IsSoundStore, NeedsIdsInPlaceAndParentsFirst)
{
    EXPECT_TRUE(IsSoundStore(kListedInStoreOrder));
    EXPECT_TRUE(IsSoundStore({}));
    EXPECT_FALSE(IsSoundStore({Section(1, 1, "self")}));
    EXPECT_FALSE(IsSoundStore({Section(1, 0, "A"), Section(3, 0, "gap")}));
    EXPECT_FALSE(IsSoundStore({Section(1, 2, "later parent"), Section(2, 0, "B")}));
    EXPECT_FALSE(IsSoundStore({Section(1, -1, "negative parent")}));
}
} // namespace
