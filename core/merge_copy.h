#pragma once

#include "core/database_key.h"
#include "core/merge.h"
#include "core/settings.h"
#include "core/store.h"

#include <optional>
#include <string>

// One copy of a database merged into the opened store, the same way for the window and the command-line
// tool: the base is the closest archive beside either copy (three-way), else none (two-way), and the
// conflicts are labelled with the copy's date.

struct CopyMerge
{
    bool same = false;               // the copy already held the same tree: nothing merged
    std::optional<std::string> base; // the archive used as the base; none for a two-way merge
    MergeReport report;
};

// Merges `theirs`, read from `otherPath`, into `ours` (the store of the database `db`, opened with `key`).
// Throws std::system_error when `otherPath`'s date is needed and cannot be read; `ours` is then unchanged.
CopyMerge MergeCopyInto(tkarts& ours, const DatabasePath& db, const DatabaseKey& key, const std::string& otherPath,
                        const tkarts& theirs);
