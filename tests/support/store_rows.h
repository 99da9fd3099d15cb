#pragma once

#include "core/store.h"

#include <cstdint>
#include <string>
#include <vector>

// One section of a hand-written store: ids and parents as given, so a table can also write damaged stores.
struct SectionRow
{
    std::int32_t id;
    std::int32_t parent;
    std::string name = {};
    std::uint8_t expanded = 0;
};

// Every section gets a card and notes made from its name, so a test sees whether whole records move.
inline tkarts StoreFromRows(const std::vector<SectionRow>& rows)
{
    tkarts karts;
    for (const SectionRow& row : rows)
    {
        tkart& section = karts.emplace_back();
        section.id = row.id;
        section.parent = row.parent;
        section.name = row.name;
        section.fields = {{row.name + " login", row.name + " value", 1}, {"url", row.name + ".example", 2}};
        section.notes = row.name + " notes\r\n";
        section.expanded = row.expanded;
    }
    return karts;
}
