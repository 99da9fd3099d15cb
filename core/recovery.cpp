#include "core/recovery.h"

#include "core/database_file.h"
#include "core/file_identity.h"
#include "core/file_names.h"
#include "core/files.h"

#include <charconv>
#include <cstdio>
#include <mutex>
#include <openssl/evp.h>
#include <stdexcept>
#include <sys/stat.h>

namespace {
// A database body starts with its section count, a decimal number, so no database file has this line there.
constexpr std::string_view kRecoveryLabel = "Tarnwick unsaved changes, form 1";

std::string Sha256Hex(std::string_view bytes)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), digest, &size, EVP_sha256(), nullptr) != 1)
        throw std::runtime_error("Cannot compute a SHA-256 digest: OpenSSL refused");
    static constexpr char kHexDigits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned int i = 0; i < size; ++i)
        hex += {kHexDigits[digest[i] >> 4], kHexDigits[digest[i] & 0xf]};
    return hex;
}

// The last digest taken, kept for as long as the file stays the same: the recovery writer asks every second.
struct KnownDigest
{
    std::mutex mutex;
    std::string path;
    FileIdentity file;
    std::string digest;
};

// The digest of the file now at the database path; empty when there is none.
std::string DatabaseFileDigest(const DatabasePath& db)
{
    // Never destroyed: the last recovery write may run from an exit handler, after static objects are gone.
    static KnownDigest& known = *new KnownDigest;

    const FileIdentity file = IdentifyFile(db.dbPath);
    if (!file.exists)
        return {};
    const std::lock_guard<std::mutex> lock(known.mutex);
    if (known.path != db.dbPath || known.file != file)
    {
        known.digest = Sha256Hex(ReadRegularFile(db.dbPath, "database file"));
        known.path = db.dbPath;
        known.file = file;
    }
    return known.digest;
}

bool NewerThan(const FileIdentity& file, const FileIdentity& other)
{
    if (!other.exists)
        return true;
    if (file.changedSeconds != other.changedSeconds)
        return file.changedSeconds > other.changedSeconds;
    return file.changedNanoseconds > other.changedNanoseconds;
}

bool IsPlainFile(const std::string& path)
{
    struct stat info
    {
    };
    return ::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::optional<std::size_t> SectionCount(std::string_view body)
{
    TextLines lines(body);
    const std::string_view first = lines.AtEnd() ? std::string_view() : lines.Next();
    std::size_t count = 0;
    const auto [end, error] = std::from_chars(first.data(), first.data() + first.size(), count);
    if (error != std::errc() || end != first.data() + first.size())
        return std::nullopt;
    return count;
}
// An opened recovery file's text: its binding and the store's lines after it; nothing without the label.
struct RecoveryText
{
    std::string_view binding;
    std::string_view store;
};

std::optional<RecoveryText> SplitRecoveryText(std::string_view text)
{
    TextLines lines(text);
    if (lines.AtEnd() || lines.Next() != kRecoveryLabel || lines.AtEnd())
        return std::nullopt;
    const std::string_view binding = lines.Next();
    return RecoveryText{binding, lines.Rest()};
}

// Hands a copy of `store` to `body`, which wipes it when done.
void KeepStoreLines(std::string_view store, PlainBody& body)
{
    std::string copy(store);
    body.Keep(copy, 0);
}
} // namespace

std::string WriteRecoveryFile(const tkarts& karts, const DatabasePath& db, const DatabaseKey& key)
{
    const std::string path = RecoveryFilePath(db);
    const std::string sealed = SealStoreFile(karts, key, {kRecoveryLabel, DatabaseFileDigest(db)});
    ReplaceSideFileAtomically(path, sealed, "recovery file");
    return Sha256Hex(sealed);
}

std::optional<RecoveredChanges> ReadRecoveryFile(const DatabasePath& db, const DatabaseKey& key)
{
    const std::string path = RecoveryFilePath(db);
    const FileIdentity recovery = IdentifyFile(path);
    if (!recovery.exists || !IsPlainFile(path) || !NewerThan(recovery, IdentifyFile(db.dbPath)))
        return std::nullopt;
    PlainBody sealed;
    if (!ReadDatabaseWithKey(path, key, sealed))
        return std::nullopt;
    const std::optional<RecoveryText> text = SplitRecoveryText(sealed.text());
    if (!text || text->binding != DatabaseFileDigest(db))
        return std::nullopt;
    const std::optional<std::size_t> sections = SectionCount(text->store);
    if (!sections)
        return std::nullopt;
    RecoveredChanges changes{{}, recovery.changedSeconds, *sections};
    KeepStoreLines(text->store, changes.body);
    return changes;
}

WrittenRecovery ReadRecoveryFileAsWritten(const DatabasePath& db, const DatabaseKey& key,
                                          std::string_view writtenDigest, PlainBody& body)
{
    const std::string path = RecoveryFilePath(db);
    if (!IsPlainFile(path))
        return WrittenRecovery::Changed;
    std::string file = ReadRegularFile(path, "recovery file");
    if (Sha256Hex(file) != writtenDigest)
        return WrittenRecovery::Changed;
    PlainBody sealed;
    if (!ReadDatabaseBytesWithKey(file, key, sealed))
        return WrittenRecovery::WrongKey;
    const std::optional<RecoveryText> text = SplitRecoveryText(sealed.text());
    if (!text)
        return WrittenRecovery::Changed;
    KeepStoreLines(text->store, body);
    return WrittenRecovery::Opened;
}

void RemoveRecoveryFile(const DatabasePath& db)
{
    std::remove(RecoveryFilePath(db).c_str());
}
