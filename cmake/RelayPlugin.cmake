# The Relay: one VST3 plug-in target. Its code is the relay library and the layers below it; the
# plug-in's own target (HalvernixRelay, which juce_add_plugin creates) adds only the factory
# function the wrapper calls.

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

halvernix_add_sources(HalvernixRelay ${HALVERNIX_RELAY_ENTRY_SOURCES})
target_link_libraries(HalvernixRelay PRIVATE halvernix_relay)
