#include "save.h"

#include "backup.h"

#include <memory>
#include <openssl/evp.h>
#include <stdexcept>

namespace {
// SHA-256 of lines fed one at a time, each followed by CR LF.
class LineDigest
{
public:
    LineDigest() : context_(EVP_MD_CTX_new(), EVP_MD_CTX_free)
    {
        if (!context_ || EVP_DigestInit_ex(context_.get(), EVP_sha256(), nullptr) != 1)
            throw std::runtime_error("SHA-256 is not available from the crypto library");
    }

    void Add(std::string_view line)
    {
        if (EVP_DigestUpdate(context_.get(), line.data(), line.size()) != 1 ||
            EVP_DigestUpdate(context_.get(), "\r\n", 2) != 1)
            throw std::runtime_error("SHA-256 failed");
    }

    std::string Finish()
    {
        std::string digest(EVP_MAX_MD_SIZE, '\0');
        unsigned int size = 0;
        if (EVP_DigestFinal_ex(context_.get(), reinterpret_cast<unsigned char*>(digest.data()), &size) != 1)
            throw std::runtime_error("SHA-256 failed");
        digest.resize(size);
        return digest;
    }

private:
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context_;
};
} // namespace

std::string BodyDigest(const tlines& body)
{
    LineDigest digest;
    for (const std::string& line : body)
        digest.Add(line);
    return digest.Finish();
}

std::string BodyDigest(std::string_view text)
{
    LineDigest digest;
    for (TextLines lines(text); !lines.AtEnd();)
        digest.Add(lines.Next());
    return digest.Finish();
}

void RememberOpenedFile(DiskState& disk, const std::string& dbPath, std::string_view body)
{
    disk.opened = IdentifyFile(dbPath);
    disk.openedBody = disk.opened.exists ? BodyDigest(body) : std::string();
    disk.archived.reset();
}

SaveOutcome SaveDatabase(const tkarts& karts, const DatabasePath& db, const DatabaseKey& key, DiskState& disk,
                         const OverwriteQuestion& overwriteChanged)
{
    tlines lines = StoreToLines(karts);
    const std::string body = BodyDigest(lines);
    const FileIdentity current = IdentifyFile(db.dbPath);
    if (current != disk.opened)
    {
        if (!overwriteChanged || !overwriteChanged())
            return SaveOutcome::Declined;
    }
    else if (!disk.openedBody.empty() && body == disk.openedBody)
    {
        return SaveOutcome::Unchanged;
    }
    AddHeaderLines(lines);
    if (disk.archived != current)
    {
        BackupDatabase(db, disk.preparedArchive.get());
        disk.archived = current;
    }
    WriteDatabaseText(db.dbPath, lines, key);
    disk.opened = IdentifyFile(db.dbPath);
    disk.openedBody = body;
    disk.archived.reset();
    disk.preparedArchive.reset();
    return SaveOutcome::Written;
}

void SaveDatabase(const tkarts& karts, const DatabasePath& db, const DatabaseKey& key)
{
    DiskState unknown;
    unknown.opened = IdentifyFile(db.dbPath);
    SaveDatabase(karts, db, key, unknown, nullptr);
}
