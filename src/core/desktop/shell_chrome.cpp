/*
 * Counts the screens that draw their own title bar and publishes through one shared notifier
 * whether there are any.
 */
#include "core/desktop/shell_chrome.h"

#include <QtGlobal>

namespace {
int mountCount = 0;
}

bool isDesktopWindowChrome()
{
    return !qEnvironmentVariableIsSet("REZADAZED_AUTOMATED_TEST");
}

kit::ValueNotifier<bool> &shellWindowChromeMounted()
{
    static kit::ValueNotifier<bool> mounted(false);
    return mounted;
}

void mountShellChrome()
{
    ++mountCount;
    shellWindowChromeMounted().setValue(mountCount > 0);
}

void unmountShellChrome()
{
    // A surplus unmount stays at 0, so the next mount still gives 1.
    if (mountCount > 0)
        --mountCount;
    shellWindowChromeMounted().setValue(mountCount > 0);
}

int shellChromeMountCount()
{
    return mountCount;
}
