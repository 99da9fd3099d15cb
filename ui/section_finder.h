#pragma once

#include "ui/find_index.h"

#include <QFuture>
#include <QString>
#include <QThreadPool>
#include <cstdint>
#include <memory>
#include <set>

class SectionTreeModel;

// Finds sections by text, ignoring case (Unicode case folding, so Cyrillic too), in the order the
// tree shows them. The scan runs on a worker thread over the finder's own folded copies, so a
// keystroke never waits for it and the worker never reads the store the window is changing. The
// window tells which section it changed, and only that section is copied and folded again; when
// sections come or go, the next search copies the whole store, and the worker folds it.
// Hidden values are searched only when asked, so a search cannot probe a secret.
class SectionFinder
{
public:
    SectionFinder(const tkarts& karts, const SectionTreeModel* tree);
    ~SectionFinder();

    // Section `id` (0: none) changed; a new number of sections means the store's shape changed.
    void SectionChanged(std::int32_t id);
    // Drops every copy of the store's texts (they are wiped); the next search copies the store again.
    void Forget();
    // Starts a search for `text`; the result names the first match at or after section `from`.
    // A search overtaken by a newer one before its scan began comes back empty, unscanned.
    QFuture<FindResult> Find(const QString& text, bool inHiddenValues, std::int32_t from);
    // The first field of the section holding `text`, or -1 when only its name or notes do. Asked only
    // for the match shown, so a keystroke matching most of a large store stays one scan.
    int MatchingRow(std::int32_t id, const QString& text, bool inHiddenValues) const;

private:
    struct Worker;
    struct Changes;
    Changes TakeChanges();

    const tkarts& karts_;
    const SectionTreeModel* tree_;
    std::size_t knownSize_ = 0;
    bool shapeChanged_ = true; // nothing is copied yet
    std::set<std::int32_t> changed_;
    std::shared_ptr<Worker> worker_;
    QThreadPool pool_; // one thread: a search started while others wait drops them unscanned
};
