/*
 * Returns at once for equal trees; otherwise picks a base among the archives and replaces `ours`
 * with a merge made with or without it.
 */
#include "core/merge_copy.h"

#include "core/conflict_date.h"
#include "core/merge_base.h"
#include "core/store_tree.h"

CopyMerge MergeCopyInto(tkarts& ours, const DatabasePath& db, const DatabaseKey& key, const std::string& otherPath,
                        const tkarts& theirs)
{
    CopyMerge merge;
    if (SameTree(ours, theirs))
    {
        merge.same = true;
        return merge;
    }
    // Evaluated before `ours` is assigned, so a throw here leaves it as it was.
    const MergeOptions options{ConflictDate(otherPath)};
    std::optional<MergeBase> base = ChooseMergeBase(MergeBaseCandidates(db, otherPath), key, ours, theirs);
    if (base)
    {
        ours = Merge(base->karts, ours, theirs, options, &merge.report);
        merge.base = std::move(base->path);
    }
    else
    {
        ours = MergeWithoutBase(ours, theirs, options, &merge.report);
    }
    return merge;
}
