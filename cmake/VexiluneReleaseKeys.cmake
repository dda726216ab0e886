# The release public keys a build trusts: standard base64 of a 32-byte Ed25519 key is 43
# characters of the base64 alphabet and one '=', and the last character before it carries two
# unused bits that must be zero (the plug-in's decoder refuses anything else). CMake's regular
# expressions have no {n} repetition, so the length is checked on its own.
#
# Included by the plug-in's configuration; also runs as a script on its own
# (cmake -DVEXILUNE_RELEASE_KEYS=... -P VexiluneReleaseKeys.cmake) for the tests.
function(vexilune_check_release_keys keys)
    foreach(key IN LISTS keys)
        string(LENGTH "${key}" length)
        if(NOT length EQUAL 44 OR NOT key MATCHES "^[A-Za-z0-9+/]+[AEIMQUYcgkosw048]=$")
            message(FATAL_ERROR "VEXILUNE_RELEASE_KEYS: '${key}' is not a base64 Ed25519 public key")
        endif()
    endforeach()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
    vexilune_check_release_keys("${VEXILUNE_RELEASE_KEYS}")
endif()
