#pragma once

#include "content/ReleaseSignature.h"
#include "support/TempFolder.h"

#include <juce_core/juce_core.h>

#include <sodium.h>

// A throw-away release signing key, made by the publishing tool as a release manager makes
// one, so that the tool and the plug-in are shown to agree on the key's form. Signs releases
// in the tests too, for manifests that the tool would never write.
class ReleaseKey
{
public:
    ReleaseKey()
    {
        juce::ChildProcess tool;
        if (! tool.start (juce::StringArray { VEXILUNE_PUBLISH_TOOL, "--new-key", secretFile.getFullPathName() }))
            return;
        publicKey = tool.readAllProcessOutput().trim();

        size_t seedSize = 0;
        unsigned char seed[crypto_sign_SEEDBYTES];
        const auto seedText = secretFile.loadFileAsString().trim();
        if (sodium_init() >= 0
            && sodium_base642bin (seed, sizeof (seed), seedText.toRawUTF8(), seedText.getNumBytesAsUTF8(), nullptr, &seedSize, nullptr, sodium_base64_VARIANT_ORIGINAL) == 0
            && seedSize == sizeof (seed))
        {
            unsigned char publicBytes[crypto_sign_PUBLICKEYBYTES];
            crypto_sign_seed_keypair (publicBytes, secretBytes, seed);
        }
    }

    juce::String sign (const SignedRelease& release) const
    {
        const auto message = releaseMessage (release);
        unsigned char signature[crypto_sign_BYTES];
        crypto_sign_detached (signature, nullptr, reinterpret_cast<const unsigned char*> (message.toRawUTF8()), message.getNumBytesAsUTF8(), secretBytes);
        char text[sodium_base64_ENCODED_LEN (crypto_sign_BYTES, sodium_base64_VARIANT_ORIGINAL)];
        sodium_bin2base64 (text, sizeof (text), signature, sizeof (signature), sodium_base64_VARIANT_ORIGINAL);
        return text;
    }

    TempFolder folder;
    const juce::File secretFile = folder.root.getChildFile ("release.key");
    juce::String publicKey;

private:
    unsigned char secretBytes[crypto_sign_SECRETKEYBYTES] {};
};
