#pragma once

#include <string>

// When a sync tool's conflict copy was made, as the merge labels its conflicts: "2026-12-16 15:30" from
// a name such as "my.sync-conflict-20261216-153012-ABCDEFG.twk" or "my (conflicted copy 2026-12-16
// 153012).twk", just "2026-12-16" from "my (someone's conflicted copy 2026-12-16).twk", and otherwise the
// file's modification time in local time, written like the first. Never the clock: the same copy always
// gives the same date. Throws std::system_error when the name tells nothing and the time cannot be read.
std::string ConflictDate(const std::string& otherPath);
