#pragma once
// The platform's own transfer file (".qie"): a header with the column names and kinds, then one
// length-prefixed block per record holding each value in its binary value-cell form, so values
// travel without loss. Header and block lengths are big-endian; the cells follow the header's
// byte-order flag.
#include "data/IE.h"

class _QZ_IE : public IE {
 public:
  using IE::IE;
  nexa::sWORD OpenImportFile() override;
  nexa::sWORD AnalyseImportFile() override;
  int GetFormatCode() const override { return kIE_Native; }
  QZ_IE_RECORD_OVERRIDES;

  static constexpr nexa::uLONG kVersionMacNames = 0x00010001;
  static constexpr nexa::uLONG kVersionUnicodeNames = 0x00010002;
  // Value kinds a file may hold: plain values only, never handles or pointers.
  static bool IsTransferableKind(uint8_t type);

 private:
  bool fSwapValues = false;
  nexa::uLONG fVersion = kVersionMacNames;
  nexa::sLONG fHeaderCount = 0;
  nexa::sLONG fRecordsWritten = 0;
};
