#include "commands.h"

#include "cipher.h"
#include "cli_error.h"
#include "files.h"
#include "open_database.h"
#include "password.h"
#include "protected_form.h"
#include "secret_line.h"
#include "store_json.h"
#include "terminal_safe.h"

#include <cerrno>
#include <cstdio>
#include <iostream>
#include <system_error>

namespace {
// Export and check only read: a path with no file is refused before the password is asked.
void OpenExisting(const std::string& dbPath, ProgramData& data)
{
    if (!PathExists(dbPath))
        ThrowNoDatabaseFile(dbPath);
    data.db = SplitDatabasePath(dbPath);
    if (!OpenWithPassword(data))
        ThrowNoDatabaseFile(dbPath); // the file went away while the password was typed
}

void WriteToStandardOutput(const std::string& text)
{
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0)
        throw std::system_error(errno, std::generic_category(), "Cannot write to standard output");
}

// A command that writes the database holds its lock, so a running program cannot save over its work.
void LockForWriting(ProgramData& data, const std::string& dbPath)
{
    data.db = SplitDatabasePath(dbPath);
    if (!data.lock.TryAcquire(data.db))
        throw CliError(kExitFailure,
                       dbPath + " is open in another copy of tarnwick; close it first. Nothing was written");
    data.disk.opened = IdentifyFile(dbPath);
}

// `work` names the command in the refusal, e.g. "import".
void SaveUnlessChangedMeanwhile(const tkarts& karts, ProgramData& data, const DatabaseKey& key,
                                const std::string& dbPath, const std::string& work)
{
    if (SaveDatabase(karts, data.db, key, data.disk, nullptr) == SaveOutcome::Declined)
        throw CliError(kExitFailure,
                       dbPath + " was changed by another program during the " + work + "; nothing was written");
}

std::string FormName(DatabaseForm form)
{
    return form == DatabaseForm::Protected ? "protected" : "legacy";
}
} // namespace

void RunExport(const std::string& dbPath)
{
    ProgramData data;
    OpenExisting(dbPath, data);
    StoreJsonText json = StoreToJson(data.karts);
    const WipeOnExit wipe(json.text);
    if (json.replacedInvalidUtf8)
        std::cerr << "warning: " << TerminalSafe(dbPath)
                  << " holds bytes that are not valid UTF-8; they are exported as U+FFFD\n";
    json.text += '\n';
    WriteToStandardOutput(json.text);
}

void RunImport(const std::string& dbPath, const std::string& jsonPath)
{
    // The JSON is read and checked before the password is asked, so a bad file costs nothing.
    std::string text = ReadWholeFile(jsonPath, "JSON file");
    const WipeOnExit wipe(text);
    tkarts karts;
    try
    {
        karts = StoreFromJson(text);
    }
    catch (const StoreJsonError& error)
    {
        throw CliError(kExitFailure, jsonPath + ": " + error.what() + "; nothing was written");
    }
    ProgramData data;
    LockForWriting(data, dbPath);
    OpenWithPassword(data); // an existing file must open and read; a new one just takes the key
    SaveUnlessChangedMeanwhile(karts, data, data.key, dbPath, "import");
}

void RunCheck(const std::string& dbPath)
{
    ProgramData data;
    OpenExisting(dbPath, data);
    std::size_t fields = 0;
    for (const tkart& section : data.karts)
        fields += section.fields.size();
    WriteToStandardOutput("sections: " + std::to_string(data.karts.size()) + ", fields: " + std::to_string(fields) +
                          "\nform: " + FormName(data.key.form()) + "\n");
}

void RunConvert(const std::string& dbPath, DatabaseForm target)
{
    if (!PathExists(dbPath))
        ThrowNoDatabaseFile(dbPath);
    ProgramData data;
    LockForWriting(data, dbPath);
    // Asked twice for the protected form, as for a new database: the file will hold nothing else to go by.
    std::string password = target == DatabaseForm::Protected ? ReadNewPassword() : ReadPassword();
    const WipeOnExit wipe(password);
    if (!OpenWithGivenPassword(data, password))
        ThrowNoDatabaseFile(dbPath); // the file went away while the password was typed
    if (data.key.form() == target)
    {
        std::cerr << TerminalSafe(dbPath) << " is already in the " << FormName(target)
                  << " form; nothing was written\n";
        return;
    }
    const DatabaseKey key = target == DatabaseForm::Protected ? DatabaseKey(NewProtectedKey(password))
                                                              : DatabaseKey(DeriveCipherKey(password));
    SaveUnlessChangedMeanwhile(data.karts, data, key, dbPath, "conversion");
}
