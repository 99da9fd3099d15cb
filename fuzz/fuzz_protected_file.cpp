// Arbitrary bytes as a protected database file opened with a fixed password, through the file reader.
#include "core/database_file.h"
#include "core/header_lines.h"
#include "core/legacy_form.h"
#include "core/md5.h"
#include "core/protected_database.h"
#include "core/protected_form.h"
#include "fuzz_support.h"

namespace {
// The corpus files are sealed with this password and the cheapest limits a reader accepts.
constexpr std::string_view kPassword = "secret";
// Costlier limits spend the time in libsodium's Argon2id, not in our reader: such inputs stop here.
constexpr std::uint32_t kFuzzMaxOpsLimit = 1;
constexpr std::uint32_t kFuzzMaxMemLimitKiB = 64;

bool WorthDeriving(const ProtectedHeader& header)
{
    return header.opsLimit <= kFuzzMaxOpsLimit && header.memLimitKiB <= kFuzzMaxMemLimitKiB;
}

// The store is sealed again with the same key and opened without a new derivation: it comes back unchanged.
void RequireResealedStoreReopens(const tkarts& karts, const DatabaseKey& key)
{
    tlines body = StoreToLines(karts);
    AddHeaderLines(body);
    const std::string sealed = SealProtectedText(JoinLines(body), key.protectedKey());
    PlainBody back;
    Require(ReadProtectedDatabase(sealed, key.protectedKey(), back), "a resealed store opens with its key");
    tkarts again;
    TextToStore(back.text(), again);
    Require(again == karts, "a resealed store reopens unchanged");
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view file = AsText(data, size);
    if (!HasProtectedMagic(file))
        return 0; // a legacy file: the database_file target reads those
    const std::optional<ProtectedHeader> header = ReadProtectedHeader(file);
    if (header && !WorthDeriving(*header))
        return 0;

    const std::string path = ScratchDir() + "protected.twk";
    WriteScratchFile(path, file);
    DatabaseKey key;
    PlainBody body;
    bool modified = false;
    const OpenResult result = OpenDatabaseFile(kPassword, path, key, body, modified);
    Require(!modified, "opening an existing file never marks it modified");
    if (result != OpenResult::Accepted)
    {
        Require(result == OpenResult::Rejected && body.empty(), "a refused file is rejected and leaves no body");
        return 0;
    }
    Require(header.has_value() && key.form() == DatabaseForm::Protected, "only a readable header opens");

    PlainBody again;
    Require(ReadDatabaseWithKey(path, key, again) && again.text() == body.text(),
            "the derived key reads the file again");
    tkarts karts;
    try
    {
        TextToStore(body.text(), karts);
    }
    catch (const FormatError&)
    {
        return 0;
    }
    RequireResealedStoreReopens(karts, key);
    return 0;
}
