#include "legacy/toolbox/resources/VResourceFile.h"

#include "legacy/toolbox/strings/VString.h"

namespace oldbox {

void StripPercentCode(VString& text) {
  sLONG length = text.GetLength();
  for (sLONG i = 1; i <= length; ++i)
    if (text.GetCharAt(i) == '%') {
      if (i == length) return;
      text.Remove(1, i + 1 > length ? length : i + 1);
      return;
    }
}

}  // namespace oldbox
