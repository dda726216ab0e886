#include "web/PageCommands.h"

std::vector<PageCommand> parsePageCommands (const juce::String& queueJson)
{
    std::vector<PageCommand> commands;

    const auto parsed = juce::JSON::parse (queueJson);
    const auto* elements = parsed.getArray();

    if (elements == nullptr)
        return commands;

    commands.reserve ((size_t) elements->size());

    for (const auto& element : *elements)
        commands.push_back ({ element.getProperty ("i", {}).toString(),
                              (float) (double) element.getProperty ("v", 0.0) });

    return commands;
}
