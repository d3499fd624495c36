# The analyser's display components: each view is one class per .h/.cpp pair, fed by setters.
set(HALVERNIX_VIEWS_SOURCES)

# Spectrum display maths and the spectrum analyzer view.
list(APPEND HALVERNIX_VIEWS_SOURCES
    ${CMAKE_SOURCE_DIR}/views/SpectrumDisplayMaths.cpp
    ${CMAKE_SOURCE_DIR}/views/SpectrumAnalyzer.cpp
)

# Multi-track overlay, clash marks and track labels.
list(APPEND HALVERNIX_VIEWS_SOURCES
    ${CMAKE_SOURCE_DIR}/views/MultiTrackOverlay.cpp
    ${CMAKE_SOURCE_DIR}/views/PathLayerStack.cpp
    ${CMAKE_SOURCE_DIR}/views/ClashDetection.cpp
    ${CMAKE_SOURCE_DIR}/views/TrackLabels.cpp
    ${CMAKE_SOURCE_DIR}/views/TextLayouts.cpp
)

# Stereo field view.
list(APPEND HALVERNIX_VIEWS_SOURCES
    ${CMAKE_SOURCE_DIR}/views/StereoFieldView.cpp
)

# Dynamics meter and its loudness readouts.
list(APPEND HALVERNIX_VIEWS_SOURCES
    ${CMAKE_SOURCE_DIR}/views/DynamicsMeter.cpp
)

# Mixer view.
list(APPEND HALVERNIX_VIEWS_SOURCES
    ${CMAKE_SOURCE_DIR}/views/MixerView.cpp
    ${CMAKE_SOURCE_DIR}/views/MixerView.h
)
