// compareVersions is an order: sign (a, b) == -sign (b, a), and every version equals itself.
#include "FuzzSupport.h"

#include "content/VersionRules.h"

namespace
{
int sign (int value) { return (value > 0) - (value < 0); }
}

extern "C" int LLVMFuzzerTestOneInput (const unsigned char* data, size_t size)
{
    // Two versions separated by the first newline.
    const auto input = textOf (data, size);
    if (! input)
        return 0;

    const auto& text = *input;
    const auto a = text.upToFirstOccurrenceOf ("\n", false, false);
    const auto b = text.fromFirstOccurrenceOf ("\n", false, false);

    FUZZ_EXPECT (compareVersions (a, a) == 0, "\"%s\" is not equal to itself", a.toRawUTF8());
    FUZZ_EXPECT (compareVersions (b, b) == 0, "\"%s\" is not equal to itself", b.toRawUTF8());
    FUZZ_EXPECT (sign (compareVersions (a, b)) == -sign (compareVersions (b, a)), "\"%s\" vs \"%s\" is not antisymmetric", a.toRawUTF8(), b.toRawUTF8());

    const auto plain = isPlainFolderNamePart (a);
    FUZZ_EXPECT (! plain || (! a.containsChar ('/') && ! a.containsChar ('\\') && a != ".." && a.isNotEmpty()),
                 "\"%s\" taken as a plain folder name part",
                 a.toRawUTF8());
    return 0;
}
