#pragma once

#include <string>

// A second connection to the X server the suite runs on: clicks where a user would, and
// counts the windows that cover the whole screen. Kept apart from the framework's headers,
// whose names clash with Xlib's macros.
namespace xprobe
{
bool open();
void close();
void clickAt (int x, int y);
int countScreenCoveringWindows();
std::string describe();

// Hosts install an X error handler that logs and carries on; Xlib's default one ends the
// process. Returns the number of errors seen so far and the first one's description.
void installTolerantErrorHandler();
int errorCount();
std::string firstError();
}
