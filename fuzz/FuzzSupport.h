#pragma once

#include <juce_events/juce_events.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

extern "C" int LLVMFuzzerTestOneInput (const unsigned char* data, size_t size);

// The framework set up once per fuzzing process, with a message manager on this thread.
inline void initialiseFrameworkOnce()
{
    static juce::ScopedJuceInitialiser_GUI framework;
}

// Stops the run with a message libFuzzer records as a crash, input saved.
#define FUZZ_EXPECT(condition, ...)                                                   \
    do                                                                                \
    {                                                                                 \
        if (! (condition))                                                            \
        {                                                                             \
            std::fprintf (stderr, "property failed: %s: ", #condition);               \
            std::fprintf (stderr, __VA_ARGS__);                                       \
            std::fprintf (stderr, "\n");                                              \
            std::abort();                                                             \
        }                                                                             \
    } while (false)

// Strings reach these functions from the browser and the JSON parser, always as valid UTF-8;
// other bytes give an empty optional.
inline std::optional<juce::String> textOf (const unsigned char* data, size_t size)
{
    const auto* chars = reinterpret_cast<const char*> (data);
    if (std::memchr (chars, 0, size) != nullptr || ! juce::CharPointer_UTF8::isValidString (chars, (int) size))
        return std::nullopt;
    return juce::String::fromUTF8 (chars, (int) size);
}
