#include "platform/tagwork/XMLValue.h"

#include "platform/fundus/VBoolean.h"
#include "platform/fundus/VLong.h"
#include "platform/fundus/VLong8.h"
#include "platform/fundus/VReal.h"

namespace nexa {

VValueSingle* ParseXMLValue(const VString& text) {
  const std::u16string_view view = text.View();
  const bool integral = !view.empty() && view.find_first_not_of(u"+-0123456789") ==
                                             std::u16string_view::npos;
  if (integral) {
    VLong8 wide;
    if (wide.FromXMLString(text)) {
      const sLONG8 v = wide.Get();
      if (v >= INT32_MIN && v <= INT32_MAX) return new VLong(sLONG(v));
      return new VLong8(v);
    }
  }
  VReal real;
  if (!view.empty() && real.FromXMLString(text)) return new VReal(real.Get());
  if (view == u"true") return new VBoolean(true);
  if (view == u"false") return new VBoolean(false);
  return new VString(text);
}

}  // namespace nexa
