#include "ui/find_index.h"

#include <algorithm>
#include <openssl/crypto.h>

namespace {
// One text per line: a search text typed in one line never matches across two of them.
void AppendLine(QString& lines, const std::string& text)
{
    lines += QString::fromStdString(text).toCaseFolded();
    lines += QLatin1Char('\n');
}

struct FoldedSection
{
    QString visible;
    QString hidden;
};

FoldedSection Fold(const tkart& section)
{
    FoldedSection folded;
    AppendLine(folded.visible, section.name);
    for (const tzapkart& field : section.fields)
    {
        AppendLine(folded.visible, field.name);
        AppendLine((field.attr & kAttrHidden) ? folded.hidden : folded.visible, field.value);
    }
    AppendLine(folded.visible, section.notes);
    return folded;
}
} // namespace

void FindIndex::FoldedTexts::Wipe()
{
    if (!text.isEmpty() && text.isDetached())
        OPENSSL_cleanse(text.data(), static_cast<std::size_t>(text.size()) * sizeof(QChar));
    text.clear();
    starts.clear();
}

FindIndex::~FindIndex()
{
    visible_.Wipe();
    hidden_.Wipe();
}

void FindIndex::FoldedTexts::Append(const QString& lines)
{
    if (starts.empty())
        starts.push_back(0);
    text += lines;
    starts.push_back(text.size());
}

void FindIndex::FoldedTexts::Splice(std::size_t position, const QString& lines)
{
    const qsizetype oldLength = starts[position + 1] - starts[position];
    text.replace(starts[position], oldLength, lines);
    const qsizetype growth = lines.size() - oldLength;
    for (std::size_t k = position + 1; k < starts.size(); ++k)
        starts[k] += growth;
}

qsizetype FindIndex::Needle::IndexIn(const QString& text, qsizetype from) const
{
    const QStringView rest = QStringView(text_).mid(1);
    for (qsizetype at = text.indexOf(text_.front(), from); at >= 0; at = text.indexOf(text_.front(), at + 1))
        if (QStringView(text).mid(at + 1, rest.size()) == rest)
            return at;
    return -1;
}

void FindIndex::FoldedTexts::MarkSectionsHolding(const Needle& needle, std::vector<bool>& holding) const
{
    for (qsizetype at = needle.IndexIn(text, 0); at >= 0;)
    {
        // The section whose lines hold `at`; the search goes on after them.
        const auto section = std::upper_bound(starts.begin(), starts.end(), at) - starts.begin() - 1;
        holding[static_cast<std::size_t>(section)] = true;
        at = needle.IndexIn(text, starts[static_cast<std::size_t>(section) + 1]);
    }
}

void FindIndex::Reset(const std::vector<std::int32_t>& treeOrder, const tkarts& karts)
{
    ids_.clear();
    positions_.clear();
    visible_.Wipe();
    hidden_.Wipe();
    for (const std::int32_t id : treeOrder)
    {
        if (!IsSectionId(karts, id))
            continue;
        const FoldedSection folded = Fold(SectionById(karts, id));
        visible_.Append(folded.visible);
        hidden_.Append(folded.hidden);
        positions_.emplace(id, ids_.size());
        ids_.push_back(id);
    }
}

void FindIndex::Replace(const tkart& section)
{
    const auto found = positions_.find(section.id);
    if (found == positions_.end())
        return;
    const FoldedSection folded = Fold(section);
    visible_.Splice(found->second, folded.visible);
    hidden_.Splice(found->second, folded.hidden);
}

FindResult FindIndex::Find(const QString& folded, bool inHiddenValues, std::int32_t from) const
{
    FindResult result;
    const Needle needle(folded);
    std::vector<bool> holding(ids_.size(), false);
    visible_.MarkSectionsHolding(needle, holding);
    if (inHiddenValues)
        hidden_.MarkSectionsHolding(needle, holding);
    const auto start = positions_.find(from);
    const std::size_t fromPosition = start == positions_.end() ? 0 : start->second;
    for (std::size_t position = 0; position < ids_.size(); ++position)
    {
        if (!holding[position])
            continue;
        if (position < fromPosition)
            ++result.first;
        result.matches.push_back(ids_[position]);
    }
    // No match at or after the starting section: the search goes round to the first.
    if (result.first == result.matches.size())
        result.first = 0;
    return result;
}
