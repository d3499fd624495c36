#pragma once

#include <chrono>
#include <string>
#include <vector>

#include <sys/types.h>

/** A child process started from a test: its standard output is read line by line, and it can be
    stopped, continued or killed. The child inherits the environment, so it shares the test's hub
    namespace. Killed (SIGKILL) and reaped on destruction if still running. */
class PeerProcess
{
public:
    PeerProcess (const std::string& program, const std::vector<std::string>& arguments);
    ~PeerProcess();

    PeerProcess (const PeerProcess&) = delete;
    PeerProcess& operator= (const PeerProcess&) = delete;

    /** Waits up to `timeout` for a whole line of output; false on timeout or end of output. */
    bool readLine (std::string& line, std::chrono::milliseconds timeout);

    /** Reads lines until one starts with `prefix`; returns it, or "" on timeout. */
    std::string waitForLine (const std::string& prefix, std::chrono::milliseconds timeout);

    void signal (int signalNumber);
    void kill();

    /** Waits for the child to end; its exit status as `waitpid` gives it, or -1. */
    int wait();

    pid_t pid() const noexcept { return child; }

private:
    pid_t child = -1;
    int outputFd = -1;
    std::string pending;
};
