// One whole update attempt against a loopback server that serves the fuzzed manifest and
// bundle. Input: manifest text, a line "--bundle--", then the bundle's bytes. In the manifest,
// "{base}" stands for the server's address, "{sha256}" and "{size}" for the bundle's digest
// and size, and "{signature}" for a valid signature of the last core entry by the key that
// the attempt trusts, so that inputs get past the signature check. Nothing may be written
// outside the packs folder, and no link below it.
#include "FuzzSupport.h"

#include "content/CoreUpdater.h"
#include "content/ReleaseSignature.h"
#include "util/BoundedJson.h"

#include <juce_cryptography/juce_cryptography.h>

#include <sodium.h>

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <string>

namespace
{
namespace fs = std::filesystem;

// Serves /packs/manifest.json and anything else as the bundle, one request per connection.
class LoopbackServer final : private juce::Thread
{
public:
    LoopbackServer() : juce::Thread ("loopback server")
    {
        listener.createListener (0, "127.0.0.1");
        startThread();
    }

    int port() const { return listener.getBoundPort(); }

    void serve (std::string manifestToServe, std::string bundleToServe)
    {
        const std::scoped_lock lock (mutex);
        manifest = std::move (manifestToServe);
        bundle = std::move (bundleToServe);
    }

private:
    void run() override
    {
        while (! threadShouldExit())
        {
            std::unique_ptr<juce::StreamingSocket> client (listener.waitForNextConnection());
            if (client == nullptr)
                continue;

            juce::String request;
            char buffer[1024];
            while (! request.contains ("\r\n\r\n") && client->waitUntilReady (true, 2000) == 1)
            {
                const auto bytes = client->read (buffer, (int) sizeof (buffer), false);
                if (bytes <= 0)
                    break;
                request += juce::String (buffer, (size_t) bytes);
            }

            const auto path = request.fromFirstOccurrenceOf (" ", false, false).upToFirstOccurrenceOf (" ", false, false);
            std::string body;
            {
                const std::scoped_lock lock (mutex);
                body = path.endsWith ("manifest.json") ? manifest : bundle;
            }
            const auto head = "HTTP/1.1 200 OK\r\nContent-Length: " + juce::String ((juce::int64) body.size())
                              + "\r\nConnection: close\r\n\r\n";
            client->write (head.toRawUTF8(), (int) head.getNumBytesAsUTF8());
            if (! body.empty())
                client->write (body.data(), (int) body.size());
        }
    }

    juce::StreamingSocket listener;
    std::mutex mutex;
    std::string manifest, bundle;
};

void expectContained (const fs::path& sandbox, const fs::path& packs)
{
    for (const auto& entry : fs::directory_iterator (sandbox))
        FUZZ_EXPECT (entry.path() == packs, "wrote %s beside the packs folder", entry.path().c_str());

    expectNoLinksBelow (packs);
}

void replaceAll (std::string& text, const std::string& placeholder, const std::string& value)
{
    for (auto at = text.find (placeholder); at != std::string::npos; at = text.find (placeholder, at + value.size()))
        text.replace (at, placeholder.size(), value);
}

// A key made once per run; the attempt trusts its public half.
struct FuzzKey
{
    unsigned char publicKey[crypto_sign_PUBLICKEYBYTES] {};
    unsigned char secretKey[crypto_sign_SECRETKEYBYTES] {};

    FuzzKey()
    {
        FUZZ_EXPECT (sodium_init() >= 0, "libsodium did not start");
        crypto_sign_keypair (publicKey, secretKey);
    }

    juce::String publicKeyText() const { return base64 (publicKey, sizeof (publicKey)); }

    juce::String sign (const SignedRelease& release) const
    {
        const auto message = releaseMessage (release);
        unsigned char signature[crypto_sign_BYTES];
        crypto_sign_detached (signature, nullptr, reinterpret_cast<const unsigned char*> (message.toRawUTF8()), message.getNumBytesAsUTF8(), secretKey);
        return base64 (signature, sizeof (signature));
    }

    static juce::String base64 (const unsigned char* bytes, size_t size)
    {
        std::string text (sodium_base64_ENCODED_LEN (size, sodium_base64_VARIANT_ORIGINAL), '\0');
        sodium_bin2base64 (text.data(), text.size(), bytes, size, sodium_base64_VARIANT_ORIGINAL);
        return juce::String (text.c_str());
    }
};

// The signature of the manifest's last core entry, as its fields read.
juce::String signatureFor (const std::string& manifest, const FuzzKey& key)
{
    juce::var entry;
    const auto parsed = boundedjson::parse (juce::String::fromUTF8 (manifest.data(), (int) manifest.size()));
    if (const auto* packs = parsed.getProperty ("packs", {}).getArray())
        for (const auto& candidate : *packs)
            if (candidate.isObject() && candidate.getProperty ("id", {}).toString() == "core")
                entry = candidate;

    return key.sign ({ "core", entry.getProperty ("version", {}).toString(), entry.getProperty ("sha256", {}).toString(), (juce::int64) entry.getProperty ("size", 0), (juce::int64) entry.getProperty ("releasedAt", 0) });
}
}

extern "C" int LLVMFuzzerTestOneInput (const unsigned char* data, size_t size)
{
    initialiseFrameworkOnce();
    static auto* server = new LoopbackServer(); // serves until the process ends
    static const FuzzKey key;
    static const auto sandbox = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                    .getNonexistentChildFile ("vexilune-fuzz-update", "", false);

    static const std::string separator = "\n--bundle--\n";
    const auto* end = data + size;
    const auto* split = std::search (data, end, separator.begin(), separator.end());
    const auto* bundleStart = split == end ? end : split + separator.size();
    const auto base = "http://127.0.0.1:" + juce::String (server->port());

    // The manifest is served as the bytes it is, with the placeholders filled in.
    std::string manifest (reinterpret_cast<const char*> (data), (size_t) (split - data));
    std::string bundle (reinterpret_cast<const char*> (bundleStart), (size_t) (end - bundleStart));
    replaceAll (manifest, "{base}", base.toStdString());
    replaceAll (manifest, "{sha256}", juce::SHA256 (bundle.data(), bundle.size()).toHexString().toStdString());
    replaceAll (manifest, "{size}", std::to_string (bundle.size()));
    if (manifest.find ("{signature}") != std::string::npos)
        replaceAll (manifest, "{signature}", signatureFor (manifest, key).toStdString());
    server->serve (std::move (manifest), std::move (bundle));

    const auto packs = sandbox.getChildFile ("packs");
    sandbox.deleteRecursively();
    sandbox.createDirectory();

    UpdaterSettings settings;
    settings.manifestEndpoint = juce::URL (base + "/packs/manifest.json");
    settings.packs = packs;
    settings.trustedKeys = { key.publicKeyText() };
    settings.unzipLimits = { 200, 1 << 20 };
    runCoreUpdate (settings);

    expectContained (fs::u8path (sandbox.getFullPathName().toStdString()), fs::u8path (packs.getFullPathName().toStdString()));
    FUZZ_EXPECT (packs.getChildFile ("update.log").existsAsFile(), "no update log");
    sandbox.deleteRecursively();
    return 0;
}
