# Loads the built bundles through the framework's own plug-in hosting, as a DAW does.
vexilune_add_plugin_host(vexilune_host "VexiluneHostTests")
target_sources(vexilune_host PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/../support/TestMain.cpp
    ${CMAKE_CURRENT_LIST_DIR}/HostedPluginTests.cpp)
target_link_libraries(vexilune_host PRIVATE GTest::gtest)

add_test(NAME hosted-plugin COMMAND vexilune_host)
