/*
 * Checks, through one processor and the web host it creates without an editor, that the embedded
 * page loads its served files, keeps running while editors come and go, gets frames at a steady
 * rate, learns parameter values as echoes, and turns page commands into gestures the host sees.
 * Each test drives the page by evaluating JavaScript in the browser and pumping the message loop,
 * then reads results from `window.__test`. Echoes pile up in the page until `takeEchoes` clears
 * them, so tests that compare echoes first wait for the burst after loading to settle. Two tests
 * without the fixture cover the update check and separate pages per instance.
 */
#include "audio/VexiluneProcessor.h"
#include "content/CoreUpdater.h"
#include "editor/VexiluneEditor.h"
#include "support/PageDriver.h"
#include "web/VexiluneWebHost.h"

#include <gtest/gtest.h>

namespace
{
// Records what a host sees of one parameter: gestures and values, in order.
struct HostListener final : juce::AudioProcessorParameter::Listener
{
    // Kept in arrival order so whole lists can be compared; values carry four decimals, so 0.7 is
    // recorded as "value 0.7000".
    juce::StringArray events;
    void parameterValueChanged (int, float newValue) override { events.add ("value " + juce::String (newValue, 4)); }
    void parameterGestureChanged (int, bool starting) override { events.add (starting ? "begin" : "end"); }
};

struct PageFixture : ::testing::Test
{
    // A fresh processor for each test; `host` is only borrowed from it and is set in `SetUp`.
    std::unique_ptr<VexiluneProcessor> processor = std::make_unique<VexiluneProcessor>();
    VexiluneWebHost* host = nullptr;

    void SetUp() override
    {
        // No editor exists here, so every fixture test starts with the page running headless, and
        // it has already loaded before the test body runs.
        host = processor->getOrCreateWebHost();
        ASSERT_TRUE (waitForFixturePage (*host->browser));
    }

    // Waits until the page has had every parameter echoed after loading (the engine may report
    // a load more than once) and no more echoes arrive.
    void waitForEchoesToSettle()
    {
        pumpMessagesUntil ([this] { return (int) page ("window.__test.echoes.length") >= 27; },
                           5000);
        // Starting from -1 forces at least one 400 ms pump. The loop stops once a pump adds
        // nothing: for example, reads of 27, 30 and then 30 end the loop after the third read.
        for (auto count = -1; count != (int) page ("window.__test.echoes.length");)
        {
            count = (int) page ("window.__test.echoes.length");
            pumpMessagesFor (400);
        }
    }

    // Reduces "id=value" texts to distinct identifiers, so a parameter echoed twice because of a
    // repeated load report is counted once.
    static juce::StringArray identifiersOf (const juce::StringArray& echoes)
    {
        juce::StringArray ids;
        for (const auto& echo : echoes)
            ids.addIfNotAlreadyThere (echo.upToFirstOccurrenceOf ("=", false, false));
        return ids;
    }

    // A failed evaluation becomes a void var, so casts read 0 or false and waiting loops keep
    // polling instead of failing.
    juce::var page (const juce::String& script) { return evaluateInPage (*host->browser, script).value_or (juce::var()); }
    juce::RangedAudioParameter& parameter (const char* id) { return *processor->parameters.getParameter (id); }
    // Reads the live value, which is already snapped to the parameter's step, so a command of
    // 0.123 reads back as 0.12.
    float raw (const char* id) { return processor->parameters.getRawParameterValue (id)->load(); }

    // The echoes that the page has received so far, as "id=value" texts; clears the page's list.
    juce::StringArray takeEchoes()
    {
        juce::StringArray echoes;
        // Reading and clearing happen in one script, which runs without interruption in the page,
        // so an echo cannot arrive between the two steps and be lost.
        const auto list = page ("(function(){var e=window.__test.echoes;window.__test.echoes=[];return JSON.stringify(e);})()");
        const auto parsed = juce::JSON::parse (list.toString());
        if (auto* items = parsed.getArray())
            for (const auto& item : *items)
                echoes.add (item[0].toString() + "=" + item[1].toString());
        return echoes;
    }
};
}

// Checks that the page, its stylesheet and its module script all come from the resource provider
// root. The user script sets the platform global to "vst" and leaves the standalone global
// undefined.
TEST_F (PageFixture, ThePageLoadsFromTheContentFolderWithTheUserScript)
{
    EXPECT_EQ (page ("document.title").toString(), "Vexilune fixture");
    EXPECT_EQ (page (pageGlobal (pagecontract::globals::platform)).toString(), "vst");
    EXPECT_EQ (page ("typeof " + pageGlobal (pagecontract::globals::standalone)).toString(), "undefined");
    EXPECT_EQ (page ("getComputedStyle(document.body).backgroundColor").toString(), "rgb(16, 32, 48)") << "style.css served";
    EXPECT_TRUE ((bool) page ("window.__test.moduleLoaded")) << "js/page.mjs served as a module script";
    EXPECT_EQ (page ("location.href").toString(), juce::WebBrowserComponent::getResourceProviderRoot());
}

TEST_F (PageFixture, ThePageKeepsRunningWithoutAnEditorAndAcrossEditors)
{
    // The load token and frame count are taken before any editor exists. More than 5 frames within
    // about a second shows that frames keep arriving with no editor open.
    const auto token = page ("window.__test.loadToken");
    const auto framesBefore = (int) page ("window.__test.frames");
    pumpMessagesFor (1000);
    EXPECT_GT ((int) page ("window.__test.frames"), framesBefore + 5) << "frames arrive while no editor shows the page";

    for (int round = 0; round < 3; ++round)
    {
        // Each round places the same browser inside the new editor. `editorBeingDeleted` has to
        // run before the reset so that the browser is detached (its parent is null) instead of
        // being destroyed with the editor.
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        EXPECT_EQ (processor->getOrCreateWebHost(), host);
        EXPECT_EQ (host->browser->getParentComponent(), editor.get());
        pumpMessagesFor (200);
        processor->editorBeingDeleted (editor.get());
        editor.reset();
        EXPECT_EQ (host->browser->getParentComponent(), nullptr);
    }

    EXPECT_EQ (page ("window.__test.loadToken"), token) << "the page was never reloaded";
}

TEST_F (PageFixture, FramesArriveFifteenTimesASecondWithTempoAndTransport)
{
    // Bins 4 and 5 are set, but only even bins are sent, so `fft[2]` carries bin 4 (200) and
    // `fft[3]` carries bin 6 (0), giving 512 entries.
    processor->bpm = 128.5;
    processor->playing = true;
    processor->spectrumBytes[4] = 200;
    processor->spectrumBytes[5] = 100; // odd bins are not sent

    // A mono block whose samples rise by thousandths to 0.5.
    juce::AudioBuffer<float> block (1, 2000);
    // Sample i is 0.5 − (1999 − i)/1000. The page receives the last 256 samples scaled by 1000:
    // index 1999 gives 500, and the first sent sample, index 1744, gives 0.5 − 0.255 = 0.245, read
    // as 245.
    for (int i = 0; i < block.getNumSamples(); ++i)
        block.setSample (0, i, 0.5f - (float) (block.getNumSamples() - 1 - i) / 1000.0f);
    juce::MidiBuffer midi;
    processor->processBlock (block, midi);

    const auto start = (int) page ("window.__test.frames");
    const auto startTime = juce::Time::getMillisecondCounter();
    pumpMessagesFor (3000);
    const auto frames = (int) page ("window.__test.frames") - start;
    const auto seconds = (juce::Time::getMillisecondCounter() - startTime) / 1000.0;

    // A window of 9 to 17 frames per second around the target rate of 15 allows for timer jitter
    // under load.
    EXPECT_GT (frames / seconds, 9.0);
    EXPECT_LT (frames / seconds, 17.0);
    EXPECT_EQ (page ("window.__test.lastFrame.fft.length").toString(), "512");
    EXPECT_EQ (page ("window.__test.lastFrame.fft[2]").toString(), "200");
    EXPECT_EQ (page ("window.__test.lastFrame.fft[3]").toString(), "0");
    EXPECT_EQ (page ("window.__test.lastFrame.bpm").toString(), "128.5");
    EXPECT_TRUE ((bool) page ("window.__test.lastFrame.playing === true"));
    EXPECT_EQ (page ("window.__test.lastFrame.wave.length").toString(), "1");
    EXPECT_EQ (page ("window.__test.lastFrame.wave[0].length").toString(), "256");
    EXPECT_EQ (page ("window.__test.lastFrame.wave[0].slice(-3).join()").toString(), "498,499,500");
    EXPECT_EQ (page ("window.__test.lastFrame.wave[0][0]").toString(), "245");
}

// Zero values must be echoed too. `psize` shows its default after snapping to the step, 0.03.
TEST_F (PageFixture, ThePageLearnsEveryParameterAfterLoadingAndEachChangeOnce)
{
    // Every value reaches the page after it has loaded, those at 0 included, so a restored
    // project shows its own settings.
    waitForEchoesToSettle();
    const auto echoesAfterLoad = takeEchoes();
    EXPECT_EQ (identifiersOf (echoesAfterLoad).size(), (int) parameterTable.size()) << echoesAfterLoad.joinIntoString (" ");
    EXPECT_TRUE (echoesAfterLoad.contains ("mode=0"));
    EXPECT_TRUE (echoesAfterLoad.contains ("psize=0.03"));

    // Two changes give exactly one echo each. The expected list has energy before mode, even
    // though mode was set first.
    parameter ("mode").setValueNotifyingHost (parameter ("mode").convertTo0to1 (3.0f));
    parameter ("energy").setValueNotifyingHost (0.25f);
    pumpMessagesFor (500);
    EXPECT_EQ (takeEchoes(), (juce::StringArray { "energy=0.25", "mode=3" }));

    // A reload of the page sends everything again.
    page ("location.reload(); 1");
    pumpMessagesFor (300);
    ASSERT_TRUE (waitForFixturePage (*host->browser));
    waitForEchoesToSettle();
    const auto echoesAfterReload = takeEchoes();
    EXPECT_EQ (identifiersOf (echoesAfterReload).size(), (int) parameterTable.size());
    EXPECT_TRUE (echoesAfterReload.contains ("mode=3"));
}

TEST_F (PageFixture, CommandsMoveParametersInsideGesturesThatTheHostSees)
{
    HostListener listener;
    parameter ("energy").addListener (&listener);
    waitForEchoesToSettle();
    takeEchoes();

    // A single command in an array opens one gesture, sets the value and closes the gesture. The
    // page's own value is not sent back to it.
    page ("window.__test.queue([{i:'energy',v:0.7}]); 1");
    ASSERT_TRUE (pumpMessagesUntil ([&] { return listener.events.contains ("end"); },
                                    3000));
    EXPECT_EQ (listener.events, (juce::StringArray { "begin", "value 0.7000", "end" }));
    EXPECT_FLOAT_EQ (raw ("energy"), 0.7f);
    EXPECT_FALSE (takeEchoes().joinIntoString (" ").contains ("energy")) << "the page's own value is not echoed back";

    listener.events.clear();
    page ("window.__test.queue([{i:'energy',v:0.123}]); 1");
    ASSERT_TRUE (pumpMessagesUntil ([&] { return listener.events.contains ("end"); },
                                    3000));
    // 0.123 snaps to 0.12, and because that differs from what the page sent, the snapped value is
    // echoed.
    EXPECT_FLOAT_EQ (raw ("energy"), 0.12f);
    EXPECT_EQ (takeEchoes(), juce::StringArray { "energy=0.12" }) << "the snapped value goes back to the page";

    // Several commands in a row keep one gesture open; a missing value sets 0.
    listener.events.clear();
    // Identifiers match exactly: `Energy` and `nope` are ignored, while the last command, which
    // has no `v`, sets 0. All of this happens inside one begin/end pair.
    page ("window.__test.queue([{i:'energy',v:0.3},{i:'energy',v:0.4},{i:'Energy',v:0.9},{i:'nope',v:1},{i:'energy'}]); 1");
    ASSERT_TRUE (pumpMessagesUntil ([&] { return listener.events.contains ("end"); },
                                    3000));
    EXPECT_EQ (listener.events, (juce::StringArray { "begin", "value 0.3000", "value 0.4000", "value 0.0000", "end" }));

    // A single object instead of an array is dropped.
    listener.events.clear();
    // Assigning an object straight to the queue global, instead of going through the page's queue
    // helper, is dropped, yet the poll still resets the global to null.
    page (pageGlobal (pagecontract::globals::queue) + "={i:'energy',v:0.9}; 1");
    pumpMessagesFor (600);
    EXPECT_TRUE (listener.events.isEmpty());
    EXPECT_TRUE ((bool) page (pageGlobal (pagecontract::globals::queue) + " === null")) << "the poll emptied the queue";

    parameter ("energy").removeListener (&listener);
}

// Eight commands, 45 ms apart, are queued over about 360 ms. Meanwhile `depth` changes every 33 ms
// for 60 ticks. Exactly eight `chaos` values, ending at 0.8 (n = 8 divided by 10), show that none
// were lost.
TEST_F (PageFixture, NoCommandIsLostWhenPollsShareTicksWithFramesAndEchoes)
{
    HostListener listener;
    parameter ("chaos").addListener (&listener);

    // The page queues one command every 45 ms while the host moves another parameter on
    // every tick, so frames, echoes and polls all run together.
    page ("(function(){var n=0;var t=setInterval(function(){n++;window.__test.queue([{i:'chaos',v:n/10}]);"
          "if(n===8)clearInterval(t);},45);})(); 1");

    for (int tick = 0; tick < 60; ++tick)
    {
        parameter ("depth").setValueNotifyingHost ((float) (tick % 10) / 10.0f);
        pumpMessagesFor (33);
    }
    pumpMessagesUntil ([&] { return listener.events.contains ("end"); },
                       2000);

    juce::StringArray values;
    for (const auto& event : listener.events)
        if (event.startsWith ("value"))
            values.add (event);
    EXPECT_EQ (values.size(), 8) << listener.events.joinIntoString (" ");
    EXPECT_FLOAT_EQ (raw ("chaos"), 0.8f);
    parameter ("chaos").removeListener (&listener);
}

TEST_F (PageFixture, TheExitWatchEndsFullscreenOnRequestAndWhenThePageHangs)
{
    int exits = 0;
    // The hook counts one exit and then clears itself, so every arming can account for at most one
    // exit, and `exits` shows how many watches fired.
    const auto armHook = [&] { host->onFsExit = [&] { ++exits; host->onFsExit = nullptr; }; };

    // A flag raised while no output is active stays set and ends the next one.
    page (pageGlobal (pagecontract::globals::fullscreenExit) + " = true; 1");
    pumpMessagesFor (300);
    EXPECT_TRUE ((bool) page (pageGlobal (pagecontract::globals::fullscreenExit) + " === true"));
    armHook();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return exits == 1; },
                                    2000));

    // Escape in the page counts only while the page shows its fullscreen state.
    armHook();
    page (pageGlobal (pagecontract::globals::fullscreenShown) + " = false; document.dispatchEvent(new KeyboardEvent('keydown',{key:'Escape'})); 1");
    pumpMessagesFor (500);
    EXPECT_EQ (exits, 1);
    // With the fullscreen state shown, a keydown of `x` is expected to end the output as well.
    page (pageGlobal (pagecontract::globals::fullscreenShown) + " = true; document.dispatchEvent(new KeyboardEvent('keydown',{key:'x'})); 1");
    ASSERT_TRUE (pumpMessagesUntil ([&] { return exits == 2; },
                                    2000));
    EXPECT_FALSE (host->onFsExit);

    // A page that blocks its main thread stops answering the poll.
    armHook();
    pumpMessagesFor (200);
    const auto blockedAt = juce::Time::getMillisecondCounter();
    // Blocks the page for 7 s. The watch has to fire between 3.8 and 6.5 s, while the page is
    // still blocked, and later replies must not fire it a fourth time.
    host->browser->evaluateJavascript ("var t=Date.now();while(Date.now()-t<7000){} 1", [] (auto) {});
    ASSERT_TRUE (pumpMessagesUntil ([&] { return exits == 3; },
                                    9000));
    const auto waited = juce::Time::getMillisecondCounter() - blockedAt;
    EXPECT_GT (waited, 3800u);
    EXPECT_LT (waited, 6500u) << "the watch fires before the page answers again";
    pumpMessagesFor (3000);
    EXPECT_EQ (exits, 3) << "late replies do nothing once the output has ended";
    // Clears the shown state the test set, so the page is not left in fullscreen mode.
    page (pageGlobal (pagecontract::globals::fullscreenShown) + " = false; 1");
}

TEST (CoreUpdater, OneAttemptPerProcessHoweverManyWebHostsAndEditors)
{
    const auto log = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                         .getChildFile ("Vexilune/packs/update.log");
    // Counts the "update check start" lines in the shared log, so repeated runs compare against
    // the count taken before this test.
    const auto startLines = [&log] {
        int count = 0;
        for (const auto& line : juce::StringArray::fromLines (log.loadFileAsString()))
            if (line.endsWith (" update check start"))
                ++count;
        return count;
    };

    const auto before = startLines();
    // An earlier test in the same process may already have started the check, in which case no new
    // start line is expected.
    const auto alreadyLaunched = coreUpdaterLaunched.load();

    // A processor whose window never opens starts nothing.
    {
        VexiluneProcessor withoutEditor;
    }

    // Three processors, each opening an editor twice, must still add at most one start line.
    for (int i = 0; i < 3; ++i)
    {
        VexiluneProcessor processor;
        for (int round = 0; round < 2; ++round)
        {
            std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
            pumpMessagesFor (100);
            processor.editorBeingDeleted (editor.get());
        }
    }

    // The attempt ends quickly here: the tests' proxy refuses every connection.
    const auto expected = before + (alreadyLaunched ? 0 : 1);
    // Waits up to 20 s for the attempt to finish, plus 500 ms more, so a second start line would
    // have time to show up.
    pumpMessagesUntil ([&] { return log.loadFileAsString().contains ("manifest: no stream"); },
                       20000);
    pumpMessagesFor (500);
    EXPECT_TRUE (coreUpdaterLaunched.load());
    EXPECT_EQ (startLines(), expected);
}

TEST (WebHosts, EveryInstanceRunsItsOwnPage)
{
    // `editors` is declared after `processors`, so it is destroyed first and no editor outlives
    // its processor.
    std::vector<std::unique_ptr<VexiluneProcessor>> processors;
    std::vector<std::unique_ptr<juce::AudioProcessorEditor>> editors;
    for (int i = 0; i < 6; ++i)
    {
        processors.push_back (std::make_unique<VexiluneProcessor>());
        editors.emplace_back (processors.back()->createEditorIfNeeded());
    }

    juce::StringArray tokens;
    for (auto& processor : processors)
    {
        auto& browser = *processor->getOrCreateWebHost()->browser;
        ASSERT_TRUE (waitForFixturePage (browser));
        // Distinct load tokens prove separate page loads; six tokens mean no two instances share a
        // page.
        tokens.addIfNotAlreadyThere (evaluateInPage (browser, "String(window.__test.loadToken)").value_or (juce::var()).toString());
    }
    EXPECT_EQ (tokens.size(), 6) << "six pages, one per instance";

    for (size_t i = 0; i < processors.size(); ++i)
        processors[i]->editorBeingDeleted (editors[i].get());
}
