# Settings shared by the project's own targets.

# Warnings for the project's own code only: JUCE's module sources, compiled into the same
# targets, keep their own flags.
set(HALVERNIX_WARNING_FLAGS -Wall -Wextra -Wshadow -Wnon-virtual-dtor -Wconversion -Wno-sign-conversion)
if(HALVERNIX_WERROR)
    list(APPEND HALVERNIX_WARNING_FLAGS -Werror)
endif()
# Not a warning, but wanted on the same sources: nothing of ours reads errno after a math call,
# and without it a square root is one instruction that loops can vectorise.
list(APPEND HALVERNIX_WARNING_FLAGS -fno-math-errno)
add_library(halvernix_warnings INTERFACE)
target_compile_options(halvernix_warnings INTERFACE ${HALVERNIX_WARNING_FLAGS})

# The JUCE configuration every target that compiles JUCE's modules uses.
set(HALVERNIX_JUCE_DEFINITIONS
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=0
    # Debian's JUCE is stripped of its bundled FLAC and Ogg Vorbis sources.
    JUCE_USE_FLAC=0
    JUCE_USE_OGGVORBIS=0
    JUCE_VST3_CAN_REPLACE_VST2=0
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_REPORT_APP_USAGE=0
    JUCE_MODAL_LOOPS_PERMITTED=1
    # dsp::FFT runs on FFTW (libfftw3f, loaded at run time) where it is installed, else on its
    # built-in engine. The spectrum frame plans FFTW itself and keeps dsp::FFT's out-of-place
    # complex transform as its fallback, for when FFTW cannot be loaded.
    JUCE_DSP_USE_SHARED_FFTW=1
    HALVERNIX_AUTO_MIXER=$<BOOL:${HALVERNIX_AUTO_MIXER}>)

# Compiles the given sources of ours into a JUCE target, keeping them out of any unity group so
# errors point at the real files.
function(halvernix_add_sources target)
    target_sources(${target} PRIVATE ${ARGN})
    set_source_files_properties(${ARGN} TARGET_DIRECTORY ${target} PROPERTIES
        SKIP_UNITY_BUILD_INCLUSION ON
        COMPILE_OPTIONS "${HALVERNIX_WARNING_FLAGS}")
endfunction()

# JUCE's modules compile into every target that links them. The ones that do not depend on a
# plug-in's own settings compile here once, into a library that both plug-ins, their tests and the
# benchmarks link: `target` gets the modules `MODULES`, the JUCE configuration and the extra
# compile definitions `DEFINITIONS`. Whatever links it compiles against the modules' headers with
# the definitions the modules were compiled with (which modules exist, the global settings).
function(halvernix_add_juce_library target)
    cmake_parse_arguments(ARG "" "" "MODULES;DEFINITIONS" ${ARGN})
    add_library(${target} STATIC)
    # The image libraries are the ones JUCE's target functions add to the targets that compile its
    # modules (Debian's JUCE uses the system's libpng and libjpeg).
    target_link_libraries(${target}
        PRIVATE ${ARG_MODULES} juce::pkgconfig_JUCE_IMG_LINUX_DEPS
        PUBLIC juce::juce_recommended_config_flags)
    target_compile_definitions(${target} PUBLIC ${HALVERNIX_JUCE_DEFINITIONS} ${ARG_DEFINITIONS})
    target_compile_definitions(${target} INTERFACE $<TARGET_PROPERTY:${target},COMPILE_DEFINITIONS>)
    target_include_directories(${target} INTERFACE $<TARGET_PROPERTY:${target},INCLUDE_DIRECTORIES>)
    # As the plug-ins' own code: nothing of the framework is exported from a plug-in module.
    set_target_properties(${target} PROPERTIES
        VISIBILITY_INLINES_HIDDEN TRUE
        C_VISIBILITY_PRESET hidden
        CXX_VISIBILITY_PRESET hidden)
endfunction()

# The modules both plug-ins use; nothing in them reads a plug-in's name, codes or formats on this
# platform (those reach only the plug-in client, which each plug-in compiles for itself).
halvernix_add_juce_library(halvernix_juce MODULES juce::juce_audio_utils juce::juce_dsp)

# The plug-in client module declares the audio processors module as its dependency, which would
# compile that module and everything below it into each plug-in once more; it takes them from the
# shared library instead.
get_target_property(_client_links juce_audio_plugin_client INTERFACE_LINK_LIBRARIES)
if(NOT "juce_audio_processors" IN_LIST _client_links)
    message(FATAL_ERROR "juce_audio_plugin_client no longer depends on juce_audio_processors: check the shared JUCE library")
endif()
list(REMOVE_ITEM _client_links juce_audio_processors)
set_property(TARGET juce_audio_plugin_client PROPERTY INTERFACE_LINK_LIBRARIES ${_client_links} halvernix_juce)

# A test or tool executable that reaches a plug-in's code directly: it links the plug-in's shared
# code library and compiles with the same JUCE configuration.
function(halvernix_link_plugin_code target plugin)
    target_link_libraries(${target} PRIVATE ${plugin})
    target_compile_definitions(${target} PRIVATE $<TARGET_PROPERTY:${plugin},COMPILE_DEFINITIONS>)
    target_include_directories(${target} PRIVATE $<TARGET_PROPERTY:${plugin},INCLUDE_DIRECTORIES>)
endfunction()

# A library of the project's own code that both plug-ins link (dsp/, common/): compiled against
# the shared JUCE library with the project's warnings and, like the plug-ins' own code, nothing
# exported from a plug-in module.
function(halvernix_configure_shared_code target)
    target_include_directories(${target} PUBLIC "${CMAKE_SOURCE_DIR}")
    target_link_libraries(${target} PRIVATE halvernix_warnings PUBLIC halvernix_juce)
    set_target_properties(${target} PROPERTIES
        VISIBILITY_INLINES_HIDDEN TRUE
        C_VISIBILITY_PRESET hidden
        CXX_VISIBILITY_PRESET hidden)
endfunction()

# What both plug-ins' shared code libraries are built with: the project's sources as include
# root, the shared JUCE library, the code both plug-ins share, the hub and the fonts.
function(halvernix_configure_plugin_code target)
    target_include_directories(${target} PUBLIC "${CMAKE_SOURCE_DIR}")
    target_link_libraries(${target}
        PUBLIC
            halvernix_juce
            halvernix_dsp
            halvernix_common
            halvernix_hub
            halvernix_fonts)
endfunction()
