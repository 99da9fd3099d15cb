#pragma once

#include "core/store.h"

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

using tlines = std::vector<std::string>;

// An unreadable database body; the message names the line (counted from 1 within the body).
class FormatError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Every line followed by CR LF.
std::string JoinLines(const tlines& lines);
// Breaks at CR LF, lone CR or lone LF; a final break starts no further line.
tlines SplitLines(std::string_view text);

// How many lines SplitLines finds: one for each break (CR LF being one), and one for text after the last.
std::size_t CountLines(std::string_view text);

// True when every line break of `text` is CR LF and the text is empty or ends with one: then the text
// is already laid out as JoinLines(SplitLines(text)) would lay it out.
bool HasOnlyCrLfBreaks(std::string_view text);

// Walks the lines of a text as SplitLines breaks them, as views into the text: nothing is copied.
class TextLines
{
public:
    explicit TextLines(std::string_view text) : next_(text.data()), end_(text.data() + text.size()) {}

    bool AtEnd() const { return next_ == end_; }
    // The next line, without its break; only while not AtEnd().
    std::string_view Next();
    // The text after the lines taken so far.
    std::string_view Rest() const { return {next_, static_cast<std::size_t>(end_ - next_)}; }

private:
    const char* next_;
    const char* end_;
    const char* nextLf_ = nullptr; // the first LF at or after next_, once searched for
};

tlines StoreToLines(const tkarts& karts);
// Fills `karts` from the body. On a FormatError the sections read so far stay in `karts`.
void LinesToStore(const tlines& lines, tkarts& karts);
// The same for lines the caller gives up: their texts move into the store instead of being copied,
// which halves the allocations of opening a large database. `lines` is left in an unspecified state.
void LinesToStore(tlines&& lines, tkarts& karts);
// The same straight from the body's text, read as SplitLines breaks it: each text of the store is made
// once from its bytes, with no list of lines in between. The store and any FormatError are those of
// LinesToStore(SplitLines(body), karts).
void TextToStore(std::string_view body, tkarts& karts);

// Overwrites every line's bytes before it lets them go, since the lines of a database hold its secrets;
// `lines` is left empty.
void WipeLines(tlines& lines);
