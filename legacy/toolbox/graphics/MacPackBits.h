#pragma once
// PackBits, the run-length coding of QuickDraw's bit images: a count byte n, then n + 1 literal
// bytes (n from 0 to 127), or one byte repeated 1 - n times (n from -127 to -1); -128 is skipped.
#include <cstddef>
#include <cstdint>
#include <vector>

// Appends the packed bytes; runs of three or more equal bytes become repeat packets.
void MacPackBitsEncode(const uint8_t* data, size_t size, std::vector<uint8_t>& out);
// Unpacks exactly outSize bytes from at most inSize packed ones; the packed bytes used, or -1
// when they end first or a packet would overrun the output.
long MacPackBitsDecode(const uint8_t* in, size_t inSize, uint8_t* out, size_t outSize);
// The same over 16-bit items (the packing of 16-bit pixel rows): a count n, then n + 1 literal
// words or one word repeated 1 - n times; outSize is in bytes.
long MacPackBitsDecodeWords(const uint8_t* in, size_t inSize, uint8_t* out, size_t outSize);
