#pragma once

#include "core/plain_body.h"
#include "core/text_layout.h"

#include <string>
#include <string_view>

// The two lines every database text starts with, in either file form: a random line and, before it, its
// MD5 as a check line. A wrong key gives a text whose check line does not match.

// True when the deciphered `text`, its lines broken as SplitLines breaks them, starts with a check line
// that is the MD5 of the random line after it; a text of fewer than two lines has no header and never
// matches. When the header lines match, `text` goes into `body` (which then shows what follows them);
// otherwise `text` and `body` are wiped. Either way `text` is left empty.
bool KeepCheckedText(std::string& text, PlainBody& body);
void AddHeaderLines(tlines& lines);
// The same two lines, each followed by CR LF, appended to a text: always kHeaderLinesSize bytes.
void AppendHeaderLines(std::string& text);
inline constexpr std::size_t kHeaderLinesSize = 32 + 2 + 3 * 32 + 2;
// Judges the header from the first deciphered bytes of a file, so that a large file which is no database
// (or a wrong password) is refused without reading the rest: true when the check line can no longer match
// whatever follows (it is not 32 lowercase hexadecimal digits and a line break, or a complete random line
// has another digest). A beginning too short to tell gives false.
bool HeaderCannotMatch(std::string_view beginning);
