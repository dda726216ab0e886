// One whole update attempt against a loopback server that serves the fuzzed manifest and
// bundle. Input: manifest text, a line "--bundle--", then the bundle's bytes; "{base}" in the
// manifest stands for the server's address. Nothing may be written outside the packs folder.
#include "FuzzSupport.h"

#include "content/CoreUpdater.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <mutex>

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

    expectLinksStayInside (packs);
}
}

extern "C" int LLVMFuzzerTestOneInput (const unsigned char* data, size_t size)
{
    initialiseFrameworkOnce();
    static auto* server = new LoopbackServer(); // serves until the process ends
    static const auto sandbox = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                    .getNonexistentChildFile ("vexilune-fuzz-update", "", false);

    static const std::string separator = "\n--bundle--\n";
    const auto* end = data + size;
    const auto* split = std::search (data, end, separator.begin(), separator.end());
    const auto* bundleStart = split == end ? end : split + separator.size();
    const auto base = "http://127.0.0.1:" + juce::String (server->port());

    // The manifest is served as the bytes it is, with the server's address put in.
    std::string manifest (reinterpret_cast<const char*> (data), (size_t) (split - data));
    for (auto at = manifest.find ("{base}"); at != std::string::npos; at = manifest.find ("{base}", at))
        manifest.replace (at, 6, base.toStdString());
    server->serve (std::move (manifest), std::string (reinterpret_cast<const char*> (bundleStart), (size_t) (end - bundleStart)));

    const auto packs = sandbox.getChildFile ("packs");
    sandbox.deleteRecursively();
    sandbox.createDirectory();

    runCoreUpdate (juce::URL (base + "/packs/manifest.json"), packs);

    expectContained (fs::u8path (sandbox.getFullPathName().toStdString()), fs::u8path (packs.getFullPathName().toStdString()));
    FUZZ_EXPECT (packs.getChildFile ("update.log").existsAsFile(), "no update log");
    sandbox.deleteRecursively();
    return 0;
}
