#pragma once

#include <string>

// Reads one line from a descriptor byte by byte (nothing beyond the line is consumed or buffered),
// growing the buffer by hand so that no copy of the secret stays behind in freed memory.
// The line ends at LF or at end of input; the LF and one CR before it are not part of the result.
std::string ReadSecretLine(int fd);

// Wipes a string holding a secret when the scope ends, however it ends.
class WipeOnExit
{
public:
    explicit WipeOnExit(std::string& secret) : secret_(secret) {}
    WipeOnExit(const WipeOnExit&) = delete;
    WipeOnExit& operator=(const WipeOnExit&) = delete;
    ~WipeOnExit();

private:
    std::string& secret_;
};
