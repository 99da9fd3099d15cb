#include "core/store_text.h"

#include "core/text_layout.h"

#include <charconv>
#include <string_view>

namespace {
// A count, id or attribute as the body writes it.
class DecimalText
{
public:
    explicit DecimalText(long long value) : end_(std::to_chars(digits_, digits_ + sizeof digits_, value).ptr) {}
    operator std::string_view() const { return {digits_, static_cast<std::size_t>(end_ - digits_)}; }

private:
    char digits_[24];
    const char* end_;
};

// Hands every line of the body, in order and without its CR LF, to `line`; the notes' lines are broken as
// SplitLines breaks them, so a lone CR or LF in the notes becomes a CR LF as in the list of lines.
template <typename Line> void ForEachBodyLine(const tkarts& karts, Line&& line)
{
    line(DecimalText(static_cast<long long>(karts.size())));
    for (const tkart& section : karts)
    {
        line(section.name);
        const DecimalText id(section.id);
        const DecimalText parent(section.parent);
        line(std::string_view(id), ":", std::string_view(parent));
        line(DecimalText(static_cast<long long>(section.fields.size())));
        for (const tzapkart& field : section.fields)
        {
            line(field.name);
            line(field.value);
            line(DecimalText(field.attr));
        }
        line(DecimalText(static_cast<long long>(CountLines(section.notes))));
        for (TextLines notes(section.notes); !notes.AtEnd();)
            line(notes.Next());
        line(section.expanded != 0 ? "1" : "0");
    }
}
} // namespace

std::size_t StoreTextSize(const tkarts& karts)
{
    std::size_t size = 0;
    ForEachBodyLine(karts, [&size](const auto&... parts) { size += (std::string_view(parts).size() + ...) + 2; });
    return size;
}

void AppendStoreText(const tkarts& karts, std::string& text)
{
    ForEachBodyLine(karts, [&text](const auto&... parts) {
        (text.append(std::string_view(parts)), ...);
        text.append("\r\n");
    });
}
