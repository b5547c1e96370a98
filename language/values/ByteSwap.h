#pragma once
// Byte-order helpers for legacy binary structures; each reverses bytes in place.
#include "platform/fundus/Kernel.h"

void ByteSwapLongInPlace(void* value);
// Every 16-bit (or 32-bit) word of [begin, end).
void ByteSwapWords(void* begin, void* end);
void ByteSwapWordRange(void* begin, void* end);
void ByteSwapLongs(void* begin, void* end);
// N words from a start.
void ByteSwapWordsCount(void* start, nexa::sLONG count);
void ByteSwapWordRangeCount(void* start, nexa::sLONG count);
void ByteSwapLongsCount(void* start, nexa::sLONG count);
// A 32-bit value read from memory with its bytes reversed (memory untouched).
nexa::uLONG SwapLongValue(const void* value);
