#pragma once

#include <csignal>
#include <sys/resource.h>

// Lets this process write files of at most `bytes` bytes while it lives: a write past that fails
// as on a full disk (with SIGXFSZ ignored, the write returns an error instead of ending the
// process). Processes started before it, such as a browser's web process, keep their limit.
struct FileSizeLimit
{
    rlimit saved {};
    void (*savedHandler) (int) = SIG_DFL;

    explicit FileSizeLimit (rlim_t bytes)
    {
        savedHandler = std::signal (SIGXFSZ, SIG_IGN);
        getrlimit (RLIMIT_FSIZE, &saved);
        rlimit limited = saved;
        limited.rlim_cur = bytes;
        setrlimit (RLIMIT_FSIZE, &limited);
    }

    ~FileSizeLimit()
    {
        setrlimit (RLIMIT_FSIZE, &saved);
        std::signal (SIGXFSZ, savedHandler);
    }

    FileSizeLimit (const FileSizeLimit&) = delete;
    FileSizeLimit& operator= (const FileSizeLimit&) = delete;
};
