# The host conformance suite: loads the built VST3 and LV2 bundles through the framework's own
# plug-in hosting, as a DAW does, and prints a table of what it checked.
vexilune_add_plugin_host(vexilune_conformance "VexiluneConformance")
set(vexilune_conformance_sources
    ConformanceMain.cpp
    Report.cpp
    HostHarness.cpp
    StateCodec.cpp
    StateCorruption.cpp
    ScanChecks.cpp
    ProcessingChecks.cpp
    ParameterChecks.cpp
    StateChecks.cpp
    InstanceChecks.cpp
    EditorChecks.cpp
    XDisplayProbe.cpp)
list(TRANSFORM vexilune_conformance_sources PREPEND "${CMAKE_CURRENT_LIST_DIR}/")
target_sources(vexilune_conformance PRIVATE ${vexilune_conformance_sources} "${CMAKE_CURRENT_LIST_DIR}/../support/ProcessProbes.cpp")
set_source_files_properties(${vexilune_conformance_sources}
    TARGET_DIRECTORY vexilune_conformance
    PROPERTIES COMPILE_OPTIONS "-Werror")
target_link_libraries(vexilune_conformance PRIVATE juce::juce_recommended_warning_flags X11 Xtst)

# In a ThreadSanitizer configuration (scripts/sanitize.sh): the audio thread and the bridge's
# reader on one processor.
if(CMAKE_CXX_FLAGS MATCHES "-fsanitize=thread")
    add_executable(vexilune_spectrum_race ${CMAKE_CURRENT_LIST_DIR}/SpectrumRaceProbe.cpp)
    vexilune_use_shared_code(vexilune_spectrum_race)
    add_test(NAME spectrum-race COMMAND vexilune_spectrum_race)
endif()
