#pragma once

#include "core/merge_report.h"
#include "core/store.h"
#include "core/store_tree.h"

#include <cstddef>

// Merging two copies of one database that were changed apart (on two devices, through a sync tool).
// Sections are known by their path of names from the top and fields by their name within their section;
// siblings or fields of one name pair in their order (the k-th with the k-th). A rename is therefore one
// section gone and one come. The result is a sound store listing its sections in depth-first pre-order,
// children in the order the merge gives them; the same inputs always give the same store.

// Three-way merge against the copy both started from:
// - a change made on one side only is taken (a section or field added, deleted or changed, attribute bits,
//   notes, expanded bit); the same change on both sides is taken once;
// - a value both changed differently: ours stays, theirs follows as ConflictFieldName; attribute bits
//   both changed differently: ours; notes both changed: ours, the marker, then theirs' new lines;
// - deleted on one side, changed on the other: the change wins; a section stays with its ancestors, while
//   what the deleting side removed around it and the other left unchanged stays deleted. A changed
//   expanded bit alone does not keep a deleted section: it records a view, not data;
// - the same new path added on both sides is one section holding the union of both cards;
// - a list (children, card) takes the order of the side that changed it (theirs when ours kept the base's
//   order); what only the other side holds follows it: added members last (ours first), members kept over
//   a deletion after the member they followed.
// Merge(b, x, x), Merge(b, b, x) and Merge(b, x, b) are all SameTree with x.
tkarts Merge(const tkarts& base, const tkarts& ours, const tkarts& theirs, const MergeOptions& options,
             MergeReport* report = nullptr);

// Two-way merge when no base is known: every section and field of either side is kept; values, attribute
// bits and notes that differ are conflicts as above.
tkarts MergeWithoutBase(const tkarts& ours, const tkarts& theirs, const MergeOptions& options,
                        MergeReport* report = nullptr);

// How far apart two stores are, to choose a base among candidates: the sections only one holds (each
// with its fields), plus, for sections both hold, one if notes or expanded bit differ and the fields only
// one holds or whose value or attribute bits differ. 0 for the same tree; the order of siblings does not
// count.
std::size_t StoreDistance(const tkarts& a, const tkarts& b);
