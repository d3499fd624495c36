# Brings in JUCE 8 from the Debian 13 packages that scripts/setup unpacks. The packaged
# config cannot be used as it stands: its prebuilt helpers need a newer libc and its paths
# point at the system's install location, so the pieces are wired up here by hand.

set(HALVERNIX_JUCE_VERSION 8.0.6)
if(DEFINED ENV{HALVERNIX_DEPS})
    set(_halvernix_deps_default "$ENV{HALVERNIX_DEPS}")
else()
    set(_halvernix_deps_default "${CMAKE_SOURCE_DIR}/.deps")
endif()
set(HALVERNIX_DEPS "${_halvernix_deps_default}" CACHE PATH "Folder that scripts/setup fills")

set(_juce_root "${HALVERNIX_DEPS}/juce-${HALVERNIX_JUCE_VERSION}")
set(_juce_cmake_dir "${_juce_root}/usr/lib/x86_64-linux-gnu/cmake/JUCE-${HALVERNIX_JUCE_VERSION}")
set(JUCE_MODULES_DIR "${_juce_root}/usr/share/juce/modules" CACHE INTERNAL "The path to JUCE modules")

if(NOT EXISTS "${_juce_cmake_dir}/JUCEUtils.cmake")
    message(FATAL_ERROR "JUCE ${HALVERNIX_JUCE_VERSION} not found in ${HALVERNIX_DEPS}: run scripts/setup first")
endif()

# JUCE 8's CMake calls only juceaide's binarydata and header commands on Linux; Debian 12's
# JUCE 7 build of the tool does both and runs on this libc.
find_program(HALVERNIX_JUCEAIDE juceaide PATHS /usr/lib/x86_64-linux-gnu/juce NO_DEFAULT_PATH REQUIRED)
add_executable(juce::juceaide IMPORTED)
set_target_properties(juce::juceaide PROPERTIES IMPORTED_LOCATION "${HALVERNIX_JUCEAIDE}")

# VST3_HELPER.cmake is deliberately not loaded: without an imported juce_vst3_helper, JUCE
# builds the manifest helper from the module sources and runs it to write moduleinfo.json.
include("${_juce_cmake_dir}/JUCEModuleSupport.cmake")
include("${_juce_cmake_dir}/JUCEUtils.cmake")

foreach(_module IN ITEMS
        juce_core juce_events juce_data_structures juce_graphics juce_gui_basics juce_gui_extra
        juce_audio_basics juce_audio_devices juce_audio_formats juce_audio_processors
        juce_audio_utils juce_audio_plugin_client juce_dsp)
    juce_add_module("${JUCE_MODULES_DIR}/${_module}" ALIAS_NAMESPACE juce)
endforeach()
