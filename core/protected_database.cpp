/*
 * Opens a protected file in two stages: a key is derived from the password and the header's salt
 * and limits, then the seal is opened and the text inside checked.
 */
#include "core/protected_database.h"

#include "core/header_lines.h"
#include "core/protected_form.h"

bool ReadProtectedDatabase(std::string_view file, const ProtectedKey& key, PlainBody& body)
{
    // Wiped first, so a failed open leaves no earlier body behind.
    body.Wipe();
    std::optional<std::string> text = OpenProtectedText(file, key);
    return text && KeepCheckedText(*text, body);
}

bool OpenProtectedDatabase(std::string_view password, std::string_view file, DatabaseKey& key, PlainBody& body)
{
    body.Wipe();
    const std::optional<ProtectedHeader> header = ReadProtectedHeader(file);
    if (!header)
        return false;
    key = DatabaseKey(DeriveProtectedKey(password, header->salt, header->opsLimit, header->memLimitKiB));
    return ReadProtectedDatabase(file, key.protectedKey(), body);
}
