#pragma once

#include <juce_gui_extra/juce_gui_extra.h>

#include <atomic>
#include <optional>

// The page's own part of a session: the cues, the scene on screen with its inputs, the effect and
// the macro mapping, kept by the plug-in as the one JSON object the page wrote and handed back to
// it. The page writes it through a native function; the host's saved state carries it.
class PageSession final
{
public:
    // A session this large is refused, from the page and from a saved state.
    static constexpr int maxBytes = 1 << 20;

    // The text as kept: an object of JSON within the limits, or empty when text is not one.
    static juce::String accepted (const juce::String& text);

    enum class Written
    {
        kept,
        // the text is not acceptable; the session kept stays
        refused,
        // the page wrote over a session it had not read: the host restored another meanwhile
        stale
    };

    // The page's latest session, written over the one of generation readGeneration.
    Written write (const juce::String& text, juce::uint32 readGeneration);
    // The session as kept, or empty when there is none.
    juce::String read() const;

    // The page reads the session in pieces, each answer at most this long as a script into the
    // browser, so that answers never fill the engine's pipe to a browser that stopped reading.
    static constexpr int pieceBytes = 8 * 1024;

    struct Piece
    {
        juce::uint32 generation;
        juce::String text;
        // the offset of the following piece, or -1 after the last
        int next;
    };

    // The piece that starts offset bytes into the session, or nothing when no piece starts there.
    std::optional<Piece> piece (int offset) const;

    // Replaces the session with the one of a restored state (empty: none, or one not acceptable)
    // and counts a new generation, so that a page on screen reads it again.
    void restore (const juce::String& text);
    juce::uint32 generation() const noexcept { return restored.load(); }

    juce::WebBrowserComponent::Options withNativeFunctions (juce::WebBrowserComponent::Options options);

private:
    // Saved states are taken and restored on whatever thread the host chooses.
    mutable juce::CriticalSection lock;
    juce::String json;
    std::atomic<juce::uint32> restored { 0 };
};
