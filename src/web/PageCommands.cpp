#include "web/PageCommands.h"

#include "util/BoundedJson.h"

std::vector<PageCommand> parsePageCommands (const juce::String& queueJson)
{
    std::vector<PageCommand> commands;

    if (queueJson.getNumBytesAsUTF8() > (size_t) maxPageCommandBytes)
        return commands;

    const auto parsed = boundedjson::parse (queueJson);
    const auto* elements = parsed.getArray();

    if (elements == nullptr)
        return commands;

    const auto first = juce::jmax (0, elements->size() - (int) maxPageCommandsPerPoll);
    commands.reserve ((size_t) (elements->size() - first));

    for (int i = first; i < elements->size(); ++i)
        commands.push_back ({ elements->getReference (i).getProperty ("i", {}).toString(),
                              (float) (double) elements->getReference (i).getProperty ("v", 0.0) });

    return commands;
}
