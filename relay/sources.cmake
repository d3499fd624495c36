# The Relay: processor, measurements, hub entry protocol, gain ramp and window.
set(HALVERNIX_RELAY_SOURCES
    ${CMAKE_SOURCE_DIR}/relay/RelayProcessor.cpp
    ${CMAKE_SOURCE_DIR}/relay/RelayMeasurements.cpp
    ${CMAKE_SOURCE_DIR}/relay/RelayHubEntries.cpp
    ${CMAKE_SOURCE_DIR}/relay/RelayEntryProtocol.cpp
    ${CMAKE_SOURCE_DIR}/relay/GainRamp.cpp
    ${CMAKE_SOURCE_DIR}/relay/RelayEditor.cpp)

# Shared with the analyser: the spectrum frame (window and transform), the K-weighting design,
# the bounded state reader and the whole-character UTF-8 cut of the published name. A program
# that links the analyser's code already has them.
set(HALVERNIX_RELAY_SHARED_SOURCES
    ${CMAKE_SOURCE_DIR}/engine/SpectrumFrame.cpp
    ${CMAKE_SOURCE_DIR}/engine/KWeighting.cpp
    ${CMAKE_SOURCE_DIR}/engine/BoundedTreeReader.cpp
    ${CMAKE_SOURCE_DIR}/engine/Utf8Text.cpp)

# The plug-in's factory function, kept apart so that a program holding both plug-ins' code
# (the benchmarks) has one.
set(HALVERNIX_RELAY_ENTRY_SOURCES ${CMAKE_SOURCE_DIR}/relay/RelayPluginFilter.cpp)
