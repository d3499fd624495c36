// Placeholder until the hub implementation lands.
#include "hub/RelayHub.h"

RelayHubLink::~RelayHubLink() { close(); }
bool RelayHubLink::open() { return false; }
void RelayHubLink::close() {}
void RelayHubLink::init() {}
bool RelayHubLink::isValid (const RelayHubBlock* block) noexcept
{
    return block != nullptr && block->header.magic.load() == relayhub::magicReady;
}
bool RelayHubLink::claimOwner (RelayHubBlock&, std::uint32_t) noexcept { return false; }
void RelayHubLink::releaseOwner (RelayHubBlock&, std::uint32_t) noexcept {}
std::uint32_t makeInstanceId (const void*) noexcept { return 1; }
