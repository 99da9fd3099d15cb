/*
 * Reads a database file's body with a password or a ready key and parses it into a store.
 */
#include "core/store_with_password.h"

#include "core/plain_body.h"
#include "core/text_layout.h"

OpenResult ReadStoreWithPassword(std::string_view password, const std::string& path, tkarts& karts)
{
    DatabaseKey key;
    PlainBody body;
    bool missing = false;
    const OpenResult result = OpenDatabaseFile(password, path, key, body, missing);
    if (result == OpenResult::Accepted && !body.empty())
        TextToStore(body.text(), karts);
    return result;
}

bool ReadStoreWithKey(const DatabaseKey& key, const std::string& path, tkarts& karts)
{
    PlainBody body;
    if (!ReadDatabaseWithKey(path, key, body))
        return false;
    // TextToStore replaces its target before parsing the sections, so a FormatError midway must
    // hit this local, not `karts`.
    tkarts read;
    if (!body.empty())
        TextToStore(body.text(), read);
    karts = std::move(read);
    return true;
}
