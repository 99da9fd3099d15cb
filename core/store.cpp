#include "core/store.h"

#include <openssl/crypto.h>

#include <algorithm>
#include <unordered_map>

namespace {
tkart& Section(tkarts& karts, std::int32_t id)
{
    return karts[static_cast<std::size_t>(id) - 1];
}

// A sound store numbers the moved records id = position + 1; then each parent drops by one at most.
bool MovedIdsAreContiguous(const tkarts& karts, std::size_t first)
{
    for (std::size_t k = first; k < karts.size(); ++k)
        if (karts[k].id != static_cast<std::int32_t>(k + 1))
            return false;
    return true;
}

// The renumbering, record by record, compares a later record's parent with the old id of every
// record moved before it, in order, and decrements it at each match. In a damaged store ids may
// repeat or run backwards, so a parent can drop more than once: follow the matches through an
// index of where each id stands instead of rescanning the store for every record.
void RenumberDamagedParents(tkarts& karts, std::size_t d)
{
    const std::size_t n = karts.size();
    std::unordered_map<std::int32_t, std::vector<std::size_t>> positionsOfId;
    for (std::size_t k = d; k + 1 < n; ++k)
        positionsOfId[karts[k].id].push_back(k);

    for (std::size_t j = d + 1; j < n; ++j)
    {
        std::int32_t parent = karts[j].parent;
        std::size_t from = d;
        for (;;)
        {
            const auto found = positionsOfId.find(parent);
            if (found == positionsOfId.end())
                break;
            const auto& positions = found->second;
            const auto next = std::lower_bound(positions.begin(), positions.end(), from);
            if (next == positions.end() || *next >= j)
                break;
            --parent;
            from = *next + 1;
        }
        karts[j].parent = parent;
    }
}
} // namespace

const tkart& SectionById(const tkarts& karts, std::int32_t id)
{
    return karts[static_cast<std::size_t>(id) - 1];
}

bool IsSectionId(const tkarts& karts, std::int32_t id)
{
    return id >= 1 && static_cast<std::size_t>(id) <= karts.size();
}

std::string WithoutLineBreaks(std::string text)
{
    std::replace(text.begin(), text.end(), '\r', ' ');
    std::replace(text.begin(), text.end(), '\n', ' ');
    return text;
}

int AddSection(tkarts& karts, std::int32_t parent)
{
    tkart& added = karts.emplace_back();
    added.id = static_cast<std::int32_t>(karts.size());
    added.name = "Новый";
    added.fields.resize(1);
    added.parent = parent;
    return added.id;
}

void DeleteSection(tkarts& karts, std::int32_t id)
{
    if (!IsSectionId(karts, id))
        return;
    const std::size_t d = static_cast<std::size_t>(id);
    if (!MovedIdsAreContiguous(karts, d))
    {
        RenumberDamagedParents(karts, d);
        for (std::size_t k = d; k < karts.size(); ++k)
            --karts[k].id;
        karts.erase(karts.begin() + static_cast<std::ptrdiff_t>(d - 1));
        return;
    }
    // Every later record moves one place forward and takes its new id and parent on the way, so a
    // large store is walked once. A parent drops when it named a record that moved before this one.
    for (std::size_t j = d; j < karts.size(); ++j)
    {
        tkart& moved = karts[j - 1] = std::move(karts[j]);
        --moved.id;
        if (moved.parent >= id + 1 && moved.parent <= static_cast<std::int32_t>(j))
            --moved.parent;
    }
    karts.pop_back();
}

void RenameSection(tkarts& karts, std::int32_t id, const std::string& text)
{
    Section(karts, id).name = WithoutLineBreaks(text);
}

void SetSectionExpanded(tkarts& karts, std::int32_t id, bool expanded)
{
    Section(karts, id).expanded = expanded ? 1 : 0;
}

void SetSectionNotes(tkarts& karts, std::int32_t id, const std::string& text)
{
    Section(karts, id).notes = text;
}

void ResizeFields(tkarts& karts, std::int32_t id, int count)
{
    Section(karts, id).fields.resize(static_cast<std::size_t>(std::max(count, 0)));
}

void SetFieldText(tkarts& karts, std::int32_t id, int k, const std::string& name, const std::string& value)
{
    tzapkart& field = Section(karts, id).fields[static_cast<std::size_t>(k)];
    field.name = WithoutLineBreaks(name);
    field.value = WithoutLineBreaks(value);
}

void SetFieldAttr(tkarts& karts, std::int32_t id, int k, std::uint8_t bits)
{
    Section(karts, id).fields[static_cast<std::size_t>(k)].attr = bits;
}

void RemoveField(tkarts& karts, std::int32_t id, int k)
{
    auto& fields = Section(karts, id).fields;
    if (fields.size() > 1)
    {
        fields.erase(fields.begin() + k);
    }
    else if (fields.size() == 1)
    {
        fields[0].name.clear();
        fields[0].value.clear();
    }
}

void WipeStore(tkarts& karts)
{
    const auto wipe = [](std::string& text) { OPENSSL_cleanse(text.data(), text.size()); };
    for (tkart& section : karts)
    {
        wipe(section.name);
        wipe(section.notes);
        for (tzapkart& field : section.fields)
        {
            wipe(field.name);
            wipe(field.value);
        }
    }
    karts.clear();
}
