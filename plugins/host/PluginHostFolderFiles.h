#pragma once
// Files a plug-in keeps in the application's folder (the structure file's): host services 101
// (write one) and 127 (whether one exists). Only bare names are taken: a name with a folder
// separator, "." or ".." is refused, so that a plug-in's name cannot reach outside the folder.
#include "plugins/sdk/QzPluginInterface.h"

// True when the selector is one of these services (the block then holds the answer).
bool DispatchFolderFileSelector(int16_t selector, QzHostCallBlock* block);
