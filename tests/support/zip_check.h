#pragma once

#include <gtest/gtest.h>

#include <ctime>
#include <string>

// Reads a backup archive with Python's zipfile, an implementation independent of ours, and checks it:
// one entry named `entryName` (no directory), no comments, no encryption, the Unix mode of a file only
// its owner may read (0600), Deflate only when it shrinks
// the data (and then at the highest level), otherwise Stored, the DOS date and time of `mtime` in local
// time, a good CRC, and exactly `data` when extracted.
::testing::AssertionResult IsBackupArchiveOf(const std::string& zipPath, const std::string& entryName,
                                             const std::string& data, std::time_t mtime);
