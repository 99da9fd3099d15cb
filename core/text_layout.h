#pragma once

#include "store.h"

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

tlines StoreToLines(const tkarts& karts);
// Fills `karts` from the body. On a FormatError the sections read so far stay in `karts`.
void LinesToStore(const tlines& lines, tkarts& karts);
// The same for lines the caller gives up: their texts move into the store instead of being copied,
// which halves the allocations of opening a large database. `lines` is left in an unspecified state.
void LinesToStore(tlines&& lines, tkarts& karts);

// Overwrites every line's bytes before it lets them go, since the lines of a database hold its secrets;
// `lines` is left empty.
void WipeLines(tlines& lines);
