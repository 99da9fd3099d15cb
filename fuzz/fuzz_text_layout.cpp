// Arbitrary bytes as a deciphered body: split into lines, then read as a store, from the lines and
// straight from the text.
#include "core/text_layout.h"
#include "fuzz_support.h"

#include <array>
#include <string>
#include <string_view>

namespace {
// Every refusal names the line and ends with one of the fixed reasons, whatever bytes the line held:
// nothing of the line itself is quoted.
bool EndsWithAReason(std::string_view message)
{
    static constexpr std::array<std::string_view, 6> kReasons = {"): not an integer",
                                                                 "): the text ends before it",
                                                                 "): a negative count",
                                                                 "): the count runs past the end of the text",
                                                                 "): no ':' between id and parent",
                                                                 "): not two integers id:parent"};
    for (const auto reason : kReasons)
        if (message.ends_with(reason))
            return message.starts_with("line ");
    return false;
}

// The message of the FormatError that `read` throws, or nothing when it reads.
template <typename Read> std::string FormatErrorOf(Read read)
{
    try
    {
        read();
    }
    catch (const FormatError& failure)
    {
        return failure.what();
    }
    return {};
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text = AsText(data, size);
    const tlines lines = SplitLines(text);
    for (const auto& line : lines)
        Require(line.find_first_of("\r\n") == std::string::npos, "no line holds a line break");
    Require(SplitLines(JoinLines(lines)) == lines, "joining and splitting again gives the same lines");

    tkarts karts;
    const std::string error = FormatErrorOf([&] { LinesToStore(lines, karts); });
    tkarts fromText;
    const std::string textError = FormatErrorOf([&] { TextToStore(text, fromText); });
    Require(fromText == karts && textError == error, "the text reads to the store and error of its lines");
    if (!error.empty())
    {
        Require(EndsWithAReason(error), "a format error names the line and its reason");
        return 0;
    }
    // What was read is written back so that it reads to the very same store.
    tkarts again;
    LinesToStore(StoreToLines(karts), again);
    Require(again == karts, "a store read from a body survives writing and reading again");
    return 0;
}
