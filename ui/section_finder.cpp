#include "ui/section_finder.h"

#include "ui/section_tree_model.h"

#include <QtConcurrent/QtConcurrentRun>
#include <atomic>
#include <mutex>
#include <optional>

// Copies of what changed since the last search, handed to the worker with it.
struct SectionFinder::Changes
{
    struct WholeStore
    {
        std::vector<std::int32_t> treeOrder;
        tkarts karts;
    };
    std::optional<WholeStore> whole;
    tkarts sections;

    Changes() = default;
    Changes(Changes&&) = default;
    Changes& operator=(Changes&&) = default;
    // The copies hold hidden values too.
    ~Changes()
    {
        if (whole)
            WipeStore(whole->karts);
        WipeStore(sections);
    }

    void ApplyTo(FindIndex& index) const
    {
        if (whole)
            index.Reset(whole->treeOrder, whole->karts);
        for (const tkart& section : sections)
            index.Replace(section);
    }
};

// What the searches share. A search may run on the pool or, when waited for before it started, on the
// thread that waits; so the changes queue up in the order the searches started, and whichever search
// runs next applies every change queued so far before it scans.
struct SectionFinder::Worker
{
    std::mutex indexMutex; // held for a whole search
    FindIndex index;
    std::mutex queueMutex; // held only to add or take changes: the window never waits for a scan
    std::vector<Changes> queue;
    std::atomic<std::uint64_t> latest = 0;

    void Queue(Changes changes)
    {
        const std::lock_guard lock(queueMutex);
        queue.push_back(std::move(changes));
    }

    FindResult Search(const QString& folded, bool inHiddenValues, std::int32_t from, std::uint64_t search)
    {
        const std::lock_guard lock(indexMutex);
        std::vector<Changes> taken;
        {
            const std::lock_guard queueLock(queueMutex);
            taken.swap(queue);
        }
        for (const Changes& changes : taken)
            changes.ApplyTo(index);
        // A newer search has started: this one's results would never show.
        if (folded.isEmpty() || search != latest)
            return {};
        return index.Find(folded, inHiddenValues, from);
    }
};

namespace {
QString Folded(const std::string& text)
{
    return QString::fromStdString(text).toCaseFolded();
}
} // namespace

SectionFinder::SectionFinder(const tkarts& karts, const SectionTreeModel* tree)
    : karts_(karts), tree_(tree), worker_(std::make_shared<Worker>())
{
    pool_.setMaxThreadCount(1);
}

// The pool waits for its searches; they hold the worker's texts themselves.
SectionFinder::~SectionFinder() = default;

void SectionFinder::SectionChanged(std::int32_t id)
{
    if (karts_.size() != knownSize_)
        shapeChanged_ = true;
    else if (id != 0)
        changed_.insert(id);
}

void SectionFinder::Forget()
{
    // Searches under way keep the old worker until they end; its index and queue are wiped with it.
    worker_ = std::make_shared<Worker>();
    knownSize_ = 0;
    shapeChanged_ = true;
    changed_.clear();
}

SectionFinder::Changes SectionFinder::TakeChanges()
{
    Changes changes;
    if (shapeChanged_)
    {
        // Sections came or went, and ids after a deleted one moved: everything is copied once.
        Changes::WholeStore whole{tree_->IdsInTreeOrder(), karts_};
        changes.whole = std::move(whole);
        knownSize_ = karts_.size();
        shapeChanged_ = false;
    }
    else
    {
        for (const std::int32_t id : changed_)
            if (IsSectionId(karts_, id))
                changes.sections.push_back(SectionById(karts_, id));
    }
    changed_.clear();
    return changes;
}

QFuture<FindResult> SectionFinder::Find(const QString& text, bool inHiddenValues, std::int32_t from)
{
    worker_->Queue(TakeChanges());
    const std::uint64_t search = ++worker_->latest;
    return QtConcurrent::run(&pool_, [worker = worker_, folded = text.toCaseFolded(), inHiddenValues, from, search] {
        return worker->Search(folded, inHiddenValues, from, search);
    });
}

int SectionFinder::MatchingRow(std::int32_t id, const QString& text, bool inHiddenValues) const
{
    if (!IsSectionId(karts_, id))
        return -1;
    const QString folded = text.toCaseFolded();
    const tkart& section = SectionById(karts_, id);
    for (std::size_t row = 0; row < section.fields.size(); ++row)
    {
        const tzapkart& field = section.fields[row];
        if (Folded(field.name).contains(folded) ||
            ((inHiddenValues || !(field.attr & kAttrHidden)) && Folded(field.value).contains(folded)))
            return static_cast<int>(row);
    }
    return -1;
}
