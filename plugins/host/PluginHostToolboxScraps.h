#pragma once
// The legacy toolbox's scraps on the program's: the clipboard (its scrap from 664) and the scrap
// of the drag being handled (631), read and written by legacy type names. 'utxt' is UTF-16 and
// 'TEXT' legacy text, both the scrap's text; 'PICT' is a QuickDraw picture, the scrap's picture;
// any other four-character type is kept under the compatibility layer's kind for it, and a longer
// name is a kind itself. Only those two scraps are scraps: any other object is none.
#include <cstdint>

#include "plugins/sdk/QzPluginInterface.h"

// True when the selector is one of these services (621-624, 665; the answer in the block).
bool DispatchToolboxScrapSelector(int16_t selector, QzHostCallBlockUni& block);
