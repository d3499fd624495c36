// The field offsets are checked at compile time; this checks the bytes that land there, as another
// process (or a Windows build) reads them.

#include "hub/RelayHub.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace
{
// Builds the value from the highest address down, so the first byte ends up lowest whatever the
// host's byte order: 06 00 00 00 gives 6. T must be 4 or 8 bytes wide.
template <typename T> T readLittleEndian (const unsigned char* p)
{
    std::uint64_t v = 0;
    for (std::size_t i = sizeof (T); i-- > 0;)
        v = (v << 8) | p[i];
    T result;
    if constexpr (sizeof (T) == 8)
        std::memcpy (&result, &v, 8);
    else
    {
        // Narrowing first picks the low half by value; copying 4 bytes straight out of v would
        // depend on the host's byte order.
        const auto narrow = std::uint32_t (v);
        std::memcpy (&result, &narrow, 4);
    }
    return result;
}
} // namespace

TEST (HubLayout, FieldsLandAtTheirByteOffsetsLittleEndian)
{
    auto block = std::make_unique<RelayHubBlock>();
    const auto* bytes = reinterpret_cast<const unsigned char*> (block.get());

    block->header.magic.store (relayhub::magicReady);
    EXPECT_EQ (std::memcmp (bytes, "EDWJ", 4), 0);
    block->header.magic.store (relayhub::magicInit);
    EXPECT_EQ (std::memcmp (bytes, "INIT", 4), 0);

    block->header.version = 6;
    block->header.groupCount = 8;
    block->header.ownerId.store (0xA1B2C3D4u);
    block->header.smoothingCode = 1.7f;
    // All eight bytes differ, so a shifted or reversed field cannot read back as the same value.
    block->header.ownerHeartbeatMs.store (0x0102030405060708ull);
    block->header.analyserHeartbeatMs.store (0x1122334455667788ull);
    EXPECT_EQ (readLittleEndian<std::int32_t> (bytes + 4), 6);
    EXPECT_EQ (readLittleEndian<std::int32_t> (bytes + 8), 8);
    EXPECT_EQ (readLittleEndian<std::uint32_t> (bytes + 16), 0xA1B2C3D4u);
    EXPECT_EQ (readLittleEndian<float> (bytes + 20), 1.7f);
    EXPECT_EQ (bytes[24], 0x08);
    EXPECT_EQ (readLittleEndian<std::uint64_t> (bytes + 24), 0x0102030405060708ull);
    EXPECT_EQ (readLittleEndian<std::uint64_t> (bytes + 32), 0x1122334455667788ull);

    // Entry 5 of group 3 and the very last entry, whose spectrum ends the block.
    auto& entry = block->groups[3].entries[5];
    // Plain numbers instead of offsetof keep this check independent of the struct: the first entry
    // starts at 56, groups are 66320 bytes apart and entries 8288, so this one starts at 56 +
    // 198960 + 41440 = 240456.
    const auto* e = bytes + 56 + 66320 * 3 + 8288 * 5;
    entry.instanceId = 0xCAFEF00Du;
    entry.state.store (relayhub::entryLive);
    entry.sampleRate = 44100.0;
    entry.heartbeatMs = 987654321ull;
    entry.loudnessLufs = -23.0f;
    entry.gainDb = -1.5f;
    std::strcpy (entry.name, "Kick");
    entry.spectrum[0] = 0.5f;
    EXPECT_EQ (readLittleEndian<std::uint32_t> (e + 0), 0xCAFEF00Du);
    EXPECT_EQ (readLittleEndian<std::int32_t> (e + 4), 1);
    EXPECT_EQ (readLittleEndian<double> (e + 8), 44100.0);
    EXPECT_EQ (readLittleEndian<std::uint64_t> (e + 16), 987654321ull);
    EXPECT_EQ (readLittleEndian<float> (e + 24), -23.0f);
    EXPECT_EQ (readLittleEndian<float> (e + 28), -1.5f);
    // Five bytes, so the terminating zero is compared as well.
    EXPECT_EQ (std::memcmp (e + 32, "Kick", 5), 0);
    EXPECT_EQ (readLittleEndian<float> (e + 96), 0.5f);

    // The last entry starts at 56 + 7 * 66320 + 7 * 8288 = 522312, and its last spectrum value
    // lies 96 + 2047 * 4 = 8284 bytes further, at 530596, which is 530600 - 4.
    block->groups[7].entries[7].spectrum[2047] = 2.0f;
    EXPECT_EQ (readLittleEndian<float> (bytes + 530600 - 4), 2.0f);
}
