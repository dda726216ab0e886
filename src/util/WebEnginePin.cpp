#include "util/WebEnginePin.h"

#include <juce_core/juce_core.h>

#if JUCE_LINUX || JUCE_BSD
    #include <dlfcn.h>
#endif

void pinWebEngineLibraries()
{
#if JUCE_LINUX || JUCE_BSD
    // The names the framework opens them by; only libraries already loaded are touched.
    for (const auto* name : { "libwebkit2gtk-4.1.so", "libjavascriptcoregtk-4.1.so", "libsoup-3.0.so", "libwebkit2gtk-4.0.so", "libjavascriptcoregtk-4.0.so", "libsoup-2.4.so", "libgtk-3.so", "libglib-2.0.so" })
        dlopen (name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
#endif
}
