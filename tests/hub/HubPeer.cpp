// A second (third, ...) user of the relay hub for the multi-process tests. It runs the actions
// given on its command line in order and reports each on its own stdout line:
//
//   at <tick>        spin until the millisecond tick reaches <tick> (a common start line)
//   open             open the hub                              -> "open 1" or "open 0"
//   stamp <entry>    mark entry <entry> of group 0 as written by this peer -> "stamped"
//   check <n>        are the marks of entries 0..n-1 all there? -> "check ok" or "check bad"
//   setinit          leave the block in the middle of an initialisation -> "init"
//   claim <id>       claim the Auto-Mixer ownership             -> "claim <0|1> <owner heartbeat>"
//   wait             wait for SIGUSR1
//   hang             sleep until killed
//
// It exits 0 after the last action, closing the hub on the way out.

#include "hub/RelayHub.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace
{
std::string markFor (long entry)
{
    return "peer-" + std::to_string (entry);
}

RelayEntry& entryOf (RelayHubBlock& block, long entry)
{
    return block.groups[0].entries[std::size_t (entry) % relayhub::entriesPerGroup];
}

void report (const std::string& line)
{
    std::printf ("%s\n", line.c_str());
}
} // namespace

int main (int argc, char** argv)
{
    std::setvbuf (stdout, nullptr, _IOLBF, 0);

    // Blocked from the start, so a SIGUSR1 sent before a "wait" is kept for it.
    sigset_t goSignal;
    sigemptyset (&goSignal);
    sigaddset (&goSignal, SIGUSR1);
    sigprocmask (SIG_BLOCK, &goSignal, nullptr);
    RelayHubLink link;

    for (int i = 1; i < argc; ++i)
    {
        const std::string action (argv[i]);
        const auto argument = [&]() -> long long { return i + 1 < argc ? std::atoll (argv[++i]) : 0; };

        if (action == "at")
        {
            const auto start = std::uint64_t (argument());
            while (platform::tickCountMs() < start)
                platform::yieldThread();
        }
        else if (action == "open")
        {
            report (link.open() ? "open 1" : "open 0");
        }
        else if (action == "stamp")
        {
            const auto entry = long (argument());
            const auto mark = markFor (entry);
            std::memcpy (entryOf (*link.getView(), entry).name, mark.c_str(), mark.size() + 1);
            report ("stamped");
        }
        else if (action == "check")
        {
            const auto count = long (argument());
            bool intact = RelayHubLink::isValid (link.getView());
            for (long e = 0; intact && e < count; ++e)
                intact = markFor (e) == entryOf (*link.getView(), e).name;
            report (intact ? "check ok" : "check bad");
        }
        else if (action == "setinit")
        {
            link.getView()->header.magic.store (relayhub::magicInit);
            report ("init");
        }
        else if (action == "claim")
        {
            auto& block = *link.getView();
            const bool claimed = RelayHubLink::claimOwner (block, std::uint32_t (argument()));
            report (std::string ("claim ") + (claimed ? "1 " : "0 ")
                + std::to_string (block.header.ownerHeartbeatMs.load()));
        }
        else if (action == "wait")
        {
            int received = 0;
            sigwait (&goSignal, &received);
        }
        else if (action == "hang")
        {
            for (;;)
                ::pause();
        }
        else
        {
            std::fprintf (stderr, "HubPeer: unknown action %s\n", action.c_str());
            return 2;
        }
    }

    return 0;
}
