#include "runtime/VErrorLocalizer.h"

#include "app/base/VQzLocalizationManager.h"
#include "runtime/QzErrorCodeTexts.h"

bool VErrorLocalizer::LocalizeErrorCode(nexa::VError error, nexa::VString& out) const {
  nexa::sLONG code = nexa::ErrorCode(error);
  if (GetErrorCodeText(nexa::sWORD(code), out)) return true;
  if (code > 999)
    GetIndexedStringOrRef(35, code - 1000, out);
  else
    GetIndexedStringOrRef(29, code, out);
  return true;
}
