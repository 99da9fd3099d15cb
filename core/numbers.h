#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// A signed 32-bit decimal integer: an optional '-' and digits, nothing else, in range.
std::optional<std::int32_t> ParseStrictInt32(std::string_view text);

// `line` in double quotation marks for an error message. A NUL byte is spelled \0: the message
// travels as a C string (what()) and would otherwise end there, losing the reason after the line.
std::string QuotedLine(std::string_view line);
