#include "text_layout.h"

#include "numbers.h"

#include <charconv>

std::string JoinLines(const tlines& lines)
{
    std::size_t size = 0;
    for (const auto& line : lines)
        size += line.size() + 2;
    std::string text;
    text.reserve(size);
    for (const auto& line : lines)
    {
        text += line;
        text += "\r\n";
    }
    return text;
}

tlines SplitLines(std::string_view text)
{
    tlines lines;
    std::size_t start = 0;
    std::size_t i = 0;
    while (i < text.size())
    {
        const char c = text[i];
        if (c != '\r' && c != '\n')
        {
            ++i;
            continue;
        }
        lines.emplace_back(text.substr(start, i - start));
        i += (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ? 2 : 1;
        start = i;
    }
    if (start < text.size())
        lines.emplace_back(text.substr(start));
    return lines;
}

namespace
{
std::string Decimal(long long value)
{
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

// Walks the body line by line; every failure names the body line (from 1) it stopped at.
class BodyReader
{
public:
    explicit BodyReader(const tlines& lines) : lines_(lines) {}

    const std::string& Take(const char* what)
    {
        if (next_ >= lines_.size())
            Fail(next_, what, "the text ends before it");
        return lines_[next_++];
    }

    std::int32_t TakeInteger(const char* what)
    {
        const std::string& line = Take(what);
        const auto value = ParseStrictInt32(line);
        if (!value)
            Fail(next_ - 1, what, "\"" + line + "\" is not an integer");
        return *value;
    }

    // A count read from the line just taken must be non-negative and its records must fit into
    // the lines that remain, so a damaged count never leads to a huge allocation.
    void CheckCount(std::int32_t count, long long linesEach, long long linesAfter, const char* what) const
    {
        if (count < 0)
            Fail(next_ - 1, what, "negative count " + Decimal(count));
        const long long remaining = static_cast<long long>(lines_.size() - next_);
        if (count * linesEach + linesAfter > remaining)
            Fail(next_ - 1, what, "count " + Decimal(count) + " runs past the end of the text");
    }

    [[noreturn]] static void Fail(std::size_t index, const std::string& what, const std::string& reason)
    {
        throw FormatError("line " + Decimal(static_cast<long long>(index) + 1) + " (" + what + "): " + reason);
    }

    std::size_t LastTaken() const { return next_ - 1; }

private:
    const tlines& lines_;
    std::size_t next_ = 0;
};

// Text that is not a number counts as zero.
std::int32_t LenientInteger(const std::string& line)
{
    return ParseStrictInt32(line).value_or(0);
}

void ReadIdLine(BodyReader& reader, tkart& section)
{
    const std::string& line = reader.Take("id line");
    const auto colon = line.find(':');
    if (colon == std::string::npos)
        BodyReader::Fail(reader.LastTaken(), "id line", "\"" + line + "\" has no ':'");
    const auto id = ParseStrictInt32(std::string_view(line).substr(0, colon));
    const auto parent = ParseStrictInt32(std::string_view(line).substr(colon + 1));
    if (!id || !parent)
        BodyReader::Fail(reader.LastTaken(), "id line", "\"" + line + "\" is not id:parent");
    section.id = *id;
    section.parent = *parent;
}

void ReadSection(BodyReader& reader, tkart& section)
{
    section.name = reader.Take("section name");
    ReadIdLine(reader, section);

    const std::int32_t fieldCount = reader.TakeInteger("field count");
    reader.CheckCount(fieldCount, 3, 2, "field count");
    section.fields.resize(static_cast<std::size_t>(fieldCount));
    for (auto& field : section.fields)
    {
        field.name = reader.Take("field name");
        field.value = reader.Take("field value");
        field.attr = static_cast<std::uint8_t>(reader.TakeInteger("attribute"));
    }

    const std::int32_t notesCount = reader.TakeInteger("notes line count");
    if (notesCount > 0)
    {
        reader.CheckCount(notesCount, 1, 1, "notes line count");
        tlines notes;
        notes.reserve(static_cast<std::size_t>(notesCount));
        for (std::int32_t i = 0; i < notesCount; ++i)
            notes.push_back(reader.Take("notes line"));
        section.notes = JoinLines(notes);
    }

    section.expanded = reader.Take("expanded flag") == "1" ? 1 : 0;
}
} // namespace

tlines StoreToLines(const tkarts& karts)
{
    tlines lines;
    lines.reserve(1 + karts.size() * 8);
    lines.push_back(Decimal(static_cast<long long>(karts.size())));
    for (const auto& section : karts)
    {
        lines.push_back(section.name);
        lines.push_back(Decimal(section.id) + ":" + Decimal(section.parent));
        lines.push_back(Decimal(static_cast<long long>(section.fields.size())));
        for (const auto& field : section.fields)
        {
            lines.push_back(field.name);
            lines.push_back(field.value);
            lines.push_back(Decimal(field.attr));
        }
        tlines notes = SplitLines(section.notes);
        lines.push_back(Decimal(static_cast<long long>(notes.size())));
        for (auto& line : notes)
            lines.push_back(std::move(line));
        lines.push_back(section.expanded != 0 ? "1" : "0");
    }
    return lines;
}

void LinesToStore(const tlines& lines, tkarts& karts)
{
    BodyReader reader(lines);
    const std::int32_t count = LenientInteger(reader.Take("section count"));
    reader.CheckCount(count, 5, 0, "section count");
    karts.assign(static_cast<std::size_t>(count), tkart{});
    for (auto& section : karts)
        ReadSection(reader, section);
}
