#pragma once
// The conversion tables of one script, as the host gave them; shared by every manager of the
// script's languages.
#include "legacy/toolbox/core/VObject.h"
#include "legacy/toolbox/engine/IEngineDelegate.h"

namespace oldbox {

class VIntlConverterData : public VObject, public IRefCountable {
 public:
  VIntlConverterData(sLONG script, const VConverterDescriptor& descriptor);

  sLONG GetScript() const { return fScript; }
  uBYTE GetTablesFlag() const { return fTablesFlag; }
  sWORD GetCharSize() const { return fBytesPerChar; }
  const uBYTE* GetMacToUni() const { return fMacToUni; }
  const uBYTE* GetUniToMac() const { return fUniToMac; }
  const uBYTE* GetUniToAnsi() const { return fUniToAnsi; }
  const uBYTE* GetAnsiToUni() const { return fAnsiToUni; }
  // Whether the byte starts a two-byte character (never in a one-byte script).
  bool IsLeadByte(const uBYTE* byte, bool ansi) const;
  // -1 first byte of a two-byte character, 1 its second byte, 0 a one-byte character.
  sWORD GetByteType(const uBYTE* text, sLONG offset, bool ansi) const;

 private:
  sLONG fScript;
  uBYTE fTablesFlag;
  sWORD fBytesPerChar = 1;
  const uBYTE* fMacToUni;
  const uBYTE* fUniToMac;
  const uBYTE* fUniToAnsi;
  const uBYTE* fAnsiToUni;
  const uBYTE* fMacLeadFlags = nullptr;
  const uBYTE* fMacTrailFlags = nullptr;
  const uBYTE* fAnsiLeadFlags = nullptr;
  const uBYTE* fAnsiTrailFlags = nullptr;
};

}  // namespace oldbox
