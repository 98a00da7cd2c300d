// For the start-up benchmark: with REZADAZED_STARTUP_PROBE set in the environment, the
// first mail window drawn with its message rows is announced once on stderr with the
// wall-clock time, so a driver can measure from the moment it started the process.
#pragma once

class MessageListView;

// Announces, once per process, the first paint of this list's rows (after the frame is out).
// Does nothing without the environment variable.
void watchFirstMailRows(MessageListView *view);
