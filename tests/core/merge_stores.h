#pragma once

#include "core/store.h"

#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

// One section of a small store written by hand: its path of names from the top ("A/B" is a B under the
// latest A written so far), its card, notes and expanded bit.
struct Row
{
    Row(std::string path_, std::vector<tzapkart> fields_ = {}, std::string notes_ = {}, std::uint8_t expanded_ = 0)
        : path(std::move(path_)), fields(std::move(fields_)), notes(std::move(notes_)), expanded(expanded_)
    {
    }

    std::string path;
    std::vector<tzapkart> fields;
    std::string notes;
    std::uint8_t expanded = 0;
};

// The rows as a sound store, in row order.
tkarts StoreOf(const std::vector<Row>& rows);
// The store one section a line, indented by depth, for failure messages.
std::string Describe(const tkarts& karts);

// Where a section or field stands for the merge: names, each with how many earlier siblings (or earlier
// fields) share it. Worked out here straight from parent ids, apart from the merge's own tables.
using NamePlace = std::pair<std::string, int>;
using SectionPath = std::vector<NamePlace>;
std::map<SectionPath, const tkart*> SectionsByPath(const tkarts& karts);
std::map<NamePlace, const tzapkart*> FieldsByPlace(const tkart& section);

// Small random stores full of repeated names and texts, and random edits of them through the store's own
// operations; the same seed gives the same stores.
class RandomStores
{
public:
    explicit RandomStores(std::uint32_t seed) : random_(seed) {}

    tkarts Store();
    // `karts` after a few edits of the kinds a user makes: add, delete, rename, change a card, notes,
    // attribute bits or expanded bit.
    tkarts Edited(tkarts karts);

private:
    int Below(int count) { return std::uniform_int_distribution<int>(0, count - 1)(random_); }
    template <std::size_t N> const char* Pick(const char* const (&choices)[N]) { return choices[Below(N)]; }
    std::int32_t AnyId(const tkarts& karts) { return Below(static_cast<int>(karts.size())) + 1; }
    void Edit(tkarts& karts);
    tzapkart Field();

    std::mt19937 random_;
};
