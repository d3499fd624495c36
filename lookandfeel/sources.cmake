set(HALVERNIX_LOOKANDFEEL_SOURCES
    ${CMAKE_SOURCE_DIR}/lookandfeel/Fonts.cpp
    ${CMAKE_SOURCE_DIR}/lookandfeel/SketchGeometry.cpp
    ${CMAKE_SOURCE_DIR}/lookandfeel/PanelPainters.cpp
    ${CMAKE_SOURCE_DIR}/lookandfeel/LookAndFeelV2.cpp)
