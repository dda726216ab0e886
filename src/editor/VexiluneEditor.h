#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

class VexiluneProcessor;
class VexiluneWebHost;

// The plug-in window: the processor's running page above a bar with the title, the display
// chooser and the fullscreen button. It borrows the page's browser and never owns it.
class VexiluneEditor final : public juce::AudioProcessorEditor
{
public:
    explicit VexiluneEditor (VexiluneProcessor&);
    ~VexiluneEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    void enterFullscreen (int displayIndex);
    void exitFullscreen();

    // A borderless, always-on-top window covering one whole display.
    class FullscreenWindow final : public juce::TopLevelWindow
    {
    public:
        explicit FullscreenWindow (std::function<void()> onExitRequestedToUse);
        ~FullscreenWindow() override;

        void paint (juce::Graphics&) override;
        bool keyPressed (const juce::KeyPress&) override;
        void resized() override;

        void setContent (juce::Component* contentToShow);

    private:
        std::function<void()> onExitRequested;
        juce::Component* content = nullptr;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FullscreenWindow)
    };

private:
    void refreshDisplayList();
    void enterOnChosenDisplay();

    VexiluneProcessor& processorRef;
    VexiluneWebHost* webHost = nullptr;
    std::unique_ptr<FullscreenWindow> fullscreenWindow;

    juce::ComboBox displayBox;
    juce::TextButton fullscreenButton { "FULLSCREEN" };
    juce::Label titleLabel { {}, "VEXILUNE  -  QUORL" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VexiluneEditor)
};
