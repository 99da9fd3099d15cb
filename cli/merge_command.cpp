/*
 * Merges other copies of a database into it, in an order that protects the copies. The operands
 * are checked, the database and then every copy are read with one password, and the copies are
 * merged one after another in memory. The result is saved once, the report is printed, and only
 * then may the copies be deleted. A failure at any earlier step throws and so leaves them in
 * place.
 */
#include "cli/merge_command.h"

#include "cli/cli_error.h"
#include "cli/command_steps.h"
#include "cli/open_database.h"
#include "cli/secret_line.h"
#include "core/files.h"
#include "core/merge_copy.h"
#include "core/store_with_password.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace {
struct OtherCopy
{
    std::string path;
    tkarts karts;
};

// Refused before the password is asked: a copy that is missing, or that is the database itself or another
// operand again (with --remove that would delete the database or a copy merged once).
void CheckOperands(const std::string& dbPath, const std::vector<std::string>& others)
{
    for (std::size_t i = 0; i < others.size(); ++i)
    {
        if (!PathExists(others[i]))
            throw CliError(kExitFailure, "no database file at " + others[i] + "; nothing was written");
        std::error_code error;
        // Compares the files themselves and not the spelling of their paths, so "a.db", "./a.db"
        // and a link to it count as one. An error, as when the database does not exist, gives
        // false and passes here; OpenForCommand refuses a missing database later.
        if (std::filesystem::equivalent(others[i], dbPath, error))
            throw CliError(kExitFailure, others[i] + " is the database itself; nothing was written");
        // Looks only at earlier operands, which still covers each pair once: the third is compared
        // with the first and the second.
        for (std::size_t j = 0; j < i; ++j)
            if (std::filesystem::equivalent(others[i], others[j], error))
                throw CliError(kExitFailure, others[i] + " is named twice; nothing was written");
    }
}

OtherCopy ReadOtherCopy(const std::string& path, const std::string& password)
{
    OtherCopy copy{path, {}};
    try
    {
        // Any result other than Accepted falls through to the throw at the end, with exit code 2;
        // an unreadable body arrives as a FormatError and gets code 3.
        if (ReadStoreWithPassword(password, path, copy.karts) == OpenResult::Accepted)
            return copy;
    }
    catch (const FormatError& error)
    {
        throw CliError(kExitUnreadableBody,
                       path + ": " + kRejectedMessage + ": " + error.what() + "; nothing was written or removed");
    }
    throw CliError(kExitRejected, path + " does not open with the password of the database (" + kRejectedMessage +
                                      "); nothing was written or removed");
}

std::string Count(std::size_t count, const char* what)
{
    return std::to_string(count) + " " + what;
}

// One line telling what the merge of `other` did.
std::string DescribeMerge(const std::string& other, const CopyMerge& merge)
{
    const MergeReport& report = merge.report;
    std::string line = other + ": base " + merge.base.value_or("none, two-way merge") + "; took " +
                       Count(report.sectionsAdded, "added") + ", " + Count(report.sectionsRemoved, "removed") + ", " +
                       Count(report.sectionsUpdated, "updated") + " sections";
    if (report.sectionsKeptOverDeletion != 0)
        line += ", " + Count(report.sectionsKeptOverDeletion, "kept over a deletion");
    // Only without a base is this count worth telling: nothing then shows whether a section found
    // on one side was added there or deleted on the other.
    if (!merge.base)
        line += ", " + Count(report.sectionsOnOneSideOnly, "on one side only") +
                " (without a base, sections one side deleted came back)";
    return line + "; conflicts kept: " + std::to_string(report.Conflicts()) + "\n";
}

// Merges `other` into the session's store; the line to print for it.
std::string MergeOne(Session& session, const OtherCopy& other)
{
    // The merge changes the session's store in place, so the next copy is merged into the result
    // of this one.
    const CopyMerge merge = MergeCopyInto(session.karts, session.db(), session.key(), other.path, other.karts);
    if (merge.same)
        return other.path + ": the same as " + session.db().dbPath + ", nothing to merge\n";
    // RunMerge asks modified() whether to save, so without this call the merged store could be
    // dropped unsaved.
    session.MarkModified();
    return DescribeMerge(other.path, merge);
}

void RemoveCopies(const std::vector<OtherCopy>& copies)
{
    // Stops at the first failure: if the second of three copies cannot be removed, the first is
    // already gone and the third stays too.
    for (const OtherCopy& copy : copies)
        if (std::remove(copy.path.c_str()) != 0)
            throw CliError(kExitFailure, "cannot remove " + copy.path + ": " + std::strerror(errno) +
                                             "; the merge was saved and the copy kept");
}
} // namespace

void RunMerge(const std::string& dbPath, const std::vector<std::string>& others, bool removeMerged, bool allowLegacy)
{
    CheckOperands(dbPath, others);
    Session session;
    std::vector<OtherCopy> copies;
    {
        // The block bounds the life of the password: every copy is read inside it, and it is wiped
        // before the merging and saving start.
        std::string password;
        const WipeOnExit wipe(password);
        OpenForCommand(session, dbPath,
                       OpenRequest{Access::ReadWrite, false, false, DatabaseForm::Protected, allowLegacy}, password);
        for (const std::string& other : others)
            copies.push_back(ReadOtherCopy(other, password));
    }
    std::string lines;
    for (const OtherCopy& copy : copies)
        lines += MergeOne(session, copy);
    if (session.modified())
        SaveUnlessChangedMeanwhile(session, dbPath, "merge");
    // A failed write throws here, so no copy is deleted unless its report line has gone out.
    WriteToStandardOutput(lines);
    if (removeMerged)
        RemoveCopies(copies);
}
