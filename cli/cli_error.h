#pragma once

#include <stdexcept>
#include <string>

inline constexpr int kExitFailure = 1;        // usage, input/output, invalid JSON, no database file
inline constexpr int kExitRejected = 2;       // wrong password or damaged header
inline constexpr int kExitUnreadableBody = 3; // header matched, body could not be read

// A refusal of the tool: its message goes to standard error as it is and the process exits with the code.
class CliError : public std::runtime_error
{
public:
    CliError(int exitCode, const std::string& message) : std::runtime_error(message), exitCode_(exitCode) {}
    int ExitCode() const { return exitCode_; }

private:
    int exitCode_;
};

// Wrong command line: the usage text follows the message.
class UsageError : public CliError
{
public:
    explicit UsageError(const std::string& message) : CliError(kExitFailure, message) {}
};
