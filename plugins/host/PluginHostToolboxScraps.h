#pragma once
// The legacy toolbox's scraps on the program's: the clipboard (its scrap from 664) and the scrap
// of the drag being handled (631), read and written by legacy type names. 'utxt' is UTF-16 and
// 'TEXT' legacy text, both the scrap's text; 'PICT' is a QuickDraw picture, the scrap's picture;
// any other four-character type is kept under the compatibility layer's kind for it, and a longer
// name is a kind itself. Only those two scraps are scraps: any other object is none.
#include <cstdint>

#include "plugins/sdk/QzPluginInterface.h"

// A scrap's data as a picture (638: a new picture in the first slot, from the scrap's picture)
// and a picture handed to a scrap (646: the slot's picture becomes the scrap's).
// True when the selector is one of these services (621-624, 638, 646, 665; the answer in the block).
bool DispatchToolboxScrapSelector(int16_t selector, QzHostCallBlockUni& block);
