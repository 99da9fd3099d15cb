#pragma once

#include <string>

// Each command does its whole job or throws (CliError, std::system_error, ...); nothing is
// written to standard output before the command has succeeded up to its output.
void RunExport(const std::string& dbPath);
void RunImport(const std::string& dbPath, const std::string& jsonPath);
void RunCheck(const std::string& dbPath);
