#include "util/ModulePin.h"

#include <juce_core/juce_core.h>

#if JUCE_WINDOWS
    #include <windows.h>
#else
    #include <dlfcn.h>
#endif

void pinThisModule()
{
#if JUCE_WINDOWS
    HMODULE module = nullptr;
    GetModuleHandleExW (GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                        reinterpret_cast<LPCWSTR> (&pinThisModule),
                        &module);
#else
    Dl_info info {};
    if (dladdr (reinterpret_cast<void*> (&pinThisModule), &info) != 0 && info.dli_fname != nullptr)
        dlopen (info.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
#endif
}
