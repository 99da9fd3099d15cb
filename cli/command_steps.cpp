/*
 * Prints command output so that a failed write surfaces as an exception, and turns the outcome of
 * a session save into either a refusal or a report saying where the replaced file went.
 */
#include "cli/command_steps.h"

#include "cli/cli_error.h"
#include "core/backup.h"
#include "core/files.h"

#include <cerrno>
#include <cstdio>
#include <system_error>

void WriteToStandardOutput(const std::string& text)
{
    // A successful fwrite may only have filled the buffer, so a full disk can show up first at the
    // flush.
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0)
        throw std::system_error(errno, std::generic_category(), "Cannot write to standard output");
}

SaveReport SaveUnlessChangedMeanwhile(Session& session, const std::string& dbPath, const std::string& work)
{
    // Taken before the save: once a save has written, the file exists either way and a new
    // database would look like a replaced one.
    const bool hadFile = IsRegularFile(dbPath);
    const SaveOutcome outcome = session.Save(nullptr);
    if (outcome == SaveOutcome::Declined)
        throw CliError(kExitFailure,
                       dbPath + " was changed by another program during the " + work + "; nothing was written");
    SaveReport report;
    report.written = outcome == SaveOutcome::Written;
    // The newest archive holds the replaced file, whether this save wrote it or an earlier one already had.
    const int newest = NewestBackupSlot(session.db().dbDir);
    if (!hadFile)
        report.previous = "new file, no previous version";
    else if (newest != 0)
        report.previous = "previous version in wb" + std::to_string(newest) + ".zip";
    else
        report.previous = "no copy of the previous version: wb1.zip, wb2.zip and wb3.zip are all taken";
    return report;
}
