/*
 * Hands an archive and the data expected in it to a Python script and turns the script's exit code
 * into a gtest result. The script stops at once unless there is exactly one entry; mismatches
 * found after that are gathered and printed together. To judge a Stored entry it deflates the data
 * itself at level 9 and objects if that comes out smaller. DOS times count in steps of two
 * seconds, so the expected seconds are rounded down: 37 becomes 36.
 */
#include "zip_check.h"

#include "support.h"

namespace {
// The entry name is compared as bytes: zipfile decodes it as UTF-8 when flag bit 11 says so, else as cp437.
constexpr const char* kChecker = R"PY(
import os, sys, time, zipfile, zlib
archive, name, data_path, mtime = sys.argv[1], os.fsencode(sys.argv[2]), sys.argv[3], int(sys.argv[4])
data = open(data_path, 'rb').read()
problems = []
with zipfile.ZipFile(archive) as z:
    infos = z.infolist()
    if len(infos) != 1:
        sys.exit('%d entries instead of one' % len(infos))
    info = infos[0]
    raw_name = info.filename.encode('utf-8' if info.flag_bits & 0x800 else 'cp437')
    if raw_name != name:
        problems.append('entry name %r, expected %r' % (raw_name, name))
    if z.comment or info.comment:
        problems.append('archive or entry comment present')
    if info.flag_bits & 1:
        problems.append('entry is encrypted')
    if info.create_system != 3 or info.external_attr >> 16 != 0o100600:
        problems.append('entry mode %o made on system %d, expected 100600 on Unix (3)'
                        % (info.external_attr >> 16, info.create_system))
    packer = zlib.compressobj(9, zlib.DEFLATED, -15)
    deflated_size = len(packer.compress(data) + packer.flush())
    if info.compress_type == zipfile.ZIP_DEFLATED:
        if info.compress_size >= len(data):
            problems.append('deflated to %d bytes, not smaller than %d' % (info.compress_size, len(data)))
        if info.flag_bits & 6 != 2:
            problems.append('deflate flags %d do not say maximum compression' % (info.flag_bits & 6))
    elif info.compress_type == zipfile.ZIP_STORED:
        if deflated_size < len(data):
            problems.append('stored although deflate gives %d of %d bytes' % (deflated_size, len(data)))
    else:
        problems.append('compression method %d' % info.compress_type)
    t = time.localtime(mtime)
    expected = (t.tm_year, t.tm_mon, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec // 2 * 2)
    if info.date_time != expected:
        problems.append('date_time %r, expected %r' % (info.date_time, expected))
    bad = z.testzip()
    if bad is not None:
        problems.append('testzip failed at %r' % bad)
    if z.read(info) != data:
        problems.append('extracted bytes differ from the database file')
if problems:
    sys.exit('\n'.join(problems))
print('ok')
)PY";
} // namespace

::testing::AssertionResult IsBackupArchiveOf(const std::string& zipPath, const std::string& entryName,
                                             const std::string& data, std::time_t mtime)
{
    // Deleted on return, after the script has finished reading from it.
    const TempDir scratch;
    // The data travels through a file because a command-line argument cannot carry zero bytes.
    const std::string dataPath = scratch.file("expected");
    WriteFile(dataPath, data);
    // With -c, Python puts these arguments in sys.argv from index 1, so their order must match the
    // script's first assignment.
    const ProgramResult result =
        RunProgram({"python3", "-c", kChecker, zipPath, entryName, dataPath, std::to_string(mtime)});
    // sys.exit with a string prints it to stderr and exits with 1, which is how the list of
    // problems reaches the failure message.
    if (result.exitCode == 0)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << zipPath << ": " << result.output;
}
