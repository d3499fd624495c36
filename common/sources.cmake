# What both plug-ins share besides signal processing: the text rule for names that cross the hub
# and the bounded reader of saved state; and the analyser's copy of a hub entry.
set(HALVERNIX_COMMON_SOURCES
    ${CMAKE_SOURCE_DIR}/common/Utf8Text.cpp
    ${CMAKE_SOURCE_DIR}/common/BoundedTreeReader.cpp)
