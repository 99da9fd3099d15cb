#include "protected_database.h"

#include "cipher.h"
#include "protected_form.h"

#include <sodium.h>

bool ReadProtectedDatabase(std::string_view file, const ProtectedKey& key, tlines& body)
{
    WipeLines(body);
    std::optional<std::string> text = OpenProtectedText(file, key);
    if (!text)
        return false;
    body = SplitLines(*text);
    sodium_memzero(text->data(), text->size());
    if (CheckHeaderLines(body))
        return true;
    WipeLines(body);
    return false;
}

bool OpenProtectedDatabase(std::string_view password, std::string_view file, DatabaseKey& key, tlines& lines)
{
    WipeLines(lines);
    const std::optional<ProtectedHeader> header = ReadProtectedHeader(file);
    if (!header)
        return false;
    key = DatabaseKey(DeriveProtectedKey(password, header->salt, header->opsLimit, header->memLimitKiB));
    return ReadProtectedDatabase(file, key.protectedKey(), lines);
}
