#pragma once

#include "core/store.h"

#include <QString>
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
    FindIndex() = default;
    FindIndex(const FindIndex&) = delete;
    FindIndex& operator=(const FindIndex&) = delete;
    ~FindIndex();

    // Folds every section of `karts` again, in the order `treeOrder` lists their ids.
    void Reset(const std::vector<std::int32_t>& treeOrder, const tkarts& karts);
    // Folds one section again; it keeps its place in the tree.
    void Replace(const tkart& section);
    // `folded` is the case-folded search text, not empty.
    FindResult Find(const QString& folded, bool inHiddenValues, std::int32_t from) const;

private:
    // The search text is found by its first letter, with the vector search of a single character,
    // and the rest compared where that letter stands: faster on long texts than a skipping matcher.
    class Needle
    {
    public:
        explicit Needle(const QString& folded) : text_(folded) {}
        qsizetype IndexIn(const QString& text, qsizetype from) const;

    private:
        QString text_;
    };

    // One kind of text of every section in tree order, one section after another, one line each.
    struct FoldedTexts
    {
        QString text;
        std::vector<qsizetype> starts; // where each section's lines begin, and the end after the last

        // Overwrites the texts (they are the database's secrets, folded) and empties them.
        void Wipe();
        void Append(const QString& lines);
        void Splice(std::size_t position, const QString& lines);
        void MarkSectionsHolding(const Needle& needle, std::vector<bool>& holding) const;
    };

    std::vector<std::int32_t> ids_; // in tree order
    std::unordered_map<std::int32_t, std::size_t> positions_;
    FoldedTexts visible_; // names, field names, values that are not hidden, notes
    FoldedTexts hidden_;  // the hidden values
};
