#pragma once

#include "cipher.h"
#include "settings.h"
#include "store.h"

// Everything the program holds for its one database while it runs.
struct ProgramData
{
    tkarts karts;
    DatabasePath db;
    cipherKey key{};
    tlines lines;
    bool modified = false;

    ProgramData() = default;
    ProgramData(const ProgramData&) = delete;
    ProgramData& operator=(const ProgramData&) = delete;
    ~ProgramData();
};

// The save at exit: body lines, header lines, the previous file into the archive ring, then the
// atomic write with `key`. The first failure throws and ends the sequence; the database file is
// then either untouched or already fully replaced, never partly written.
void SaveDatabase(const tkarts& karts, const DatabasePath& db, const cipherKey& key);
