#include "XDisplayProbe.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace
{
Display* display = nullptr;
int errors = 0;
std::string first;

int tolerateError (Display* errorDisplay, XErrorEvent* event)
{
    if (errors++ == 0)
    {
        char text[256] {};
        XGetErrorText (errorDisplay, event->error_code, text, sizeof (text));
        first = std::string (text) + " (request " + std::to_string ((int) event->request_code) + ")";
    }
    return 0;
}

int countCovering (Window window, int screenWidth, int screenHeight)
{
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int numChildren = 0;

    if (XQueryTree (display, window, &root, &parent, &children, &numChildren) == 0)
        return 0;

    int count = 0;
    for (unsigned int i = 0; i < numChildren; ++i)
    {
        XWindowAttributes attributes {};
        if (XGetWindowAttributes (display, children[i], &attributes) != 0
            && attributes.map_state == IsViewable
            && attributes.width >= screenWidth && attributes.height >= screenHeight)
            ++count;
    }

    if (children != nullptr)
        XFree (children);

    return count;
}
}

namespace xprobe
{
bool open()
{
    if (display == nullptr)
        display = XOpenDisplay (nullptr);

    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    return display != nullptr && XTestQueryExtension (display, &eventBase, &errorBase, &major, &minor);
}

void close()
{
    if (display != nullptr)
        XCloseDisplay (display);

    display = nullptr;
}

void clickAt (int x, int y)
{
    XTestFakeMotionEvent (display, -1, x, y, CurrentTime);
    XSync (display, False);
    XTestFakeButtonEvent (display, 1, True, CurrentTime);
    XTestFakeButtonEvent (display, 1, False, CurrentTime);
    XSync (display, False);
}

int countScreenCoveringWindows()
{
    XSync (display, False);
    const auto screen = DefaultScreen (display);
    return countCovering (RootWindow (display, screen), DisplayWidth (display, screen), DisplayHeight (display, screen));
}

void installTolerantErrorHandler() { XSetErrorHandler (tolerateError); }
int errorCount() { return errors; }
std::string firstError() { return first; }

std::string describe()
{
    const auto screen = DefaultScreen (display);
    return std::to_string (DisplayWidth (display, screen)) + "x" + std::to_string (DisplayHeight (display, screen));
}
}
