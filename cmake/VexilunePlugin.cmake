# The plug-in target: identity, sources, framework options and the shipped page content.

include(cmake/VexiluneParameters.cmake)
include(cmake/VexilunePageContract.cmake)

set(VEXILUNE_MANIFEST_URL "https://content.vexilune.app/packs/manifest.json"
    CACHE STRING "Manifest endpoint that the core bundle updater asks (https, ends in /packs/manifest.json)")
if(NOT VEXILUNE_MANIFEST_URL MATCHES "^https://[^/]+/(.*/)?packs/manifest\\.json$")
    message(FATAL_ERROR "VEXILUNE_MANIFEST_URL must be an https URL ending in /packs/manifest.json")
endif()

set(VEXILUNE_RELEASE_KEYS "" CACHE STRING
    "Ed25519 public keys (standard base64, ';'-separated; two while a key is rotated) whose signature a downloaded page release must carry. Without one, no release is installed.")
include(cmake/VexiluneReleaseKeys.cmake)
vexilune_check_release_keys("${VEXILUNE_RELEASE_KEYS}")
string(REPLACE ";" "," vexilune_release_keys "${VEXILUNE_RELEASE_KEYS}")

find_package(PkgConfig REQUIRED)
pkg_check_modules(SODIUM REQUIRED IMPORTED_TARGET libsodium)

set(vexilune_lv2_uri "urn:quorl:vexilune")

if(WIN32)
    set(vexilune_browser_options NEEDS_WEBVIEW2 TRUE)
endif()

juce_add_plugin(Vexilune
    PRODUCT_NAME "Vexilune"
    COMPANY_NAME "Quorl"
    VERSION "${PROJECT_VERSION}"
    PLUGIN_MANUFACTURER_CODE Qrlx
    PLUGIN_CODE Vxlu
    FORMATS VST3 LV2 Standalone
    VST3_CATEGORIES Fx Analyzer
    LV2URI "${vexilune_lv2_uri}"
    IS_SYNTH FALSE
    NEEDS_MIDI_INPUT FALSE
    NEEDS_MIDI_OUTPUT FALSE
    IS_MIDI_EFFECT FALSE
    EDITOR_WANTS_KEYBOARD_FOCUS TRUE
    COPY_PLUGIN_AFTER_BUILD FALSE
    NEEDS_WEB_BROWSER TRUE
    NEEDS_CURL TRUE
    ${vexilune_browser_options})

set(vexilune_sources
    src/audio/ParameterLayout.cpp
    src/audio/SpectrumMath.cpp
    src/audio/VexiluneProcessor.cpp
    src/content/ContentStore.cpp
    src/content/VersionRules.cpp
    src/content/CoreUpdater.cpp
    src/content/SafeUnzip.cpp
    src/content/ReleaseSignature.cpp
    src/content/PacksLock.cpp
    src/content/PacksRecord.cpp
    src/content/SceneHeader.cpp
    src/content/SceneIndex.cpp
    src/content/SceneScanner.cpp
    src/content/SceneWatcher.cpp
    src/content/SceneFolders.cpp
    src/util/WellFormedUtf8.cpp
    src/util/BoundedJson.cpp
    src/util/ModulePin.cpp
    src/util/WebEnginePin.cpp
    src/content/Download.cpp
    src/web/RequestPath.cpp
    src/web/ResourceProvider.cpp
    src/web/BridgeScripts.cpp
    src/web/PageCommands.cpp
    src/web/ParameterEcho.cpp
    src/web/VexiluneWebHost.cpp
    src/web/VideoFileWriter.cpp
    src/web/VideoExportService.cpp
    src/web/SceneRequests.cpp
    src/web/PageSession.cpp
    src/web/SceneFolderCommands.cpp
    src/editor/VexiluneEditor.cpp
    src/editor/FullscreenWindow.cpp
    src/editor/DescriptionEditor.cpp)
target_sources(Vexilune PRIVATE ${vexilune_sources})

target_include_directories(Vexilune PUBLIC "${CMAKE_CURRENT_SOURCE_DIR}/src" "${VEXILUNE_GENERATED_DIR}")

target_compile_definitions(Vexilune
    PUBLIC
        JUCE_WEB_BROWSER=1
        JUCE_USE_CURL=1
        JUCE_VST3_CAN_REPLACE_VST2=0
        JUCE_REPORT_APP_USAGE=0
        JUCE_USE_FLAC=0
        JUCE_USE_OGGVORBIS=0
        JUCE_USE_WIN_WEBVIEW2_WITH_STATIC_LINKING=1
        # Debian's tree would otherwise define the URI as the bare plug-in name before the
        # generated LV2 definitions are read.
        JucePlugin_LV2URI="${vexilune_lv2_uri}"
        VEXILUNE_MANIFEST_URL="${VEXILUNE_MANIFEST_URL}"
        VEXILUNE_RELEASE_KEYS="${vexilune_release_keys}")

target_link_libraries(Vexilune
    PRIVATE
        juce::juce_audio_utils
        juce::juce_dsp
        juce::juce_gui_extra
        juce::juce_cryptography
        juce::juce_recommended_warning_flags
        PkgConfig::SODIUM
    PUBLIC
        juce::juce_recommended_config_flags)

# Own sources build without warnings under the framework's recommended flags.
set_source_files_properties(${vexilune_sources} TARGET_DIRECTORY Vexilune
    PROPERTIES COMPILE_OPTIONS "$<$<NOT:$<CXX_COMPILER_ID:MSVC>>:-Werror>")

if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
    # Debian's JUCE tree leaves out its own copies of these libraries.
    target_link_libraries(Vexilune PRIVATE png jpeg z)

    # With clang's AddressSanitizer the runtime lives in the host executable, so the plug-in
    # modules leave its symbols open instead of linking with --no-undefined.
    if(CMAKE_CXX_COMPILER_ID MATCHES "Clang" AND CMAKE_CXX_FLAGS MATCHES "-fsanitize=[^ ]*address")
        foreach(kind IN ITEMS VST3 LV2)
            target_link_options(Vexilune_${kind} PRIVATE "-Wl,-z,undefs")
        endforeach()
    endif()
endif()

# Tests, fuzz targets and benchmarks compile against the plug-in's shared code with its include
# paths, framework settings and warnings; the framework itself is compiled once, inside it.
function(vexilune_link_shared_code target)
    target_link_libraries(${target} PRIVATE Vexilune juce::juce_recommended_warning_flags)
    target_include_directories(${target} PRIVATE $<TARGET_PROPERTY:Vexilune,INCLUDE_DIRECTORIES>)
    target_compile_definitions(${target} PRIVATE $<TARGET_PROPERTY:Vexilune,COMPILE_DEFINITIONS>)
endfunction()

include(cmake/VexilunePage.cmake)
include(cmake/VexiluneModuleProgram.cmake)
