#pragma once

#include "core/settings.h"

#include <string>
#include <vector>

// Every file the program keeps beside a database, named in one place. For a database "dir/my.twk":
//   dir/my.twk                      the database itself (the only one of these that may be a link)
//   dir/my.twk.unsaved              recovery file: unsaved changes while the program runs, same key and form
//   dir/.my.twk.lock                lock held by the one program that may write the database
//   dir/.my.twk.prepared.zip        archive of the opened file, deflated ahead of the save at exit
//   dir/wb1.zip, wb2.zip, wb3.zip   backup ring: the previous versions of the database file
//   dir/my.twk.partial-XXXXXX       temporary file of a save in progress (also for the other files here)
//   dir/conflicts/                  a sync tool's conflict copies once merged, kept for the user (0700)
// Names near the file system's 255-byte limit are cut before a prefix or suffix is added.

std::string RecoveryFilePath(const DatabasePath& db);
std::string LockFilePath(const DatabasePath& db);
std::string PreparedArchivePath(const DatabasePath& db);
// Slot n (1..3) of the backup ring.
std::string BackupSlotPath(const std::string& dbDir, int slot);
// The start of a temporary file's name for a save of `target`; six letters or digits follow it.
std::string TemporaryPrefix(const std::string& target);
// The folder part of a path, up to and including its last '/'; empty without one.
std::string FolderPart(const std::string& path);
// The folder merged conflict copies are moved into, ending with '/'.
std::string ConflictsFolderPath(const DatabasePath& db);
// Patterns in a sync tool's ignore-file syntax that cover every file above but the database itself:
// each device keeps its own, and syncing them would only make conflicts.
const std::vector<std::string>& SideFilePatterns();
