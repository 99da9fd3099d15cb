#pragma once

#include "core/database_key.h"

#include <string>

// Each command does its whole job or throws (CliError, std::system_error, ...); nothing is
// written to standard output before the command has succeeded up to its output.
// Export writes to standard output, or to a new private file at `outputPath` (replaced only with `replace`).
void RunExport(const std::string& dbPath, const std::string& outputPath, bool replace);
// Import, protect and unprotect print one line saying what they did.
void RunImport(const std::string& dbPath, const std::string& jsonPath);
void RunCheck(const std::string& dbPath);
// Rewrites an existing database in `target` form with the same password, the previous file going
// into the backup ring first; a file already in that form is left alone.
void RunConvert(const std::string& dbPath, DatabaseForm target);
// Gives an existing database a new password (asked after the current one) and seals its backup archives
// again under it; prints what was done, and names each archive that had to be removed instead.
void RunChangePassword(const std::string& dbPath);
