#include "cli/password.h"

#include "cli/cli_error.h"
#include "cli/secret_line.h"
#include "cli/terminal_echo.h"

#include <openssl/crypto.h>
#include <string_view>
#include <unistd.h>

namespace {
void WriteToStandardError(std::string_view text)
{
    // The prompt is a courtesy: a closed standard error must not stop the password from being read.
    [[maybe_unused]] const ssize_t ignored = ::write(STDERR_FILENO, text.data(), text.size());
}

std::string PromptAtTerminal(std::string_view prompt)
{
    std::string password;
    {
        // Echo goes off before the prompt appears, so nothing typed after the prompt is ever shown.
        const TerminalEchoOff silence(STDIN_FILENO);
        WriteToStandardError(prompt);
        password = ReadSecretLine(STDIN_FILENO);
    }
    WriteToStandardError("\n"); // the user's Enter was not echoed
    return password;
}
} // namespace

std::string ReadPassword()
{
    if (!::isatty(STDIN_FILENO))
        return ReadSecretLine(STDIN_FILENO);
    return PromptAtTerminal("Password: ");
}

namespace {
// Reads the repetition of `password` (wiping both and throwing on a mismatch) and returns `password`.
std::string ConfirmedBySecondEntry(std::string password)
{
    std::string again =
        ::isatty(STDIN_FILENO) ? PromptAtTerminal("Repeat the password: ") : ReadSecretLine(STDIN_FILENO);
    const bool same = again == password;
    OPENSSL_cleanse(again.data(), again.size());
    if (!same)
    {
        OPENSSL_cleanse(password.data(), password.size());
        throw CliError(kExitFailure, "the passwords do not match; nothing was written");
    }
    return password;
}
} // namespace

std::string ReadNewPassword()
{
    std::string password = ReadPassword();
    if (!::isatty(STDIN_FILENO))
        return password;
    return ConfirmedBySecondEntry(std::move(password));
}

std::string ReadChangedPassword()
{
    std::string password = ::isatty(STDIN_FILENO) ? PromptAtTerminal("New password: ") : ReadSecretLine(STDIN_FILENO);
    if (password.empty())
        throw CliError(kExitFailure, "empty new password; nothing was written");
    return ConfirmedBySecondEntry(std::move(password));
}
