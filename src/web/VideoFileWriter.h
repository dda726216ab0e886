#pragma once

#include <juce_core/juce_core.h>

#include <memory>

// One exported video file on its way to disk. The bytes go to a hidden temporary file beside
// the target, written at the positions the page gives (the muxer goes back to fill in sizes);
// finish() renames it over the target. A writer destroyed unfinished, or one whose write failed
// (a full disk), removes the temporary file, so no partial file is left behind.
class VideoFileWriter final
{
public:
    explicit VideoFileWriter (const juce::File& targetToWrite);
    ~VideoFileWriter();

    const juce::File& getTarget() const noexcept { return target; }
    bool isOpen() const noexcept { return ! failed; }
    const juce::File& getTemporaryFile() const noexcept { return temporary.getFile(); }

    // False when the data could not be written in full; the writer is then unusable.
    bool write (juce::int64 position, const void* data, size_t numBytes);

    // Closes the file and moves it to the target; false (and nothing kept) when that fails.
    bool finish();

private:
    void discard();

    juce::File target;
    juce::TemporaryFile temporary;
    std::unique_ptr<juce::FileOutputStream> stream;
    bool failed = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VideoFileWriter)
};
