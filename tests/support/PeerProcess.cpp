/*
 * Runs a program as a child process with its standard output on a pipe, and lets a test read that
 * output by line against a deadline. The constructor forks and keeps the read end; readLine
 * gathers bytes in pending until a newline arrives, and waitForLine calls it repeatedly, dropping
 * lines that do not match. Once wait has reaped the child it sets child to -1, so later signals
 * cannot reach a reused process id.
 */
#include "PeerProcess.h"

#include <cerrno>
#include <csignal>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

PeerProcess::PeerProcess (const std::string& program, const std::vector<std::string>& arguments)
{
    int pipeFds[2];
    if (pipe (pipeFds) != 0)
        return;

    // Built before the fork, so the child allocates no memory between fork and exec.
    std::vector<char*> argv;
    argv.push_back (const_cast<char*> (program.c_str()));
    for (const auto& a : arguments)
        argv.push_back (const_cast<char*> (a.c_str()));
    argv.push_back (nullptr);

    child = fork();
    if (child == 0)
    {
        dup2 (pipeFds[1], STDOUT_FILENO);
        close (pipeFds[0]);
        close (pipeFds[1]);
        execv (program.c_str(), argv.data());
        // _exit skips the exit handlers and stdio buffers copied from the test process.
        _exit (127);
    }

    // With this end left open, read would never report the end of output.
    close (pipeFds[1]);
    outputFd = pipeFds[0];
}

PeerProcess::~PeerProcess()
{
    if (child > 0)
    {
        ::kill (child, SIGKILL);
        wait();
    }
    if (outputFd >= 0)
        close (outputFd);
}

bool PeerProcess::readLine (std::string& line, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;)
    {
        if (const auto newline = pending.find ('\n'); newline != std::string::npos)
        {
            line = pending.substr (0, newline);
            pending.erase (0, newline + 1);
            return true;
        }

        const auto left = std::chrono::duration_cast<std::chrono::milliseconds> (
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || outputFd < 0)
            return false;

        pollfd p { outputFd, POLLIN, 0 };
        // A timeout or an interrupted poll goes back to the deadline check above.
        if (poll (&p, 1, (int) left.count()) <= 0)
            continue;

        char buffer[256];
        const auto n = read (outputFd, buffer, sizeof (buffer));
        if (n <= 0)
            return false;
        pending.append (buffer, (size_t) n);
    }
}

std::string PeerProcess::waitForLine (const std::string& prefix, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::string line;
    while (std::chrono::steady_clock::now() < deadline)
    {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds> (
            deadline - std::chrono::steady_clock::now());
        if (!readLine (line, left))
            return {};
        if (line.rfind (prefix, 0) == 0)
            return line;
    }
    return {};
}

void PeerProcess::signal (int signalNumber)
{
    if (child > 0)
        ::kill (child, signalNumber);
}

void PeerProcess::kill()
{
    signal (SIGKILL);
    // Reaping here means the process is gone when kill returns.
    wait();
}

int PeerProcess::wait()
{
    if (child <= 0)
        return -1;
    int status = 0;
    while (waitpid (child, &status, 0) < 0 && errno == EINTR)
    {
    }
    child = -1;
    return status;
}
