#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// The store's JSON form as the reader checks it: the keys of each object and what each value must be.

// A place in the form a value can stand at: the top-level object, the sections list, a section or one of
// its keys, the fields list, a field or one of its keys.
enum class JsonSlot
{
    Top,
    Sections,
    Section,
    Id,
    Parent,
    SectionName,
    Expanded,
    Notes,
    Fields,
    Field,
    FieldName,
    FieldValue,
    Attr,
};

struct JsonFormKey
{
    std::string_view name;
    JsonSlot slot;
};

// The deepest the form nests: the top level, "sections", a section, "fields", a field.
inline constexpr int kJsonFormDepth = 5;

// The keys of the object at `object` (Top, Section or Field), in the order a missing one is reported.
std::span<const JsonFormKey> JsonKeysOf(JsonSlot object);

// The key a value at `slot` stands under; empty for the top level and the list elements.
std::string_view JsonKeyName(JsonSlot slot);

bool IsJsonText(JsonSlot slot);    // a string: the names, the notes and the values
bool IsJsonInteger(JsonSlot slot); // an integer in a range: ids, parents and attributes

struct JsonIntegerRange
{
    std::int64_t low = 0;
    std::int64_t high = 0;
};

// The values an integer key takes in section `k` (counting from 1).
JsonIntegerRange JsonRangeOf(JsonSlot slot, std::int64_t k);

// What a value at `slot` in section `k` must be, e.g. "\"parent\" must be 0 or an earlier id (0..2)".
std::string JsonExpectation(JsonSlot slot, std::int64_t k);

std::string Quoted(std::string_view key);
