# The Relay: processor, measurements, hub entry protocol and gain ramp.
set(HALVERNIX_RELAY_SOURCES
    ${CMAKE_SOURCE_DIR}/relay/RelayProcessor.cpp
    ${CMAKE_SOURCE_DIR}/relay/RelayMeasurements.cpp
    ${CMAKE_SOURCE_DIR}/relay/RelayHubEntries.cpp
    ${CMAKE_SOURCE_DIR}/relay/RelayEntryProtocol.cpp
    ${CMAKE_SOURCE_DIR}/relay/GainRamp.cpp
    # The whole-character UTF-8 cut of the published name is the analyser's text helper.
    ${CMAKE_SOURCE_DIR}/engine/Utf8Text.cpp)
