#include "find_index.h"

namespace {
// One text per line: a search text typed in one line never matches across two of them.
void AppendLine(QString& lines, const std::string& text)
{
    lines += QString::fromStdString(text).toCaseFolded();
    lines += QLatin1Char('\n');
}
} // namespace

FindIndex::FoldedSection FindIndex::Fold(const tkart& section)
{
    FoldedSection folded{section.id, {}, {}};
    AppendLine(folded.visible, section.name);
    for (const tzapkart& field : section.fields)
    {
        AppendLine(folded.visible, field.name);
        AppendLine((field.attr & kAttrHidden) ? folded.hidden : folded.visible, field.value);
    }
    AppendLine(folded.visible, section.notes);
    return folded;
}

void FindIndex::Reset(const std::vector<std::int32_t>& treeOrder, const tkarts& karts)
{
    sections_.clear();
    positions_.clear();
    sections_.reserve(treeOrder.size());
    for (const std::int32_t id : treeOrder)
    {
        if (!IsSectionId(karts, id))
            continue;
        positions_.emplace(id, sections_.size());
        sections_.push_back(Fold(SectionById(karts, id)));
    }
}

void FindIndex::Replace(const tkart& section)
{
    const auto found = positions_.find(section.id);
    if (found != positions_.end())
        sections_[found->second] = Fold(section);
}

FindResult FindIndex::Find(const QStringMatcher& folded, bool inHiddenValues, std::int32_t from) const
{
    FindResult result;
    const auto start = positions_.find(from);
    const std::size_t fromPosition = start == positions_.end() ? 0 : start->second;
    for (std::size_t position = 0; position < sections_.size(); ++position)
    {
        const FoldedSection& section = sections_[position];
        if (folded.indexIn(section.visible) < 0 && !(inHiddenValues && folded.indexIn(section.hidden) >= 0))
            continue;
        if (position < fromPosition)
            ++result.first;
        result.matches.push_back(section.id);
    }
    // No match at or after the starting section: the search goes round to the first.
    if (result.first == result.matches.size())
        result.first = 0;
    return result;
}
