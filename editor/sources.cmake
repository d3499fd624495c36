# The analyser's window.
set(HALVERNIX_EDITOR_SOURCES)

# Construction, controls, tick and feeds, pages and layout, painting.
list(APPEND HALVERNIX_EDITOR_SOURCES
)

# Dialogs, screenshots and the Auto-Mixer's control.
list(APPEND HALVERNIX_EDITOR_SOURCES
)
