#pragma once
// Byte-order swapping of legacy binary structures by template. Template 1 is serialised
// tokenised code: marker and version words, the 16-bit line count, then per line a 16-bit
// size, the 16-byte line header, the tokens and an end token. Every walk stays within the
// given size.
#include "platform/fundus/Kernel.h"

constexpr nexa::sLONG kSwapTemplateTokens = 1;
constexpr nexa::sWORD kSwapTemplateOverrun = -193;

class VSwapMgr {
 public:
  // readingOtherOrder: the data is in the other byte order and is about to be read (its
  // counts are taken after swapping); otherwise it is about to be written in the other order.
  // False when the data ends inside a structure (what was walked so far is swapped).
  static bool SwapTokenBlob(void* data, nexa::sLONG size, bool readingOtherOrder, nexa::sLONG* endOffset = nullptr);
};

// Swaps in place by template; the direction follows from the blob's marker (data whose
// marker reads swapped is in the other order). False for an unknown template or bad data.
bool SwapByTemplate(nexa::sLONG templateId, nexa::sLONG size, void* data);

// Nothing for template 0, an unknown template or a flag of -1; flag 1 reads data of the other
// order, 0 prepares data for it. A negative limit means none: the walk then trusts the data.
// -193 when the structure would run past the limit.
nexa::sWORD SwapLegacyStructure(nexa::sLONG templateId, void* data, nexa::sLONG flag, nexa::sLONG* endOffset,
                                nexa::sLONG limit);
