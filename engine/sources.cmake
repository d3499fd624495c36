set(HALVERNIX_ENGINE_SOURCES
    ${CMAKE_SOURCE_DIR}/engine/PluginProcessor.cpp)
