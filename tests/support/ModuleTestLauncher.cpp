#include <dlfcn.h>

#include <cstdio>

// Loads the module given at build time and runs its tests or benchmarks with our arguments.
int main (int argc, char** argv)
{
    auto* module = dlopen (VEXILUNE_TEST_MODULE, RTLD_NOW);
    if (module == nullptr)
    {
        std::fprintf (stderr, "cannot load %s: %s\n", VEXILUNE_TEST_MODULE, dlerror());
        return 2;
    }

    using RunTests = int (*) (int, char**);
    auto run = reinterpret_cast<RunTests> (dlsym (module, "vexiluneRunModule"));
    return run != nullptr ? run (argc, argv) : 2;
}
