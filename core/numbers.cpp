/*
 * Strict integer parsing that reports failure without exceptions, and quoting of a line for error
 * messages.
 */
#include "core/numbers.h"

#include <charconv>

std::optional<std::int32_t> ParseStrictInt32(std::string_view text)
{
    std::int32_t value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    // from_chars stops at the first character it cannot use: "12x" yields 12 but leaves `stop`
    // short of `end`.
    if (text.empty() || error != std::errc() || stop != end)
        return std::nullopt;
    return value;
}

std::string QuotedLine(std::string_view line)
{
    std::string quoted = "\"";
    for (const char c : line)
    {
        if (c == '\0')
            quoted += "\\0";
        else
            quoted += c;
    }
    return quoted + "\"";
}
