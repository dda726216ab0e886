#include "editor/VexiluneEditor.h"

#include "audio/VexiluneProcessor.h"
#include "web/VexiluneWebHost.h"

namespace
{
constexpr int barHeight = 26;
const juce::Colour backgroundColour { 0xff0a0a12 };
const juce::Colour quietTextColour { 0xff5a6080 };
}

VexiluneEditor::VexiluneEditor (VexiluneProcessor& processorToEdit)
    : juce::AudioProcessorEditor (processorToEdit),
      processorRef (processorToEdit),
      webHost (processorToEdit.getOrCreateWebHost())
{
    addAndMakeVisible (*webHost->browser);

    titleLabel.setFont (juce::FontOptions (11.0f));
    titleLabel.setColour (juce::Label::textColourId, quietTextColour);
    addAndMakeVisible (titleLabel);

    refreshDisplayList();
    addAndMakeVisible (displayBox);

    fullscreenButton.setColour (juce::TextButton::buttonColourId, juce::Colour (0xff1a1a2e));
    fullscreenButton.setColour (juce::TextButton::textColourOffId, juce::Colour (0xff9fefff));
    fullscreenButton.onClick = [this] { enterOnChosenDisplay(); };
    addAndMakeVisible (fullscreenButton);

    setResizable (true, true);
    setResizeLimits (640, 386, 8192, 8192);
    setSize (1024, 666);
}

VexiluneEditor::~VexiluneEditor()
{
    exitFullscreen();
    removeChildComponent (webHost->browser.get());
}

void VexiluneEditor::refreshDisplayList()
{
    displayBox.clear (juce::dontSendNotification);

    const auto& displays = juce::Desktop::getInstance().getDisplays().displays;
    for (int i = 0; i < displays.size(); ++i)
    {
        const auto& display = displays.getReference (i);
        displayBox.addItem ("Display " + juce::String (i + 1) + " (" + juce::String (display.totalArea.getWidth())
                                + "x" + juce::String (display.totalArea.getHeight()) + ")"
                                + (display.isMain ? " - main" : ""),
                            i + 1);
    }

    if (! displays.isEmpty())
        displayBox.setSelectedItemIndex (displays.size() >= 2 ? 1 : 0, juce::dontSendNotification);
}

void VexiluneEditor::enterOnChosenDisplay()
{
    enterFullscreen (juce::jmax (0, displayBox.getSelectedItemIndex()));
}

void VexiluneEditor::paint (juce::Graphics& g)
{
    g.fillAll (backgroundColour);

    if (fullscreenWindow != nullptr)
    {
        g.setColour (quietTextColour);
        g.setFont (juce::FontOptions (14.0f));
        g.drawText ("Visuals are fullscreen on another display - ESC / X / EXIT FULLSCREEN brings them back",
                    juce::Rectangle<int> (0, 0, getWidth(), juce::jmax (0, getHeight() - barHeight)),
                    juce::Justification::centred,
                    true);
    }
}

void VexiluneEditor::resized()
{
    auto area = getLocalBounds();
    auto bar = area.removeFromBottom (barHeight).reduced (6, 3);

    titleLabel.setBounds (bar.removeFromLeft (160));
    fullscreenButton.setBounds (bar.removeFromRight (130));
    bar.removeFromRight (6);
    displayBox.setBounds (bar.removeFromRight (200));

    if (fullscreenWindow == nullptr)
        webHost->browser->setBounds (area);
}

void VexiluneEditor::enterFullscreen (int displayIndex)
{
    if (fullscreenWindow != nullptr)
        return;

    const auto& displays = juce::Desktop::getInstance().getDisplays().displays;
    if (displays.isEmpty())
        return;

    const auto& display = displays.getReference (juce::jlimit (0, displays.size() - 1, displayIndex));
    auto& browser = *webHost->browser;

    fullscreenWindow = std::make_unique<FullscreenWindow> ([this] { exitFullscreen(); });
    removeChildComponent (&browser);
    fullscreenWindow->setContent (&browser);
    fullscreenWindow->setBounds (display.totalArea);
    fullscreenWindow->setVisible (true);
    fullscreenWindow->toFront (true);
    fullscreenWindow->grabKeyboardFocus();
    juce::Desktop::getInstance().setKioskModeComponent (fullscreenWindow.get(), false);

    webHost->setPageFullscreen (true);
    webHost->onFsExit = [this] { exitFullscreen(); };

    fullscreenButton.setButtonText ("EXIT FULLSCREEN");
    fullscreenButton.onClick = [this] { exitFullscreen(); };
    repaint();
}

void VexiluneEditor::exitFullscreen()
{
    if (fullscreenWindow == nullptr)
        return;

    webHost->onFsExit = nullptr;
    juce::Desktop::getInstance().setKioskModeComponent (nullptr);

    auto& browser = *webHost->browser;
    fullscreenWindow->removeChildComponent (&browser);
    addAndMakeVisible (browser);
    webHost->setPageFullscreen (false);

    fullscreenWindow->setVisible (false);
    fullscreenWindow.reset();

    fullscreenButton.setButtonText ("FULLSCREEN");
    fullscreenButton.onClick = [this] { enterOnChosenDisplay(); };
    resized();
    repaint();
}
