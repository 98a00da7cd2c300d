// The folder list asked for as a session begins, beside the welcome check and ahead of the
// mail window: the first mail window built a moment later takes it, with its answer often
// already there, and can ask for its open folder's first page before its widgets are built.
#pragma once

#include <memory>

class FolderListCubit;

// Makes a folder list holder and starts its load; one is kept at a time, for a few seconds.
void preloadFolderList();
// The kept holder when it is recent and has not failed (then no longer kept); else null.
std::shared_ptr<FolderListCubit> takePreloadedFolderList();
