#pragma once

#include "core/session.h"

#include <string>

// Steps several commands share.

// Writes `text` to standard output and flushes it; throws std::system_error when that fails.
void WriteToStandardOutput(const std::string& text);

// What a save did, for the line a command prints.
struct SaveReport
{
    bool written = false; // false: the file already held this body under this key, nothing was touched
    // Where the file that was there went: "previous version in wb2.zip", or why there is none.
    std::string previous;
};

// Saves the session; throws CliError when another program changed the file meanwhile. `work` names
// the command in the refusal, e.g. "import".
SaveReport SaveUnlessChangedMeanwhile(Session& session, const std::string& dbPath, const std::string& work);
