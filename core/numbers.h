#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

// A signed 32-bit decimal integer: an optional '-' and digits, nothing else, in range.
std::optional<std::int32_t> ParseStrictInt32(std::string_view text);
