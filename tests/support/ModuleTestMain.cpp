#include "support/RunTests.h"

// The window tests live in a loadable module, as the plug-in does: the browser engine's helper
// process loads the module that created the browser, which an executable cannot be.
extern "C" __attribute__ ((visibility ("default"))) int vexiluneRunModule (int argc, char** argv)
{
    return runTests (argc, argv);
}
