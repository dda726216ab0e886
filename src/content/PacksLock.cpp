#include "content/PacksLock.h"

#if JUCE_WINDOWS
    #ifndef NOMINMAX
        #define NOMINMAX
    #endif
    #include <windows.h>
#else
    #include <fcntl.h>
    #include <sys/file.h>
    #include <unistd.h>
#endif

namespace
{
template <typename TryOnce>
bool tryUntil (int timeoutMs, TryOnce tryOnce)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) juce::jmax (0, timeoutMs);

    for (;;)
    {
        if (tryOnce())
            return true;

        if (juce::Time::getMillisecondCounter() >= end)
            return false;

        juce::Thread::sleep (10);
    }
}
}

#if JUCE_WINDOWS
PacksLock::PacksLock (const juce::File& lockFile, int timeoutMs)
{
    handle = CreateFileW (lockFile.getFullPathName().toWideCharPointer(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS, 0, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
    {
        handle = nullptr;
        return;
    }

    locked = tryUntil (timeoutMs, [this] {
        OVERLAPPED overlapped {};
        return LockFileEx (handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &overlapped) != 0;
    });
}

PacksLock::~PacksLock()
{
    if (handle != nullptr)
        CloseHandle (handle); // releases the lock
}
#else
PacksLock::PacksLock (const juce::File& lockFile, int timeoutMs)
{
    // flock locks belong to the open file, not to the process, so two opens in one process
    // exclude each other.
    descriptor = open (lockFile.getFullPathName().toRawUTF8(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (descriptor < 0)
        return;

    locked = tryUntil (timeoutMs, [this] { return flock (descriptor, LOCK_EX | LOCK_NB) == 0; });
}

PacksLock::~PacksLock()
{
    if (descriptor >= 0)
        close (descriptor); // releases the lock
}
#endif
