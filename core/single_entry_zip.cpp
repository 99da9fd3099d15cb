#include "core/single_entry_zip.h"

#include "core/files.h"

#include <functional>
#include <memory>
#include <stdexcept>
#include <sys/stat.h>
#include <zip.h>
#include <zlib.h>

namespace {
// Owns a libzip handle and gives it back with `release` when it goes out of scope.
template <auto release> struct LibzipRelease
{
    template <typename Handle> void operator()(Handle* handle) const { release(handle); }
};
using ZipSource = std::unique_ptr<zip_source_t, LibzipRelease<zip_source_free>>;
// Discarded, not closed: an archive opened for reading has nothing to write back.
using ReadOnlyArchive = std::unique_ptr<zip_t, LibzipRelease<zip_discard>>;
using ArchiveEntry = std::unique_ptr<zip_file_t, LibzipRelease<zip_fclose>>;

[[noreturn]] void ThrowZipError(const std::string& step, zip_error_t* error)
{
    const std::string message = "Cannot build the backup archive (" + step + "): " + zip_error_strerror(error);
    zip_error_fini(error);
    throw std::runtime_error(message);
}

[[noreturn]] void ThrowArchiveError(const std::string& step, zip_t* archive)
{
    const std::string message = "Cannot build the backup archive (" + step + "): " + zip_strerror(archive);
    zip_discard(archive);
    throw std::runtime_error(message);
}

std::string ReadSourceBytes(zip_source_t* source)
{
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_source_open(source) < 0)
        ThrowZipError("read back", zip_source_error(source));
    std::string bytes;
    if (zip_source_stat(source, &stat) == 0 && (stat.valid & ZIP_STAT_SIZE))
        bytes.resize(stat.size);
    const zip_int64_t got = zip_source_read(source, bytes.data(), bytes.size());
    zip_source_close(source);
    if (got < 0 || static_cast<zip_uint64_t>(got) != bytes.size())
        ThrowZipError("read back", zip_source_error(source));
    return bytes;
}
} // namespace

namespace {
// A regular file readable by its owner only: unzip restores this mode, so an extracted database is
// never world-readable, even when it replaces a private file of the same name.
constexpr zip_uint32_t kEntryUnixMode = S_IFREG | S_IRUSR | S_IWUSR;

int IsCancelled(zip_t*, void* cancelled)
{
    return static_cast<const std::atomic<bool>*>(cancelled)->load() ? 1 : 0;
}

// Where the entry's bytes come from: a text in memory, or a file read while it is compressed.
using EntrySource = std::function<zip_source_t*(zip_t* archive)>;

// Adds the entry, compressed with `method` (Deflate at level 9, or Stored), and closes the archive, which
// is when the compression happens.
void FillAndClose(zip_t* archive, const std::string& entryName, const EntrySource& data, long long modified,
                  zip_int32_t method, const std::atomic<bool>* cancelled)
{
    if (cancelled && zip_register_cancel_callback_with_state(archive, IsCancelled, nullptr,
                                                             const_cast<std::atomic<bool>*>(cancelled)) < 0)
        ThrowArchiveError("cancel", archive);
    zip_source_t* entry = data(archive);
    if (!entry)
        ThrowArchiveError("entry", archive);
    const zip_int64_t index = zip_file_add(archive, entryName.c_str(), entry, ZIP_FL_ENC_GUESS);
    if (index < 0)
    {
        zip_source_free(entry);
        ThrowArchiveError("add " + entryName, archive);
    }
    const auto entryIndex = static_cast<zip_uint64_t>(index);
    if (zip_set_file_compression(archive, entryIndex, method, method == ZIP_CM_DEFLATE ? 9 : 0) < 0 ||
        zip_file_set_mtime(archive, entryIndex, static_cast<time_t>(modified), 0) < 0 ||
        zip_file_set_external_attributes(archive, entryIndex, 0, ZIP_OPSYS_UNIX, kEntryUnixMode << 16) < 0)
        ThrowArchiveError("entry settings", archive);
    if (zip_close(archive) < 0)
        ThrowArchiveError("compress", archive);
}

// The compressed size of the only entry of an archive just written, opened again for reading.
zip_uint64_t CompressedSizeOfOnlyEntry(zip_t* written)
{
    zip_stat_t stat;
    zip_stat_init(&stat);
    const bool known = zip_stat_index(written, 0, 0, &stat) == 0 && (stat.valid & ZIP_STAT_COMP_SIZE);
    zip_discard(written);
    if (!known)
        throw std::runtime_error("Cannot build the backup archive (check): its entry cannot be read back");
    return stat.comp_size;
}

// The archive assembled in memory, so that what reaches the disk is written in one atomic step.
std::string BuildZip(const std::string& entryName, const EntrySource& data, long long modified, zip_int32_t method,
                     const std::atomic<bool>* cancelled, zip_uint64_t& compressedSize)
{
    zip_error_t error;
    zip_error_init(&error);
    ZipSource buffer(zip_source_buffer_create(nullptr, 0, 0, &error));
    if (!buffer)
        ThrowZipError("buffer", &error);
    zip_t* archive = zip_open_from_source(buffer.get(), ZIP_TRUNCATE, &error);
    if (!archive)
        ThrowZipError("open", &error);
    zip_source_keep(buffer.get());
    FillAndClose(archive, entryName, data, modified, method, cancelled);

    std::string bytes = ReadSourceBytes(buffer.get());
    zip_error_init(&error);
    zip_t* written = zip_open_from_source(buffer.get(), ZIP_RDONLY, &error);
    if (!written)
        ThrowZipError("check", &error);
    zip_source_keep(buffer.get());
    compressedSize = CompressedSizeOfOnlyEntry(written);
    return bytes;
}

// The archive written to the file at `zipPath` (libzip writes a temporary file and renames it on closing).
zip_uint64_t BuildZipFile(const std::string& zipPath, const std::string& entryName, const EntrySource& data,
                          long long modified, zip_int32_t method, const std::atomic<bool>* cancelled)
{
    zip_error_t error;
    int code = 0;
    zip_t* archive = zip_open(zipPath.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!archive)
    {
        zip_error_init_with_code(&error, code);
        ThrowZipError("open " + zipPath, &error);
    }
    FillAndClose(archive, entryName, data, modified, method, cancelled);
    zip_t* written = zip_open(zipPath.c_str(), ZIP_RDONLY, &code);
    if (!written)
    {
        zip_error_init_with_code(&error, code);
        ThrowZipError("check", &error);
    }
    return CompressedSizeOfOnlyEntry(written);
}
} // namespace

namespace {
// Deflated when that makes the archive smaller, otherwise Stored: `build(method)` makes the archive and
// gives its entry's compressed size.
template <typename Build> void BuildSmallest(const Build& build, std::uint64_t size)
{
    if (build(ZIP_CM_DEFLATE) < size)
        return;
    build(ZIP_CM_STORE);
}
} // namespace

std::string MakeSingleEntryZip(const std::string& entryName, const std::string& data, long long modified,
                               const std::atomic<bool>* cancelled)
{
    const EntrySource bytes = [&data](zip_t* archive) {
        return zip_source_buffer(archive, data.data(), data.size(), 0);
    };
    std::string archive;
    BuildSmallest(
        [&](zip_int32_t method) {
            zip_uint64_t compressedSize = 0;
            archive = BuildZip(entryName, bytes, modified, method, cancelled, compressedSize);
            return compressedSize;
        },
        data.size());
    return archive;
}

void WriteSingleEntryZipOfFile(const std::string& zipPath, const std::string& entryName, const std::string& path,
                               std::uint64_t size, long long modified, const std::atomic<bool>* cancelled)
{
    // Made private before libzip writes it: its temporary file takes the mode of the file it replaces.
    CreateEmptySideFile(zipPath, "backup archive");
    const EntrySource file = [&path](zip_t* archive) { return zip_source_file(archive, path.c_str(), 0, -1); };
    BuildSmallest(
        [&](zip_int32_t method) { return BuildZipFile(zipPath, entryName, file, modified, method, cancelled); }, size);
}

namespace {
// Deflate shrinks by at most about 1:1032, so a larger size is a damaged header: nothing is allocated for it.
constexpr zip_uint64_t kMostInflation = 1100;
constexpr std::size_t kCompareChunkBytes = 64 * 1024;

// The archive at `zipPath` opened for reading (with `extraFlags`); null, with libzip's error in `code`,
// when it cannot be.
ReadOnlyArchive OpenForReading(const std::string& zipPath, int extraFlags, int& code)
{
    return ReadOnlyArchive(zip_open(zipPath.c_str(), ZIP_RDONLY | extraFlags, &code));
}

ArchiveEntry OpenOnlyEntry(zip_t* archive)
{
    return ArchiveEntry(zip_fopen_index(archive, 0, 0));
}

[[noreturn]] void ThrowUnreadable(const std::string& zipPath, const std::string& reason)
{
    throw std::runtime_error("Cannot read the backup archive " + zipPath + ": " + reason);
}
} // namespace

SingleZipEntry ReadSingleEntryZip(const std::string& zipPath)
{
    int code = 0;
    const ReadOnlyArchive archive = OpenForReading(zipPath, ZIP_CHECKCONS, code);
    if (!archive)
    {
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
    if (stat.size > stat.comp_size * kMostInflation + 64)
        ThrowUnreadable(zipPath, "its entry claims a size no compression gives");
    SingleZipEntry entry{stat.name, std::string(stat.size, '\0'), static_cast<long long>(stat.mtime)};
    const ArchiveEntry file = OpenOnlyEntry(archive.get());
    if (!file)
        ThrowUnreadable(zipPath, zip_strerror(archive.get()));
    const zip_int64_t got = zip_fread(file.get(), entry.data.data(), entry.data.size());
    if (got < 0 || static_cast<zip_uint64_t>(got) != entry.data.size())
        ThrowUnreadable(zipPath, zip_file_strerror(file.get()));
    // The CRC is compared only once the end of the entry is read.
    char beyond = 0;
    if (zip_fread(file.get(), &beyond, 1) != 0)
        ThrowUnreadable(zipPath, zip_file_strerror(file.get()));
    return entry;
}

namespace {
// Read in chunks: a large database is compared without holding it in memory.
zip_uint32_t FileCrc(const std::string& filePath)
{
    RegularFileReader reader(filePath, "database file");
    uLong crc = crc32(0, nullptr, 0);
    for (std::string chunk;; chunk.clear())
    {
        reader.AppendTo(chunk, kCompareChunkBytes);
        if (chunk.empty())
            return static_cast<zip_uint32_t>(crc);
        crc = crc32(crc, reinterpret_cast<const Bytef*>(chunk.data()), static_cast<uInt>(chunk.size()));
    }
}

bool EntryEqualsFile(zip_t* archive, const std::string& filePath)
{
    const ArchiveEntry entry = OpenOnlyEntry(archive);
    if (!entry)
        return false;
    RegularFileReader reader(filePath, "database file");
    std::string archived(kCompareChunkBytes + 1, '\0'); // one byte more shows an entry longer than the file
    for (std::string chunk;; chunk.clear())
    {
        reader.AppendTo(chunk, kCompareChunkBytes);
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
    const ReadOnlyArchive archive = OpenForReading(zipPath, 0, code);
    if (!archive || zip_get_num_entries(archive.get(), 0) != 1)
        return false;
    zip_stat_t entry;
    zip_stat_init(&entry);
    constexpr zip_uint64_t kNeeded = ZIP_STAT_NAME | ZIP_STAT_SIZE | ZIP_STAT_CRC;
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
