#pragma once

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

inline int runTests (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
