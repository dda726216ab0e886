#include "editor/DescriptionEditor.h"

bool isDescribingLv2Bundle()
{
    return juce::PluginHostType::getPluginLoadedAs() == juce::AudioProcessor::wrapperType_LV2
           && juce::File::getSpecialLocation (juce::File::hostApplicationPath).getFileName() == "juce_lv2_helper";
}

DescriptionEditor::DescriptionEditor (juce::AudioProcessor& processorToDescribe)
    : juce::AudioProcessorEditor (processorToDescribe)
{
    setResizable (true, true);
    setSize (1024, 666);
}
