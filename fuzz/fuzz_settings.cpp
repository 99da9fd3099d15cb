// Arbitrary bytes as the settings file.
#include "core/settings.h"
#include "fuzz_support.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {
// What one read handed over, kept even when it ended in a SettingsError, so two reads can be
// compared.
struct ReadResult
{
    DatabasePath db;
    std::vector<std::int32_t> sizes; // those handed on before any failure
    bool failed = false;
};

ReadResult Read(const std::string& exeDir)
{
    ReadResult result;
    try
    {
        ReadSettings(exeDir, result.db, [&](int index, std::int32_t value) {
            // The index is compared before the value is appended, so the first call must carry 0
            // and the next 1.
            Require(index == static_cast<int>(result.sizes.size()), "sizes are handed on in file order");
            result.sizes.push_back(value);
        });
    }
    catch (const SettingsError& error)
    {
        const std::string message = error.what();
        const std::string tail = "\" is an invalid integer";
        // The extra character keeps the opening quote apart from the closing one that starts the
        // tail; checking the length first also keeps the subtraction below from wrapping around.
        Require(message.size() >= tail.size() + 1 && message.front() == '"' &&
                    message.compare(message.size() - tail.size(), tail.size(), tail) == 0,
                "a conversion error quotes the line and says it is an invalid integer");
        result.failed = true;
    }
    return result;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string& exeDir = ScratchDir();
    WriteScratchFile(SettingsPath(exeDir), AsText(data, size));
    const ReadResult read = Read(exeDir);
    // Checked before the early return, so the path parts must agree even when a size failed to
    // convert.
    Require(read.db.dbDir + read.db.dbName == read.db.dbPath, "dbDir followed by dbName is dbPath");
    if (read.failed)
        return 0;

    // What was read is written back so that it reads the same.
    WindowSizes sizes{};
    // The copy has no bound of its own: it relies on ReadSettings handing on no more values than
    // WindowSizes holds.
    std::copy(read.sizes.begin(), read.sizes.end(), sizes.begin());
    WriteSettings(exeDir, read.db, sizes);
    const ReadResult again = Read(exeDir);
    Require(!again.failed && again.db == read.db && again.sizes == read.sizes,
            "settings written back read the same path and sizes");
    return 0;
}
