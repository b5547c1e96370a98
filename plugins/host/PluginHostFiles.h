#pragma once
// The host's file services for plug-ins: the structure file's name, standard folders, resource
// files opened as stores and the MD5 digest of a file.
#include "plugins/sdk/QzPluginInterface.h"

class calcblock;

// True when the selector is one of these services (the block then holds the answer).
bool DispatchFileSelector(int16_t selector, QzHostCallBlock* block, QzHostCallBlockUni* unicode, calcblock* calc);
