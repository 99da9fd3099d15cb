/*
 * Turns termination signals into work for the event loop. The handler writes a byte to one end of
 * a socket pair, the notifier on the other end wakes the loop, and Terminate() empties the socket
 * and passes the window to CloseForTermination(). The pair belongs to the whole process, so only
 * one TerminationSignals object may exist at a time.
 */
#include "app/termination_signals.h"

#include "ui/close_for_termination.h"

#include <QApplication>
#include <QSocketNotifier>
#include <QWidget>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <system_error>
#include <unistd.h>

namespace {
constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};
int signalSocket[2] = {-1, -1}; // [0] written by the handler, [1] read by the event loop

void OnSignal(int number)
{
    // write() may change errno while the interrupted code is about to read its own value.
    const int savedErrno = errno;
    const char byte = static_cast<char>(number);
    // Non-blocking: when a burst of signals fills the socket, one pending byte is enough.
    [[maybe_unused]] const ssize_t written = ::write(signalSocket[0], &byte, 1);
    errno = savedErrno;
}
} // namespace

TerminationSignals::TerminationSignals()
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalSocket) != 0)
        throw std::system_error(errno, std::generic_category(), "cannot create the socket for termination signals");
    ::fcntl(signalSocket[0], F_SETFL, ::fcntl(signalSocket[0], F_GETFL) | O_NONBLOCK);
    ::fcntl(signalSocket[1], F_SETFL, ::fcntl(signalSocket[1], F_GETFL) | O_NONBLOCK);
    notifier_ = new QSocketNotifier(signalSocket[1], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &TerminationSignals::Terminate);

    // The handlers go in last, when the socket and its notifier are ready for the first byte.
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int number : kSignals)
        ::sigaction(number, &action, nullptr);
}

TerminationSignals::~TerminationSignals()
{
    // Default handling comes back before the sockets close, so a later signal cannot make
    // OnSignal() write to a closed descriptor.
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (const int number : kSignals)
        ::sigaction(number, &action, nullptr);
    // The notifier must go before the descriptor it watches is closed.
    delete notifier_;
    ::close(signalSocket[0]);
    ::close(signalSocket[1]);
    signalSocket[0] = signalSocket[1] = -1;
}

void TerminationSignals::SetMainWindow(QWidget* window)
{
    // The QPointer turns null when the window is destroyed, so Terminate() cannot pass on a
    // dangling pointer.
    window_ = window;
}

void TerminationSignals::Terminate()
{
    char drained[64];
    // Signals already pending together lead to one close; on the empty non-blocking socket read()
    // returns -1, which ends the loop.
    while (::read(signalSocket[1], drained, sizeof drained) > 0)
    {
    }
    CloseForTermination(window_);
}
