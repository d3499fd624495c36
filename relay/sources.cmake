# The Relay: processor, measurements, hub entry protocol, gain ramp and window.
set(HALVERNIX_RELAY_SOURCES
    ${CMAKE_SOURCE_DIR}/relay/RelayProcessor.cpp
    ${CMAKE_SOURCE_DIR}/relay/RelayMeasurements.cpp
    ${CMAKE_SOURCE_DIR}/relay/RelayHubEntries.cpp
    ${CMAKE_SOURCE_DIR}/relay/RelayEntryProtocol.cpp
    ${CMAKE_SOURCE_DIR}/relay/GainRamp.cpp
    ${CMAKE_SOURCE_DIR}/relay/RelayEditor.cpp)

# The plug-in's factory function, kept apart so that a program holding both plug-ins' code
# (the benchmarks) has one.
set(HALVERNIX_RELAY_ENTRY_SOURCES ${CMAKE_SOURCE_DIR}/relay/RelayPluginFilter.cpp)
