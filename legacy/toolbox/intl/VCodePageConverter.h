#pragma once
// One Windows or Mac code page's conversion of single characters and short runs, stopping at
// what does not convert: ICU's converter, or Apple's mappings for the Mac sets ICU lacks.
#include "legacy/toolbox/core/OldTypes.h"

struct UConverter;

namespace nexa {
class VMacCodePageTable;
}

namespace oldbox {

class VCodePageConverter {
 public:
  explicit VCodePageConverter(sLONG codePage);
  ~VCodePageConverter();
  VCodePageConverter(const VCodePageConverter&) = delete;
  VCodePageConverter& operator=(const VCodePageConverter&) = delete;

  // False when the code page has no converter.
  bool IsValid() const { return fConverter || fTable; }
  // True for the Mac sets read from Apple's mappings.
  bool IsMacMapping() const { return fTable != nullptr; }
  // 1, or 2 for a code page of two-byte characters.
  sLONG GetMaxCharSize() const;
  // The bytes of one unit (at most 8); 0 when the code page has none.
  sLONG FromUnit(UniChar unit, char* outBytes);
  // The units of the bytes; -1 when a byte sequence does not convert.
  sLONG ToUnits(const char* bytes, sLONG count, UniChar* outUnits, sLONG capacity);
  // What the mapping reads a code as, when it reads it as something (Mac mappings only: their
  // punctuation of both directions and their sequences read as a unit written as another code).
  bool ReadsCodeAs(uWORD code, UniChar& outUnit) const;

 private:
  // The single bytes the system's code page has beyond ICU's converter; 0 for none.
  UniChar ExtraUnitOfByte(uBYTE byte) const;
  uBYTE ExtraByteOfUnit(UniChar unit) const;

  sLONG fCodePage;
  UConverter* fConverter = nullptr;
  const nexa::VMacCodePageTable* fTable = nullptr;
  // ICU's IBM-based Japanese converters read 0x1A, 0x1C and 0x7F as one another's controls.
  bool fSwappedControls = false;
};

}  // namespace oldbox
