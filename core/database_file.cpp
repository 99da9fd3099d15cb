/*
 * Turns database text into the bytes of a file and back, in the legacy or the protected form.
 * Writing fills a SealableText of a size counted beforehand and seals it with the key. Reading
 * tells the form from the file's first bytes when a password is given, and from the key when one
 * is already at hand. Either way the plain body ends up in the caller's PlainBody.
 */
#include "core/database_file.h"

#include "core/files.h"
#include "core/header_lines.h"
#include "core/legacy_form.h"
#include "core/protected_database.h"
#include "core/protected_form.h"
#include "core/store_text.h"

namespace {
void AppendLine(std::string& text, std::string_view line)
{
    text += line;
    text += "\r\n";
}
} // namespace

std::string SealDatabaseText(const tlines& lines, const DatabaseKey& key)
{
    std::size_t size = 0;
    // The 2 is the CR LF that AppendLine adds: lines of 5 and 0 characters need 7 + 2 = 9 bytes.
    for (const std::string& line : lines)
        size += line.size() + 2;
    SealableText text(size, key);
    for (const std::string& line : lines)
        AppendLine(text.Buffer(), line);
    return std::move(text).Seal();
}

SealableText StoreFileText(const tkarts& karts, const DatabaseKey& key,
                           std::initializer_list<std::string_view> leadingLines)
{
    // Counts the same parts that are appended below, so a part added there must be added here too.
    std::size_t size = kHeaderLinesSize + StoreTextSize(karts);
    for (const std::string_view line : leadingLines)
        size += line.size() + 2;
    SealableText text(size, key);
    AppendHeaderLines(text.Buffer());
    for (const std::string_view line : leadingLines)
        AppendLine(text.Buffer(), line);
    AppendStoreText(karts, text.Buffer());
    return text;
}

std::string SealStoreFile(const tkarts& karts, const DatabaseKey& key,
                          std::initializer_list<std::string_view> leadingLines)
{
    return StoreFileText(karts, key, leadingLines).Seal();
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
    // Derived before the file is looked at, so a new database also leaves the caller a key to save
    // with.
    key = DeriveCipherKey(password);
    if (!PathExists(dbPath))
    {
        modified = true;
        return OpenResult::NewDatabase;
    }
    RegularFileReader file(dbPath, "database file");
    std::string text;
    // The probe is enough to tell the form and perhaps refuse a legacy file before the rest is
    // read.
    file.AppendTo(text, kLegacyProbeBytes);
    if (HasProtectedMagic(text))
    {
        file.AppendTo(text);
        return OpenProtectedDatabase(password, text, key, body) ? OpenResult::Accepted : OpenResult::Rejected;
    }
    if (LegacyBeginningIsRefused(text, key.legacy()))
    {
        // No reader gets to run on this path, so the body is emptied here.
        body.Wipe();
        return OpenResult::Rejected;
    }
    // The reader goes on where the probe stopped, so text then holds the file from its first byte.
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
    // The bytes are not probed here: the key's form alone picks the reader.
    if (key.form() == DatabaseForm::Protected)
    {
        const bool opened = ReadProtectedDatabase(file, key.protectedKey(), body);
        file.clear();
        return opened;
    }
    return ReadLegacyDatabase(file, key.legacy(), body);
}
