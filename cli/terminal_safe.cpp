/*
 * Copies text for display, keeping printable ASCII and well-formed UTF-8 above U+009F and writing
 * each other byte as \x and two hex digits, so a line feed becomes \x0a.
 */
#include "cli/terminal_safe.h"

#include <cstdint>

namespace {
void AppendEscaped(std::string& out, unsigned char byte)
{
    static constexpr char kHex[] = "0123456789abcdef";
    out += "\\x";
    out += kHex[byte >> 4];
    out += kHex[byte & 0xF];
}

// The length of the well-formed UTF-8 sequence starting at `at`, or 0.
std::size_t Utf8SequenceLength(std::string_view text, std::size_t at)
{
    const auto lead = static_cast<unsigned char>(text[at]);
    const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
    if (length == 0 || lead > 0xF4)
        return 0;
    // Keeps the lead byte's payload bits: for E2 82 AC the mask is 0x0F, and 2, 02 and 2C join to
    // U+20AC.
    std::uint32_t code = lead & (0x7Fu >> length);
    if (at + length > text.size())
        return 0;
    for (std::size_t k = 1; k < length; ++k)
    {
        const auto next = static_cast<unsigned char>(text[at + k]);
        if ((next & 0xC0) != 0x80)
            return 0;
        code = (code << 6) | (next & 0x3Fu);
    }
    // Indexed by length, the least code point that needs it: C1 81 decodes to 0x41, below 0x80,
    // and is refused as overlong.
    const std::uint32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < smallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    // U+0080..U+009F are the C1 controls, which some terminals obey in their UTF-8 form too.
    if (code <= 0x9F)
        return 0;
    return length;
}
} // namespace

std::string TerminalSafe(std::string_view text)
{
    std::string safe;
    safe.reserve(text.size());
    for (std::size_t at = 0; at < text.size();)
    {
        const auto byte = static_cast<unsigned char>(text[at]);
        if (byte >= 0x20 && byte < 0x7F)
        {
            safe += static_cast<char>(byte);
            ++at;
            continue;
        }
        const std::size_t length = byte >= 0x80 ? Utf8SequenceLength(text, at) : 0;
        if (length == 0)
        {
            AppendEscaped(safe, byte);
            // Only one byte is passed over, so a valid sequence right after a broken one is still
            // found.
            ++at;
            continue;
        }
        safe.append(text.substr(at, length));
        at += length;
    }
    return safe;
}
