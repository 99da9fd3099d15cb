/*
 * Holds the rules of the store's JSON form as tables and small lookups, which the parsing side
 * consults for keys and values. JsonKeysOf gives the keys an object may hold, JsonRangeOf the
 * limits of an integer, and JsonExpectation the words for a refusal. IntegerRule phrases the same
 * limits that JsonRangeOf returns, so the two must change together.
 */
#include "cli/store_json_form.h"

namespace {
constexpr JsonFormKey kTopKeys[] = {{"sections", JsonSlot::Sections}};
// A key's index here is its bit in the reader's 32-bit mask of keys seen, so a table can hold at
// most 32.
constexpr JsonFormKey kSectionKeys[] = {
    {"id", JsonSlot::Id},
    {"parent", JsonSlot::Parent},
    {"name", JsonSlot::SectionName},
    {"expanded", JsonSlot::Expanded},
    {"notes", JsonSlot::Notes},
    {"fields", JsonSlot::Fields},
};
constexpr JsonFormKey kFieldKeys[] = {
    {"name", JsonSlot::FieldName}, {"value", JsonSlot::FieldValue}, {"attr", JsonSlot::Attr}};

std::string IntegerRule(JsonSlot slot, std::int64_t k)
{
    switch (slot)
    {
    case JsonSlot::Id:
        return std::to_string(k) + " (ids run 1..N in order)";
    case JsonSlot::Parent:
        return k == 1 ? std::string("0 (the first section has no earlier one)")
                      : "0 or an earlier id (0.." + std::to_string(k - 1) + ")";
    default:
        return "an integer from 0 to 255";
    }
}
} // namespace

std::span<const JsonFormKey> JsonKeysOf(JsonSlot object)
{
    switch (object)
    {
    case JsonSlot::Top:
        return kTopKeys;
    case JsonSlot::Section:
        return kSectionKeys;
    default:
        return kFieldKeys;
    }
}

std::string_view JsonKeyName(JsonSlot slot)
{
    // "name" stands in two tables under different slots, so the search goes by slot and finds one
    // key.
    for (const JsonSlot object : {JsonSlot::Top, JsonSlot::Section, JsonSlot::Field})
        for (const JsonFormKey& key : JsonKeysOf(object))
            if (key.slot == slot)
                return key.name;
    return {};
}

bool IsJsonText(JsonSlot slot)
{
    return slot == JsonSlot::SectionName || slot == JsonSlot::Notes || slot == JsonSlot::FieldName ||
           slot == JsonSlot::FieldValue;
}

bool IsJsonInteger(JsonSlot slot)
{
    return slot == JsonSlot::Id || slot == JsonSlot::Parent || slot == JsonSlot::Attr;
}

JsonIntegerRange JsonRangeOf(JsonSlot slot, std::int64_t k)
{
    switch (slot)
    {
    case JsonSlot::Id:
        return {k, k};
    case JsonSlot::Parent:
        // Section 1 gets 0..0 and section 4 gets 0..3, which rules out cycles among parents.
        return {0, k - 1};
    default:
        return {0, 255};
    }
}

std::string JsonExpectation(JsonSlot slot, std::int64_t k)
{
    if (slot == JsonSlot::Top || slot == JsonSlot::Section || slot == JsonSlot::Field)
        return "must be an object";
    std::string must = Quoted(JsonKeyName(slot)) + " must be ";
    if (IsJsonInteger(slot))
        return must + IntegerRule(slot, k);
    if (IsJsonText(slot))
        return must + "a string";
    // What is left here is the boolean and the two lists.
    return must + (slot == JsonSlot::Expanded ? "a boolean" : "an array");
}

std::string Quoted(std::string_view key)
{
    std::string quoted(1, '"');
    quoted.append(key).push_back('"');
    return quoted;
}
