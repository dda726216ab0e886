#include "support/RunTests.h"

int main (int argc, char** argv)
{
    return runTests (argc, argv);
}
