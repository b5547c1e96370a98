#include "app/VXmlKeyboardMapping.h"

using nexa::sLONG;
using nexa::VString;

namespace {
const char* const kKeyboardItemNames[] = {"DialectCode", "DialectName", "MappingMode", "KeyboardID", "KeyboardName",
                                          "InputSourceID"};
}

bool VXmlKeyboardMapping::GetItemName(sLONG index, VString& outName) const {
  if (index < 1 || index > 6) return false;
  outName = VString(kKeyboardItemNames[index - 1]);
  return true;
}

void VXmlKeyboardMapping::GetItemValue(sLONG index, VString& outValue) const {
  switch (index) {
    case 1: outValue.FromLong(fDialectCode); return;
    case 2: outValue = fDialectName; return;
    case 3:
      if (fMappingMode == kNone) outValue = VString("None");
      else if (fMappingMode == kByName) outValue = VString("By Name");
      else if (fMappingMode == kById) outValue = VString("By ID");
      return;
    case 4: outValue.FromLong(fKeyboardID); return;
    case 5: outValue = fKeyboardName; return;
    case 6: outValue = fInputSourceID; return;
    default: return;
  }
}

void VXmlKeyboardMapping::SetItemValue(sLONG index, const VString& value) {
  switch (index) {
    case 1: fDialectCode = value.GetLong(); return;
    case 2: fDialectName = value; return;
    case 3:
      fMappingMode = value.EqualToString(VString("By Name")) ? kByName
                     : value.EqualToString(VString("By ID")) ? kById
                                                             : kNone;
      return;
    case 4: fKeyboardID = value.GetLong(); return;
    case 5: fKeyboardName = value; return;
    case 6: fInputSourceID = value; return;
    default: return;
  }
}
