// Arbitrary bytes as the command-line tool's JSON form of a store.
#include "cli/store_json.h"
#include "core/text_layout.h"
#include "fuzz_support.h"

#include <nlohmann/json.hpp>

namespace {
// The store as the library prints a whole document of it: the bytes the streamed export must match.
StoreJsonText PrintedDocument(const tkarts& karts)
{
    using Json = nlohmann::ordered_json;
    Json sections = Json::array();
    for (const tkart& section : karts)
    {
        Json fields = Json::array();
        for (const tzapkart& field : section.fields)
            fields.push_back({{"name", field.name}, {"value", field.value}, {"attr", field.attr}});
        sections.push_back({{"id", section.id},
                            {"parent", section.parent},
                            {"name", section.name},
                            {"expanded", section.expanded != 0},
                            {"notes", section.notes},
                            {"fields", std::move(fields)}});
    }
    const Json document = {{"sections", std::move(sections)}};
    try
    {
        return {document.dump(2, ' ', false, Json::error_handler_t::strict), false};
    }
    catch (const Json::type_error&)
    {
        return {document.dump(2, ' ', false, Json::error_handler_t::replace), true};
    }
}

void RequirePrintedLikeADocument(const tkarts& karts)
{
    const StoreJsonText streamed = StoreToJson(karts);
    const StoreJsonText printed = PrintedDocument(karts);
    Require(streamed.text == printed.text, "export writes the bytes of the printed document");
    Require(streamed.replacedInvalidUtf8 == printed.replacedInvalidUtf8,
            "export flags replaced bytes like the printer");
}

// The rules the JSON reader promises for every store it accepts.
void RequireSound(const tkarts& karts)
{
    for (std::size_t p = 0; p < karts.size(); ++p)
    {
        const tkart& section = karts[p];
        Require(section.id == static_cast<std::int32_t>(p + 1), "ids run 1..N in order");
        Require(section.parent >= 0 && section.parent < section.id, "every parent is 0 or an earlier id");
        Require(section.name.find_first_of("\r\n") == std::string::npos, "no line break in a section name");
        for (const auto& field : section.fields)
            Require(field.name.find_first_of("\r\n") == std::string::npos &&
                        field.value.find_first_of("\r\n") == std::string::npos,
                    "no line break in a field name or value");
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Any bytes reach the export from a damaged database: escapes and U+FFFD as the library prints them.
    const std::string bytes(AsText(data, size));
    RequirePrintedLikeADocument({tkart{0, 1, bytes, {tzapkart{bytes, bytes, 255}}, bytes, 1}, tkart{}});

    tkarts karts;
    try
    {
        karts = StoreFromJson(AsText(data, size));
    }
    catch (const StoreJsonError&)
    {
        return 0;
    }
    RequireSound(karts);
    RequirePrintedLikeADocument(karts);
    const StoreJsonText json = StoreToJson(karts);
    Require(!json.replacedInvalidUtf8, "an accepted store holds valid UTF-8 only");
    Require(StoreFromJson(json.text) == karts, "an exported store imports unchanged");

    // What an import writes reads back, and the second save writes exactly the first one's lines.
    const tlines body = StoreToLines(karts);
    tkarts read;
    LinesToStore(body, read);
    Require(StoreToLines(read) == body, "an imported store is saved and read back stably");
    return 0;
}
