#include "audio/VexiluneProcessor.h"
#include "editor/VexiluneEditor.h"
#include "support/PageDriver.h"
#include "web/VexiluneWebHost.h"

#include <gtest/gtest.h>

namespace
{
template <typename ComponentType>
ComponentType* childOfType (juce::Component& parent)
{
    for (auto* child : parent.getChildren())
        if (auto* typed = dynamic_cast<ComponentType*> (child))
            return typed;
    return nullptr;
}

juce::TopLevelWindow* visualsWindow()
{
    for (int i = 0; i < juce::TopLevelWindow::getNumTopLevelWindows(); ++i)
        if (auto* window = juce::TopLevelWindow::getTopLevelWindow (i); window->getName() == "Vexilune Visuals")
            return window;
    return nullptr;
}

struct EditorFixture : ::testing::Test
{
    std::unique_ptr<VexiluneProcessor> processor = std::make_unique<VexiluneProcessor>();
    std::unique_ptr<VexiluneEditor> editor;
    VexiluneWebHost* host = nullptr;

    void SetUp() override
    {
        openEditor();
        ASSERT_TRUE (waitForFixturePage (*host->browser));
    }

    void TearDown() override { closeEditor(); }

    void openEditor()
    {
        editor.reset (dynamic_cast<VexiluneEditor*> (processor->createEditorIfNeeded()));
        ASSERT_NE (editor, nullptr);
        editor->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        editor->setVisible (true);
        host = processor->getOrCreateWebHost();
    }

    void closeEditor()
    {
        if (editor != nullptr)
        {
            processor->editorBeingDeleted (editor.get());
            editor.reset();
        }
    }

    juce::TextButton& button() { return *childOfType<juce::TextButton> (*editor); }
    juce::ComboBox& chooser() { return *childOfType<juce::ComboBox> (*editor); }
    juce::Label& title() { return *childOfType<juce::Label> (*editor); }
    juce::var page (const juce::String& script) { return evaluateInPage (*host->browser, script).value_or (juce::var()); }
    juce::String fsCalls() { return page ("JSON.stringify(window.__test.fsCalls)").toString(); }

    void expectNormalState()
    {
        EXPECT_EQ (visualsWindow(), nullptr);
        EXPECT_FALSE (host->onFsExit);
        EXPECT_EQ (host->browser->getParentComponent(), editor.get());
        EXPECT_EQ (host->browser->getBounds(), editor->getLocalBounds().withTrimmedBottom (26));
        EXPECT_EQ (button().getButtonText(), "FULLSCREEN");
    }

    // Pixels of the notice colour in the area above the bar.
    int noticePixels()
    {
        const auto snapshot = editor->createComponentSnapshot (editor->getLocalBounds().withTrimmedBottom (26), false);
        int count = 0;
        for (int y = 0; y < snapshot.getHeight(); ++y)
            for (int x = 0; x < snapshot.getWidth(); ++x)
                if (snapshot.getPixelAt (x, y).getBlue() > 0x40)
                    ++count;
        return count;
    }
};
}

TEST_F (EditorFixture, LayoutAtTheInitialAndTheSmallestSize)
{
    struct Row
    {
        int w, h;
        juce::Rectangle<int> browser, title, chooser, fsButton;
    };
    const Row rows[] {
        { 1024, 666, { 0, 0, 1024, 640 }, { 6, 643, 160, 20 }, { 682, 643, 200, 20 }, { 888, 643, 130, 20 } },
        { 640, 386, { 0, 0, 640, 360 }, { 6, 363, 160, 20 }, { 298, 363, 200, 20 }, { 504, 363, 130, 20 } },
    };

    EXPECT_EQ (editor->getWidth(), 1024);
    EXPECT_EQ (editor->getHeight(), 666);
    for (const auto& row : rows)
    {
        editor->setSize (row.w, row.h);
        EXPECT_EQ (host->browser->getBounds(), row.browser);
        EXPECT_EQ (title().getBounds(), row.title);
        EXPECT_EQ (chooser().getBounds(), row.chooser);
        EXPECT_EQ (button().getBounds(), row.fsButton);
    }

    EXPECT_EQ (title().getText(), "VEXILUNE  -  QUORL");
    EXPECT_EQ (title().findColour (juce::Label::textColourId), juce::Colour (0xff5a6080));
    EXPECT_EQ (button().findColour (juce::TextButton::buttonColourId), juce::Colour (0xff1a1a2e));
    EXPECT_EQ (button().findColour (juce::TextButton::textColourOffId), juce::Colour (0xff9fefff));
    EXPECT_EQ (host->browser.get(), editor->getChildComponent (0)) << "the page lies below the controls";
}

TEST_F (EditorFixture, ResizeLimits)
{
    auto* constrainer = editor->getConstrainer();
    ASSERT_NE (constrainer, nullptr);
    EXPECT_EQ (constrainer->getMinimumWidth(), 640);
    EXPECT_EQ (constrainer->getMinimumHeight(), 386);
    EXPECT_EQ (constrainer->getMaximumWidth(), 8192);
    EXPECT_EQ (constrainer->getMaximumHeight(), 8192);
    EXPECT_TRUE (editor->isResizable());

    for (const auto& [asked, expected] : { std::pair { juce::Rectangle<int> (0, 0, 100, 100), juce::Point<int> (640, 386) },
                                           std::pair { juce::Rectangle<int> (0, 0, 9000, 9000), juce::Point<int> (8192, 8192) } })
    {
        editor->setBoundsConstrained (asked);
        EXPECT_EQ (editor->getWidth(), expected.x);
        EXPECT_EQ (editor->getHeight(), expected.y);
    }
}

TEST_F (EditorFixture, OneDisplayIsListedChosenAndFullscreenCoversIt)
{
    const auto& displays = juce::Desktop::getInstance().getDisplays().displays;
    ASSERT_EQ (displays.size(), 1);
    ASSERT_EQ (chooser().getNumItems(), 1);
    EXPECT_EQ (chooser().getItemText (0), "Display 1 (1280x800) - main");
    EXPECT_EQ (chooser().getSelectedItemIndex(), 0);

    button().triggerClick();
    pumpMessagesFor (300);
    auto* window = visualsWindow();
    ASSERT_NE (window, nullptr);
    EXPECT_EQ (window->getBounds(), displays[0].totalArea);
    EXPECT_EQ (host->browser->getParentComponent(), window);

    auto* fullscreen = dynamic_cast<VexiluneEditor::FullscreenWindow*> (window);
    ASSERT_NE (fullscreen, nullptr);
    fullscreen->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    pumpMessagesFor (300);
    expectNormalState();
    EXPECT_EQ (fsCalls(), "[true,false]");
}

TEST_F (EditorFixture, ExitKeysOfTheFullscreenWindow)
{
    struct Case
    {
        juce::KeyPress key;
        bool exits;
    };
    const Case cases[] {
        { juce::KeyPress (juce::KeyPress::escapeKey), true },
        { juce::KeyPress (juce::KeyPress::escapeKey, juce::ModifierKeys::shiftModifier, 0), false },
        { juce::KeyPress (juce::KeyPress::escapeKey, juce::ModifierKeys::ctrlModifier, 0), false },
        { juce::KeyPress (juce::KeyPress::escapeKey, juce::ModifierKeys::altModifier, 0), false },
        { juce::KeyPress ('x', {}, 'x'), true },
        { juce::KeyPress ('x', juce::ModifierKeys::shiftModifier, 'X'), true },
        { juce::KeyPress ('x', juce::ModifierKeys::ctrlModifier, 'x'), true },
        { juce::KeyPress ('a', {}, 'a'), false },
    };

    for (const auto& c : cases)
    {
        editor->enterFullscreen (0);
        auto* window = dynamic_cast<VexiluneEditor::FullscreenWindow*> (visualsWindow());
        ASSERT_NE (window, nullptr);
        EXPECT_EQ (window->keyPressed (c.key), c.exits) << c.key.getTextDescription();
        EXPECT_EQ (visualsWindow() == nullptr, c.exits) << c.key.getTextDescription();
        editor->exitFullscreen();
    }
    expectNormalState();
}

TEST_F (EditorFixture, EveryWayBackReturnsToTheSameRunningPage)
{
    const auto token = page ("window.__test.loadToken");

    // The button, twice.
    button().triggerClick();
    pumpMessagesFor (200);
    EXPECT_EQ (button().getButtonText(), "EXIT FULLSCREEN");
    EXPECT_TRUE (host->onFsExit);
    EXPECT_GT (noticePixels(), 50) << "the notice is painted where the visuals were";
    editor->setSize (800, 500);
    EXPECT_NE (host->browser->getParentComponent(), editor.get()) << "resizing moves only the bar";
    button().triggerClick();
    pumpMessagesFor (200);
    expectNormalState();

    // The page's own request.
    editor->enterFullscreen (0);
    page (pageGlobal (pagecontract::globals::fullscreenExit) + " = true; 1");
    ASSERT_TRUE (pumpMessagesUntil ([&] { return visualsWindow() == nullptr; },
                                    2000));
    expectNormalState();

    // An entry on a display index out of range is clamped.
    editor->enterFullscreen (7);
    EXPECT_NE (visualsWindow(), nullptr);
    editor->enterFullscreen (0); // already active: nothing happens
    editor->exitFullscreen();
    editor->exitFullscreen(); // already normal: nothing happens
    expectNormalState();

    pumpMessagesFor (300);
    EXPECT_EQ (fsCalls(), "[true,false,true,false,true,false]");
    EXPECT_EQ (page ("window.__test.loadToken"), token);
}

TEST_F (EditorFixture, ClosingTheEditorWhileFullscreenBringsTheVisualsBackFirst)
{
    const auto token = page ("window.__test.loadToken");
    editor->enterFullscreen (0);
    pumpMessagesFor (200);
    closeEditor();

    EXPECT_EQ (visualsWindow(), nullptr);
    EXPECT_FALSE (host->onFsExit);
    EXPECT_EQ (host->browser->getParentComponent(), nullptr);
    EXPECT_EQ (processor->getOrCreateWebHost(), host);
    pumpMessagesFor (300);
    EXPECT_EQ (fsCalls(), "[true,false]");
    EXPECT_EQ (page ("window.__test.loadToken"), token) << "the page runs on without an editor";

    openEditor();
    expectNormalState();
}

TEST_F (EditorFixture, TwoDisplaysChooseTheSecondAndFullscreenFillsIt)
{
    const auto& displays = juce::Desktop::getInstance().getDisplays().displays;
    ASSERT_EQ (displays.size(), 2);
    ASSERT_EQ (chooser().getNumItems(), 2);
    EXPECT_EQ (chooser().getItemText (0), "Display 1 (1280x800) - main");
    EXPECT_EQ (chooser().getItemText (1), "Display 2 (1024x768)");
    EXPECT_EQ (chooser().getSelectedItemIndex(), 1);

    // The choice is read only when the button is clicked.
    chooser().setSelectedItemIndex (0);
    EXPECT_EQ (visualsWindow(), nullptr);
    chooser().setSelectedItemIndex (1);

    button().triggerClick();
    pumpMessagesFor (300);
    auto* window = visualsWindow();
    ASSERT_NE (window, nullptr);
    EXPECT_EQ (window->getBounds(), displays[1].totalArea);
    EXPECT_EQ (host->browser->getBounds(), window->getLocalBounds());
    EXPECT_TRUE (window->isAlwaysOnTop());
    EXPECT_EQ (button().getButtonText(), "EXIT FULLSCREEN");

    chooser().setSelectedItemIndex (0); // no effect while fullscreen
    EXPECT_EQ (window->getBounds(), displays[1].totalArea);

    dynamic_cast<VexiluneEditor::FullscreenWindow*> (window)->keyPressed (juce::KeyPress ('x', {}, 'x'));
    pumpMessagesFor (200);
    expectNormalState();
}
