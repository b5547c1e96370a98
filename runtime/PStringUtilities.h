#pragma once
// Length-prefixed strings: one length byte (0 to 255), then that many bytes, in a buffer of at
// most 256 bytes. Positions are 1-based (1 is the byte after the length byte). Every operation
// clamps positions and counts to the string it works on and never writes past 256 bytes (nor
// past a given size), whatever it is given.
#include <cstdint>
#include <initializer_list>

#include "platform/fundus/Kernel.h"

// Before the byte at the position (length + 1 appends); cut so that the result has 255 bytes.
void InsertPString(const uint8_t* source, uint8_t* destination, nexa::sWORD position);
void DeletePStringChars(uint8_t* string, nexa::sWORD position, nexa::sWORD count);
// 1 or -1 at the first differing byte (unsigned); with an equal common prefix the first length
// minus the second; 0 when equal.
nexa::sLONG ComparePStrings(const uint8_t* first, const uint8_t* second);
// destination = first then second, cut to 255 bytes; the destination may be either source.
void ConcatTwoPStrings(uint8_t* destination, const uint8_t* first, const uint8_t* second);
// 1-based position of the first occurrence, 0 when absent; an empty pattern is found at 1.
nexa::sWORD FindPString(const uint8_t* pattern, const uint8_t* text);
// count bytes of the source from the position, fewer when it ends first, at most size - 1.
void CopyPStringPart(uint8_t* destination, nexa::sLONG size, const uint8_t* source, nexa::sWORD position,
                     nexa::sWORD count);
// Into a buffer of `capacity` bytes (length byte included, at most 256 count): whole when it
// fits, else cut to capacity - 1 characters; nothing for a capacity of 0 or less.
void CopyPString(const uint8_t* source, uint8_t* destination, nexa::sLONG capacity);
// A piece of ConcatPStrings: one byte, or a length-prefixed string.
struct PStringPiece {
  PStringPiece(int byte) : byte(uint8_t(byte)), string(nullptr) {}  // NOLINT: a byte of that value
  PStringPiece(const uint8_t* string) : byte(0), string(string) {}  // NOLINT
  uint8_t byte;
  const uint8_t* string;
};
// destination = the pieces one after the other, at most size - 1 bytes (size at most 256); the
// destination may be one of the pieces.
void ConcatPStrings(uint8_t* destination, nexa::sLONG size, std::initializer_list<PStringPiece> pieces);
// The bytes of a zero-terminated text, at most 255 of them.
void CStringToPString(const char* source, uint8_t* destination);
void PStringToCString(const uint8_t* source, char* destination);
void PStringToCStringInPlace(uint8_t* string);
// At most 255 bytes are kept.
void CStringToPStringInPlace(char* string);
void ZeroBytes(void* buffer, nexa::sLONG count);
inline bool IsMinusOne(nexa::sLONG value) { return value == -1; }
