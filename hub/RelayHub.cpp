#include "hub/RelayHub.h"

#include "hub/RelayHubProtocol.h"

#include <chrono>
#include <cstring>

namespace
{
constexpr int maxInitWaits = 250;

// One start-up wait: at least 1 ms on the steady clock, slept in whole milliseconds.
void waitOneMillisecond() noexcept
{
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::nanoseconds (1'000'000);

    for (auto now = Clock::now(); now < deadline; now = Clock::now())
    {
        const auto remaining = std::chrono::ceil<std::chrono::milliseconds> (deadline - now);
        platform::sleepMs (std::uint32_t (remaining.count()));
    }
}

std::atomic<std::uint32_t> instanceCounter { 0 };

// Relays stop applying gains as soon as the flag drops, before any gain changes.
void dropGains (RelayHubBlock& block) noexcept
{
    block.header.gainsActive.exchange (0);

    for (auto& group : block.groups)
        for (auto& entry : group.entries)
            relayhub::storePlain (entry.gainDb, 0.0f);
}
} // namespace

RelayHubLink::~RelayHubLink()
{
    close();
}

bool RelayHubLink::open()
{
    if (view.load() != nullptr)
        return true;

    if (!mapping.open (platform::hubBlockName (relayhub::blockBaseName), sizeof (RelayHubBlock)))
        return false;

    view.store (static_cast<RelayHubBlock*> (mapping.data()));
    init();
    return true;
}

void RelayHubLink::init()
{
    auto* const block = view.load();
    auto& magic = block->header.magic;
    int waits = 0;

    for (;;)
    {
        auto seen = magic.load();

        if (seen == relayhub::magicReady)
            return;

        if (seen == relayhub::magicInit && waits < maxInitWaits)
        {
            waitOneMillisecond();
            ++waits;
            continue;
        }

        // A fresh block, any unknown value, or an initialiser that has not finished in 250 waits
        // (most likely gone): exactly one instance wins this exchange and initialises.
        if (!magic.compare_exchange_strong (seen, relayhub::magicInit))
            continue;

        constexpr auto firstCleared = offsetof (RelayHubHeader, gainsActive);
        std::memset (reinterpret_cast<unsigned char*> (block) + firstCleared, 0,
            sizeof (RelayHubBlock) - firstCleared);
        block->header.version = relayhub::layoutVersion;
        block->header.groupCount = relayhub::numGroups;

        // Published last, so whoever reads the ready value also sees the fields above.
        magic.exchange (relayhub::magicReady);
        return;
    }
}

void RelayHubLink::close()
{
    // Null first, so that no thread of this processor picks the view up from now on. A thread that
    // loaded it just before may still be using it: the callers close only where no audio callback
    // runs any more (the processor's destructor).
    view.exchange (nullptr);
    mapping.close();
    lastSmoothingWritten = std::numeric_limits<float>::quiet_NaN();
}

bool RelayHubLink::isValid (const RelayHubBlock* block) noexcept
{
    return block != nullptr && block->header.magic.load() == relayhub::magicReady;
}

bool RelayHubLink::claimOwner (RelayHubBlock& block, std::uint32_t id) noexcept
{
    if (id == 0)
        return false;

    auto& header = block.header;
    auto owner = header.ownerId.load();

    if (owner == id)
    {
        header.ownerHeartbeatMs.exchange (platform::tickCountMs());
        return true;
    }

    if (owner != 0 && relayhub::isAlive (platform::tickCountMs(), header.ownerHeartbeatMs.load()))
        return false;

    if (!header.ownerId.compare_exchange_strong (owner, id))
        return false;

    // The gains and the flag of a stale owner are not ours to put back in force: both go while the
    // owner heartbeat is still stale, so no Relay ever sees them with the fresh stamp below.
    if (owner != 0)
        dropGains (block);

    header.ownerHeartbeatMs.exchange (platform::tickCountMs());
    return true;
}

void RelayHubLink::releaseOwner (RelayHubBlock& block, std::uint32_t id) noexcept
{
    auto& header = block.header;

    if (id == 0 || header.ownerId.load() != id)
        return;

    dropGains (block);
    header.ownerHeartbeatMs.exchange (0);

    auto expected = id;
    header.ownerId.compare_exchange_strong (expected, 0);
}

std::uint32_t makeInstanceId (const void* objectAddress) noexcept
{
    const auto counter = instanceCounter.fetch_add (1);
    return relayhub::instanceIdFrom (reinterpret_cast<std::uintptr_t> (objectAddress),
        platform::currentProcessId(), counter, platform::tickCountMs());
}
