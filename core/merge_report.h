#pragma once

#include <cstddef>
#include <string>

// What a merge of two copies is told and what it tells back, and how it labels the conflicts it keeps.

struct MergeOptions
{
    // When the other copy was made, as the user should read it (from the conflict copy's file name or
    // modification time). It labels conflicts and is never taken from the clock.
    std::string conflictDate;
};

// What the merge took from theirs and which conflicts it kept, for the interface to tell the user.
struct MergeReport
{
    std::size_t sectionsAdded = 0;   // sections only theirs held that were not in the base, now in the result
    std::size_t sectionsRemoved = 0; // sections of ours that theirs deleted and ours left unchanged
    std::size_t sectionsUpdated = 0; // sections both hold whose card, notes or expanded bit took theirs' change
    // Sections one side deleted that stay because the other changed them or something beneath them.
    std::size_t sectionsKeptOverDeletion = 0;
    // Without a base: sections only one side held. An addition on one side cannot be told from a deletion
    // on the other, so all are kept, and any section one side had deleted comes back.
    std::size_t sectionsOnOneSideOnly = 0;
    std::size_t conflictFields = 0;     // values both sides changed: theirs added as "<name> (конфликт <date>)"
    std::size_t conflictNotes = 0;      // notes both sides changed: theirs' new lines added under a marker line
    std::size_t conflictAttributes = 0; // attribute bits both sides changed differently: ours kept

    std::size_t Conflicts() const { return conflictFields + conflictNotes + conflictAttributes; }
};

// The name given to theirs' value of a field both sides changed.
std::string ConflictFieldName(const std::string& name, const MergeOptions& options);
// The line put between ours' notes and theirs' new lines when both changed them.
std::string ConflictNotesMarker(const MergeOptions& options);
