/*
 * Holds ComputeTreeShape, which places the sections of a store as nodes in a tree, to the result
 * of a plain search. ReferenceShape does that search over real nodes, and its list must equal the
 * computed one in order, parents and expanded marks. A table of small stores states the nodes by
 * hand and checks both. Random stores from fixed seeds, damaged, sound and deep, then compare the
 * two with each other.
 */
#include "core/tree_shape.h"

#include "store_rows.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

// Stands outside the unnamed namespace because std::vector's comparison finds it only through the
// namespace of the type.
bool operator==(const TreeShape::Node& a, const TreeShape::Node& b)
{
    return a.section == b.section && a.parent == b.parent && a.expanded == b.expanded;
}

void PrintTo(const TreeShape::Node& node, std::ostream* out)
{
    *out << "{section " << node.section << ", under " << node.parent << (node.expanded ? ", expanded}" : "}");
}

namespace {

// The placement exactly as the tree view does it: build real nodes and, for every section, walk
// them top to bottom looking for the first whose data equals the parent.
std::vector<TreeShape::Node> ReferenceShape(const tkarts& karts)
{
    struct RefNode
    {
        std::size_t section;
        // Index into `nodes`, or -1 for top-level. It goes into the shape as it is, so the
        // comparison relies on kTopLevel being -1.
        std::int32_t parent;
        std::vector<std::int32_t> children;
    };
    std::vector<RefNode> nodes;
    std::vector<std::int32_t> topLevel;
    auto add = [&](std::size_t section, std::int32_t parent) {
        const auto index = static_cast<std::int32_t>(nodes.size());
        // The node is appended before the parent's child list is looked up: growing `nodes` may
        // move its elements, and a reference taken earlier would dangle.
        nodes.push_back({section, parent, {}});
        (parent < 0 ? topLevel : nodes[static_cast<std::size_t>(parent)].children).push_back(index);
    };
    // Goes down into a node's children before its next sibling, so a match deep under an early
    // branch wins over one added sooner in a later branch. Gives -1 when no node matches.
    auto firstWithData = [&](std::int32_t data) {
        std::int32_t found = -1;
        std::function<bool(std::int32_t)> visit = [&](std::int32_t node) {
            if (karts[nodes[static_cast<std::size_t>(node)].section].id == data)
            {
                found = node;
                return true;
            }
            for (const std::int32_t child : nodes[static_cast<std::size_t>(node)].children)
                if (visit(child))
                    return true;
            return false;
        };
        for (const std::int32_t root : topLevel)
            if (visit(root))
                break;
        return found;
    };

    for (std::size_t position = 0; position < karts.size(); ++position)
    {
        // The first section is top-level whatever its parent says, and parent 0 is never searched
        // for, even when a section has id 0.
        if (position == 0 || karts[position].parent == 0)
        {
            add(position, -1);
            continue;
        }
        // The search runs before the section has a node, so it cannot find itself. Without a match
        // it gets no node, and later sections that name it get none either unless another node has
        // the same id.
        const std::int32_t parent = firstWithData(karts[position].parent);
        if (parent >= 0)
            add(position, parent);
    }

    std::vector<TreeShape::Node> shape;
    for (const RefNode& node : nodes)
    {
        const std::int32_t data = karts[node.section].id;
        // The flag comes from the section at position id - 1, which in a damaged store need not be
        // the node's own. The test for 1 or more comes first, since the cast would turn a negative
        // id into a huge number.
        const bool sectionExpanded = data >= 1 && static_cast<std::size_t>(data) <= karts.size() &&
                                     karts[static_cast<std::size_t>(data) - 1].expanded == 1;
        shape.push_back({node.section, node.parent, !node.children.empty() && sectionExpanded});
    }
    return shape;
}

struct ShapeCase
{
    const char* what;
    std::vector<SectionRow> store;
    // `section` is a position in the store and `parent` an index in this list; the two numberings
    // part as soon as a section gets no node.
    std::vector<TreeShape::Node> nodes;
};

void PrintTo(const ShapeCase& shapeCase, std::ostream* out)
{
    *out << shapeCase.what;
}

class TreeShapeCases : public ::testing::TestWithParam<ShapeCase>
{
};

TEST_P(TreeShapeCases, PlacesEverySectionByTheRule)
{
    const tkarts karts = StoreFromRows(GetParam().store);
    EXPECT_EQ(ComputeTreeShape(karts).nodes, GetParam().nodes);
    EXPECT_EQ(ComputeTreeShape(karts).nodes, ReferenceShape(karts));
}

constexpr std::int32_t kTop = TreeShape::kTopLevel;

// In "a repeated id under an earlier node" the last section looks for id 2. Top-level node 1 has
// it, but the walk meets node 2 first, below node 0, so the section hangs under node 2.
INSTANTIATE_TEST_SUITE_P(
    Stores, TreeShapeCases,
    ::testing::Values(
        ShapeCase{"empty store", {}, {}},
        ShapeCase{"A..E: two branches, expanded where flagged and not on leaves",
                  {{1, 0, "", 1}, {2, 1, "", 1}, {3, 0, "", 1}, {4, 3, "", 0}, {5, 4, "", 1}},
                  {{0, kTop, true}, {1, 0, false}, {2, kTop, true}, {3, 2, false}, {4, 3, false}}},
        ShapeCase{"the first section is top-level whatever its parent", {{1, 7}, {2, 1}}, {{0, kTop}, {1, 0}}},
        ShapeCase{"a section naming itself, and its children, get no node",
                  {{1, 0}, {2, 2}, {3, 2}, {4, 1}},
                  {{0, kTop}, {3, 0}}},
        ShapeCase{"a parent that comes later gives no node", {{1, 0}, {2, 3}, {3, 1}}, {{0, kTop}, {2, 0}}},
        ShapeCase{"a missing or negative parent gives no node", {{1, 0}, {2, 9}, {3, -1}, {4, 1}}, {{0, kTop}, {3, 0}}},
        ShapeCase{"a repeated id under an earlier node becomes the first with that data",
                  {{1, 0}, {2, 0}, {2, 1}, {3, 2}},
                  {{0, kTop}, {1, kTop}, {2, 0}, {3, 2}}},
        ShapeCase{"a repeated id further down does not take over",
                  {{1, 0}, {2, 1}, {2, 2}, {3, 2}},
                  {{0, kTop}, {1, 0}, {2, 1}, {3, 1}}},
        ShapeCase{"sections with id 0 and parent 0 are top-level; nothing finds them",
                  {{0, 0}, {0, 0}, {2, 0}},
                  {{0, kTop}, {1, kTop}, {2, kTop}}},
        ShapeCase{"expanded comes from the section the data names",
                  {{2, 0, "", 0}, {1, 0, "", 1}, {3, 2, "", 1}},
                  {{0, kTop, true}, {1, kTop, false}, {2, 0, false}}},
        ShapeCase{"data naming no section leaves the node collapsed",
                  {{5, 0, "", 1}, {6, 5, "", 1}},
                  {{0, kTop, false}, {1, 0, false}}}));

// Random stores from a tiny pool of ids and parents, so that repeats, self parents, later parents
// and missing parents are frequent, at depths where the ancestor climbing has work to do.
tkarts RandomDamagedStore(std::mt19937& random, std::size_t count, std::int32_t idRange)
{
    std::uniform_int_distribution<std::int32_t> value(-1, idRange);
    std::uniform_int_distribution<int> flag(0, 1);
    tkarts karts;
    for (std::size_t k = 0; k < count; ++k)
    {
        tkart& section = karts.emplace_back();
        section.id = value(random);
        // About half of the parents are raised to at least 1, so that fewer sections are top-level
        // by parent 0 and more go through the search.
        section.parent = flag(random) ? value(random) : std::max(value(random), 1);
        section.expanded = static_cast<std::uint8_t>(flag(random));
    }
    return karts;
}

// Sound stores as the program makes them: every section added under 0 or an existing id.
tkarts RandomSoundStore(std::mt19937& random, std::size_t count)
{
    tkarts karts;
    for (std::size_t k = 0; k < count; ++k)
    {
        // Ids run from 1 to the current size, so this range, which grows with the store, gives 0
        // or an existing section.
        std::uniform_int_distribution<std::int32_t> parent(0, static_cast<std::int32_t>(karts.size()));
        const int id = AddSection(karts, parent(random));
        karts[static_cast<std::size_t>(id) - 1].expanded = static_cast<std::uint8_t>(random() % 2);
    }
    return karts;
}

TEST(TreeShape, MatchesTheNodeByNodeSearchOnRandomDamagedStores)
{
    std::mt19937 random(20240611);
    for (int round = 0; round < 4000; ++round)
    {
        const std::size_t count = 1 + random() % 60;
        const auto idRange = static_cast<std::int32_t>(1 + random() % 8);
        const tkarts karts = RandomDamagedStore(random, count, idRange);
        ASSERT_EQ(ComputeTreeShape(karts).nodes, ReferenceShape(karts)) << "round " << round;
    }
}

TEST(TreeShape, MatchesTheNodeByNodeSearchOnRandomSoundStores)
{
    std::mt19937 random(7);
    for (int round = 0; round < 500; ++round)
    {
        const tkarts karts = RandomSoundStore(random, 1 + random() % 200);
        const TreeShape shape = ComputeTreeShape(karts);
        ASSERT_EQ(shape.nodes.size(), karts.size()) << "a sound store shows every section";
        ASSERT_EQ(shape.nodes, ReferenceShape(karts)) << "round " << round;
    }
}

// Long chains of repeated ids make the first-node comparison climb far before the branches part.
TEST(TreeShape, MatchesTheNodeByNodeSearchOnDeepBranchesWithRepeatedIds)
{
    std::mt19937 random(99);
    for (int round = 0; round < 40; ++round)
    {
        tkarts karts;
        const std::size_t depth = 50 + random() % 150;
        // Parent k and id k + 1 make a chain, each section below the one before it, 50 to 199
        // deep.
        for (std::size_t k = 0; k < depth; ++k)
            karts.push_back({static_cast<std::int32_t>(k), static_cast<std::int32_t>(k + 1), "", {}, "", 1});
        // Ids and parents are drawn from -1 to `depth`, so the positive ids repeat those of the
        // chain and the positive parents hang sections at many levels.
        const tkarts tail = RandomDamagedStore(random, 100, static_cast<std::int32_t>(depth));
        karts.insert(karts.end(), tail.begin(), tail.end());
        ASSERT_EQ(ComputeTreeShape(karts).nodes, ReferenceShape(karts)) << "round " << round;
    }
}
} // namespace
