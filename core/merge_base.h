#pragma once

#include "core/database_key.h"
#include "core/settings.h"
#include "core/store.h"

#include <optional>
#include <string>
#include <vector>

// Choosing the copy two changed copies of a database both started from, for a three-way merge. The
// only earlier versions kept are the archives beside a database: its backup ring and its prepared archive.

// The archives that may hold the base: the ring slots and the prepared archive beside `db`, and, when
// `otherPath` lies in another folder, the ring slots there and the prepared archive of a database of the
// same name there (where the other device kept its copy). Paths whether or not the files exist.
std::vector<std::string> MergeBaseCandidates(const DatabasePath& db, const std::string& otherPath);

struct MergeBase
{
    std::string path; // the archive it was read from
    tkarts karts;
};

// Of the candidates that open with `key`, the one whose store is closest to theirs (StoreDistance), on a
// tie the one closest to ours, then the newest archive. Candidates that are missing, no single-entry
// archive, under another key or unreadable are passed over; nothing when none is left.
std::optional<MergeBase> ChooseMergeBase(const std::vector<std::string>& candidates, const DatabaseKey& key,
                                         const tkarts& ours, const tkarts& theirs);
