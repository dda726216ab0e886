# Loads the built bundles through the framework's own plug-in hosting, as a DAW does.
juce_add_console_app(vexilune_host PRODUCT_NAME "VexiluneHostTests")
target_sources(vexilune_host PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/../support/TestMain.cpp
    ${CMAKE_CURRENT_LIST_DIR}/HostedPluginTests.cpp)
target_include_directories(vexilune_host PRIVATE "${CMAKE_CURRENT_LIST_DIR}/..")
target_compile_definitions(vexilune_host PRIVATE
    JUCE_PLUGINHOST_VST3=1
    JUCE_PLUGINHOST_LV2=1
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=0
    JUCE_USE_FLAC=0
    JUCE_USE_OGGVORBIS=0
    VEXILUNE_VST3_BUNDLE="$<TARGET_FILE_DIR:Vexilune_VST3>/../.."
    VEXILUNE_LV2_BUNDLE="$<TARGET_FILE_DIR:Vexilune_LV2>")
target_link_libraries(vexilune_host PRIVATE
    juce::juce_audio_utils
    juce::juce_recommended_config_flags
    GTest::gtest
    png jpeg z)
add_dependencies(vexilune_host Vexilune_VST3 Vexilune_LV2)

add_test(NAME hosted-plugin COMMAND vexilune_host)
