#pragma once

#include <optional>
#include <string>

// The bytes of the only entry of a single-entry ZIP archive (a backup ring slot or the prepared archive),
// or nothing when there is no such file, it is no ZIP archive, it holds another number of entries or its
// entry does not inflate whole. What an archive holds is only ever a candidate, so none of this is an error.
std::optional<std::string> ReadOnlyArchiveEntry(const std::string& zipPath);
