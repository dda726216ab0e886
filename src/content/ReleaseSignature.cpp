#include "content/ReleaseSignature.h"

#include <sodium.h>

namespace
{
// Decodes standard base64 into exactly size bytes.
bool decodeExactly (const juce::String& base64, unsigned char* out, size_t size)
{
    size_t decodedSize = 0;
    const auto text = base64.trim();
    return sodium_base642bin (out, size, text.toRawUTF8(), text.getNumBytesAsUTF8(), nullptr, &decodedSize, nullptr, sodium_base64_VARIANT_ORIGINAL) == 0
           && decodedSize == size;
}
}

juce::String releaseMessage (const SignedRelease& release)
{
    juce::String message ("vexilune-release-v1\n");
    message << "id=" << release.id << "\n";
    message << "version=" << release.version << "\n";
    message << "sha256=" << release.sha256.toLowerCase() << "\n";
    message << "size=" << release.size << "\n";
    message << "releasedAt=" << release.releasedAt << "\n";
    return message;
}

bool isSignedByOneOf (const SignedRelease& release, const juce::String& signatureBase64, const juce::StringArray& trustedKeys)
{
    if (sodium_init() < 0)
        return false;

    unsigned char signature[crypto_sign_BYTES];
    if (! decodeExactly (signatureBase64, signature, sizeof (signature)))
        return false;

    const auto message = releaseMessage (release);
    const auto* bytes = reinterpret_cast<const unsigned char*> (message.toRawUTF8());

    for (const auto& key : trustedKeys)
    {
        unsigned char publicKey[crypto_sign_PUBLICKEYBYTES];
        if (decodeExactly (key, publicKey, sizeof (publicKey))
            && crypto_sign_verify_detached (signature, bytes, message.getNumBytesAsUTF8(), publicKey) == 0)
            return true;
    }

    return false;
}
