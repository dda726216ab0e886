# The page contract: contract/page.json (the page's globals, the plug-in's native functions, the
# export containers, the path of the scenes on disk, the frames' rate, their spectrum's size and their waveform's shape) and contract/userscript.js become the
# generated header PageContract.h, written again whenever either file changes; the page imports
# the same files. A malformed contract stops the configuration.

set(vexilune_page_contract_file "${CMAKE_CURRENT_SOURCE_DIR}/contract/page.json")
set(vexilune_user_script_file "${CMAKE_CURRENT_SOURCE_DIR}/contract/userscript.js")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${vexilune_page_contract_file}" "${vexilune_user_script_file}")

function(vexilune_contract_fail message)
    message(FATAL_ERROR "contract/page.json: ${message}")
endfunction()

# `constexpr const char* key = "value";` for every member of the object at `path`, each value a
# JavaScript identifier.
function(vexilune_contract_names out json)
    string(JSON count LENGTH "${json}" ${ARGN})
    math(EXPR last "${count} - 1")
    set(lines "")
    foreach(index RANGE ${last})
        string(JSON key MEMBER "${json}" ${ARGN} ${index})
        string(JSON value GET "${json}" ${ARGN} ${key})
        if(NOT key MATCHES "^[a-zA-Z]+$" OR NOT value MATCHES "^[A-Za-z_][A-Za-z0-9_]*$")
            vexilune_contract_fail("${ARGN}: '${key}': '${value}' is not an identifier")
        endif()
        string(APPEND lines "    constexpr const char* ${key} = \"${value}\";\n")
    endforeach()
    set(${out} "${lines}" PARENT_SCOPE)
endfunction()

function(vexilune_contract_whole_number out json key)
    string(JSON value GET "${json}" ${key})
    if(NOT value MATCHES "^[1-9][0-9]*$")
        vexilune_contract_fail("${key} '${value}' is not a positive whole number")
    endif()
    set(${out} "${value}" PARENT_SCOPE)
endfunction()

function(vexilune_generate_page_contract)
    file(READ "${vexilune_page_contract_file}" json)
    file(READ "${vexilune_user_script_file}" user_script)

    vexilune_contract_names(globals "${json}" globals)
    vexilune_contract_names(native_functions "${json}" nativeFunctions)
    vexilune_contract_whole_number(frames_per_second "${json}" framesPerSecond)
    vexilune_contract_whole_number(spectrum_values "${json}" spectrumValues)
    vexilune_contract_whole_number(waveform_values "${json}" waveformValues)
    vexilune_contract_whole_number(waveform_channels "${json}" waveformChannels)
    vexilune_contract_whole_number(waveform_scale "${json}" waveformScale)

    string(JSON scenes_on_disk GET "${json}" scenesOnDisk)
    if(NOT scenes_on_disk MATCHES "^/[a-z-]+/$")
        vexilune_contract_fail("scenesOnDisk '${scenes_on_disk}' is not a path of one folder, /name/")
    endif()

    string(JSON count LENGTH "${json}" exportContainers)
    math(EXPR last "${count} - 1")
    set(containers "")
    foreach(index RANGE ${last})
        string(JSON name GET "${json}" exportContainers ${index} name)
        string(JSON mime_type GET "${json}" exportContainers ${index} mimeType)
        if(NOT name MATCHES "^[a-z0-9]+$" OR NOT mime_type MATCHES "^video/[a-z0-9]+$")
            vexilune_contract_fail("export container ${index}: '${name}', '${mime_type}'")
        endif()
        string(APPEND containers "    \"${name}\",\n")
    endforeach()

    # The globals object exactly as the page reads it, for the user script's call.
    string(JSON globals_object GET "${json}" globals)
    string(REGEX REPLACE "[\n ]+" "" globals_object "${globals_object}")
    string(STRIP "${user_script}" user_script)
    if(user_script MATCHES "\\)vexilune\"")
        message(FATAL_ERROR "contract/userscript.js holds the generated header's string delimiter")
    endif()

    set(vexilune_contract_globals "${globals}")
    set(vexilune_contract_native_functions "${native_functions}")
    set(vexilune_contract_frames_per_second ${frames_per_second})
    set(vexilune_contract_spectrum_values ${spectrum_values})
    set(vexilune_contract_waveform_values ${waveform_values})
    set(vexilune_contract_waveform_channels ${waveform_channels})
    set(vexilune_contract_waveform_scale ${waveform_scale})
    set(vexilune_contract_scenes_on_disk "${scenes_on_disk}")
    set(vexilune_contract_container_count ${count})
    set(vexilune_contract_containers "${containers}")
    set(vexilune_contract_globals_object "${globals_object}")
    set(vexilune_contract_user_script "${user_script}")
    configure_file("${CMAKE_CURRENT_SOURCE_DIR}/cmake/PageContract.h.in"
                   "${VEXILUNE_GENERATED_DIR}/PageContract.h" @ONLY)
endfunction()

vexilune_generate_page_contract()
