// Arbitrary bytes as the command-line tool's JSON form of a store.
#include "fuzz_support.h"
#include "store_json.h"
#include "text_layout.h"

namespace {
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
