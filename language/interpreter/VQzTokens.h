#pragma once
// A method or formula: its token lines, numbered from 1, and the format version they carry. The
// container owns the lines and the array that holds them (a handle of line handles).
//
// The serialised form is the value of a stored method: the marker words 0x5645 0x5253 0x494F,
// the version (12), the line count negated, then per line a 16-bit size s = data length + 18,
// the 16-byte header and the tokens, and the end token 08 00. Words are little-endian.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/fundus/VObject.h"
#include "runtime/LegacyHandles.h"

class DecodedCode;

class VQzTokens : public nexa::VRefCountable {
 public:
  // Takes the array of `count` line handles (the absolute value is kept).
  VQzTokens(Handle lines, nexa::sLONG count, nexa::sWORD version);

  nexa::sLONG CountLines() const { return fCount; }
  nexa::sWORD GetVersion() const { return fVersion; }
  // Line n (from 1); null outside. The container keeps it.
  Handle GetLine(nexa::sLONG n) const {
    return (n >= 1 && n <= fCount && Lines()) ? Lines()[n - 1] : nullptr;
  }
  // Takes the line; when the array cannot grow the line is disposed and false is returned.
  bool AppendLine(Handle line);
  // Takes the line for 1 <= n <= count (the old one is disposed unless it is the same handle).
  bool ReplaceLine(nexa::sLONG n, Handle line);

  // The debugger's stop markers: the first word of line n (1..count), or the end marker of the
  // method for n = count + 1. They live in memory only: the serialised form holds 0.
  nexa::sWORD GetLineMarker(nexa::sLONG n) const;
  // False outside 1..count + 1.
  bool SetLineMarker(nexa::sLONG n, nexa::sWORD marker);
  nexa::sWORD GetEndMarker() const { return fEndMarker; }

  // With swap, the result is in the other byte order. False when it cannot be made.
  bool Serialize(std::vector<uint8_t>& out, bool swap = false) const;

  // The interpreter's form of the lines, made on first use and dropped when a line is appended
  // or replaced.
  // A run keeps the form it started with (DecodedCode::Hold).
  const DecodedCode* GetDecoded() const { return fDecoded ? fDecoded : Decode(); }

 private:
  ~VQzTokens() override;
  const DecodedCode* Decode() const;
  Handle* Lines() const { return fLines ? reinterpret_cast<Handle*>(*fLines) : nullptr; }

  Handle fLines;
  nexa::sLONG fCount;
  nexa::sWORD fVersion;
  nexa::sWORD fEndMarker = 0;
  void DropDecoded();

  mutable const DecodedCode* fDecoded = nullptr;
};

// A container with no lines and version 12; null when the array cannot be allocated.
VQzTokens* NewEmptyTokens();
// A 24-byte line: the header with version 12 and length 0; null when it cannot be allocated.
Handle NewEmptyTokenLine();
// Reads a serialised form. The result code, also left in the last memory error: 0; -1 for data
// of 9 bytes or less, a line of size 0 or less, or one that runs past the end; -108 when memory
// runs out. On a failure no line is kept. Null only for null data or no memory.
VQzTokens* NewTokensFromBlob(const void* data, size_t size, nexa::sWORD* outResult = nullptr);
