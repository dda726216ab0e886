#pragma once

#include "content/SceneWatcher.h"
#include "web/ParameterEcho.h"
#include "web/SceneFolderCommands.h"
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

    // Tells the page that it is shown in the fullscreen output, or no longer.
    void setPageFullscreen (bool on);

    // Opens a link that leads away from the plug-in's own content; the page never leaves it.
    std::function<void (const juce::URL&)> onExternalLink = [] (const juce::URL& url) { url.launchInDefaultBrowser(); };

private:
    VexiluneProcessor& processor;
    juce::File contentRoot;
    ParameterEcho echo;
    // A newly installed page on trial: it must say that it started within trialTicks.
    juce::String versionOnTrial;
    int trialTicksShown = 0;

public:
    // Saves the page's video exports; the browser's native functions lead to it.
    VideoExportService videoExport;
    // The index of the scene folders, served to the page, and its commands about the user's folder.
    SceneWatcher scenes;
    SceneFolderCommands sceneFolder;

    // Editors and the fullscreen window borrow it; it is never replaced or reloaded.
    const std::unique_ptr<juce::WebBrowserComponent> browser;

private:
    using ResultCallback = std::function<void (juce::WebBrowserComponent::EvaluationResult)>;

    // The bridge's tick, in this order: the page on trial, the fullscreen exit watch, the
    // spectrum frame, the notice of a restored session, the parameter echo, the command poll and the ageing of page gestures.
    void timerCallback() override;
    // Returns false when the page stopped answering and the fullscreen output was ended: the
    // rest of the tick is skipped.
    bool watchFullscreenExit();
    void sendFrame();
    void sendSessionNotice();
    void sendEcho();
    void pollCommands();
    void ageGestures();

    bool bridgeHasRoom() const;
    // Every script goes through here: it carries a result callback, since the Linux engine hands
    // each result to the oldest waiting callback, and counts as in flight until it is answered.
    void evaluate (const juce::String& script, ResultCallback onResult);
    std::optional<juce::WebBrowserComponent::Resource> provideResource (const juce::String& path);
    void applyPageCommands (const juce::WebBrowserComponent::EvaluationResult& result);
    void onExitPollReply (const juce::WebBrowserComponent::EvaluationResult& result);
    bool allowNavigation (const juce::String& url);
    void watchPageOnTrial();
    void onReadyPollReply (const juce::WebBrowserComponent::EvaluationResult& result);
    void fallBackToShippedPage();

    juce::String frameScript;
    std::map<juce::String, int> gestureTicks;
    int tickCount = 0;
    // The page reads the session when it starts; it hears of each one the host restores later.
    juce::uint32 sessionNoticed = 0;
    int scriptsInFlight = 0;
    juce::uint32 fsWatchStart = 0;
    juce::uint32 fsLastReply = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VexiluneWebHost)
};
