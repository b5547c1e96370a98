#pragma once
// A control's resource record read whole into memory: fields are taken only from inside its
// bytes, and a record too short for its fixed part counts as missing.
#include <vector>

#include "legacy/toolbox/core/VObject.h"

namespace oldbox {

class VResourceFile;
class VString;

class VControlRecord {
 public:
  // False (and nothing read) without the resource, or when it holds fewer than minimum bytes.
  bool Read(VResourceFile* file, uLONG type, sWORD number, sLONG minimum);
  sLONG Size() const { return sLONG(fBytes.size()); }
  bool Has(sLONG at, sLONG width) const { return at >= 0 && at + width <= Size(); }
  // 0 outside the bytes.
  sLONG Long(sLONG at) const;
  sWORD Word(sLONG at) const;
  uBYTE Byte(sLONG at) const { return Has(at, 1) ? fBytes[size_t(at)] : 0; }
  // A length-prefixed text in a field of that many bytes, resolved as a string reference; the
  // length is cut to the field and to the record.
  void Title(VString& out, sLONG at, sLONG field) const;
  // The length-prefixed text itself (length byte first), cut the same way.
  std::vector<uBYTE> PascalText(sLONG at, sLONG field) const;

 private:
  VResourceFile* fFile = nullptr;
  std::vector<uBYTE> fBytes;
};

}  // namespace oldbox
