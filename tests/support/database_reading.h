#pragma once

#include "core/database_file.h"
#include "core/header_lines.h"
#include "core/legacy_form.h"
#include "core/md5.h"

#include <string>
#include <string_view>

// The tests' own reading of database files, line by line: a reference for the program's readers, which
// work on the whole text, and the body as lines for tests that compare stores.

// A copy of a legacy `file` deciphered as an open deciphers it: the text the open judges.
std::string DecipherText(std::string_view file, const cipherKey& key);

// Removes the check line and the random line; true when the check line is the MD5 of the random line.
// Fewer than two lines have no header and never match.
bool CheckHeaderLines(tlines& lines);

// What OpenDatabaseFile gave, with the body as lines.
struct OpenedLines
{
    OpenResult result = OpenResult::Ignored;
    DatabaseKey key;
    tlines lines;
    bool modified = false;
};

// Opens the database file at `path` with `password` as the program does. The body starts out holding
// `heldBefore`, so a test can tell whether the open replaced it, wiped it or left it alone.
OpenedLines OpenDatabaseLines(std::string_view password, const std::string& path, std::string heldBefore = {});
