#include "web/VexiluneWebHost.h"

#include "PageContract.h"
#include "audio/VexiluneProcessor.h"
#include "content/ContentStore.h"
#include "content/CoreUpdater.h"
#include "content/PacksRecord.h"
#include "content/SceneFolders.h"
#include "util/WebEnginePin.h"
#include "web/BridgeScripts.h"
#include "web/PageCommands.h"
#include "web/ResourceProvider.h"
#include "web/SceneRequests.h"

namespace
{
// The bridge ticks 30 times a second; each step runs on every tick or every n-th.
constexpr int ticksPerSecond = 30;
constexpr int frameEveryTicks = ticksPerSecond / pagecontract::framesPerSecond;
static_assert (frameEveryTicks * pagecontract::framesPerSecond == ticksPerSecond);
constexpr int queuePollEveryTicks = 3; // 10 command polls a second
constexpr int gestureEndTicks = 10; // a page gesture ends a third of a second after its last command
constexpr juce::uint32 pageSilenceLimitMs = 4000;
// The Linux engine writes every script into a pipe to the browser process and blocks once the
// pipe is full: unanswered scripts stay well below that, so a browser that stops answering never
// stalls the host's message thread. A frame is the longest script the bridge sends.
constexpr int pipeBytes = 64 * 1024;
constexpr int maxBytesInFlight = 32 * 1024;
constexpr int maxScriptsInFlight = maxBytesInFlight / bridge::frameScriptCapacity;
static_assert (maxScriptsInFlight >= 4, "a frame, an echo and two polls must fit in flight at once");
// Native functions answer outside that count; the longest answer is a piece of the session, which
// the page reads one piece after the other.
static_assert (maxBytesInFlight + 3 * PageSession::pieceBytes < pipeBytes, "a few answers must fit beside the scripts in flight");
// A newly installed page has this long on screen to report its first frame.
constexpr int trialTicks = 10 * ticksPerSecond;

// The browser engine reports page loads and asks about navigations through these virtuals only.
class PageBrowser final : public juce::WebBrowserComponent
{
public:
    PageBrowser (const Options& options, std::function<void()> onPageLoadedToUse, std::function<bool (const juce::String&)> allowNavigationToUse)
        : juce::WebBrowserComponent (options),
          onPageLoaded (std::move (onPageLoadedToUse)),
          allowNavigation (std::move (allowNavigationToUse)) {}

    void pageFinishedLoading (const juce::String&) override { onPageLoaded(); }
    bool pageAboutToLoad (const juce::String& url) override { return allowNavigation (url); }
    void newWindowAttemptingToLoad (const juce::String& url) override { allowNavigation (url); }

private:
    std::function<void()> onPageLoaded;
    std::function<bool (const juce::String&)> allowNavigation;
};

// For the scripts whose result nobody reads: they still need a callback (see evaluate).
void ignoreResult (juce::WebBrowserComponent::EvaluationResult) {}
}

VexiluneWebHost::VexiluneWebHost (VexiluneProcessor& processorToUse)
    : processor (processorToUse),
      contentRoot (resolveContentRoot()),
      echo (processorToUse.parameters),
      scenes (scenefolders::defaultRoots()),
      sceneFolder (scenefolders::userFolder(), [this] { scenes.rescanSoon(); }),
      browser ([this] {
          auto options = juce::WebBrowserComponent::Options{};
#if JUCE_WINDOWS
          options = options.withBackend (juce::WebBrowserComponent::Options::Backend::webview2)
                           .withWinWebView2Options (juce::WebBrowserComponent::Options::WinWebView2{}
                                                        .withUserDataFolder (juce::File::getSpecialLocation (juce::File::tempDirectory)));
#endif
          options = options.withNativeIntegrationEnabled()
                           .withKeepPageLoadedWhenBrowserIsHidden()
                           .withUserScript (bridge::userScript (juce::JUCEApplicationBase::isStandaloneApp()))
                           .withResourceProvider ([host = this] (const juce::String& path) { return host->provideResource (path); },
                                                  std::nullopt);
          options = processor.pageSession.withNativeFunctions (sceneFolder.withNativeFunctions (videoExport.withNativeFunctions (options)));

          return std::make_unique<PageBrowser> (options, [host = this] { host->echo.resendEverything(); },
                                                [host = this] (const juce::String& url) { return host->allowNavigation (url); }); }())
{
    sessionNoticed = processor.pageSession.generation();
    versionOnTrial = versionOnProbation (contentRoot, packsFolder());
    pinWebEngineLibraries();
    browser->goToURL (juce::WebBrowserComponent::getResourceProviderRoot());
    startTimerHz (ticksPerSecond);
    startCoreUpdaterOnce();
}

VexiluneWebHost::~VexiluneWebHost()
{
    stopTimer();

    for (const auto& [id, ticks] : gestureTicks)
        if (auto* parameter = processor.parameters.getParameter (id))
            parameter->endChangeGesture();
}

std::optional<juce::WebBrowserComponent::Resource> VexiluneWebHost::provideResource (const juce::String& path)
{
    if (scenerequests::isSceneRequest (path))
        return scenerequests::serve (*scenes.latest(), path);

    return loadResource (contentRoot, path);
}

bool VexiluneWebHost::allowNavigation (const juce::String& url)
{
    // The bridge belongs to the plug-in's own content only; a link elsewhere opens in the
    // user's web browser instead.
    if (url.startsWith (juce::WebBrowserComponent::getResourceProviderRoot()))
        return true;

    if (const juce::URL target (url); target.getScheme() == "https" || target.getScheme() == "http")
        onExternalLink (target);

    return false;
}

void VexiluneWebHost::watchPageOnTrial()
{
    if (versionOnTrial.isEmpty() || ! browser->isShowing())
        return;

    if (++trialTicksShown > trialTicks)
        return fallBackToShippedPage();

    if (bridgeHasRoom())
        evaluate (bridge::readyPollScript(), [host = this] (auto result) { host->onReadyPollReply (result); });
}

void VexiluneWebHost::onReadyPollReply (const juce::WebBrowserComponent::EvaluationResult& result)
{
    if (const auto* value = result.getResult(); value != nullptr && (bool) *value && versionOnTrial.isNotEmpty())
    {
        packsrecord::markProven (packsFolder(), versionOnTrial);
        versionOnTrial.clear();
    }
}

void VexiluneWebHost::fallBackToShippedPage()
{
    packsrecord::markBad (packsFolder(), versionOnTrial);
    versionOnTrial.clear();
    contentRoot = presentShippedRoot (juce::File::getSpecialLocation (juce::File::currentExecutableFile));
    browser->goToURL (juce::WebBrowserComponent::getResourceProviderRoot());
}

void VexiluneWebHost::timerCallback()
{
    ++tickCount;
    watchPageOnTrial();

    if (! watchFullscreenExit())
        return;

    if (tickCount % frameEveryTicks == 0)
        sendFrame();

    // before the echo, so that the page knows the values that follow come with a restored state
    sendSessionNotice();
    sendEcho();

    if (tickCount % queuePollEveryTicks == 0)
        pollCommands();

    ageGestures();
}

bool VexiluneWebHost::watchFullscreenExit()
{
    if (! onFsExit)
    {
        fsWatchStart = 0;
        return true;
    }

    const auto now = juce::Time::getMillisecondCounter();

    if (fsWatchStart == 0)
        fsWatchStart = fsLastReply = now;

    if (now - fsLastReply > pageSilenceLimitMs)
    {
        // The page stopped answering: bring the visuals back and do nothing else this tick.
        fsWatchStart = 0;
        const auto exitHook = onFsExit; // the call empties the member
        exitHook();
        return false;
    }

    if (bridgeHasRoom())
        evaluate (bridge::exitPollScript(), [host = this] (auto result) { host->onExitPollReply (result); });

    return true;
}

void VexiluneWebHost::sendFrame()
{
    if (! bridgeHasRoom())
        return;

    bridge::writeFrameScript (frameScript, processor.spectrumBytes, processor.waveform.latest(), processor.bpm.load (std::memory_order_relaxed), processor.playing.load (std::memory_order_relaxed));
    evaluate (frameScript, ignoreResult);
}

void VexiluneWebHost::sendSessionNotice()
{
    const auto generation = processor.pageSession.generation();
    if (generation == sessionNoticed || ! bridgeHasRoom())
        return;

    sessionNoticed = generation;
    evaluate (bridge::sessionNoticeScript (generation), ignoreResult);
}

void VexiluneWebHost::sendEcho()
{
    // Values count as sent when collected, so they are collected only when they can go.
    if (bridgeHasRoom())
        if (const auto script = echo.collect(); script.isNotEmpty())
            evaluate (script, ignoreResult);
}

void VexiluneWebHost::pollCommands()
{
    if (bridgeHasRoom())
        evaluate (bridge::queuePollScript(), [host = this] (auto result) { host->applyPageCommands (result); });
}

void VexiluneWebHost::ageGestures()
{
    for (auto it = gestureTicks.begin(); it != gestureTicks.end();)
    {
        if (++it->second >= gestureEndTicks)
        {
            if (auto* parameter = processor.parameters.getParameter (it->first))
                parameter->endChangeGesture();

            it = gestureTicks.erase (it);
        }
        else
        {
            ++it;
        }
    }
}

bool VexiluneWebHost::bridgeHasRoom() const
{
    return scriptsInFlight < maxScriptsInFlight;
}

void VexiluneWebHost::setPageFullscreen (bool on)
{
    evaluate (bridge::setFullscreenScript (on), ignoreResult);
}

void VexiluneWebHost::evaluate (const juce::String& script, ResultCallback onResult)
{
    ++scriptsInFlight;
    browser->evaluateJavascript (script, [host = this, onResult = std::move (onResult)] (auto result) {
        --host->scriptsInFlight;
        onResult (std::move (result));
    });
}

void VexiluneWebHost::onExitPollReply (const juce::WebBrowserComponent::EvaluationResult& result)
{
    fsLastReply = juce::Time::getMillisecondCounter();

    if (const auto* value = result.getResult(); value != nullptr && (bool) *value && onFsExit)
    {
        const auto exitHook = onFsExit; // the call empties the member
        exitHook();
    }
}

void VexiluneWebHost::applyPageCommands (const juce::WebBrowserComponent::EvaluationResult& result)
{
    const auto* value = result.getResult();

    if (value == nullptr || ! value->isString() || value->toString().isEmpty())
        return;

    for (const auto& command : parsePageCommands (value->toString()))
    {
        auto* parameter = processor.parameters.getParameter (command.id);
        if (parameter == nullptr)
            continue;

        echo.recordPageValue (command.id, command.value);

        if (gestureTicks.find (command.id) == gestureTicks.end())
            parameter->beginChangeGesture();

        parameter->setValueNotifyingHost (parameter->convertTo0to1 (command.value));
        gestureTicks[command.id] = 0;
    }
}
