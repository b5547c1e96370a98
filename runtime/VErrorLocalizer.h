#pragma once
#include "platform/fundus/ILocalizer.h"
#include "platform/fundus/VRefCountedImpl.h"

// The list item of a language error code: the ODBC commands' codes 9900 to 9999 in list 49
// (9900 its first), other codes above 999 in list 35 (code - 1000), the rest in list 29.
void GetErrorCodeListText(nexa::sLONG code, nexa::VString& out);

// Texts of the runtime's error codes (component 'QZRT'): the code table, else the code's list
// item.
class VErrorLocalizer : public nexa::VRefCountedImpl<nexa::ILocalizer> {
 public:
  bool LocalizeErrorCode(nexa::VError error, nexa::VString& out) const override;
  bool LocalizeStringWithKey(const nexa::VString&, nexa::VString&) const override { return false; }
  bool LocalizeStringWithIndex(nexa::sLONG, nexa::sLONG, nexa::VString&) const override { return false; }
  nexa::sLONG GetLocalizationLanguage() const override { return 0; }
};
