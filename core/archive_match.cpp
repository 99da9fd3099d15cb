/*
 * Tells whether a single-entry ZIP archive already holds a given file, with the cheapest tests
 * first. The entry's name, size and CRC come from the archive's directory and the file's size from
 * a stat. Only when name and size agree is the file read for its CRC, and only when that agrees
 * too is it read again beside the inflated entry.
 */
#include "core/archive_match.h"

#include "core/files.h"

#include <memory>
#include <sys/stat.h>
#include <zip.h>
#include <zlib.h>

namespace {
constexpr std::size_t kChunkBytes = 64 * 1024;

struct ZipCloser
{
    // Closes the archive without writing anything back to it.
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
struct ZipFileCloser
{
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};

// Read in chunks: a large database is compared without holding it in memory.
zip_uint32_t FileCrc(const std::string& filePath)
{
    RegularFileReader reader(filePath, "database file");
    // This call gives zlib's starting value, 0, which is also the result for an empty file.
    uLong crc = crc32(0, nullptr, 0);
    for (std::string chunk;; chunk.clear())
    {
        reader.AppendTo(chunk, kChunkBytes);
        if (chunk.empty())
            return static_cast<zip_uint32_t>(crc);
        crc = crc32(crc, reinterpret_cast<const Bytef*>(chunk.data()), static_cast<uInt>(chunk.size()));
    }
}

bool EntryEqualsFile(zip_t* archive, const std::string& filePath)
{
    const std::unique_ptr<zip_file_t, ZipFileCloser> entry(zip_fopen_index(archive, 0, 0));
    if (!entry)
        return false;
    RegularFileReader reader(filePath, "database file");
    std::string archived(kChunkBytes + 1, '\0'); // one byte more shows an entry longer than the file
    for (std::string chunk;; chunk.clear())
    {
        // For a file of 65536 bytes the first round asks the entry for 65537 and must get 65536;
        // the second has an empty chunk, asks for 1 and must get 0.
        reader.AppendTo(chunk, kChunkBytes);
        // libzip checks the entry's CRC when its last bytes are read.
        const zip_int64_t got = zip_fread(entry.get(), archived.data(), chunk.size() + 1);
        if (got < 0 || static_cast<std::size_t>(got) != chunk.size() || archived.compare(0, chunk.size(), chunk) != 0)
            return false;
        if (chunk.empty())
            return true;
    }
}
} // namespace

bool ArchiveHoldsFile(const std::string& zipPath, const std::string& entryName, const std::string& filePath)
{
    int code = 0;
    const std::unique_ptr<zip_t, ZipCloser> archive(zip_open(zipPath.c_str(), ZIP_RDONLY, &code));
    if (!archive || zip_get_num_entries(archive.get(), 0) != 1)
        return false;
    zip_stat_t entry;
    zip_stat_init(&entry);
    constexpr zip_uint64_t kNeeded = ZIP_STAT_NAME | ZIP_STAT_SIZE | ZIP_STAT_CRC;
    // ZIP_FL_ENC_RAW gives the name's bytes as stored, without conversion. The name is compared
    // only once its valid bit is known to be set.
    if (zip_stat_index(archive.get(), 0, ZIP_FL_ENC_RAW, &entry) != 0 || (entry.valid & kNeeded) != kNeeded ||
        entryName != entry.name)
        return false;
    struct stat info
    {
    };
    if (::stat(filePath.c_str(), &info) != 0 || static_cast<zip_uint64_t>(info.st_size) != entry.size)
        return false;
    return FileCrc(filePath) == entry.crc && EntryEqualsFile(archive.get(), filePath);
}
