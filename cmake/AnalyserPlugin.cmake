# The analyser: one plug-in target with a VST3 module and a standalone program. Its code is the
# editor library and the layers below it; the plug-in's own target (Halvernix, which
# juce_add_plugin creates) adds only the factory function the wrappers call.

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

halvernix_add_sources(Halvernix ${HALVERNIX_ANALYSER_ENTRY_SOURCES})
target_link_libraries(Halvernix PRIVATE halvernix_editor)
