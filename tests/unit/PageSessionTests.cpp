#include "web/PageSession.h"

#include <gtest/gtest.h>

namespace
{
// The script the framework sends into the browser to answer a native function call.
juce::String completionScript (const PageSession::Piece& piece)
{
    auto result = std::make_unique<juce::DynamicObject>();
    result->setProperty ("generation", (juce::int64) piece.generation);
    result->setProperty ("text", piece.text);
    result->setProperty ("next", piece.next);

    auto event = std::make_unique<juce::DynamicObject>();
    event->setProperty ("promiseId", (juce::int64) 9007199254740991);
    event->setProperty ("result", juce::var (result.release()));

    const auto escaped = juce::JSON::toString (juce::var (event.release()), true).replace ("\\", "\\\\").replace ("'", "\\'");
    return "window.__JUCE__.backend.emitByBackend(\"__juce__complete\", " + escaped.quoted ('\'') + ");";
}

// A session of n cues whose names are made of the given text.
juce::String sessionOfCues (const juce::String& name, int cues)
{
    juce::Array<juce::var> slots;
    for (int i = 0; i < cues; ++i)
    {
        auto slot = std::make_unique<juce::DynamicObject>();
        slot->setProperty ("name", name + juce::String (i));
        slot->setProperty ("scene", "user:Scenes/" + name + ".fs");
        slot->setProperty ("hash", "5f0c3a9e1d7b2468ace013579bdf2468ace013579bdf2468ace013579bdf2468");
        slots.add (juce::var (slot.release()));
    }
    auto bank = std::make_unique<juce::DynamicObject>();
    bank->setProperty ("slots", slots);
    auto session = std::make_unique<juce::DynamicObject>();
    session->setProperty ("cues", juce::var (bank.release()));
    return juce::JSON::toString (juce::var (session.release()), true);
}
}

TEST (PageSession, PiecesAnswerTheWholeSessionAndEachFitsTheBrowserPipe)
{
    const struct
    {
        const char* what;
        juce::String session;
    } cases[] {
        { "none", {} },
        { "a short one", sessionOfCues ("Verse", 2) },
        { "plain names", sessionOfCues ("Chorus lift", 4000) },
        { "quotes and apostrophes", sessionOfCues ("Rock 'n' roll \"live\"", 3000) },
        { "backslashes", sessionOfCues ("C:\\\\Sets\\\\drop", 3000) },
        { "accents, euro signs and emoji", sessionOfCues (juce::CharPointer_UTF8 ("Caf\xc3\xa9 \xe2\x82\xac\xf0\x9f\x8e\xb5 d\xc3\xa9j\xc3\xa0"), 3000) },
        { "near the limit", sessionOfCues ("Big room", 7500) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        PageSession session;
        if (c.session.isNotEmpty())
            ASSERT_EQ (session.write (c.session, session.generation()), PageSession::Written::kept) << c.session.getNumBytesAsUTF8();

        juce::String joined;
        int pieces = 0, largest = 0, total = 0;
        for (int offset = 0; offset >= 0; ++pieces)
        {
            const auto piece = session.piece (offset);
            ASSERT_TRUE (piece.has_value()) << offset;
            ASSERT_TRUE (piece->next == -1 || piece->next > offset) << "every piece moves on";
            EXPECT_EQ (piece->generation, session.generation());
            const auto bytes = (int) completionScript (*piece).getNumBytesAsUTF8();
            largest = std::max (largest, bytes);
            total += bytes;
            joined += piece->text;
            offset = piece->next;
        }

        EXPECT_EQ (joined, session.read());
        EXPECT_LE (largest, PageSession::pieceBytes);
        // pieces are not needlessly small: on average at least half of what fits
        EXPECT_LE (pieces, 1 + 2 * total / PageSession::pieceBytes) << pieces;
    }
}

TEST (PageSession, NoPieceStartsOutsideTheSessionOrInsideACharacter)
{
    PageSession session;
    const juce::String text = juce::CharPointer_UTF8 ("{\"name\":\"\xf0\x9f\x8e\xb5\"}");
    ASSERT_EQ (session.write (text, session.generation()), PageSession::Written::kept);
    const auto size = (int) text.getNumBytesAsUTF8();

    for (const auto offset : { -1, 10, 11, 12, size + 1 }) // the emoji takes bytes 9 to 12
        EXPECT_FALSE (session.piece (offset).has_value()) << offset;

    for (const auto offset : { 0, 9, 13, size })
        EXPECT_TRUE (session.piece (offset).has_value()) << offset;

    EXPECT_EQ (session.piece (size)->next, -1);
    EXPECT_TRUE (session.piece (size)->text.isEmpty());

    const auto before = session.piece (0)->generation;
    session.restore (text);
    EXPECT_NE (session.piece (0)->generation, before) << "a reader sees that the host restored a state";
}
