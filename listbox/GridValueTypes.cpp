#include "listbox/GridValueTypes.h"

#include "language/values/ValueCell.h"
#include "platform/fundus/VValue.h"

using namespace nexa;

uint8_t ParseVariableName(const VString& text, VString& outName) {
  if (text.GetLength() >= 1 && text[0] == 0x25CA) {
    outName = text.GetSubString(2, text.GetLength() - 1);
    return kGridScopeInterprocess;
  }
  if (text.GetLength() >= 2 && text[0] == u'<' && text[1] == u'>') {
    outName = text.GetSubString(3, text.GetLength() - 2);
    return kGridScopeInterprocess;
  }
  if (text.GetLength() >= 1 && text[0] == u'$') {
    outName = text.GetSubString(2, text.GetLength() - 1);
    return kGridScopeLocal;
  }
  outName = text;
  return kGridScopeProcess;
}

VString QualifiedVariableName(const VString& name, uint8_t scope) {
  VString out;
  if (scope == kGridScopeInterprocess) out = "<>";
  if (scope == kGridScopeLocal) out = "$";
  out.AppendString(name);
  return out;
}

uint8_t GridValueTypeFromSetting(sLONG setting) {
  switch (setting) {
    case 1: return VT_FIXED_STRING;
    case 2: return VT_TEXT;
    case 3: return VT_REAL;
    case 4: return VT_DATE;
    case 5: return VT_TIME;
    case 6: return VT_PICTURE;
    case 7: return VT_BOOLEAN;
    default: return VT_UNDEFINED;
  }
}

uint8_t GridSettingFromValueType(uint8_t type) {
  switch (type) {
    case 0: case 21: case 24: return 1;
    case 1: case 8: case 9: case 14: case 15: case 16: case 25: case 26: return 3;
    case 2: case 18: case 33: case 34: return 2;
    case 3: case 10: case 19: return 6;
    case 4: case 17: return 4;
    case 6: case 22: return 7;
    case 11: case 32: return 5;
    default: return 0;
  }
}

sWORD GridValueKindOfType(uint8_t type) {
  switch (type) {
    case 0: case 2: case 18: case 21: case 24: case 33: case 34: return VK_STRING;
    case 1: case 14: return VK_REAL;
    case 3: case 10: case 19: return VK_IMAGE;
    case 4: case 17: return VK_TIME;
    case 6: case 22: return VK_BOOLEAN;
    case 8: case 15: return VK_WORD;
    case 9: case 16: return VK_LONG;
    case 11: case 32: return VK_DURATION;
    case 25: case 26: return VK_LONG8;
    case 30: case 31: return VK_BLOB;
    default: return VK_EMPTY;
  }
}
