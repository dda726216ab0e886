#pragma once

#include <juce_core/juce_core.h>

// An exclusive lock on a file, held for this object's life. It excludes other processes and
// other plug-in modules in the same process (a host may load the VST3 and the LV2 side by
// side), which locks of the framework's InterProcessLock kind do not.
class PacksLock
{
public:
    // Tries for up to timeoutMs (0: once) to take the lock, creating the file when needed.
    PacksLock (const juce::File& lockFile, int timeoutMs);
    ~PacksLock();

    bool isLocked() const noexcept { return locked; }

private:
#if JUCE_WINDOWS
    void* handle = nullptr;
#else
    int descriptor = -1;
#endif
    bool locked = false;

    JUCE_DECLARE_NON_COPYABLE (PacksLock)
};
