/*
 * Builds, prints, indexes and randomly edits small stores for checking a merge. StoreOf turns
 * handwritten rows into a store, SectionsByPath and FieldsByPlace give sections and fields keys
 * that do not depend on ids, and RandomStores makes a store and then an edited copy of it. The
 * code relies on ids running 1, 2, 3 in vector order with each parent before its children.
 */
#include "merge_stores.h"

#include <sstream>

namespace {
// Turns an id into its index. Id 0 stands for the top level and must not come here, as the
// subtraction would wrap to the largest size_t.
std::size_t At(std::int32_t id)
{
    return static_cast<std::size_t>(id) - 1;
}

// The recursion ends because a parent's id is smaller than its child's.
int Depth(const tkarts& karts, const tkart& section)
{
    return section.parent == 0 ? 0 : 1 + Depth(karts, karts[At(section.parent)]);
}

// The doubled entries make clashes frequent: half of all picks give "Новый", and half of the field
// names are empty.
const char* const kSectionNames[] = {"Новый", "Новый", "a", "b"};
const char* const kFieldNames[] = {"", "", "login", "url"};
const char* const kValues[] = {"", "1", "2", "секрет"};
const char* const kNotes[] = {"", "n1\r\n", "n1\r\nn2\r\n", "n3"};
} // namespace

tkarts StoreOf(const std::vector<Row>& rows)
{
    tkarts karts;
    std::map<std::string, std::int32_t> latest; // path -> id of the latest section written there
    for (const Row& row : rows)
    {
        const std::size_t slash = row.path.rfind('/');
        // "A/B/C" splits at its last slash into the parent "A/B" and the name "C". A parent path
        // not written in an earlier row makes at() throw std::out_of_range.
        const std::int32_t parent = slash == std::string::npos ? 0 : latest.at(row.path.substr(0, slash));
        tkart& section = karts.emplace_back();
        section.id = static_cast<std::int32_t>(karts.size());
        section.parent = parent;
        section.name = slash == std::string::npos ? row.path : row.path.substr(slash + 1);
        section.fields = row.fields;
        section.notes = row.notes;
        section.expanded = row.expanded;
        // A repeated path takes over the entry: after the rows A, A, A/B, the B lies under section
        // 2.
        latest[row.path] = section.id;
    }
    return karts;
}

std::string Describe(const tkarts& karts)
{
    std::ostringstream text;
    for (const tkart& section : karts)
    {
        text << '\n'
             << std::string(2 * static_cast<std::size_t>(Depth(karts, section)), ' ') << section.id << ':'
             << section.parent << " \"" << section.name << "\" [";
        // Printed through int, since a std::uint8_t would be streamed as a character.
        for (const tzapkart& field : section.fields)
            text << " \"" << field.name << "\"=\"" << field.value << "\"/" << int(field.attr);
        text << " ] notes \"" << section.notes << "\" expanded " << int(section.expanded);
    }
    return text.str();
}

// One pass is enough, because a parent's path is complete before its children are reached. Two top
// sections "a" with a "b" under the second give {a,0}, {a,1} and {a,1}{b,0}. The pointers lead
// into `karts`, which must outlive the map and keep its size.
std::map<SectionPath, const tkart*> SectionsByPath(const tkarts& karts)
{
    std::map<SectionPath, const tkart*> byPath;
    std::vector<SectionPath> pathOf(karts.size());
    for (std::size_t p = 0; p < karts.size(); ++p)
    {
        const tkart& section = karts[p];
        int earlier = 0;
        for (std::size_t q = 0; q < p; ++q)
            earlier += karts[q].parent == section.parent && karts[q].name == section.name;
        pathOf[p] = section.parent == 0 ? SectionPath{} : pathOf[At(section.parent)];
        pathOf[p].emplace_back(section.name, earlier);
        byPath[pathOf[p]] = &section;
    }
    return byPath;
}

std::map<NamePlace, const tzapkart*> FieldsByPlace(const tkart& section)
{
    std::map<NamePlace, const tzapkart*> byPlace;
    std::map<std::string, int> seen;
    // Fields login, url, login get the places {login,0}, {url,0} and {login,1}.
    for (const tzapkart& field : section.fields)
        byPlace[{field.name, seen[field.name]++}] = &field;
    return byPlace;
}

tzapkart RandomStores::Field()
{
    // Values in braces are evaluated left to right, so the three draws come in this order.
    return {Pick(kFieldNames), Pick(kValues), static_cast<std::uint8_t>(Below(4))};
}

tkarts RandomStores::Store()
{
    tkarts karts;
    const int count = Below(10);
    for (int k = 0; k < count; ++k)
    {
        // About a third of the sections go to the top. An empty store has to use 0, since AnyId
        // would have no id to draw from.
        const std::int32_t id = AddSection(karts, karts.empty() || Below(3) == 0 ? 0 : AnyId(karts));
        tkart& section = karts[At(id)];
        section.name = Pick(kSectionNames);
        // Drops whatever AddSection put there, so the section ends up with exactly the 0 to 3
        // fields drawn below.
        section.fields.clear();
        for (int f = Below(4); f > 0; --f)
            section.fields.push_back(Field());
        section.notes = Pick(kNotes);
        section.expanded = static_cast<std::uint8_t>(Below(2));
    }
    return karts;
}

void RandomStores::Edit(tkarts& karts)
{
    // An empty store can only take an addition. Otherwise 0 to 8 is drawn, and 8 reaches the
    // default branch.
    const int kind = karts.empty() ? 0 : Below(9);
    if (kind == 0)
    {
        const std::int32_t id = AddSection(karts, karts.empty() || Below(2) == 0 ? 0 : AnyId(karts));
        if (Below(2) == 0)
            SetFieldText(karts, id, 0, Pick(kFieldNames), Pick(kValues));
        return;
    }
    const std::int32_t id = AnyId(karts);
    tkart& section = karts[At(id)];
    const int fieldCount = static_cast<int>(section.fields.size());
    switch (kind)
    {
    case 1: {
        // Delete the last section of the branch, so only leaves go.
        std::int32_t leaf = id;
        // One forward pass ends at a leaf, because children follow their parents. With parents 0,
        // 1, 1, 3 for ids 1 to 4, a start at 1 moves to 2 and stays there.
        for (const tkart& later : karts)
            if (later.parent == leaf)
                leaf = later.id;
        DeleteSection(karts, leaf);
        break;
    }
    case 2:
        RenameSection(karts, id, Pick(kSectionNames));
        break;
    case 3:
        if (fieldCount > 0)
        {
            const int k = Below(fieldCount);
            SetFieldText(karts, id, k, section.fields[static_cast<std::size_t>(k)].name, Pick(kValues));
        }
        break;
    case 4:
        // The old count is the index of the field added here.
        ResizeFields(karts, id, fieldCount + 1);
        SetFieldText(karts, id, fieldCount, Pick(kFieldNames), Pick(kValues));
        break;
    case 5:
        if (fieldCount > 0)
            RemoveField(karts, id, Below(fieldCount));
        break;
    case 6:
        if (fieldCount > 0)
            SetFieldAttr(karts, id, Below(fieldCount), static_cast<std::uint8_t>(Below(4)));
        break;
    case 7:
        SetSectionNotes(karts, id, Pick(kNotes));
        break;
    default:
        SetSectionExpanded(karts, id, section.expanded == 0);
        break;
    }
}

// Takes a copy, so the caller keeps the unedited store to compare with. With 0 to 3 edits the
// result may equal the input.
tkarts RandomStores::Edited(tkarts karts)
{
    for (int edits = Below(4); edits > 0; --edits)
        Edit(karts);
    return karts;
}
