#pragma once

#include <string>
#include <string_view>

// `text` as it may be written to a terminal: control characters (C0, DEL, C1) and bytes that are
// not UTF-8 are spelled \xNN, so a name or path taken from a file can never move the cursor, change
// the title or send the terminal any other command. Valid UTF-8 text, Cyrillic included, is kept.
std::string TerminalSafe(std::string_view text);
