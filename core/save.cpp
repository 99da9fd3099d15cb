#include "core/save.h"

#include "core/backup.h"
#include "core/files.h"
#include "core/header_lines.h"

#include <array>
#include <cstring>
#include <memory>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <stdexcept>

namespace {
// SHA-256 of lines fed one at a time, each followed by CR LF. The lines are gathered into blocks first:
// a million digest calls for a million short lines cost more than hashing their bytes.
class LineDigest
{
public:
    LineDigest() : context_(EVP_MD_CTX_new(), EVP_MD_CTX_free)
    {
        if (!context_ || EVP_DigestInit_ex(context_.get(), EVP_sha256(), nullptr) != 1)
            throw std::runtime_error("SHA-256 is not available from the crypto library");
    }
    // The block holds the database's text.
    ~LineDigest() { OPENSSL_cleanse(block_.data(), block_.size()); }
    LineDigest(const LineDigest&) = delete;
    LineDigest& operator=(const LineDigest&) = delete;

    void Add(std::string_view line)
    {
        Append(line);
        Append("\r\n");
    }

    // Lines already joined, each with its CR LF.
    void AddJoined(std::string_view lines) { Append(lines); }

    std::string Finish()
    {
        Flush();
        std::string digest(EVP_MAX_MD_SIZE, '\0');
        unsigned int size = 0;
        if (EVP_DigestFinal_ex(context_.get(), reinterpret_cast<unsigned char*>(digest.data()), &size) != 1)
            throw std::runtime_error("SHA-256 failed");
        digest.resize(size);
        return digest;
    }

private:
    void Append(std::string_view bytes)
    {
        if (bytes.size() > block_.size() - used_)
        {
            Flush();
            if (bytes.size() >= block_.size())
                return Update(bytes);
        }
        std::memcpy(block_.data() + used_, bytes.data(), bytes.size());
        used_ += bytes.size();
    }

    void Flush()
    {
        Update(std::string_view(block_.data(), used_));
        used_ = 0;
    }

    void Update(std::string_view bytes)
    {
        if (EVP_DigestUpdate(context_.get(), bytes.data(), bytes.size()) != 1)
            throw std::runtime_error("SHA-256 failed");
    }

    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context_;
    std::array<char, 64 * 1024> block_{};
    std::size_t used_ = 0;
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
    if (HasOnlyCrLfBreaks(text))
        digest.AddJoined(text); // the usual case: hashed as it lies, in one call
    else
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

std::string LaidOutBodyDigest(std::string_view joined)
{
    LineDigest digest;
    digest.AddJoined(joined);
    return digest.Finish();
}

SaveOutcome SaveDatabase(const tkarts& karts, const DatabasePath& db, const DatabaseKey& key, DiskState& disk,
                         const OverwriteQuestion& overwriteChanged)
{
    // The file's whole text, made once in the block the sealed bytes take: the body follows the header lines.
    SealableText text = StoreFileText(karts, key);
    const std::string body = LaidOutBodyDigest(text.Text().substr(kHeaderLinesSize));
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
    if (disk.archived != current)
    {
        BackupDatabase(db, disk.preparedArchive.get());
        disk.archived = current;
    }
    ReplaceFileAtomically(db.dbPath, std::move(text).Seal(), "database file");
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
