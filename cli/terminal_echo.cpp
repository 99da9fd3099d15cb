/*
 * Silences a terminal by clearing its echo flags, and puts the saved mode back from the destructor
 * or, if a signal comes first, from the handler.
 */
#include "cli/terminal_echo.h"

#include <array>
#include <csignal>
#include <unistd.h>

namespace {
constexpr std::array kTerminatingSignals = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// Only one terminal is ever silenced at a time; the signal handler needs these as plain globals.
int gSilencedFd = -1;
termios gSavedMode{};
std::array<struct sigaction, kTerminatingSignals.size()> gPreviousActions{};

// The signal is blocked while its handler runs, so the raised one is delivered on return and takes
// the default action.
void RestoreAndReraise(int signal)
{
    ::tcsetattr(gSilencedFd, TCSANOW, &gSavedMode);
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}
} // namespace

TerminalEchoOff::TerminalEchoOff(int fd) : fd_(fd)
{
    if (::tcgetattr(fd_, &gSavedMode) != 0)
        return; // not a terminal after all: nothing to silence
    // Set before the handlers go in, since they read it and a signal may come at once.
    gSilencedFd = fd_;
    struct sigaction action
    {
    };
    action.sa_handler = RestoreAndReraise;
    sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < kTerminatingSignals.size(); ++i)
        ::sigaction(kTerminatingSignals[i], &action, &gPreviousActions[i]);

    termios silent = gSavedMode;
    silent.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHOE | ECHOK | ECHONL);
    changed_ = ::tcsetattr(fd_, TCSAFLUSH, &silent) == 0;
}

TerminalEchoOff::~TerminalEchoOff()
{
    if (gSilencedFd != fd_)
        return;
    // The mode goes back while the handlers still stand, so a signal between the two steps still
    // restores echo.
    if (changed_)
        ::tcsetattr(fd_, TCSANOW, &gSavedMode);
    for (std::size_t i = 0; i < kTerminatingSignals.size(); ++i)
        ::sigaction(kTerminatingSignals[i], &gPreviousActions[i], nullptr);
    gSilencedFd = -1;
}
