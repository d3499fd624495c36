#pragma once

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <initializer_list>
#include <optional>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

/** A running HubPeer process with a pipe to its stdin and one from its stdout. The peer inherits
    this process's hub namespace, so both share one real block. Killed and reaped on destruction. */
class PeerProcess
{
public:
    explicit PeerProcess (std::initializer_list<std::string> actions)
    {
        // A peer that died must fail our writes, not kill the test.
        std::signal (SIGPIPE, SIG_IGN);

        int toChild[2];
        int fromChild[2];
        if (::pipe2 (toChild, O_CLOEXEC) != 0 || ::pipe2 (fromChild, O_CLOEXEC) != 0)
            return;

        std::vector<std::string> words { HUB_PEER_PATH };
        words.insert (words.end(), actions);
        std::vector<char*> argv;
        for (auto& w : words)
            argv.push_back (w.data());
        argv.push_back (nullptr);

        pid = ::fork();
        if (pid == 0)
        {
            ::dup2 (toChild[0], STDIN_FILENO);
            ::dup2 (fromChild[1], STDOUT_FILENO);
            ::execv (argv[0], argv.data());
            ::_exit (127);
        }

        ::close (toChild[0]);
        ::close (fromChild[1]);
        input = toChild[1];
        output = fromChild[0];
    }

    ~PeerProcess()
    {
        if (pid > 0)
        {
            ::kill (pid, SIGKILL);
            wait();
        }
        closeInput();
        if (output >= 0)
            ::close (output);
    }

    PeerProcess (const PeerProcess&) = delete;
    PeerProcess& operator= (const PeerProcess&) = delete;

    bool started() const noexcept { return pid > 0; }

    /** The peer's next stdout line, or nullopt when it closed stdout or said nothing in time. */
    std::optional<std::string> readLine (int timeoutMs = 10000)
    {
        for (;;)
        {
            if (const auto end = buffered.find ('\n'); end != std::string::npos)
            {
                auto line = buffered.substr (0, end);
                buffered.erase (0, end + 1);
                return line;
            }

            pollfd p { output, POLLIN, 0 };
            if (::poll (&p, 1, timeoutMs) <= 0)
                return std::nullopt;

            char chunk[256];
            const auto n = ::read (output, chunk, sizeof (chunk));
            if (n <= 0)
                return std::nullopt;
            buffered.append (chunk, std::size_t (n));
        }
    }

    void writeLine (const std::string& line)
    {
        const auto text = line + "\n";
        [[maybe_unused]] const auto n = ::write (input, text.data(), text.size());
    }

    void closeInput()
    {
        if (input >= 0)
            ::close (input);
        input = -1;
    }

    void killHard() const
    {
        if (pid > 0)
            ::kill (pid, SIGKILL);
    }

    /** Reaps the peer; its exit code, or 128 + the signal that ended it. */
    int wait()
    {
        if (pid <= 0)
            return -1;
        int status = 0;
        while (::waitpid (pid, &status, 0) < 0 && errno == EINTR)
        {
        }
        pid = -1;
        return WIFEXITED (status) ? WEXITSTATUS (status) : 128 + WTERMSIG (status);
    }

private:
    pid_t pid = -1;
    int input = -1;
    int output = -1;
    std::string buffered;
};
