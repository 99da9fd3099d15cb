#include "password.h"

#include "secret_line.h"
#include "terminal_echo.h"

#include <string_view>
#include <unistd.h>

namespace {
void WriteToStandardError(std::string_view text)
{
    // The prompt is a courtesy: a closed standard error must not stop the password from being read.
    [[maybe_unused]] const ssize_t ignored = ::write(STDERR_FILENO, text.data(), text.size());
}
} // namespace

std::string ReadPassword()
{
    if (!::isatty(STDIN_FILENO))
        return ReadSecretLine(STDIN_FILENO);

    std::string password;
    {
        // Echo goes off before the prompt appears, so nothing typed after the prompt is ever shown.
        const TerminalEchoOff silence(STDIN_FILENO);
        WriteToStandardError("Пароль: ");
        password = ReadSecretLine(STDIN_FILENO);
    }
    WriteToStandardError("\n"); // the user's Enter was not echoed
    return password;
}
