#include "archive_entry.h"

#include <memory>
#include <zip.h>

namespace {
constexpr zip_uint64_t kMostInflation = 1100;

struct ZipDiscard
{
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
struct ZipFileClose
{
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};
} // namespace

std::optional<std::string> ReadOnlyArchiveEntry(const std::string& zipPath)
{
    int code = 0;
    const std::unique_ptr<zip_t, ZipDiscard> archive(zip_open(zipPath.c_str(), ZIP_RDONLY, &code));
    if (!archive || zip_get_num_entries(archive.get(), 0) != 1)
        return std::nullopt;
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(archive.get(), 0, 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE) ||
        !(stat.valid & ZIP_STAT_COMP_SIZE))
        return std::nullopt;
    // Deflate shrinks by at most about 1:1032, so a larger size is a damaged header; nothing is allocated for it.
    if (stat.size > stat.comp_size * kMostInflation + 64)
        return std::nullopt;
    const std::unique_ptr<zip_file_t, ZipFileClose> entry(zip_fopen_index(archive.get(), 0, 0));
    if (!entry)
        return std::nullopt;
    std::string bytes(stat.size, '\0');
    // libzip checks the entry's CRC when the last byte is read, so a damaged entry fails here.
    const zip_int64_t got = zip_fread(entry.get(), bytes.data(), bytes.size());
    if (got < 0 || static_cast<zip_uint64_t>(got) != bytes.size())
        return std::nullopt;
    char beyond = 0;
    if (zip_fread(entry.get(), &beyond, 1) != 0)
        return std::nullopt;
    return bytes;
}
