#include "store_json.h"

#include <nlohmann/json.hpp>

namespace {
using Json = nlohmann::ordered_json;

Json FieldToJson(const tzapkart& field)
{
    Json json;
    json["name"] = field.name;
    json["value"] = field.value;
    json["attr"] = field.attr;
    return json;
}

Json SectionToJson(const tkart& section)
{
    Json fields = Json::array();
    for (const tzapkart& field : section.fields)
        fields.push_back(FieldToJson(field));
    Json json;
    json["id"] = section.id;
    json["parent"] = section.parent;
    json["name"] = section.name;
    json["expanded"] = section.expanded != 0;
    json["notes"] = section.notes;
    json["fields"] = std::move(fields);
    return json;
}
} // namespace

StoreJsonText StoreToJson(const tkarts& karts)
{
    Json sections = Json::array();
    for (const tkart& section : karts)
        sections.push_back(SectionToJson(section));
    Json root;
    root["sections"] = std::move(sections);

    constexpr int indent = 2;
    constexpr bool ensureAscii = false;
    StoreJsonText result;
    try
    {
        result.text = root.dump(indent, ' ', ensureAscii, Json::error_handler_t::strict);
    }
    catch (const Json::type_error&)
    {
        // Only invalid UTF-8 makes the strict dump fail; say so once, then replace those bytes.
        result.text = root.dump(indent, ' ', ensureAscii, Json::error_handler_t::replace);
        result.replacedInvalidUtf8 = true;
    }
    return result;
}
