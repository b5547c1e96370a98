#pragma once
#include "platform/fundus/ILocalizer.h"
#include "platform/fundus/VRefCountedImpl.h"

// Texts of the runtime's error codes (component 'QZRT'): the code table, else list 35 item
// (code - 1000) for codes above 999, else list 29 item code.
class VErrorLocalizer : public nexa::VRefCountedImpl<nexa::ILocalizer> {
 public:
  bool LocalizeErrorCode(nexa::VError error, nexa::VString& out) const override;
  bool LocalizeStringWithKey(const nexa::VString&, nexa::VString&) const override { return false; }
  bool LocalizeStringWithIndex(nexa::sLONG, nexa::sLONG, nexa::VString&) const override { return false; }
  nexa::sLONG GetLocalizationLanguage() const override { return 0; }
};
