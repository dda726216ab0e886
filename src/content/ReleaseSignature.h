#pragma once

#include <juce_core/juce_core.h>

// What a release signature covers: the manifest entry's identity and the bundle's digest and
// size, with the time the release was made (milliseconds since 1970 UTC), so that an old
// signed release cannot be served again as if it were new.
struct SignedRelease
{
    juce::String id, version, sha256;
    juce::int64 size = 0;
    juce::int64 releasedAt = 0;
};

// The exact bytes that are signed: one "name=value" line each, after a fixed first line.
juce::String releaseMessage (const SignedRelease& release);

// True when signatureBase64 is an Ed25519 signature of the release's message by one of the
// trusted public keys (each 32 bytes in standard base64).
bool isSignedByOneOf (const SignedRelease& release, const juce::String& signatureBase64, const juce::StringArray& trustedKeys);
