# The analyser's window.
set(HALVERNIX_EDITOR_SOURCES)

# Construction, controls, tick and feeds, pages and layout, painting.
list(APPEND HALVERNIX_EDITOR_SOURCES
    editor/DravenelAudioProcessorEditor.cpp
    editor/EditorTick.cpp
    editor/EditorLayout.cpp
    editor/EditorPainting.cpp
)

# Dialogs, screenshots and the Auto-Mixer's control.
list(APPEND HALVERNIX_EDITOR_SOURCES
    editor/EditorDialogs.cpp
    editor/EditorScreenshots.cpp
    editor/EditorAutoMixer.cpp
)
