#include "common/BoundedTreeReader.h"

#include <cstdint>
#include <vector>

namespace
{
// Type markers of the framework's variant stream format.
enum : std::uint8_t
{
    markerInt = 1,
    markerBoolTrue = 2,
    markerBoolFalse = 3,
    markerDouble = 4,
    markerString = 5,
    markerInt64 = 6,
    markerArray = 7,
    markerBinary = 8
};

/** Consumes the bytes with the framework's own stream primitives, in the order its value-tree
    reader does, so both always stand at the same position; notes the counts to shorten. */
class TreeWalker
{
public:
    TreeWalker (const std::uint8_t* bytes, size_t size) : data (bytes), input (bytes, size, false) { }

    struct Patch
    {
        size_t offset; // first value byte of a compressed int
        int width;     // its number of value bytes
        std::uint32_t value;
    };

    std::vector<Patch> patches;
    size_t cutAt = SIZE_MAX; // where the data is taken to end because nesting went too deep

    /** Returns false for an invalid tree, which ends its parent's child list. */
    bool walkTree (int depth)
    {
        if (input.readString().isEmpty())
            return false;

        const auto numProps = readCount();
        if (numProps < 0)
            return true;

        for (std::int64_t i = 0; i < numProps && !input.isExhausted(); ++i)
            if (input.readString().isNotEmpty())
                walkVar (depth);

        const auto numChildren = readCount();
        for (std::int64_t i = 0; i < numChildren && !input.isExhausted(); ++i)
        {
            if (tooDeep (depth + 1) || !walkTree (depth + 1))
                return true;
        }
        return true;
    }

private:
    const std::uint8_t* data;
    juce::MemoryInputStream input;

    std::int64_t remaining() { return input.getTotalLength() - input.getPosition(); }

    bool tooDeep (int depth)
    {
        if (depth <= boundedtree::maxDepth)
            return false;
        cutAt = (size_t) input.getPosition();
        input.setPosition (input.getTotalLength());
        return true;
    }

    /** A count of items that each take at least one byte, shortened to the bytes that follow. */
    std::int64_t readCount() { return readCompressedIntAtMost (0); }

    /** Reads a compressed int; a value above (bytes left + slack) is rewritten to that. */
    std::int64_t readCompressedIntAtMost (std::int64_t slack)
    {
        const auto start = (size_t) input.getPosition();
        const auto value = (std::int64_t) input.readCompressedInt();
        if (value <= 0)
            return value;

        // A positive value came from a size byte of 1 to 4 and that many value bytes, all read;
        // a smaller value always fits the same width.
        const auto limit = remaining() + slack;
        if (value <= limit)
            return value;

        patches.push_back ({ start + 1, data[start] & 0x7f, (std::uint32_t) limit });
        return limit;
    }

    void walkVar (int depth)
    {
        // The size is read before the marker, yet only a binary value's size matters: the
        // framework allocates it before reading. The slack of one is the marker byte.
        const auto patchesBefore = patches.size();
        const auto numBytes = readCompressedIntAtMost (1);
        if (numBytes <= 0)
            return;

        const auto marker = (std::uint8_t) input.readByte();
        if (marker != markerBinary && patches.size() > patchesBefore)
            patches.pop_back(); // other sizes only decide how far to skip, which ends the same

        switch (marker)
        {
            case markerInt:
                input.readInt();
                break;
            case markerInt64:
            case markerDouble:
                input.readInt64();
                break;
            case markerBoolTrue:
            case markerBoolFalse:
                break;
            case markerArray:
            {
                const auto count = readCount();
                for (std::int64_t i = 0; i < count && !input.isExhausted(); ++i)
                {
                    if (tooDeep (depth + 1))
                        return;
                    walkVar (depth + 1);
                }
                break;
            }
            case markerString:
            case markerBinary:
            default:
                input.skipNextBytes (numBytes - 1);
                break;
        }
    }
};
} // namespace

juce::ValueTree readBoundedValueTree (const void* data, size_t numBytes)
{
    if (data == nullptr || numBytes == 0)
        return {};

    const auto* bytes = static_cast<const std::uint8_t*> (data);
    TreeWalker walker (bytes, numBytes);
    walker.walkTree (0);

    const auto usable = std::min (numBytes, walker.cutAt);
    if (walker.patches.empty())
        return juce::ValueTree::readFromData (bytes, usable);

    std::vector<std::uint8_t> copy (bytes, bytes + usable);
    for (const auto& patch : walker.patches)
        for (int b = 0; b < patch.width && patch.offset + (size_t) b < copy.size(); ++b)
            copy[patch.offset + (size_t) b] = (std::uint8_t) (patch.value >> (8 * b));

    return juce::ValueTree::readFromData (copy.data(), copy.size());
}
