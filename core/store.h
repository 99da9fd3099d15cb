#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One card field: a label, a value and attribute bits (bit 0 hidden, bit 1 hyperlink;
// the other bits carry no meaning but survive load and save unchanged).
struct tzapkart
{
    std::string name;
    std::string value;
    std::uint8_t attr = 0;

    bool operator==(const tzapkart&) const = default;
};

// One section. In a sound store `id` is the position + 1 and `parent` is 0 or an earlier id;
// a damaged file may break both, and nothing here repairs that.
struct tkart
{
    std::int32_t parent = 0;
    std::int32_t id = 0;
    std::string name;
    std::vector<tzapkart> fields;
    std::string notes;
    std::uint8_t expanded = 0;

    bool operator==(const tkart&) const = default;
};

using tkarts = std::vector<tkart>;

inline constexpr std::uint8_t kAttrHidden = 1;
inline constexpr std::uint8_t kAttrHyperlink = 2;

// Sections are addressed by id (position + 1); field positions count from 0.
// Callers pass ids of existing sections and positions inside the card.
int AddSection(tkarts& karts, std::int32_t parent);
void DeleteSection(tkarts& karts, std::int32_t id);
void RenameSection(tkarts& karts, std::int32_t id, const std::string& text);
void SetSectionExpanded(tkarts& karts, std::int32_t id, bool expanded);
void SetSectionNotes(tkarts& karts, std::int32_t id, const std::string& text);
void ResizeFields(tkarts& karts, std::int32_t id, int count);
void SetFieldText(tkarts& karts, std::int32_t id, int k, const std::string& name, const std::string& value);
void SetFieldAttr(tkarts& karts, std::int32_t id, int k, std::uint8_t bits);
void RemoveField(tkarts& karts, std::int32_t id, int k);

// Overwrites every text of the store and empties it: a copy of the store holds the database's secrets.
void WipeStore(tkarts& karts);

// The body has no escaping, so a line break inside a name or value would shift every following line.
std::string WithoutLineBreaks(std::string text);

// The section an id names; `id` must name one (see IsSectionId).
const tkart& SectionById(const tkarts& karts, std::int32_t id);

// Whether `id` names a record of the store (ids of a damaged store's tree nodes may not).
bool IsSectionId(const tkarts& karts, std::int32_t id);
