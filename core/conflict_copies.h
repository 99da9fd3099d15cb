#pragma once

#include "core/settings.h"

#include <string>
#include <vector>

// The conflict copies a sync tool leaves beside a database "my.twk" when two devices changed it apart:
//   Syncthing  my.sync-conflict-20261216-153012-ABCDEFG.twk
//   Nextcloud  my (conflicted copy 2026-12-16 153012).twk
//   Dropbox    my (someone's conflicted copy 2026-12-16).twk

// True when `name` (a file name without folder) is one of these for the database named `dbName`.
bool IsConflictCopyName(const std::string& dbName, const std::string& name);

// The regular files in the database's folder whose names are conflict copies of it, as full paths sorted
// by name. Throws std::system_error when the folder cannot be read.
std::vector<std::string> FindConflictCopies(const DatabasePath& db);

// Moves a merged copy into the conflicts folder beside the database (made 0700 when missing), where it
// stays for the user to look at or remove; a name already taken there gets " (2)", " (3)"... before its
// extension. The path it now has. Throws std::system_error when the folder cannot be made or the move fails;
// the copy then stays where it was.
std::string MoveIntoConflictsFolder(const DatabasePath& db, const std::string& copyPath);
