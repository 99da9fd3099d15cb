#include "core/header_lines.h"

#include "core/md5.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <openssl/crypto.h>
#include <optional>
#include <random>

bool HeaderCannotMatch(std::string_view beginning)
{
    constexpr std::size_t kCheckLength = 32;
    const auto isDigit = [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); };
    const std::string_view check = beginning.substr(0, kCheckLength);
    if (!std::all_of(check.begin(), check.end(), isDigit))
        return true;
    if (beginning.size() <= kCheckLength)
        return false;
    std::size_t randomStart = kCheckLength + 1;
    switch (beginning[kCheckLength])
    {
    case '\n':
        break;
    case '\r':
        if (beginning.size() == randomStart)
            return false; // whether an LF belongs to this line break is not known yet
        if (beginning[randomStart] == '\n')
            ++randomStart;
        break;
    default:
        return true;
    }
    const std::size_t randomEnd = beginning.find_first_of("\r\n", randomStart);
    return randomEnd != std::string_view::npos &&
           Md5Hex(beginning.substr(randomStart, randomEnd - randomStart)) != check;
}

namespace {
// Where the body of a deciphered text starts, when its two header lines match.
std::optional<std::size_t> BodyStart(std::string_view text)
{
    TextLines lines(text);
    if (lines.AtEnd())
        return std::nullopt;
    const std::string_view check = lines.Next();
    if (lines.AtEnd() || check != Md5Hex(lines.Next()))
        return std::nullopt;
    return text.size() - lines.Rest().size();
}
} // namespace

bool KeepCheckedText(std::string& text, PlainBody& body)
{
    const std::optional<std::size_t> start = BodyStart(text);
    if (!start)
    {
        // With a wrong key half of every block is still the plain text.
        OPENSSL_cleanse(text.data(), text.size());
        text = std::string();
        body.Wipe();
        return false;
    }
    body.Keep(text, *start);
    return true;
}

namespace {
// The check line, then the random line: three digests of numbers drawn afresh at every save.
std::array<std::string, 2> NewHeaderLines()
{
    std::mt19937 generator(
        static_cast<std::mt19937::result_type>(std::chrono::system_clock::now().time_since_epoch().count()));
    std::uniform_int_distribution<std::int32_t> draw(0, 999'999'999);
    std::string random;
    for (int i = 0; i < 3; ++i)
        random += Md5Hex(std::to_string(draw(generator)));
    return {Md5Hex(random), random};
}
} // namespace

void AddHeaderLines(tlines& lines)
{
    auto [check, random] = NewHeaderLines();
    lines.insert(lines.begin(), {std::move(check), std::move(random)});
}

void AppendHeaderLines(std::string& text)
{
    for (const std::string& line : NewHeaderLines())
    {
        text += line;
        text += "\r\n";
    }
}
