#include "legacy/toolbox/intl/VIntlConverterData.h"

namespace oldbox {

VIntlConverterData::VIntlConverterData(sLONG script, const VConverterDescriptor& descriptor)
    : fScript(script),
      fTablesFlag(descriptor.fTablesFlag),
      fMacToUni(descriptor.fMacToUni),
      fUniToMac(descriptor.fUniToMac),
      fUniToAnsi(descriptor.fUniToAnsi),
      fAnsiToUni(descriptor.fAnsiToUni) {
  if (!fUniToMac) return;
  if (fTablesFlag == 1) {
    fBytesPerChar = sWORD((fUniToMac[8] << 8) | fUniToMac[9]);
    if (fBytesPerChar == 2) {
      fMacLeadFlags = fMacToUni ? fMacToUni + 12 : nullptr;
      fMacTrailFlags = fMacToUni ? fMacToUni + 268 : nullptr;
      fAnsiLeadFlags = fAnsiToUni ? fAnsiToUni + 12 : nullptr;
      fAnsiTrailFlags = fAnsiToUni ? fAnsiToUni + 268 : nullptr;
    }
  } else {
    // The range table starts with its character length, little-endian.
    fBytesPerChar = sWORD(fUniToMac[0] | (fUniToMac[1] << 8));
  }
}

bool VIntlConverterData::IsLeadByte(const uBYTE* byte, bool ansi) const {
  const uBYTE* flags = ansi ? fAnsiLeadFlags : fMacLeadFlags;
  return fBytesPerChar == 2 && flags && flags[*byte] != 0;
}

sWORD VIntlConverterData::GetByteType(const uBYTE* text, sLONG offset, bool ansi) const {
  if (fBytesPerChar != 2 || offset < 0) return 0;
  if (offset == 0) return IsLeadByte(text, ansi) ? -1 : 0;
  const uBYTE* trail = ansi ? fAnsiTrailFlags : fMacTrailFlags;
  if (!trail || trail[text[offset]] == 0) return 0;
  if (!IsLeadByte(text + offset, ansi) && !IsLeadByte(text + offset - 1, ansi)) return 0;
  sWORD type = 0;
  for (sLONG i = 0; i <= offset; ++i) {
    if (type == -1) {
      type = trail[text[i]] ? 1 : 0;
    } else {
      type = IsLeadByte(text + i, ansi) ? -1 : 0;
    }
  }
  return type;
}

}  // namespace oldbox
