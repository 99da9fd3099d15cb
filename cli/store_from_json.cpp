#include "store_json.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <optional>

namespace {
using Json = nlohmann::json;

std::string Quoted(const std::string& key)
{
    return "\"" + key + "\"";
}

// Integers beyond the signed 64-bit range, fractions and other types give nothing.
std::optional<std::int64_t> AsInt64(const Json& value)
{
    if (value.is_number_unsigned())
    {
        const auto number = value.get<std::uint64_t>();
        if (number > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            return std::nullopt;
        return static_cast<std::int64_t>(number);
    }
    if (value.is_number_integer())
        return value.get<std::int64_t>();
    return std::nullopt;
}

// Reads the keys of one JSON object, each checked for its type, and refuses keys it does not know,
// so an unexpected key is reported instead of silently dropped. `where` prefixes every message.
class ObjectReader
{
public:
    ObjectReader(const Json& object, std::string where, std::initializer_list<const char*> keys)
        : object_(object), where_(std::move(where))
    {
        if (!object_.is_object())
            Fail(std::string("must be an object, found ") + object_.type_name());
        for (const char* key : keys)
            if (!object_.contains(key))
                Fail("missing " + Quoted(key));
        for (const auto& item : object_.items())
        {
            const std::string& key = item.key();
            if (std::find_if(keys.begin(), keys.end(), [&](const char* known) { return key == known; }) == keys.end())
                Fail("unknown key " + Quoted(key));
        }
    }

    std::string Text(const char* key) const
    {
        const Json& value = Typed(key, &Json::is_string, "a string");
        return value.get<std::string>();
    }

    // Names and values are single lines: the database body has no escaping for a line break.
    std::string Line(const char* key) const
    {
        std::string text = Text(key);
        if (text.find_first_of("\r\n") != std::string::npos)
            Fail(Quoted(key) + " holds a line break (CR or LF)");
        return text;
    }

    bool Boolean(const char* key) const { return Typed(key, &Json::is_boolean, "a boolean").get<bool>(); }

    const Json& Array(const char* key) const { return Typed(key, &Json::is_array, "an array"); }

    // An integer from `low` to `high`; `rule` says which values are allowed.
    std::int64_t Integer(const char* key, std::int64_t low, std::int64_t high, const std::string& rule) const
    {
        const Json& value = object_.at(key);
        const std::optional<std::int64_t> number = AsInt64(value);
        // A number is shown as found; any other value is named by its type only, since it may be a secret.
        if (!number || *number < low || *number > high)
            Fail(Quoted(key) + " must be " + rule + ", found " +
                 (value.is_number() ? value.dump() : value.type_name()));
        return *number;
    }

    [[noreturn]] void Fail(const std::string& problem) const { throw StoreJsonError(where_ + ": " + problem); }

private:
    const Json& Typed(const char* key, bool (Json::*is)() const noexcept, const char* kind) const
    {
        const Json& value = object_.at(key);
        if (!(value.*is)())
            Fail(Quoted(key) + " must be " + kind + ", found " + value.type_name());
        return value;
    }

    const Json& object_;
    std::string where_;
};

// The parser quotes the bytes it read last; they may be part of a secret (or not even UTF-8),
// so the message keeps only the position and the reason.
std::string WithoutEchoedInput(std::string message)
{
    const auto echo = message.find("; last read: ");
    if (echo != std::string::npos)
        message.erase(echo);
    return message;
}

// The deepest the store's form nests: the top level, "sections", a section, "fields", a field.
constexpr int kFormDepth = 5;

// The parser walks any nesting without recursion, but printing or comparing the value it builds
// recurses once per level, and some ten thousand levels overflow the stack; so deeper input is
// refused while it is read, before anything of it is kept.
Json ParseWithinFormDepth(std::string_view text)
{
    const auto refuseDeeper = [](int depth, Json::parse_event_t event, Json&) {
        const bool opens = event == Json::parse_event_t::object_start || event == Json::parse_event_t::array_start;
        if (opens && depth >= kFormDepth)
            throw StoreJsonError("JSON nested deeper than the store's form (at most " + std::to_string(kFormDepth) +
                                 " levels: top level, sections, section, fields, field)");
        return true;
    };
    return Json::parse(text, refuseDeeper);
}

std::string SectionPlace(std::size_t k)
{
    return "section " + std::to_string(k);
}

tzapkart FieldFromJson(const Json& json, const std::string& where)
{
    const ObjectReader reader(json, where, {"name", "value", "attr"});
    tzapkart field;
    field.name = reader.Line("name");
    field.value = reader.Line("value");
    field.attr = static_cast<std::uint8_t>(reader.Integer("attr", 0, 255, "an integer from 0 to 255"));
    return field;
}

// Section k (from 1) must carry id k and a parent that is 0 or an earlier id.
tkart SectionFromJson(const Json& json, std::int32_t k)
{
    const std::string where = SectionPlace(static_cast<std::size_t>(k));
    const ObjectReader reader(json, where, {"id", "parent", "name", "expanded", "notes", "fields"});
    tkart section;
    section.id = static_cast<std::int32_t>(reader.Integer("id", k, k, std::to_string(k) + " (ids run 1..N in order)"));
    const std::string parentRule = k == 1 ? std::string("0 (the first section has no earlier one)")
                                          : "0 or an earlier id (0.." + std::to_string(k - 1) + ")";
    section.parent = static_cast<std::int32_t>(reader.Integer("parent", 0, k - 1, parentRule));
    section.name = reader.Line("name");
    section.expanded = reader.Boolean("expanded") ? 1 : 0;
    section.notes = reader.Text("notes");
    const Json& fields = reader.Array("fields");
    section.fields.reserve(fields.size());
    for (std::size_t j = 0; j < fields.size(); ++j)
        section.fields.push_back(FieldFromJson(fields[j], where + ", field " + std::to_string(j + 1)));
    return section;
}
} // namespace

tkarts StoreFromJson(std::string_view text)
{
    Json root;
    try
    {
        root = ParseWithinFormDepth(text);
    }
    catch (const Json::exception& error)
    {
        throw StoreJsonError(WithoutEchoedInput(error.what()));
    }
    const ObjectReader reader(root, "top level", {"sections"});
    const Json& sections = reader.Array("sections");
    if (sections.size() > static_cast<std::size_t>(INT32_MAX))
        reader.Fail("too many sections");
    tkarts karts;
    karts.reserve(sections.size());
    for (std::size_t index = 0; index < sections.size(); ++index)
        karts.push_back(SectionFromJson(sections[index], static_cast<std::int32_t>(index + 1)));
    return karts;
}
