#include "save.h"

#include "backup.h"

#include <openssl/crypto.h>

ProgramData::~ProgramData()
{
    OPENSSL_cleanse(key.data(), sizeof key);
}

void SaveDatabase(const tkarts& karts, const DatabasePath& db, const cipherKey& key)
{
    tlines lines = StoreToLines(karts);
    AddHeaderLines(lines);
    BackupDatabase(db);
    WriteDatabaseText(db.dbPath, lines, key);
}
