// For the start-up benchmark: with REZADAZED_STARTUP_PROBE set in the environment, the
// first drawn mail window is announced once on stderr with the wall-clock time, so a
// driver can measure from the moment it started the process.
#pragma once

void announceFirstMailFrame();
