#pragma once

#include "core/session.h"

#include <string>

// Steps several commands share.

// Writes `text` to standard output and flushes it; throws std::system_error when that fails.
void WriteToStandardOutput(const std::string& text);

// Saves the session; throws CliError when another program changed the file meanwhile. `work` names
// the command in the refusal, e.g. "import".
void SaveUnlessChangedMeanwhile(Session& session, const std::string& dbPath, const std::string& work);
