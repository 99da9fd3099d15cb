// Arbitrary bytes as a database file opened with a fixed password: in memory and through the file reader.
#include "core/database_file.h"
#include "core/header_lines.h"
#include "core/legacy_form.h"
#include "core/md5.h"
#include "core/protected_form.h"
#include "database_reading.h"
#include "fuzz_support.h"

namespace {
// The password of the reference database "basic", so those files pass the header check as seeds.
constexpr std::string_view kPassword = "secret";

const cipherKey& Key()
{
    static const cipherKey key = DeriveCipherKey(kPassword);
    return key;
}

// The store is saved with fresh header lines and opened again: it must come back unchanged.
void RequireSavedStoreReopens(const tkarts& karts)
{
    tlines body = StoreToLines(karts);
    AddHeaderLines(body);
    tlines back = SplitLines(DecipherText(EncipherText(JoinLines(body), Key()), Key()));
    Require(CheckHeaderLines(back), "a saved store passes the header check");
    tkarts again;
    LinesToStore(back, again);
    Require(again == karts, "a saved store reopens unchanged");
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view file = AsText(data, size);
    if (HasProtectedMagic(file))
        return 0; // the protected form has a target of its own
    tlines lines = SplitLines(DecipherText(file, Key()));
    const bool matched = CheckHeaderLines(lines);

    const std::string path = ScratchDir() + "fuzz.twk";
    WriteScratchFile(path, file);
    const OpenedLines opened = OpenDatabaseLines(kPassword, path);
    Require(opened.result == (matched ? OpenResult::Accepted : OpenResult::Rejected),
            "the file reader judges the header as the deciphered bytes do");
    Require((matched ? opened.lines == lines : opened.lines.empty()) && opened.key == Key() && !opened.modified,
            "the file reader gives the same lines (none when refused) and key");
    if (!matched)
        return 0;

    tkarts karts;
    try
    {
        LinesToStore(lines, karts);
    }
    catch (const FormatError&)
    {
        return 0;
    }
    RequireSavedStoreReopens(karts);
    return 0;
}
