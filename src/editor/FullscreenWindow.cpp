#include "editor/VexiluneEditor.h"

VexiluneEditor::FullscreenWindow::FullscreenWindow (std::function<void()> onExitRequestedToUse)
    : juce::TopLevelWindow ("Vexilune Visuals", true),
      onExitRequested (std::move (onExitRequestedToUse))
{
    setUsingNativeTitleBar (false);
    setDropShadowEnabled (false);
    setOpaque (true);
    setWantsKeyboardFocus (true);
    setAlwaysOnTop (true);
}

VexiluneEditor::FullscreenWindow::~FullscreenWindow() = default;

void VexiluneEditor::FullscreenWindow::setContent (juce::Component* contentToShow)
{
    content = contentToShow;
    addAndMakeVisible (content);
    resized();
}

void VexiluneEditor::FullscreenWindow::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black);
}

void VexiluneEditor::FullscreenWindow::resized()
{
    if (content != nullptr)
        content->setBounds (getLocalBounds());
}

bool VexiluneEditor::FullscreenWindow::keyPressed (const juce::KeyPress& key)
{
    const auto modifiers = key.getModifiers();
    const auto isEscape = key.getKeyCode() == juce::KeyPress::escapeKey
                          && ! modifiers.isShiftDown() && ! modifiers.isCtrlDown() && ! modifiers.isAltDown();
    const auto character = key.getTextCharacter();

    if (! isEscape && character != 'x' && character != 'X')
        return false;

    // Ends the output and deletes this window: only a local copy of the callback survives it.
    const auto exitRequest = onExitRequested;
    exitRequest();
    return true;
}
