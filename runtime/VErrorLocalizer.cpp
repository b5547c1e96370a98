#include "runtime/VErrorLocalizer.h"

#include "app/base/VQzLocalizationManager.h"
#include "runtime/QzErrorCodeTexts.h"

bool VErrorLocalizer::LocalizeErrorCode(nexa::VError error, nexa::VString& out) const {
  nexa::sLONG code = nexa::ErrorCode(error);
  if (!GetErrorCodeText(nexa::sWORD(code), out)) GetErrorCodeListText(code, out);
  return true;
}

void GetErrorCodeListText(nexa::sLONG code, nexa::VString& out) {
  if (code >= 9900 && code <= 9999)
    GetIndexedStringOrRef(49, code - 9899, out);
  else if (code > 999)
    GetIndexedStringOrRef(35, code - 1000, out);
  else
    GetIndexedStringOrRef(29, code, out);
}
