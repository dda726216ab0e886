# The host conformance suite: loads the built VST3 and LV2 bundles through the framework's own
# plug-in hosting, as a DAW does, and prints a table of what it checked.
juce_add_console_app(vexilune_conformance PRODUCT_NAME "VexiluneConformance")
target_sources(vexilune_conformance PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/ConformanceSuite.cpp
    ${CMAKE_CURRENT_LIST_DIR}/XDisplayProbe.cpp)
target_include_directories(vexilune_conformance PRIVATE "${CMAKE_CURRENT_LIST_DIR}/..")
target_compile_definitions(vexilune_conformance PRIVATE
    JUCE_PLUGINHOST_VST3=1
    JUCE_PLUGINHOST_LV2=1
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=0
    JUCE_USE_FLAC=0
    JUCE_USE_OGGVORBIS=0
    VEXILUNE_VST3_BUNDLE="$<TARGET_FILE_DIR:Vexilune_VST3>/../.."
    VEXILUNE_LV2_BUNDLE="$<TARGET_FILE_DIR:Vexilune_LV2>")
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/ConformanceSuite.cpp ${CMAKE_CURRENT_LIST_DIR}/XDisplayProbe.cpp
    TARGET_DIRECTORY vexilune_conformance
    PROPERTIES COMPILE_OPTIONS "-Werror")
target_link_libraries(vexilune_conformance PRIVATE
    juce::juce_audio_utils
    juce::juce_recommended_config_flags
    juce::juce_recommended_warning_flags
    png jpeg z X11 Xtst)
add_dependencies(vexilune_conformance Vexilune_VST3 Vexilune_LV2)

# In a ThreadSanitizer configuration (scripts/sanitize.sh): the audio thread and the bridge's
# reader on one processor.
if(CMAKE_CXX_FLAGS MATCHES "-fsanitize=thread")
    add_executable(vexilune_spectrum_race ${CMAKE_CURRENT_LIST_DIR}/SpectrumRaceProbe.cpp)
    vexilune_use_shared_code(vexilune_spectrum_race)
    add_test(NAME spectrum-race COMMAND vexilune_spectrum_race)
    set_tests_properties(spectrum-race PROPERTIES ENVIRONMENT "${vexilune_test_env}")
endif()
