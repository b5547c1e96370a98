#pragma once
#include "platform/fundus/VString.h"

namespace nexa {

// Gives texts for a component's error codes (and, for localizers that have them, keyed and
// indexed strings). Registered per component with VErrorBase::RegisterLocalizer.
class ILocalizer : public IRefCountable {
 public:
  virtual bool LocalizeErrorCode(VError error, VString& out) const = 0;
  virtual bool LocalizeStringWithKey(const VString& key, VString& out) const = 0;
  virtual bool LocalizeStringWithIndex(sLONG listID, sLONG index, VString& out) const = 0;
  virtual sLONG GetLocalizationLanguage() const = 0;

 protected:
  ~ILocalizer() override = default;
};

}  // namespace nexa
