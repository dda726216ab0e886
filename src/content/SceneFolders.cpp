/*
 * Builds the roots the scanner walks: the user's scenes folder first, then whichever shared ISF
 * folders the platform has. A folder that does not exist still gets a root, which the scan marks
 * absent.
 */
#include "content/SceneFolders.h"

namespace scenefolders
{
juce::File userFolder()
{
    return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).getChildFile ("Vexilune").getChildFile ("Scenes");
}

std::vector<scenescan::RootFolder> defaultRoots()
{
    std::vector<scenescan::RootFolder> roots { { "user", userFolder() } };
#if JUCE_MAC
    roots.push_back ({ "isf-user", juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("Library/Graphics/ISF") });
    roots.push_back ({ "isf-shared", juce::File ("/Library/Graphics/ISF") });
#elif JUCE_WINDOWS
    roots.push_back ({ "isf-shared", juce::File::getSpecialLocation (juce::File::commonApplicationDataDirectory).getChildFile ("ISF") });
#endif
    return roots;
}
}
