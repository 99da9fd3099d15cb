/*
 * Gives the tests file helpers and ways to run work or a program in a forked child. RunInChild
 * sends the outcome back through a pipe as text and rebuilds it in the parent;
 * RunWithFileSizeLimit builds on it. RunProgram replaces the child with another program and
 * collects its output. In both, the parent closes its write end, reads to the end, then waits.
 */
#include "support.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <system_error>
#include <unistd.h>
#include <utime.h>

namespace fs = std::filesystem;

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot open " + path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFile(const std::string& path, std::string_view bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Flushing here brings a failed write to light; the destructor would swallow it.
    if (!out.flush())
        throw std::runtime_error("cannot write " + path);
}

mode_t FileMode(const std::string& path)
{
    struct stat info
    {
    };
    if (::stat(path.c_str(), &info) != 0)
        throw std::system_error(errno, std::generic_category(), "stat " + path);
    // Drops the file type bits: 0100600 for a regular file becomes 0600.
    return info.st_mode & 07777;
}

std::time_t FileMtime(const std::string& path)
{
    struct stat info
    {
    };
    if (::stat(path.c_str(), &info) != 0)
        throw std::system_error(errno, std::generic_category(), "stat " + path);
    return info.st_mtime;
}

void SetFileMtime(const std::string& path, std::time_t when)
{
    const struct utimbuf times
    {
        when, when
    };
    if (::utime(path.c_str(), &times) != 0)
        throw std::system_error(errno, std::generic_category(), "utime " + path);
}

std::vector<std::string> DirectoryEntries(const std::string& dir)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir))
        names.push_back(entry.path().filename().string());
    // The iterator's order is unspecified, so sorting lets tests compare with a fixed list.
    std::sort(names.begin(), names.end());
    return names;
}

namespace {
std::string ReadAll(int fd)
{
    std::string text;
    char buffer[4096];
    ssize_t got;
    // Ends at 0, when all write ends are closed, or at a real error; a read interrupted by a
    // signal is tried again.
    while ((got = ::read(fd, buffer, sizeof buffer)) > 0 || (got < 0 && errno == EINTR))
        if (got > 0)
            text.append(buffer, static_cast<std::size_t>(got));
    return text;
}

void WriteAllOrExit(int fd, const std::string& text)
{
    std::size_t done = 0;
    while (done < text.size())
    {
        const ssize_t written = ::write(fd, text.data() + done, text.size() - done);
        // Exit code 3 makes RunInChild throw in the parent instead of parsing half a report.
        if (written <= 0)
            ::_exit(3);
        done += static_cast<std::size_t>(written);
    }
}

// A pipe for the child's report, then the fork: 0 in the child, its pid in the parent.
pid_t ForkWithPipe(int pipeFds[2])
{
    if (::pipe(pipeFds) != 0)
        throw std::system_error(errno, std::generic_category(), "pipe");
    const pid_t child = ::fork();
    if (child < 0)
        throw std::system_error(errno, std::generic_category(), "fork");
    return child;
}

int WaitForExit(pid_t child)
{
    int status = 0;
    while (::waitpid(child, &status, 0) < 0)
        if (errno != EINTR)
            return -1;
    // A child killed by a signal has no exit code and gives -1, which RunInChild treats as a
    // failure.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
} // namespace

ChildOutcome RunInChild(const std::function<void()>& work)
{
    int pipeFds[2];
    const pid_t child = ForkWithPipe(pipeFds);
    if (child == 0)
    {
        ::close(pipeFds[0]);
        // Report: "T" or "R", the error code, a newline, then the message.
        std::string report = "R0\n";
        try
        {
            work();
        }
        catch (const std::system_error& error)
        {
            report = "T" + std::to_string(error.code().value()) + "\n" + error.what();
        }
        catch (const std::exception& error)
        {
            report = "T0\n" + std::string(error.what());
        }
        WriteAllOrExit(pipeFds[1], report);
        ::_exit(0);
    }
    ::close(pipeFds[1]);
    // Reading comes before waiting: a report larger than the pipe's buffer would otherwise block
    // the child while the parent waits for it.
    const std::string report = ReadAll(pipeFds[0]);
    ::close(pipeFds[0]);
    const int exitCode = WaitForExit(child);
    if (exitCode != 0 || report.empty())
        throw std::runtime_error("the child process failed (exit code " + std::to_string(exitCode) + ")");
    // For "T27", a newline and a message, the newline is at 3, so substr(1, 2) gives "27"; the
    // rest is the message, even with further newlines.
    const auto newline = report.find('\n');
    ChildOutcome outcome;
    outcome.threw = report[0] == 'T';
    outcome.errorCode = std::stoi(report.substr(1, newline - 1));
    outcome.message = report.substr(newline + 1);
    return outcome;
}

ChildOutcome RunWithFileSizeLimit(const std::function<void()>& work, off_t fileSizeLimit)
{
    // The limit and the ignored signal stay in the child. By default SIGXFSZ would kill it at the
    // limit; ignored, the write fails with EFBIG, which `work` can report.
    return RunInChild([&] {
        ::signal(SIGXFSZ, SIG_IGN);
        const struct rlimit limit
        {
            static_cast<rlim_t>(fileSizeLimit), static_cast<rlim_t>(fileSizeLimit)
        };
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
            ::_exit(2);
        work();
    });
}

ProgramResult RunProgram(const std::vector<std::string>& argv)
{
    int pipeFds[2];
    const pid_t child = ForkWithPipe(pipeFds);
    if (child == 0)
    {
        ::dup2(pipeFds[1], STDOUT_FILENO);
        ::dup2(pipeFds[1], STDERR_FILENO);
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
        // The pointers borrow the strings in `argv`, and args[0] names the program, so `argv` must
        // not be empty.
        std::vector<char*> args;
        for (const auto& arg : argv)
            args.push_back(const_cast<char*>(arg.c_str()));
        args.push_back(nullptr);
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    ::close(pipeFds[1]);
    ProgramResult result;
    result.output = ReadAll(pipeFds[0]);
    ::close(pipeFds[0]);
    // 127 also stands for a program that could not be started.
    result.exitCode = WaitForExit(child);
    return result;
}
