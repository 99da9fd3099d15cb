#pragma once

#include "cli/arguments.h"
#include "core/database_key.h"

#include <string>

// Each command does its whole job or throws (CliError, std::system_error, ...); nothing is
// written to standard output before the command has succeeded up to its output.
// Export writes to standard output, or to a new private file at `outputPath` (replaced only with `replace`).
void RunExport(const std::string& dbPath, const std::string& outputPath, bool replace);
// Import, protect and unprotect print one line saying what they did. A new file is protected unless
// `options` ask for the legacy form.
void RunImport(const std::string& dbPath, const std::string& jsonPath, const WriteOptions& options);
void RunCheck(const std::string& dbPath);
// Rewrites an existing database in `target` form, the previous file going into the backup ring first; a file
// already in that form is left alone. The protected form takes a new password unless `options` keep the
// current one, and leaves no legacy file beside the database: the ring is sealed again under the new key
// (an archive that cannot be is removed, with a warning), the prepared archive removed, the recovery file
// rewritten. The legacy form keeps the password and takes the database off the list of protected ones.
void RunConvert(const std::string& dbPath, DatabaseForm target, const WriteOptions& options);
// Gives an existing database a new password (asked after the current one) and seals its backup archives
// again under it; prints what was done, and names each archive that had to be removed instead.
void RunChangePassword(const std::string& dbPath, const WriteOptions& options);
