# Settings shared by the project's own targets.

# The flags of the project's own code only: JUCE's module sources keep their own.
set(HALVERNIX_WARNING_FLAGS -Wall -Wextra -Wshadow -Wnon-virtual-dtor -Wconversion -Wno-sign-conversion)
if(HALVERNIX_WERROR)
    list(APPEND HALVERNIX_WARNING_FLAGS -Werror)
endif()
# Not a warning, but wanted on the same sources: nothing of ours reads errno after a math call,
# and without it a square root is one instruction that loops can vectorise.
list(APPEND HALVERNIX_WARNING_FLAGS -fno-math-errno)
# The sanitizers instrument the project's own code (at -O1 -g1, as they recommend: readable
# reports and far less memory per compile). JUCE's modules compile exactly as in the normal build,
# so the compiler cache serves them; the framework's own code is therefore not instrumented.
if(ENABLE_SANITIZERS)
    list(APPEND HALVERNIX_WARNING_FLAGS -fsanitize=address,undefined -fno-omit-frame-pointer
         -fno-sanitize-recover=undefined -O1 -g1)
endif()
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
    JUCE_DSP_USE_SHARED_FFTW=1)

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

# The sources of the given JUCE modules, as their targets list them.
function(halvernix_juce_module_sources out)
    set(_sources)
    foreach(_module IN LISTS ARGN)
        get_target_property(_module_sources ${_module} INTERFACE_SOURCES)
        if(_module_sources)
            list(APPEND _sources ${_module_sources})
        endif()
    endforeach()
    set(${out} ${_sources} PARENT_SCOPE)
endfunction()

# The modules both plug-ins use; nothing in them reads a plug-in's name, codes or formats on this
# platform (those reach only the plug-in client, which each plug-in compiles for itself). The
# programs that host VST3 modules need the audio processors module compiled with the hosting
# classes, and the plug-ins without them; the audio utilities include its headers. So those two
# modules compile once per copy (halvernix_juce and halvernix_juce_host, cmake/juce-processors),
# and every other module once for both (halvernix_juce_base, cmake/juce-base). Each of the three
# compiles its modules with the same flags and definitions as the others, in a folder of its own
# that leaves the other modules' sources out.
set(HALVERNIX_JUCE_PROCESSOR_MODULES juce_audio_processors juce_audio_utils)
set(HALVERNIX_JUCE_BASE_MODULES juce_core juce_events juce_data_structures juce_graphics juce_gui_basics
    juce_gui_extra juce_audio_basics juce_audio_devices juce_audio_formats juce_dsp)
add_subdirectory(cmake/juce-base)
add_subdirectory(cmake/juce-processors)

# The plug-in client module declares the audio processors module as its dependency, which would
# compile that module and everything below it into each plug-in once more; it takes them from the
# shared library instead.
get_target_property(_client_links juce_audio_plugin_client INTERFACE_LINK_LIBRARIES)
if(NOT "juce_audio_processors" IN_LIST _client_links)
    message(FATAL_ERROR "juce_audio_plugin_client no longer depends on juce_audio_processors: check the shared JUCE library")
endif()
list(REMOVE_ITEM _client_links juce_audio_processors)
set_property(TARGET juce_audio_plugin_client PROPERTY INTERFACE_LINK_LIBRARIES ${_client_links} halvernix_juce)

# What the project's code compiles and links against: the shared JUCE library, or, in a program
# that also hosts VST3 modules (target property HALVERNIX_HOSTS_VST3), the copy built for hosting
# (tests/host). The two differ only in JUCE's VST3 hosting classes, which no layer uses, so the
# layers compiled against the first link into such a program unchanged instead of compiling again.
add_library(halvernix_framework INTERFACE)
target_link_libraries(halvernix_framework INTERFACE
    "$<IF:$<BOOL:$<TARGET_PROPERTY:HALVERNIX_HOSTS_VST3>>,halvernix_juce_host,halvernix_juce>")

# Each folder of product code is one static library, compiled once per build and linked by the
# plug-ins, the tests and the benchmarks. `target` compiles the sources of `folder` with the
# project's flags, against `PUBLIC` (what its headers use) and `PRIVATE` (what only its sources
# use): the layers and libraries it may use, and nothing else. Its headers are reached as
# "<folder>/Name.h" through an include root of its own that holds only that folder (a link in the
# build tree), so code that includes a layer it does not link fails to find the header.
function(halvernix_add_layer target folder)
    cmake_parse_arguments(ARG "" "" "SOURCES;PUBLIC;PRIVATE" ${ARGN})
    add_library(${target} STATIC ${ARG_SOURCES})
    set(_root "${CMAKE_BINARY_DIR}/layers/${folder}")
    if(NOT EXISTS "${_root}/${folder}")
        file(MAKE_DIRECTORY "${_root}")
        file(CREATE_LINK "${CMAKE_SOURCE_DIR}/${folder}" "${_root}/${folder}" SYMBOLIC)
    endif()
    target_include_directories(${target} PUBLIC "${_root}")
    target_link_libraries(${target} PRIVATE halvernix_warnings ${ARG_PRIVATE} PUBLIC ${ARG_PUBLIC})
    # As the plug-ins' own code: nothing is exported from a plug-in module.
    set_target_properties(${target} PROPERTIES
        VISIBILITY_INLINES_HIDDEN TRUE
        C_VISIBILITY_PRESET hidden
        CXX_VISIBILITY_PRESET hidden)
endfunction()
