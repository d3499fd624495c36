#pragma once

#include <juce_data_structures/juce_data_structures.h>

/** Reads a value tree from bytes in the framework's binary form (`juce::ValueTree::writeToStream`)
    with the framework's own reader, after making sure corrupt bytes cannot make it run away.

    The framework's reader trusts every count it finds: a property count of two billion spins for
    minutes, a child count or a binary size allocates gigabytes before the first byte is read, and
    deep nesting recurses until the stack ends. Here each count that promises more items (or bytes)
    than the rest of the data could hold is first shortened to that many, in a copy of the data,
    and nesting deeper than `maxDepth` is taken as the end of the data. Every item the framework
    would have read is still read, so the tree is the framework's for all but array lengths, and
    the cost is bounded by the size of the data. Any thread; allocates. */
juce::ValueTree readBoundedValueTree (const void* data, size_t numBytes);

namespace boundedtree
{
constexpr int maxDepth = 32;
}
