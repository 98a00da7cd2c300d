// For the start-up benchmark: with REZADAZED_STARTUP_PROBE set in the environment, the
// first mail window drawn with its message rows is announced once on stderr with the
// wall-clock time, so a driver can measure from the moment it started the process.
#pragma once

class MessageListView;

// Announces, once per process, the first paint of this list's rows: when the paint starts
// and again once its frame has been handed to the window system.
// Does nothing without the environment variable.
void watchFirstMailRows(MessageListView *view);

// Notes one step of the start on stderr, with the wall-clock time, when the probe is on.
void startupStep(const char *name);
