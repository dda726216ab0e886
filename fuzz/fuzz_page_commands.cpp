// The page's command queue text, parsed and applied to a processor's parameters the way the
// web host applies it: no crash, and every parameter stays within 0..1.
#include "FuzzSupport.h"

#include "audio/VexiluneProcessor.h"
#include "web/PageCommands.h"

#include <cmath>

extern "C" int LLVMFuzzerTestOneInput (const unsigned char* data, size_t size)
{
    initialiseFrameworkOnce();
    static auto& processor = *new VexiluneProcessor();

    const auto text = textOf (data, size);
    if (! text)
        return 0;

    const auto commands = parsePageCommands (*text);

    for (const auto& command : commands)
    {
        auto* parameter = processor.parameters.getParameter (command.id);
        if (parameter == nullptr)
            continue;

        parameter->beginChangeGesture();
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (command.value));
        parameter->endChangeGesture();
    }

    for (auto* parameter : processor.getParameters())
    {
        const auto value = parameter->getValue();
        FUZZ_EXPECT (std::isfinite (value) && value >= 0.0f && value <= 1.0f, "%s = %f after %d commands", parameter->getName (100).toRawUTF8(), (double) value, (int) commands.size());
    }
    return 0;
}
