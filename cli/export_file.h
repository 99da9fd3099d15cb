#pragma once

#include <string>
#include <string_view>

// Writes the exported `text` to a new file at `path` readable by its owner only (mode 0600). Without
// `replace` an existing file (or link) there is refused with CliError; with it the file is replaced
// atomically by a private one. A failed write leaves no partial file behind.
void WriteExportFile(const std::string& path, std::string_view text, bool replace);

// Warns on standard error when standard output is a regular file that other users may read: an export
// there puts every password where they can see it.
void WarnIfOutputReadableByOthers();
