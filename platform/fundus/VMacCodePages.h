// The Mac character sets that ICU has no converter for, built from Apple's mappings: Arabic,
// Hebrew, Thai, Icelandic, Croatian, Romanian and the Chinese and Korean Mac sets.
#pragma once

#include <map>
#include <memory>

#include "platform/fundus/Kernel.h"

namespace nexa {

struct VMacCodePageEntry {
  uWORD code;    // a byte, or lead * 256 + trail
  UniChar unit;  // what it reads as
  uBYTE partial; // 1: the first of several units, which is written as another code
};

// A code that reads as several units (a character with a variant tag, a letter with its points).
struct VMacCodePageSequence {
  uWORD code;
  uBYTE count;
  UniChar units[6];
};

struct VMacCodePage {
  sLONG codePage;
  sLONG bytesPerChar;  // 1, or 2 for the sets with two-byte characters
  const VMacCodePageEntry* entries;
  sLONG count;
  const VMacCodePageSequence* sequences;  // ascending code; null when none
  sLONG sequenceCount;
};

// Both directions of one set, made once from its entries.
class VMacCodePageTable {
 public:
  // Null for a code page not among these sets.
  static const VMacCodePageTable* Get(sLONG codePage);

  sLONG GetCodePage() const { return fCodePage; }
  sLONG GetBytesPerChar() const { return fBytesPerChar; }
  bool IsLeadByte(uBYTE byte) const { return fLead[byte] != 0; }
  // The unit a code reads as; false for a code of no character.
  bool Decode(uWORD code, UniChar& outUnit) const;
  // The code a unit is written as; false when the set has no such character.
  bool Encode(UniChar unit, uWORD& outCode) const;
  // All the units a code reads as (at most kMostUnits); 0 for a code of no character.
  static constexpr sLONG kMostUnits = 6;
  sLONG DecodeAll(uWORD code, UniChar* outUnits) const;
  // The code of the longest run of the text's first units that the set writes as one code: a
  // sequence, else the first unit alone. The units taken, 0 when the set has no such character.
  sLONG EncodeLongest(const UniChar* units, sLONG count, uWORD& outCode) const;
  bool HasSequences() const { return fSequenceCount > 0; }

 private:
  explicit VMacCodePageTable(const VMacCodePage& page);

  sLONG fCodePage;
  sLONG fBytesPerChar;
  uBYTE fLead[256] = {};
  std::unique_ptr<UniChar[]> fUnits;  // per code; 0xFFFF none
  std::unique_ptr<sLONG[]> fCodes;    // per unit; -1 none
  const VMacCodePageSequence* fSequences;
  sLONG fSequenceCount;
  // The sequences by code, and by first unit with the longest first (a lower code first among
  // the same units).
  std::map<uWORD, const VMacCodePageSequence*> fSequenceOfCode;
  std::multimap<UniChar, const VMacCodePageSequence*> fSequencesOfUnit;
};

}  // namespace nexa
