// One whole update attempt against a loopback server that serves the fuzzed manifest and
// bundle. Input: manifest text, a line "--bundle--", then the bundle's bytes; "{base}" in the
// manifest stands for the server's address. Nothing may be written outside the packs folder.
#include "FuzzSupport.h"

#include "content/CoreUpdater.h"

#include <filesystem>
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

    void serve (juce::MemoryBlock manifestToServe, juce::MemoryBlock bundleToServe)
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
            juce::MemoryBlock body;
            {
                const std::scoped_lock lock (mutex);
                body = path.endsWith ("manifest.json") ? manifest : bundle;
            }
            const auto head = "HTTP/1.1 200 OK\r\nContent-Length: " + juce::String ((juce::int64) body.getSize())
                            + "\r\nConnection: close\r\n\r\n";
            client->write (head.toRawUTF8(), (int) head.getNumBytesAsUTF8());
            if (body.getSize() > 0)
                client->write (body.getData(), (int) body.getSize());
        }
    }

    juce::StreamingSocket listener;
    std::mutex mutex;
    juce::MemoryBlock manifest, bundle;
};

void expectContained (const fs::path& sandbox, const fs::path& packs)
{
    for (const auto& entry : fs::directory_iterator (sandbox))
        FUZZ_EXPECT (entry.path() == packs, "wrote %s beside the packs folder", entry.path().c_str());

    std::error_code error;
    const auto realPacks = fs::weakly_canonical (packs).string() + "/";
    for (auto it = fs::recursive_directory_iterator (packs, error); it != fs::recursive_directory_iterator(); it.increment (error))
    {
        if (error)
            break;

        if (it->is_symlink())
        {
            const auto target = fs::weakly_canonical (it->path(), error).string();
            FUZZ_EXPECT (error || target.rfind (realPacks, 0) == 0, "link %s leads to %s", it->path().c_str(), target.c_str());
        }
    }
}
}

extern "C" int LLVMFuzzerTestOneInput (const unsigned char* data, size_t size)
{
    initialiseFrameworkOnce();
    static auto* server = new LoopbackServer(); // serves until the process ends
    static const auto sandbox = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                    .getNonexistentChildFile ("vexilune-fuzz-update", "", false);

    const juce::MemoryBlock input (data, size);
    const auto separator = input.toString().indexOf ("\n--bundle--\n");
    const auto manifestSize = separator >= 0 ? (size_t) juce::String (input.toString().substring (0, separator)).getNumBytesAsUTF8() : size;
    const auto base = "http://127.0.0.1:" + juce::String (server->port());

    const auto manifestText = juce::String::fromUTF8 (static_cast<const char*> (input.getData()), (int) manifestSize).replace ("{base}", base);
    juce::MemoryBlock manifest (manifestText.toRawUTF8(), manifestText.getNumBytesAsUTF8());
    const auto bundleStart = juce::jmin (size, manifestSize + 12);
    server->serve (manifest, juce::MemoryBlock (data + bundleStart, size - bundleStart));

    const auto packs = sandbox.getChildFile ("packs");
    sandbox.deleteRecursively();
    sandbox.createDirectory();

    runCoreUpdate (juce::URL (base + "/packs/manifest.json"), packs);

    expectContained (fs::u8path (sandbox.getFullPathName().toStdString()), fs::u8path (packs.getFullPathName().toStdString()));
    FUZZ_EXPECT (packs.getChildFile ("update.log").existsAsFile(), "no update log");
    sandbox.deleteRecursively();
    return 0;
}
