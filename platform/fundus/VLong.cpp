#include "platform/fundus/VLong.h"

#include <cmath>

#include "platform/fundus/VString.h"

namespace nexa {

void VLong::GetString(VString& out) const {
  out.Clear();
  out.AppendLong(fValue);
}

void VLong::FromReal(Real v) {
  if (std::isnan(v))
    FromLong(0);
  else if (v >= 2147483647.0)
    FromLong(2147483647);
  else if (v <= -2147483648.0)
    FromLong(-2147483647 - 1);
  else
    FromLong(sLONG(v));
}

}  // namespace nexa
