#pragma once

#include <termios.h>

// Turns echo off on a terminal for its lifetime. The saved mode comes back when the scope ends,
// by return or exception, and also when a terminating signal (Ctrl-C, hang-up) arrives meanwhile,
// so the user's terminal is never left silent.
class TerminalEchoOff
{
public:
    explicit TerminalEchoOff(int fd);
    TerminalEchoOff(const TerminalEchoOff&) = delete;
    TerminalEchoOff& operator=(const TerminalEchoOff&) = delete;
    ~TerminalEchoOff();

private:
    int fd_;
    bool changed_ = false;
};
