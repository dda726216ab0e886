#include "ProcessProbes.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <string>

namespace conformance
{
std::set<int> webProcesses()
{
    std::set<int> found;
    const auto self = (int) getpid();
    for (const auto& entry : juce::File ("/proc").findChildFiles (juce::File::findDirectories, false, "*"))
    {
        const auto pid = entry.getFileName().getIntValue();
        if (pid <= 0)
            continue;

        const auto stat = entry.getChildFile ("stat").loadFileAsString();
        const auto afterName = stat.fromLastOccurrenceOf (")", false, false).trim();
        const auto fields = juce::StringArray::fromTokens (afterName, " ", "");
        if (fields.size() < 2 || fields[0] == "Z" || fields[1].getIntValue() != self)
            continue;

        // Arguments are separated by NULs.
        juce::MemoryBlock cmdline;
        entry.getChildFile ("cmdline").loadFileAsData (cmdline);
        std::string text (static_cast<const char*> (cmdline.getData()), cmdline.getSize());
        if (text.find ("--juce-gtkwebkitfork-child") != std::string::npos)
            found.insert (pid);
    }
    return found;
}

int openFileDescriptors()
{
    return juce::File ("/proc/self/fd").getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, "*");
}

OpenCounter::OpenCounter (const juce::File& file)
{
    fd = inotify_init1 (IN_NONBLOCK | IN_CLOEXEC);
    // inotify merges identical events that are still unread: watching the closes too keeps
    // one open apart from the next, so every open is counted.
    if (fd >= 0)
        inotify_add_watch (fd, file.getFullPathName().toRawUTF8(), IN_OPEN | IN_CLOSE_NOWRITE);
}

OpenCounter::~OpenCounter()
{
    if (fd >= 0)
        ::close (fd);
}

int OpenCounter::count()
{
    alignas (inotify_event) char buffer[4096];
    for (;;)
    {
        const auto bytes = read (fd, buffer, sizeof (buffer));
        if (bytes <= 0)
            break;
        for (ssize_t offset = 0; offset < bytes;)
        {
            const auto* event = reinterpret_cast<const inotify_event*> (buffer + offset);
            if ((event->mask & IN_OPEN) != 0)
                ++opens;
            offset += (ssize_t) (sizeof (inotify_event) + event->len);
        }
    }
    return opens;
}

juce::File updateLog()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
        .getChildFile ("Vexilune/packs/update.log");
}

int countLines (const juce::File& file, const juce::String& text)
{
    juce::StringArray lines;
    lines.addLines (file.loadFileAsString());
    int count = 0;
    for (const auto& line : lines)
        count += line.contains (text) ? 1 : 0;
    return count;
}
}
