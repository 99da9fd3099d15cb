#pragma once

#include "store.h"

#include <QString>
#include <cstdint>
#include <unordered_map>
#include <vector>

class QTreeWidget;

// Finds sections by text, ignoring case (Unicode case folding, so Cyrillic too), in the order the
// tree shows them. Hidden values are searched only when asked, so a search cannot probe a secret.
// The case-folded texts are prepared once and kept until the store changes (Invalidate), so a
// keystroke costs one scan of ready texts, not a conversion of the whole store.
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
    struct SectionTexts
    {
        std::int32_t id;
        QString visible; // name, field names, values that are not hidden, notes; one per line
        QString hidden;  // the hidden values, one per line
    };
    void Prepare();

    const tkarts& karts_;
    const QTreeWidget* tree_;
    bool prepared_ = false;
    std::vector<SectionTexts> sections_; // in tree order
    std::unordered_map<std::int32_t, int> positions_;
};
