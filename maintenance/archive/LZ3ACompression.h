#pragma once
// The LZ3A block compressor (the LZRW3-A algorithm): byte-aligned literals and two-byte copy
// items that name a slot of a 4096-entry hash table, which the expander rebuilds by making the
// compressor's insertions in the same order. Every output starts with four flag bytes; byte 0 is
// 1 when the data did not compress and follows verbatim.
#include "platform/fundus/Kernel.h"

constexpr nexa::sLONG kLZ3AFlagBytes = 4;
// What the destination of LZ3ACompressBlock must hold beyond the source's length.
constexpr nexa::sLONG kLZ3AOutputSlack = 34;

// The output length, flag bytes included; source length + 4 with flag byte 1 when the data does
// not compress. -108 when working memory fails.
nexa::sLONG LZ3ACompressBlock(const void* source, nexa::sLONG sourceLength, void* destination);
// The bytes produced; -1 for a stream that is damaged (too short, or an item that would write
// past `destinationSize` bytes); -108 when working memory fails.
nexa::sLONG LZ3AExpandBlock(const void* source, nexa::sLONG sourceLength, void* destination,
                            nexa::sLONG destinationSize);
