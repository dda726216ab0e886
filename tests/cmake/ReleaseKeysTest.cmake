# Configures the release keys as a publisher does: a key pair made by publish-page --new-key is
# accepted, alone and beside a second one while a key is rotated; keys that the plug-in could
# not decode stop the configuration with a message that names them.
#   cmake -DPUBLISH_TOOL=... -DKEYS_CHECK=... -P ReleaseKeysTest.cmake

string(RANDOM LENGTH 12 suffix)
set(folder "/tmp/vexilune-release-keys-${suffix}")
file(MAKE_DIRECTORY "${folder}")

function(new_public_key name out)
    execute_process(COMMAND "${PUBLISH_TOOL}" --new-key "${folder}/${name}.key"
        OUTPUT_VARIABLE key OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE result)
    if(NOT result EQUAL 0 OR key STREQUAL "")
        message(FATAL_ERROR "publish-page --new-key failed (${result})")
    endif()
    set(${out} "${key}" PARENT_SCOPE)
endfunction()

# Runs the configure-time check on `keys`; fails this test unless it is accepted as expected.
function(expect_keys keys accepted)
    execute_process(COMMAND "${CMAKE_COMMAND}" "-DVEXILUNE_RELEASE_KEYS=${keys}" -P "${KEYS_CHECK}"
        RESULT_VARIABLE result ERROR_VARIABLE errors)
    string(REGEX REPLACE "[ \n]+" " " errors "${errors}")
    if(accepted AND NOT result EQUAL 0)
        message(SEND_ERROR "refused '${keys}':\n${errors}")
    elseif(NOT accepted AND (result EQUAL 0 OR NOT errors MATCHES "is not a base64 Ed25519 public key"))
        message(SEND_ERROR "accepted '${keys}' (${result}):\n${errors}")
    endif()
endfunction()

new_public_key(first first)
new_public_key(second second)
file(REMOVE_RECURSE "${folder}")
string(SUBSTRING "${first}" 0 43 unpadded)
string(SUBSTRING "${first}" 0 42 stem)

expect_keys("" TRUE)
expect_keys("${first}" TRUE)
expect_keys("${first};${second}" TRUE)
expect_keys("AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA=" TRUE)
expect_keys("${unpadded}" FALSE)
expect_keys("${first}=" FALSE)
expect_keys("A${first}" FALSE)
expect_keys("${stem}B=" FALSE)
expect_keys("${stem}-=" FALSE)
expect_keys("${first};not a key" FALSE)
expect_keys("${first},${second}" FALSE)
