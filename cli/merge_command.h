#pragma once

#include <string>
#include <vector>

// Merges every copy in `others` (a sync tool's conflict copies, opened with the database's password) into
// the database at `dbPath`, saved once with the backup ring as usual; prints one line per copy. Every copy
// is read before anything is merged, so a copy that does not open leaves every file as it was. With
// `removeMerged` the copies are deleted after the save; `allowLegacy` lets a legacy file be written where a
// protected one was seen.
void RunMerge(const std::string& dbPath, const std::vector<std::string>& others, bool removeMerged, bool allowLegacy);
