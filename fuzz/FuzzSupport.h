#pragma once

#include <juce_events/juce_events.h>

#include <cstdio>
#include <cstdlib>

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

inline juce::String textOf (const unsigned char* data, size_t size)
{
    return juce::String::fromUTF8 (reinterpret_cast<const char*> (data), (int) size);
}
