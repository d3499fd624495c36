# The Auto-Mixer's judgement: track roles, genre targets and suggestions. Plain C++ with no GUI
# code, so it is tested and benchmarked without a window.
set(HALVERNIX_AUTOMIXER_SOURCES
    ${CMAKE_SOURCE_DIR}/automixer/TrackRoles.cpp
    ${CMAKE_SOURCE_DIR}/automixer/AutoMixSuggestions.cpp
)
