/*
 * Reads the single entry of a ZIP archive into memory through libzip. The checks run before the
 * costly step: the entry count first, then the claimed size against the compressed size, and only
 * then is the buffer made and filled. A failed check leaves through ThrowUnreadable, while the two
 * deleters release the libzip handles on every way out.
 */
#include "core/zip_entry_reader.h"

#include <memory>
#include <stdexcept>
#include <zip.h>

namespace {
// Deflate shrinks by at most about 1:1032, so a larger size is a damaged header: nothing is allocated for it.
constexpr zip_uint64_t kMostInflation = 1100;

struct ZipArchiveDiscard
{
    // zip_discard drops the handle without writing anything back, so a destructor has no failed
    // save to deal with.
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
struct ZipFileClose
{
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};

[[noreturn]] void ThrowUnreadable(const std::string& zipPath, const std::string& reason)
{
    throw std::runtime_error("Cannot read the backup archive " + zipPath + ": " + reason);
}
} // namespace

SingleZipEntry ReadSingleEntryZip(const std::string& zipPath)
{
    int code = 0;
    const std::unique_ptr<zip_t, ZipArchiveDiscard> archive(
        zip_open(zipPath.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &code));
    if (!archive)
    {
        // With no archive handle to ask, the reason is built from the bare code, and copied before
        // zip_error_fini frees its text.
        zip_error_t error;
        zip_error_init_with_code(&error, code);
        const std::string reason = zip_error_strerror(&error);
        zip_error_fini(&error);
        ThrowUnreadable(zipPath, reason);
    }
    if (zip_get_num_entries(archive.get(), 0) != 1)
        ThrowUnreadable(zipPath, "it does not hold exactly one entry");
    zip_stat_t stat;
    zip_stat_init(&stat);
    constexpr zip_uint64_t kNeeded = ZIP_STAT_NAME | ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_MTIME;
    if (zip_stat_index(archive.get(), 0, 0, &stat) != 0 || (stat.valid & kNeeded) != kNeeded)
        ThrowUnreadable(zipPath, zip_strerror(archive.get()));
    // An entry of 10 compressed bytes may claim up to 10 * 1100 + 64 = 11064 bytes; the 64 leaves
    // room for tiny entries.
    if (stat.size > stat.comp_size * kMostInflation + 64)
        ThrowUnreadable(zipPath, "its entry claims a size no compression gives");
    SingleZipEntry entry{stat.name, std::string(stat.size, '\0'), static_cast<long long>(stat.mtime)};
    // Declared after the archive, so it is closed before the archive it reads from is discarded.
    const std::unique_ptr<zip_file_t, ZipFileClose> file(zip_fopen_index(archive.get(), 0, 0));
    if (!file)
        ThrowUnreadable(zipPath, zip_strerror(archive.get()));
    const zip_int64_t got = zip_fread(file.get(), entry.data.data(), entry.data.size());
    if (got < 0 || static_cast<zip_uint64_t>(got) != entry.data.size())
        ThrowUnreadable(zipPath, zip_file_strerror(file.get()));
    // The CRC is compared only once the end of the entry is read.
    char beyond = 0;
    // Only 0, the end of the entry, passes: 1 would be data past the stated size, and -1 a failed
    // read or checksum.
    if (zip_fread(file.get(), &beyond, 1) != 0)
        ThrowUnreadable(zipPath, zip_file_strerror(file.get()));
    return entry;
}
