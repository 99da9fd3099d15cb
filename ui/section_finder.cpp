#include "section_finder.h"

#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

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
    sections_.clear();
    positions_.clear();
    for (QTreeWidgetItemIterator it(const_cast<QTreeWidget*>(tree_)); *it; ++it)
    {
        const std::int32_t id = (*it)->data(0, Qt::UserRole).toInt();
        if (!IsSectionId(karts_, id))
            continue;
        const tkart& section = SectionById(karts_, id);
        SectionTexts texts{id, {}, {}};
        AppendLine(texts.visible, section.name);
        for (const tzapkart& field : section.fields)
        {
            AppendLine(texts.visible, field.name);
            AppendLine(Hidden(field) ? texts.hidden : texts.visible, field.value);
        }
        AppendLine(texts.visible, section.notes);
        positions_.emplace(id, static_cast<int>(sections_.size()));
        sections_.push_back(std::move(texts));
    }
    prepared_ = true;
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
    for (const SectionTexts& texts : sections_)
        if (texts.visible.contains(folded) || (inHiddenValues && texts.hidden.contains(folded)))
            matches.push_back(texts.id);
    return matches;
}

int SectionFinder::TreePosition(std::int32_t id)
{
    if (!prepared_)
        Prepare();
    const auto found = positions_.find(id);
    return found == positions_.end() ? -1 : found->second;
}
