# The Relay: one VST3 plug-in target. Its shared code library (target HalvernixRelay) holds the
# processor, the hub entry protocol and the look-and-feel, and is what the tests link to reach the
# processor directly.

juce_add_plugin(HalvernixRelay
    PRODUCT_NAME "Halvernix Relay"
    COMPANY_NAME "Kestrova"
    PLUGIN_MANUFACTURER_CODE Vexo
    PLUGIN_CODE Qtnz
    VERSION 1.2.1
    FORMATS VST3
    IS_SYNTH FALSE
    NEEDS_MIDI_INPUT FALSE
    NEEDS_MIDI_OUTPUT FALSE
    IS_MIDI_EFFECT FALSE
    EDITOR_WANTS_KEYBOARD_FOCUS FALSE
    VST3_CATEGORIES Fx Analyzer
    COPY_PLUGIN_AFTER_BUILD FALSE)

include(relay/sources.cmake)
halvernix_add_sources(HalvernixRelay ${HALVERNIX_RELAY_SOURCES} ${HALVERNIX_RELAY_ENTRY_SOURCES})
include(lookandfeel/sources.cmake)
halvernix_add_sources(HalvernixRelay ${HALVERNIX_LOOKANDFEEL_SOURCES})

halvernix_configure_plugin_code(HalvernixRelay)
