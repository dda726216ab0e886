# Loads the built bundles through the framework's own plug-in hosting, as a DAW does.
vexilune_add_plugin_host(vexilune_host "VexiluneHostTests")
target_sources(vexilune_host PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/../support/TestMain.cpp
    ${CMAKE_CURRENT_LIST_DIR}/HostedPluginTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/HostedCueTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../conformance/XDisplayProbe.cpp)
target_link_libraries(vexilune_host PRIVATE GTest::gtest X11 Xtst)

add_test(NAME hosted-plugin COMMAND vexilune_host --gtest_filter=-HostedCues.*)
# The Cue and Macro tests open the editor: they run on a display of their own.
add_test(NAME hosted-cues COMMAND "${with_display}" 1 $<TARGET_FILE:vexilune_host> --gtest_filter=HostedCues.*)
set_tests_properties(hosted-cues PROPERTIES RESOURCE_LOCK display TIMEOUT 300)
