#pragma once
// A bag's attributes as the values of a text's placeholders (VString::Format).
#include "platform/fundus/VString.h"
#include "platform/fundus/VValueBag.h"

namespace nexa {

class VBagFormatValues final : public IFormatValues {
 public:
  explicit VBagFormatValues(const VValueBag& bag) : fBag(bag) {}
  bool GetFormatValue(const VString& name, VString& out) const override {
    const VValueSingle* value = fBag.GetAttribute(name);
    if (!value) return false;
    value->GetString(out);
    return true;
  }

 private:
  const VValueBag& fBag;
};

}  // namespace nexa
