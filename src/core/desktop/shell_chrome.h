// Screens that draw their own title bar announce it here; the window chrome then drops
// its move strip so that the title bar handles moving the window.
#pragma once

#include "kit/change_notifier.h"

// True unless the process runs under the automated-test environment
// (REZADAZED_AUTOMATED_TEST set, to any value).
bool isDesktopWindowChrome();

void mountShellChrome();
void unmountShellChrome();
int shellChromeMountCount();

// True exactly while at least one screen has mounted its own chrome.
kit::ValueNotifier<bool> &shellWindowChromeMounted();
