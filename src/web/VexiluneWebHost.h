#pragma once

#include "web/ParameterEcho.h"
#include "web/VideoExportService.h"

#include <juce_gui_extra/juce_gui_extra.h>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>

class VexiluneProcessor;

// Owns the visuals page of one plug-in instance for the processor's whole life: the browser,
// the local content it serves, and the 30 Hz bridge that feeds the page and reads its commands.
class VexiluneWebHost final : private juce::Timer
{
public:
    explicit VexiluneWebHost (VexiluneProcessor& processorToUse);
    ~VexiluneWebHost() override;

    // Set exactly while the fullscreen output is active; the bridge calls it to end that output.
    std::function<void()> onFsExit;

    // Opens a link that leads away from the plug-in's own content; the page never leaves it.
    std::function<void (const juce::URL&)> onExternalLink = [] (const juce::URL& url) { url.launchInDefaultBrowser(); };

private:
    VexiluneProcessor& processor;
    juce::File contentRoot;
    // A newly installed page on trial: it must say that it started within trialTicks.
    juce::String versionOnTrial;
    int trialTicksShown = 0;

public:
    // Saves the page's video exports; the browser's native functions lead to it.
    VideoExportService videoExport;

    // Editors and the fullscreen window borrow it; it is never replaced or reloaded.
    const std::unique_ptr<juce::WebBrowserComponent> browser;

private:
    using ResultCallback = std::function<void (juce::WebBrowserComponent::EvaluationResult)>;

    void timerCallback() override;
    bool bridgeHasRoom() const;
    void evaluate (const juce::String& script, ResultCallback onResult);
    std::optional<juce::WebBrowserComponent::Resource> provideResource (const juce::String& path);
    void applyPageCommands (const juce::WebBrowserComponent::EvaluationResult& result);
    void onExitPollReply (const juce::WebBrowserComponent::EvaluationResult& result);
    void echoEveryParameterNextTick();
    bool allowNavigation (const juce::String& url);
    void watchPageOnTrial();
    void onReadyPollReply (const juce::WebBrowserComponent::EvaluationResult& result);
    void fallBackToShippedPage();

    juce::String frameScript;
    SentValues lastSentValues {};
    std::map<juce::String, int> gestureTicks;
    int tickCount = 0;
    int scriptsInFlight = 0;
    juce::uint32 fsWatchStart = 0;
    juce::uint32 fsLastReply = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VexiluneWebHost)
};
