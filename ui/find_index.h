#pragma once

#include "store.h"

#include <QString>
#include <QStringMatcher>
#include <cstdint>
#include <unordered_map>
#include <vector>

// What one search gives: the matching section ids in tree order, and which of them to show first.
struct FindResult
{
    std::vector<std::int32_t> matches;
    std::size_t first = 0; // the first match at or after the section the search started from
};

// The case-folded texts of every section, in tree order, for the find worker to scan. It holds copies
// only, never the live store, so a worker thread may read it while the window changes the store.
// Hidden values are kept apart from everything else and scanned only when asked.
class FindIndex
{
public:
    // Folds every section of `karts` again, in the order `treeOrder` lists their ids.
    void Reset(const std::vector<std::int32_t>& treeOrder, const tkarts& karts);
    // Folds one section again; it keeps its place in the tree.
    void Replace(const tkart& section);
    FindResult Find(const QStringMatcher& folded, bool inHiddenValues, std::int32_t from) const;

private:
    struct FoldedSection
    {
        std::int32_t id = 0;
        QString visible; // name, field names, values that are not hidden, notes: one line each
        QString hidden;  // the hidden values, one line each
    };
    static FoldedSection Fold(const tkart& section);

    std::vector<FoldedSection> sections_; // in tree order
    std::unordered_map<std::int32_t, std::size_t> positions_;
};
