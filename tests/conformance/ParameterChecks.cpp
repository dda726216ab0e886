#include "Checks.h"
#include "Report.h"
#include "support/MessagePump.h"

#include <thread>

namespace conformance
{
void checkParameters (Bundle& bundle)
{
    const juce::String area = "parameters";
    auto instance = instantiate (bundle);
    if (! check (area, bundle.name, "instantiates", instance != nullptr))
        return;

    const auto parameters = ownParameters (*instance);
    if (! check (area, bundle.name, juce::String (numOwnParameters) + " parameters found", parameters.size() == numOwnParameters))
        return;

    instance->prepareToPlay (48000.0, 256);
    {
        AudioThread audio ({ instance.get() }, 2, 256);
        std::atomic<int> outOfRange { 0 };
        const auto automate = [&] (int seed) {
            juce::Random random (seed);
            for (int i = 0; i < 20000; ++i)
            {
                auto* parameter = parameters[(size_t) random.nextInt ((int) numOwnParameters)];
                parameter->setValue (random.nextFloat());
                const auto read = parameter->getValue();
                if (! (read >= 0.0f && read <= 1.0f))
                    ++outOfRange;
            }
        };
        std::thread first (automate, 1), second (automate, 2);
        first.join();
        second.join();
        pumpMessagesFor (50);
        audio.stop();

        check (area, bundle.name, "two host threads set all " + juce::String (numOwnParameters) + " at random while audio runs", outOfRange == 0 && audio.blocks > 0, juce::String (audio.blocks.load()) + " blocks, " + juce::String (outOfRange.load()) + " reads out of range");
        check (area, bundle.name, "audio stays bit-identical during automation", audio.mismatches == 0, juce::String (audio.mismatches.load()) + " of " + juce::String (audio.blocks.load()) + " blocks differ");
    }
    instance->releaseResources();

    int outOfRange = 0;
    juce::String badReads;
    for (auto* parameter : parameters)
    {
        const auto read = parameter->getValue();
        if (! (read >= 0.0f && read <= 1.0f))
        {
            ++outOfRange;
            badReads << parameter->getName (100) << "=" << read << " ";
        }
    }
    check (area, bundle.name, "all " + juce::String (numOwnParameters) + " read back within 0..1", outOfRange == 0, badReads);

    // Text the parameter produces reads back to a value that produces the same text.
    int textFailures = 0, textCases = 0;
    juce::String firstTextFailure;
    juce::Random random (99);
    for (auto* parameter : parameters)
    {
        std::vector<float> values { 0.0f, 1.0f, 0.5f, parameter->getDefaultValue() };
        for (int i = 0; i < 8; ++i)
            values.push_back (random.nextFloat());

        for (const auto value : values)
        {
            ++textCases;
            const auto text = parameter->getText (value, 100);
            const auto parsed = parameter->getValueForText (text);
            const auto again = parameter->getText (parsed, 100);
            if (text.isEmpty() || again != text || ! (parsed >= 0.0f && parsed <= 1.0f))
            {
                if (textFailures++ == 0)
                    firstTextFailure = parameter->getName (100) + ": " + juce::String (value) + " -> \"" + text + "\" -> "
                                       + juce::String (parsed) + " -> \"" + again + "\"";
            }
        }
    }
    check (area, bundle.name, "getText/getValueForText round trips", textFailures == 0, juce::String (textCases) + " cases" + (textFailures == 0 ? juce::String() : ", " + juce::String (textFailures) + " bad, first " + firstTextFailure));
}
}
