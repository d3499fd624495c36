# The Relay: processor, measurements, hub entry protocol, gain ramp and window.
set(HALVERNIX_RELAY_SOURCES
    ${CMAKE_SOURCE_DIR}/relay/RelayProcessor.cpp
    ${CMAKE_SOURCE_DIR}/relay/RelayMeasurements.cpp
    ${CMAKE_SOURCE_DIR}/relay/RelayHubEntries.cpp
    ${CMAKE_SOURCE_DIR}/relay/RelayEntryProtocol.cpp
    ${CMAKE_SOURCE_DIR}/relay/GainRamp.cpp
    ${CMAKE_SOURCE_DIR}/relay/RelayEditor.cpp
    # Shared with the analyser: the K-weighting design, the bounded state reader and the
    # whole-character UTF-8 cut of the published name.
    ${CMAKE_SOURCE_DIR}/engine/KWeighting.cpp
    ${CMAKE_SOURCE_DIR}/engine/BoundedTreeReader.cpp
    ${CMAKE_SOURCE_DIR}/engine/Utf8Text.cpp)
