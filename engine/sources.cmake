# The analyser's engine: processor frame, measurements, saved state and hub client.
set(HALVERNIX_ENGINE_SOURCES
    ${CMAKE_SOURCE_DIR}/engine/PluginProcessor.cpp
    ${CMAKE_SOURCE_DIR}/engine/HubClient.cpp
    ${CMAKE_SOURCE_DIR}/engine/Spectrum.cpp
    ${CMAKE_SOURCE_DIR}/engine/StereoField.cpp
    ${CMAKE_SOURCE_DIR}/engine/Loudness.cpp
    ${CMAKE_SOURCE_DIR}/engine/TruePeak.cpp
    ${CMAKE_SOURCE_DIR}/engine/State.cpp)
