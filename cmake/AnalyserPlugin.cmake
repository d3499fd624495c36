# The analyser: one plug-in target with a VST3 module and a standalone program. Its shared code
# library (target Halvernix) holds the engine, the hub client and the editor, and is what the
# tests link to reach the processor directly.

juce_add_plugin(Halvernix
    PRODUCT_NAME "Halvernix"
    COMPANY_NAME "Kestrova"
    PLUGIN_MANUFACTURER_CODE Vexo
    PLUGIN_CODE Qrnd
    VERSION 1.2.1
    FORMATS VST3 Standalone
    IS_SYNTH FALSE
    NEEDS_MIDI_INPUT FALSE
    NEEDS_MIDI_OUTPUT FALSE
    IS_MIDI_EFFECT FALSE
    EDITOR_WANTS_KEYBOARD_FOCUS FALSE
    VST3_CATEGORIES Fx Analyzer
    COPY_PLUGIN_AFTER_BUILD FALSE)

include(engine/sources.cmake)
halvernix_add_sources(Halvernix ${HALVERNIX_ENGINE_SOURCES})
foreach(_part IN ITEMS lookandfeel views automixer editor)
    include(${_part}/sources.cmake)
endforeach()
halvernix_add_sources(Halvernix ${HALVERNIX_LOOKANDFEEL_SOURCES} ${HALVERNIX_VIEWS_SOURCES} ${HALVERNIX_AUTOMIXER_SOURCES}
                      ${HALVERNIX_EDITOR_SOURCES})

halvernix_configure_plugin_code(Halvernix)
