#include "core/database_file.h"

#include "core/files.h"
#include "core/header_lines.h"
#include "core/legacy_form.h"
#include "core/protected_database.h"
#include "core/protected_form.h"

#include <openssl/crypto.h>

std::string SealDatabaseText(const tlines& lines, const DatabaseKey& key)
{
    std::string plain = JoinLines(lines);
    std::string file = key.form() == DatabaseForm::Protected ? SealProtectedText(plain, key.protectedKey())
                                                             : EncipherText(plain, key.legacy());
    OPENSSL_cleanse(plain.data(), plain.size());
    return file;
}

void WriteDatabaseText(const std::string& dbPath, const tlines& lines, const DatabaseKey& key)
{
    ReplaceFileAtomically(dbPath, SealDatabaseText(lines, key), "database file");
}

OpenResult OpenDatabaseFile(std::string_view password, const std::string& dbPath, DatabaseKey& key, PlainBody& body,
                            bool& modified)
{
    if (password.empty())
        return OpenResult::Ignored;
    key = DeriveCipherKey(password);
    if (!PathExists(dbPath))
    {
        modified = true;
        return OpenResult::NewDatabase;
    }
    RegularFileReader file(dbPath, "database file");
    std::string text;
    file.AppendTo(text, kLegacyProbeBytes);
    if (HasProtectedMagic(text))
    {
        file.AppendTo(text);
        return OpenProtectedDatabase(password, text, key, body) ? OpenResult::Accepted : OpenResult::Rejected;
    }
    if (LegacyBeginningIsRefused(text, key.legacy()))
    {
        body.Wipe();
        return OpenResult::Rejected;
    }
    file.AppendTo(text);
    return ReadLegacyDatabase(text, key.legacy(), body) ? OpenResult::Accepted : OpenResult::Rejected;
}

bool ReadDatabaseWithKey(const std::string& path, const DatabaseKey& key, PlainBody& body)
{
    std::string file = ReadRegularFile(path, "database file");
    return ReadDatabaseBytesWithKey(file, key, body);
}

bool ReadDatabaseBytesWithKey(std::string& file, const DatabaseKey& key, PlainBody& body)
{
    if (key.form() == DatabaseForm::Protected)
    {
        const bool opened = ReadProtectedDatabase(file, key.protectedKey(), body);
        file.clear();
        return opened;
    }
    return ReadLegacyDatabase(file, key.legacy(), body);
}
