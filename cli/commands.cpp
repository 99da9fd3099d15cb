#include "cli/commands.h"

#include "cli/cli_error.h"
#include "cli/command_steps.h"
#include "cli/export_file.h"
#include "cli/open_database.h"
#include "cli/password.h"
#include "cli/secret_line.h"
#include "cli/store_json.h"
#include "cli/terminal_safe.h"
#include "core/change_password.h"
#include "core/files.h"
#include "core/legacy_form.h"
#include "core/protected_form.h"
#include "core/protected_paths.h"

#include <iostream>

namespace {
// Export and check only read, and take no lock: they work while the program has the database open.
void OpenForReading(Session& session, const std::string& dbPath)
{
    std::string password;
    const WipeOnExit wipe(password);
    OpenForCommand(session, dbPath, OpenRequest{}, password);
}

std::string FormName(DatabaseForm form)
{
    return form == DatabaseForm::Protected ? "protected" : "legacy";
}
} // namespace

void RunExport(const std::string& dbPath, const std::string& outputPath, bool replace)
{
    // Refused before the password is asked; the creation itself refuses again if the file appears meanwhile.
    if (!outputPath.empty() && !replace && PathExists(outputPath))
        throw CliError(kExitFailure, outputPath + " already exists; give --force to replace it. Nothing was written");
    Session session;
    OpenForReading(session, dbPath);
    StoreJsonText json = StoreToJson(session.karts);
    const WipeOnExit wipe(json.text);
    if (json.replacedInvalidUtf8)
        std::cerr << "warning: " << TerminalSafe(dbPath)
                  << " holds bytes that are not valid UTF-8; they are exported as U+FFFD\n";
    json.text += '\n';
    if (!outputPath.empty())
        return WriteExportFile(outputPath, json.text, replace);
    WarnIfOutputReadableByOthers();
    WriteToStandardOutput(json.text);
}

namespace {
// The JSON is read a block at a time, so its text is never held whole next to the store it makes.
tkarts ReadStoreFromJsonFile(const std::string& jsonPath)
{
    try
    {
        return StoreFromJsonFile(jsonPath);
    }
    catch (const StoreJsonError& error)
    {
        throw CliError(kExitFailure, jsonPath + ": " + error.what() + "; nothing was written");
    }
}

std::string SectionCount(std::size_t count)
{
    return std::to_string(count) + (count == 1 ? " section" : " sections");
}
} // namespace

void RunImport(const std::string& dbPath, const std::string& jsonPath, const WriteOptions& options)
{
    // The JSON is read and checked before the password is asked, so a bad file costs nothing.
    tkarts karts = ReadStoreFromJsonFile(jsonPath);
    // An existing file must open and read, so the ring keeps it and a store it already holds is not written.
    Session session;
    std::string password;
    const WipeOnExit wipePassword(password);
    const OpenRequest request{Access::ReadWrite, true, false,
                              options.legacyNewDatabase ? DatabaseForm::Legacy : DatabaseForm::Protected,
                              options.allowLegacy};
    OpenForCommand(session, dbPath, request, password);
    session.karts = std::move(karts);
    const SaveReport saved = SaveUnlessChangedMeanwhile(session, dbPath, "import");
    const std::string line = saved.written ? "imported " + SectionCount(session.karts.size()) + " into " + dbPath +
                                                 " (" + FormName(session.key().form()) + " form); " + saved.previous
                                           : dbPath + " unchanged: it already holds this store";
    WriteToStandardOutput(TerminalSafe(line) + "\n");
}

void RunCheck(const std::string& dbPath)
{
    Session session;
    OpenForReading(session, dbPath);
    std::size_t fields = 0;
    for (const tkart& section : session.karts)
        fields += section.fields.size();
    WriteToStandardOutput("sections: " + std::to_string(session.karts.size()) + ", fields: " + std::to_string(fields) +
                          "\nform: " + FormName(session.key().form()) + "\n");
}

namespace {
std::string ArchiveCount(int count)
{
    return std::to_string(count) + (count == 1 ? " backup archive" : " backup archives");
}

void WarnOfRemovedArchives(const ResealReport& report)
{
    for (const RemovedArchive& archive : report.removedArchives)
        std::cerr << "warning: " << TerminalSafe(archive.path)
                  << (archive.removed ? " was removed: it could not be sealed under the new password ("
                                      : " could not be sealed under the new password nor removed (")
                  << TerminalSafe(archive.reason) << ")\n";
}

[[noreturn]] void ThrowChangedMeanwhile(const std::string& dbPath, const std::string& work)
{
    throw CliError(kExitFailure,
                   dbPath + " was changed by another program during the " + work + "; nothing was written");
}

void Protect(Session& session, const std::string& dbPath, std::string& password, const WriteOptions& options)
{
    std::string changed = options.keepPassword ? std::string() : ReadChangedPassword();
    const WipeOnExit wipeChanged(changed);
    const PasswordChange change =
        ChangeKeyAndReseal(session, DatabaseKey(NewProtectedKey(options.keepPassword ? password : changed)), nullptr);
    if (change.declined)
        ThrowChangedMeanwhile(dbPath, "conversion");
    WarnOfRemovedArchives(change);
    WriteToStandardOutput(TerminalSafe(dbPath + " rewritten in the protected form" +
                                       (options.keepPassword ? "" : " under a new password") + "; " +
                                       ArchiveCount(change.resealedArchives) + " re-sealed") +
                          "\n");
}
} // namespace

void RunConvert(const std::string& dbPath, DatabaseForm target, const WriteOptions& options)
{
    // A kept password is asked twice, as for a new database: the file will hold nothing else to go by.
    // Converting to the protected form is allowed on a legacy file where a protected one was: it ends that.
    const bool protect = target == DatabaseForm::Protected;
    Session session;
    std::string password;
    const WipeOnExit wipe(password);
    const OpenRequest request{Access::ReadWrite, false, protect && options.keepPassword, DatabaseForm::Protected,
                              protect || options.allowLegacy};
    OpenForCommand(session, dbPath, request, password);
    if (session.key().form() == target)
        return WriteToStandardOutput(
            TerminalSafe(dbPath + " is already in the " + FormName(target) + " form; nothing was written") + "\n");
    if (protect)
    {
        Protect(session, dbPath, password, options);
        return;
    }
    session.ChangeKey(DatabaseKey(DeriveCipherKey(password)));
    const SaveReport saved = SaveUnlessChangedMeanwhile(session, dbPath, "conversion");
    // Asked for by the user: the legacy file found here from now on is expected, not a replacement.
    ForgetProtected(UserStateFolder(), dbPath);
    WriteToStandardOutput(TerminalSafe(dbPath + " rewritten in the legacy form; " + saved.previous) + "\n");
}

void RunChangePassword(const std::string& dbPath, const WriteOptions& options)
{
    Session session;
    std::string current;
    const WipeOnExit wipeCurrent(current);
    OpenForCommand(session, dbPath,
                   OpenRequest{Access::ReadWrite, false, false, DatabaseForm::Protected, options.allowLegacy}, current);
    std::string changed = ReadChangedPassword();
    const WipeOnExit wipeChanged(changed);
    const PasswordChange change = ChangePassword(session, changed, nullptr);
    if (change.declined)
        ThrowChangedMeanwhile(dbPath, "password change");
    WarnOfRemovedArchives(change);
    std::string line = "password of " + dbPath + " changed; " + ArchiveCount(change.resealedArchives) + " re-sealed";
    if (!change.removedArchives.empty())
        line += ", " + ArchiveCount(static_cast<int>(change.removedArchives.size())) + " removed";
    WriteToStandardOutput(TerminalSafe(line) + "\n");
}
