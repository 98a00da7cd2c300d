// Whether the side panes animate: never while the program runs under automated tests, so
// they settle at once and tests need not wait.
#pragma once

bool layoutAnimationsOff();
