#pragma once

#include "store.h"

#include <QString>
#include <QStringMatcher>
#include <cstdint>
#include <unordered_map>
#include <vector>

class QTreeWidget;

// Finds sections by text, ignoring case (Unicode case folding, so Cyrillic too), in the order the
// tree shows them. Hidden values are searched only when asked, so a search cannot probe a secret.
// The case-folded texts are prepared once and kept until the store changes (Invalidate), so a
// keystroke costs one scan of one ready text, not a conversion of the whole store.
class SectionFinder
{
public:
    SectionFinder(const tkarts& karts, const QTreeWidget* tree);

    // The store or the tree changed: the prepared texts are made again at the next search.
    void Invalidate();
    // The ids of the sections holding `text`, in tree order.
    std::vector<std::int32_t> Find(const QString& text, bool inHiddenValues);
    // The first field of the section holding `text`, or -1 when only its name or notes do. Asked only
    // for the match shown, so a keystroke matching most of a large store stays one scan.
    int MatchingRow(std::int32_t id, const QString& text, bool inHiddenValues) const;
    // Where the section stands in the tree's order, or -1 when it is not shown.
    int TreePosition(std::int32_t id);

private:
    // Every section's lines in tree order, one section after another.
    struct FoldedTexts
    {
        QString text;
        std::vector<qsizetype> starts; // where each section's lines begin, and the end after the last
        void MarkSectionsHolding(const QStringMatcher& matcher, std::vector<bool>& holding) const;
    };
    void Prepare();

    const tkarts& karts_;
    const QTreeWidget* tree_;
    bool prepared_ = false;
    std::vector<std::int32_t> ids_; // in tree order
    FoldedTexts visible_;           // names, field names, values that are not hidden, notes
    FoldedTexts hidden_;            // the hidden values
    std::unordered_map<std::int32_t, int> positions_;
};
