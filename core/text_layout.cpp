#include "core/text_layout.h"

#include "core/huge_pages.h"
#include "core/numbers.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <openssl/crypto.h>
#include <type_traits>

namespace {
// Every line of [first, last) followed by CR LF, in one allocation.
template <typename Iterator> std::string JoinRange(Iterator first, Iterator last)
{
    std::size_t size = 0;
    for (auto it = first; it != last; ++it)
        size += it->size() + 2;
    std::string text;
    text.reserve(size);
    for (auto it = first; it != last; ++it)
    {
        text += *it;
        text += "\r\n";
    }
    return text;
}
} // namespace

std::string JoinLines(const tlines& lines)
{
    return JoinRange(lines.begin(), lines.end());
}

std::string_view TextLines::Next()
{
    const char* const start = next_;
    // Both searches run vectorised; the next LF is remembered so a text of lone CRs stays one pass.
    if (!nextLf_ || nextLf_ < start)
    {
        nextLf_ = static_cast<const char*>(std::memchr(start, '\n', static_cast<std::size_t>(end_ - start)));
        if (!nextLf_)
            nextLf_ = end_;
    }
    const char* cr = static_cast<const char*>(std::memchr(start, '\r', static_cast<std::size_t>(nextLf_ - start)));
    const char* lineEnd = cr ? cr : nextLf_;
    if (lineEnd == end_)
        next_ = end_;
    else
        next_ = lineEnd + ((*lineEnd == '\r' && lineEnd + 1 < end_ && lineEnd[1] == '\n') ? 2 : 1);
    return {start, static_cast<std::size_t>(lineEnd - start)};
}

// A plain loop the compiler vectorises, far cheaper than finding the lines.
std::size_t CountLines(std::string_view text)
{
    if (text.empty())
        return 0;
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    std::size_t breaks = (bytes[0] == '\r') | (bytes[0] == '\n');
    for (std::size_t i = 1; i < text.size(); ++i)
        breaks += (bytes[i] == '\r') | ((bytes[i] == '\n') & (bytes[i - 1] != '\r'));
    const char last = text.back();
    return breaks + ((last != '\r' && last != '\n') ? 1 : 0);
}

bool HasOnlyCrLfBreaks(std::string_view text)
{
    if (text.empty())
        return true;
    if (!text.ends_with("\r\n") || text.front() == '\n')
        return false;
    // Every CR must have an LF right after it and every LF a CR right before it. A plain loop with no
    // early exit, which the compiler vectorises.
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    unsigned char unpaired = 0;
    for (std::size_t i = 0; i + 1 < text.size(); ++i)
        unpaired |= static_cast<unsigned char>((bytes[i] == '\r') ^ (bytes[i + 1] == '\n'));
    return unpaired == 0;
}

tlines SplitLines(std::string_view text)
{
    tlines lines;
    lines.reserve(CountLines(text));
    for (TextLines walk(text); !walk.AtEnd();)
        lines.emplace_back(walk.Next());
    return lines;
}

namespace {
std::string Decimal(long long value)
{
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

// Every failure names the body line (from 1) it stopped at and what was expected there, never the
// line's text: a damaged layout can put a stored secret where a number was expected.
[[noreturn]] void Fail(std::size_t index, const std::string& what, const std::string& reason)
{
    throw FormatError("line " + Decimal(static_cast<long long>(index) + 1) + " (" + what + "): " + reason);
}

// The lines the body reader takes, one after another, from a list of lines. Over lines the caller gives
// up (`Lines` not const), texts are moved into the store, not copied.
template <typename Lines> class ListSource
{
public:
    explicit ListSource(Lines& lines) : lines_(lines) {}

    std::size_t Count() const { return lines_.size(); }
    std::string_view Next() { return lines_[next_++]; }

    std::string NextText()
    {
        if constexpr (std::is_const_v<Lines>)
            return lines_[next_++];
        else
            return std::move(lines_[next_++]);
    }

    std::string NextJoined(std::size_t count)
    {
        const auto first = lines_.begin() + static_cast<std::ptrdiff_t>(next_);
        next_ += count;
        return JoinRange(first, first + static_cast<std::ptrdiff_t>(count));
    }

private:
    Lines& lines_;
    std::size_t next_ = 0;
};

// The same from a text, each store text made once from its bytes.
class TextSource
{
public:
    explicit TextSource(std::string_view text) : lines_(text), count_(CountLines(text)) {}

    std::size_t Count() const { return count_; }
    std::string_view Next() { return lines_.Next(); }
    std::string NextText() { return std::string(lines_.Next()); }

    std::string NextJoined(std::size_t count)
    {
        std::size_t size = 0;
        TextLines ahead = lines_;
        for (std::size_t i = 0; i < count; ++i)
            size += ahead.Next().size() + 2;
        std::string text;
        text.reserve(size);
        for (std::size_t i = 0; i < count; ++i)
        {
            text += lines_.Next();
            text += "\r\n";
        }
        return text;
    }

private:
    TextLines lines_;
    std::size_t count_;
};

// Walks the body line by line, whatever the source of its lines, and names the line of any failure.
template <typename Source> class BodyReader
{
public:
    explicit BodyReader(Source& source) : source_(source) {}

    std::string_view Take(const char* what)
    {
        Expect(what);
        return source_.Next();
    }

    // A line that becomes a text of the store.
    std::string TakeText(const char* what)
    {
        Expect(what);
        return source_.NextText();
    }

    // The `count` lines after the one just taken, as one text with CR LF after each; `count` was checked.
    std::string TakeJoined(std::int32_t count)
    {
        next_ += static_cast<std::size_t>(count);
        return source_.NextJoined(static_cast<std::size_t>(count));
    }

    std::int32_t TakeInteger(const char* what)
    {
        const auto value = ParseStrictInt32(Take(what));
        if (!value)
            Fail(next_ - 1, what, "not an integer");
        return *value;
    }

    // A count read from the line just taken must be non-negative and its records must fit into
    // the lines that remain, so a damaged count never leads to a huge allocation.
    void CheckCount(std::int32_t count, long long linesEach, long long linesAfter, const char* what) const
    {
        if (count < 0)
            Fail(next_ - 1, what, "a negative count");
        const long long remaining = static_cast<long long>(source_.Count() - next_);
        if (count * linesEach + linesAfter > remaining)
            Fail(next_ - 1, what, "the count runs past the end of the text");
    }

    std::size_t LastTaken() const { return next_ - 1; }

private:
    void Expect(const char* what)
    {
        if (next_ >= source_.Count())
            Fail(next_, what, "the text ends before it");
        ++next_;
    }

    Source& source_;
    std::size_t next_ = 0;
};

// Text that is not a number counts as zero.
std::int32_t LenientInteger(std::string_view line)
{
    return ParseStrictInt32(line).value_or(0);
}

template <typename Reader> void ReadIdLine(Reader& reader, tkart& section)
{
    const std::string_view line = reader.Take("id line");
    const auto colon = line.find(':');
    if (colon == std::string_view::npos)
        Fail(reader.LastTaken(), "id line", "no ':' between id and parent");
    const auto id = ParseStrictInt32(line.substr(0, colon));
    const auto parent = ParseStrictInt32(line.substr(colon + 1));
    if (!id || !parent)
        Fail(reader.LastTaken(), "id line", "not two integers id:parent");
    section.id = *id;
    section.parent = *parent;
}

template <typename Reader> void ReadSection(Reader& reader, tkart& section)
{
    section.name = reader.TakeText("section name");
    ReadIdLine(reader, section);

    const std::int32_t fieldCount = reader.TakeInteger("field count");
    reader.CheckCount(fieldCount, 3, 2, "field count");
    section.fields.resize(static_cast<std::size_t>(fieldCount));
    for (auto& field : section.fields)
    {
        field.name = reader.TakeText("field name");
        field.value = reader.TakeText("field value");
        field.attr = static_cast<std::uint8_t>(reader.TakeInteger("attribute"));
    }

    const std::int32_t notesCount = reader.TakeInteger("notes line count");
    if (notesCount > 0)
    {
        reader.CheckCount(notesCount, 1, 1, "notes line count");
        section.notes = reader.TakeJoined(notesCount);
    }

    section.expanded = reader.Take("expanded flag") == "1" ? 1 : 0;
}
} // namespace

tlines StoreToLines(const tkarts& karts)
{
    // Room for every line (notes counted by their line feeds, exact for notes as loaded) and for the
    // two header lines the save puts in front, so the list is never moved to a larger one.
    std::size_t count = 1 + 2;
    for (const auto& section : karts)
        count += 5 + 3 * section.fields.size() +
                 static_cast<std::size_t>(std::count(section.notes.begin(), section.notes.end(), '\n'));
    tlines lines;
    lines.reserve(count);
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

namespace {
template <typename Source> void ReadBody(Source&& source, tkarts& karts)
{
    BodyReader reader(source);
    const std::int32_t count = LenientInteger(reader.Take("section count"));
    reader.CheckCount(count, 5, 0, "section count");
    // Reserved before the sections are made, so the hint comes before the first write to the pages.
    tkarts sections;
    sections.reserve(static_cast<std::size_t>(count));
    AskForHugePages(sections.data(), sections.capacity() * sizeof(tkart));
    sections.resize(static_cast<std::size_t>(count));
    karts.swap(sections);
    for (auto& section : karts)
        ReadSection(reader, section);
}
} // namespace

void LinesToStore(const tlines& lines, tkarts& karts)
{
    ReadBody(ListSource(lines), karts);
}

void LinesToStore(tlines&& lines, tkarts& karts)
{
    ReadBody(ListSource(lines), karts);
}

void TextToStore(std::string_view body, tkarts& karts)
{
    // The store takes about twice the body's size in small blocks: names and values with their
    // allocator headers, and the cards' field lists.
    const HeapInHugePages heap(2 * body.size());
    ReadBody(TextSource(body), karts);
}

void WipeLines(tlines& lines)
{
    for (std::string& line : lines)
        OPENSSL_cleanse(line.data(), line.size());
    lines.clear();
}
