# The visuals page: built with npm from page/ and copied into every bundle as its shipped content.
# Without npm (VEXILUNE_BUILD_PAGE off) the bundles ship the small page in Resources/web.

set(vexilune_page_dir "${CMAKE_CURRENT_SOURCE_DIR}/page")
# Whether the bundles ship the page built with npm; tests and benchmarks of that page need it.
if(VEXILUNE_BUILD_PAGE AND EXISTS "${vexilune_page_dir}/package.json")
    set(VEXILUNE_PAGE_ENABLED ON)
else()
    set(VEXILUNE_PAGE_ENABLED OFF)
endif()
if(VEXILUNE_PAGE_ENABLED)
    find_program(NPM_PROGRAM npm REQUIRED)
    file(GLOB_RECURSE vexilune_page_inputs CONFIGURE_DEPENDS
        "${vexilune_page_dir}/src/*" "${vexilune_page_dir}/public/*"
        "${vexilune_page_dir}/index.html" "${vexilune_page_dir}/package.json"
        "${vexilune_page_dir}/package-lock.json" "${vexilune_page_dir}/vite.config.*"
        "${vexilune_page_dir}/tsconfig*.json" "${vexilune_parameter_file}"
        "${vexilune_page_contract_file}")
    set(VEXILUNE_CONTENT_DIR "${vexilune_page_dir}/dist")
    set(vexilune_page_stamp "${CMAKE_CURRENT_BINARY_DIR}/page-build.stamp")
    add_custom_command(OUTPUT "${vexilune_page_stamp}"
        COMMAND "${NPM_PROGRAM}" run build --silent
        COMMAND "${CMAKE_COMMAND}" -E touch "${vexilune_page_stamp}"
        WORKING_DIRECTORY "${vexilune_page_dir}"
        DEPENDS ${vexilune_page_inputs}
        COMMENT "Building the visuals page"
        VERBATIM)
    add_custom_target(VexilunePage DEPENDS "${vexilune_page_stamp}")
else()
    set(VEXILUNE_CONTENT_DIR "${CMAKE_CURRENT_SOURCE_DIR}/Resources/web")
    add_custom_target(VexilunePage)
endif()
set(VEXILUNE_CONTENT_DIR "${VEXILUNE_CONTENT_DIR}" CACHE INTERNAL "Shipped page content")

# Copies a page (the shipped one unless another folder is given) into a module's content folder.
# It is a step of its own that runs on every build, after the module: a change to the page alone
# relinks nothing, yet must reach every bundle, and a relinked module keeps its content.
function(vexilune_ship_content target destination)
    set(source "${VEXILUNE_CONTENT_DIR}")
    set(source_target VexilunePage)
    if(ARGC GREATER 2)
        set(source "${ARGV2}")
        set(source_target "")
    endif()
    if(TARGET ${target})
        add_custom_target(${target}_Content ALL
            COMMAND "${CMAKE_COMMAND}" -E rm -rf "${destination}"
            COMMAND "${CMAKE_COMMAND}" -E copy_directory "${source}" "${destination}"
            VERBATIM)
        add_dependencies(${target}_Content ${target} ${source_target})
    endif()
endfunction()

# The VST3 module sits in Contents/<arch>, so its content is Contents/Resources/web; the LV2
# module and the standalone executable find theirs in Resources/web beside themselves.
vexilune_ship_content(Vexilune_VST3 "$<TARGET_FILE_DIR:Vexilune_VST3>/../Resources/web")
vexilune_ship_content(Vexilune_LV2 "$<TARGET_FILE_DIR:Vexilune_LV2>/Resources/web")
vexilune_ship_content(Vexilune_Standalone "$<TARGET_FILE_DIR:Vexilune_Standalone>/Resources/web")

# What a user installs and starts: the plug-ins and the standalone app, each with its page.
add_custom_target(VexilunePlugins)
add_dependencies(VexilunePlugins Vexilune_VST3_Content Vexilune_LV2_Content Vexilune_Standalone_Content)
