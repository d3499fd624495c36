# The analyser's window.
set(HALVERNIX_EDITOR_SOURCES)

# Construction, controls, tick and feeds, pages and layout, painting.
list(APPEND HALVERNIX_EDITOR_SOURCES
    ${CMAKE_SOURCE_DIR}/editor/DravenelAudioProcessorEditor.cpp
    ${CMAKE_SOURCE_DIR}/editor/EditorTick.cpp
    ${CMAKE_SOURCE_DIR}/editor/EditorLayout.cpp
    ${CMAKE_SOURCE_DIR}/editor/EditorPainting.cpp
)

# Dialogs, screenshots and the Auto-Mixer's control.
list(APPEND HALVERNIX_EDITOR_SOURCES
    ${CMAKE_SOURCE_DIR}/editor/EditorDialogs.cpp
    ${CMAKE_SOURCE_DIR}/editor/EditorScreenshots.cpp
    ${CMAKE_SOURCE_DIR}/editor/EditorAutoMixer.cpp
)

# The plug-in's factory function, compiled into the plug-in alone (cmake/AnalyserPlugin.cmake).
set(HALVERNIX_ANALYSER_ENTRY_SOURCES ${CMAKE_SOURCE_DIR}/editor/AnalyserPluginFilter.cpp)
