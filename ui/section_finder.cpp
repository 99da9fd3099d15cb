#include "section_finder.h"

#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <algorithm>

namespace {
QString Folded(const std::string& text)
{
    return QString::fromStdString(text).toCaseFolded();
}

// One text per line: a search text typed in one line never matches across two of them.
void AppendLine(QString& lines, const std::string& text)
{
    lines += Folded(text);
    lines += QLatin1Char('\n');
}

bool Hidden(const tzapkart& field)
{
    return (field.attr & kAttrHidden) != 0;
}
} // namespace

SectionFinder::SectionFinder(const tkarts& karts, const QTreeWidget* tree) : karts_(karts), tree_(tree) {}

void SectionFinder::Invalidate()
{
    prepared_ = false;
}

void SectionFinder::Prepare()
{
    ids_.clear();
    positions_.clear();
    visible_ = {};
    hidden_ = {};
    for (QTreeWidgetItemIterator it(const_cast<QTreeWidget*>(tree_)); *it; ++it)
    {
        const std::int32_t id = (*it)->data(0, Qt::UserRole).toInt();
        if (!IsSectionId(karts_, id))
            continue;
        const tkart& section = SectionById(karts_, id);
        visible_.starts.push_back(visible_.text.size());
        hidden_.starts.push_back(hidden_.text.size());
        AppendLine(visible_.text, section.name);
        for (const tzapkart& field : section.fields)
        {
            AppendLine(visible_.text, field.name);
            AppendLine(Hidden(field) ? hidden_.text : visible_.text, field.value);
        }
        AppendLine(visible_.text, section.notes);
        positions_.emplace(id, static_cast<int>(ids_.size()));
        ids_.push_back(id);
    }
    visible_.starts.push_back(visible_.text.size());
    hidden_.starts.push_back(hidden_.text.size());
    prepared_ = true;
}

void SectionFinder::FoldedTexts::MarkSectionsHolding(const QStringMatcher& matcher, std::vector<bool>& holding) const
{
    for (qsizetype at = matcher.indexIn(text, 0); at >= 0;)
    {
        // The section whose lines hold `at`; the search goes on after them.
        const auto section = std::upper_bound(starts.begin(), starts.end(), at) - starts.begin() - 1;
        holding[static_cast<std::size_t>(section)] = true;
        at = matcher.indexIn(text, starts[static_cast<std::size_t>(section) + 1]);
    }
}

int SectionFinder::MatchingRow(std::int32_t id, const QString& text, bool inHiddenValues) const
{
    const QString folded = text.toCaseFolded();
    const tkart& section = SectionById(karts_, id);
    for (std::size_t row = 0; row < section.fields.size(); ++row)
    {
        const tzapkart& field = section.fields[row];
        if (Folded(field.name).contains(folded) ||
            ((inHiddenValues || !Hidden(field)) && Folded(field.value).contains(folded)))
            return static_cast<int>(row);
    }
    return -1;
}

std::vector<std::int32_t> SectionFinder::Find(const QString& text, bool inHiddenValues)
{
    std::vector<std::int32_t> matches;
    const QString folded = text.toCaseFolded();
    if (folded.isEmpty())
        return matches;
    if (!prepared_)
        Prepare();
    const QStringMatcher matcher(folded);
    std::vector<bool> holding(ids_.size(), false);
    visible_.MarkSectionsHolding(matcher, holding);
    if (inHiddenValues)
        hidden_.MarkSectionsHolding(matcher, holding);
    for (std::size_t k = 0; k < ids_.size(); ++k)
        if (holding[k])
            matches.push_back(ids_[k]);
    return matches;
}

int SectionFinder::TreePosition(std::int32_t id)
{
    if (!prepared_)
        Prepare();
    const auto found = positions_.find(id);
    return found == positions_.end() ? -1 : found->second;
}
