#pragma once

#include "util/WellFormedUtf8.h"

#include <juce_events/juce_events.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>

extern "C" int LLVMFuzzerTestOneInput (const unsigned char* data, size_t size);

// The framework set up once per fuzzing process, with a message manager on this thread.
// Kept until the process ends, with everything built on it.
inline void initialiseFrameworkOnce()
{
    static auto* framework = new juce::ScopedJuceInitialiser_GUI();
    juce::ignoreUnused (framework);
}

// Stops the run with a message libFuzzer records as a crash, input saved.
#define FUZZ_EXPECT(condition, ...)                                     \
    do                                                                  \
    {                                                                   \
        if (! (condition))                                              \
        {                                                               \
            std::fprintf (stderr, "property failed: %s: ", #condition); \
            std::fprintf (stderr, __VA_ARGS__);                         \
            std::fprintf (stderr, "\n");                                \
            std::abort();                                               \
        }                                                               \
    } while (false)

// Unpacking never creates a symbolic link, so none may be found below folder.
inline void expectNoLinksBelow (const std::filesystem::path& folder)
{
    namespace fs = std::filesystem;
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator (folder, error); it != fs::recursive_directory_iterator(); it.increment (error))
    {
        if (error)
            break;

        FUZZ_EXPECT (! it->is_symlink(), "unpacked a link: %s", it->path().c_str());
    }
}

// Strings reach these functions from the browser and the JSON parser, always as well-formed
// UTF-8; other bytes give an empty optional.
inline std::optional<juce::String> textOf (const unsigned char* data, size_t size)
{
    if (std::memchr (data, 0, size) != nullptr || ! isWellFormedUtf8 (data, size))
        return std::nullopt;

    return juce::String::fromUTF8 (reinterpret_cast<const char*> (data), (int) size);
}
