#include "cli/store_json.h"

#include <nlohmann/json.hpp>

namespace {
using Json = nlohmann::json;
using Serializer = nlohmann::detail::serializer<Json>;

// Writes the text straight from the store, laid out as the library prints a document with an indent
// of 2, so the bytes stay those of a printed document without building one.
class JsonTextWriter
{
public:
    explicit JsonTextWriter(std::string& out)
        : out_(out), strict_(nlohmann::detail::output_adapter<char>(out), ' ', Json::error_handler_t::strict),
          replacing_(nlohmann::detail::output_adapter<char>(out), ' ', Json::error_handler_t::replace),
          holder_(Json::value_t::string)
    {
    }

    bool replacedInvalidUtf8() const { return replacedInvalidUtf8_; }

    void Raw(std::string_view text) { out_.append(text); }

    void Number(long long number) { out_.append(std::to_string(number)); }

    // A string escaped by the library's own printer, so escapes and replacement match its dump.
    void String(const std::string& text)
    {
        holder_.get_ref<std::string&>().assign(text);
        const std::size_t before = out_.size();
        try
        {
            strict_.dump(holder_, false, false, 0);
        }
        catch (const Json::type_error&)
        {
            // Only invalid UTF-8 makes the strict printer fail; its bytes become U+FFFD.
            out_.resize(before);
            replacing_.dump(holder_, false, false, 0);
            replacedInvalidUtf8_ = true;
        }
    }

private:
    std::string& out_;
    Serializer strict_;
    Serializer replacing_;
    Json holder_; // a string value the printers take; reused so each text is only copied
    bool replacedInvalidUtf8_ = false;
};

// Every byte of the text but the escapes: the fixed parts of each section and field and their texts.
// Escapes are few (notes' line breaks), so an eighth more leaves room for them without a second pass.
std::size_t ExpectedSize(const tkarts& karts)
{
    constexpr std::size_t kSectionFrame = 160; // keys, indents, numbers and the boolean of a section
    constexpr std::size_t kFieldFrame = 80;
    std::size_t texts = 0;
    std::size_t frames = 32;
    for (const tkart& section : karts)
    {
        texts += section.name.size() + section.notes.size();
        frames += kSectionFrame + kFieldFrame * section.fields.size();
        for (const tzapkart& field : section.fields)
            texts += field.name.size() + field.value.size();
    }
    return frames + texts + texts / 8;
}

void WriteField(JsonTextWriter& json, const tzapkart& field)
{
    json.Raw("        {\n          \"name\": ");
    json.String(field.name);
    json.Raw(",\n          \"value\": ");
    json.String(field.value);
    json.Raw(",\n          \"attr\": ");
    json.Number(field.attr);
    json.Raw("\n        }");
}

void WriteSection(JsonTextWriter& json, const tkart& section)
{
    json.Raw("    {\n      \"id\": ");
    json.Number(section.id);
    json.Raw(",\n      \"parent\": ");
    json.Number(section.parent);
    json.Raw(",\n      \"name\": ");
    json.String(section.name);
    json.Raw(section.expanded != 0 ? ",\n      \"expanded\": true" : ",\n      \"expanded\": false");
    json.Raw(",\n      \"notes\": ");
    json.String(section.notes);
    json.Raw(",\n      \"fields\": [");
    for (std::size_t j = 0; j < section.fields.size(); ++j)
    {
        json.Raw(j == 0 ? "\n" : ",\n");
        WriteField(json, section.fields[j]);
    }
    json.Raw(section.fields.empty() ? "]" : "\n      ]");
    json.Raw("\n    }");
}
} // namespace

StoreJsonText StoreToJson(const tkarts& karts)
{
    StoreJsonText result;
    result.text.reserve(ExpectedSize(karts));
    JsonTextWriter json(result.text);
    json.Raw("{\n  \"sections\": [");
    for (std::size_t k = 0; k < karts.size(); ++k)
    {
        json.Raw(k == 0 ? "\n" : ",\n");
        WriteSection(json, karts[k]);
    }
    json.Raw(karts.empty() ? "]\n}" : "\n  ]\n}");
    result.replacedInvalidUtf8 = json.replacedInvalidUtf8();
    return result;
}
