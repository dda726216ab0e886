// Any bytes handed to setStateInformation leave every parameter at a value within 0..1, and
// the state then saved restores the same values.
#include "FuzzSupport.h"

#include "audio/VexiluneProcessor.h"

#include <cmath>

extern "C" int LLVMFuzzerTestOneInput (const unsigned char* data, size_t size)
{
    initialiseFrameworkOnce();
    static auto& processor = *new VexiluneProcessor();
    static auto& echo = *new VexiluneProcessor();

    processor.setStateInformation (data, (int) size);

    for (auto* parameter : processor.getParameters())
    {
        const auto value = parameter->getValue();
        FUZZ_EXPECT (std::isfinite (value) && value >= 0.0f && value <= 1.0f, "%s = %f", parameter->getName (100).toRawUTF8(), (double) value);
    }

    juce::MemoryBlock saved;
    processor.getStateInformation (saved);
    echo.setStateInformation (saved.getData(), (int) saved.getSize());

    const auto& ours = processor.getParameters();
    const auto& theirs = echo.getParameters();
    for (int i = 0; i < ours.size(); ++i)
        FUZZ_EXPECT (std::abs (ours[i]->getValue() - theirs[i]->getValue()) < 1.0e-6f, "%s does not round trip", ours[i]->getName (100).toRawUTF8());
    return 0;
}
