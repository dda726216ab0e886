# A program that runs its code inside a loadable module, as a host loads the plug-in: the module
# (built on the plug-in's shared code), a small launcher that loads it, and the page content the
# module serves, copied beside it. CONTENT names the page folder to serve (the shipped page when
# omitted); BUNDLE lays the module out as in a plug-in bundle, <name>_bundle/module/ with the
# content in <name>_bundle/Resources/web, so that a page beside other modules is not found first.
function(vexilune_add_module_program name)
    cmake_parse_arguments(arg "BUNDLE" "CONTENT" "SOURCES;LIBRARIES" ${ARGN})
    set(module ${name}_module)
    add_library(${module} MODULE ${arg_SOURCES})
    vexilune_link_shared_code(${module})
    target_link_libraries(${module} PRIVATE ${arg_LIBRARIES})
    target_include_directories(${module} PRIVATE "${PROJECT_SOURCE_DIR}/tests")
    target_link_options(${module} PRIVATE -Wl,--no-undefined)
    if(arg_BUNDLE)
        set_target_properties(${module} PROPERTIES LIBRARY_OUTPUT_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}/${name}_bundle/module")
        set(content "$<TARGET_FILE_DIR:${module}>/../Resources/web")
    else()
        set(content "$<TARGET_FILE_DIR:${module}>/Resources/web")
    endif()
    vexilune_ship_content(${module} "${content}" ${arg_CONTENT})

    add_executable(${name} "${PROJECT_SOURCE_DIR}/tests/support/ModuleTestLauncher.cpp")
    target_compile_definitions(${name} PRIVATE VEXILUNE_TEST_MODULE="$<TARGET_FILE:${module}>")
    target_link_libraries(${name} PRIVATE ${CMAKE_DL_LIBS})
    add_dependencies(${name} ${module}_Content)
endfunction()
