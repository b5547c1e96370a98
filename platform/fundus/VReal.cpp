#include "platform/fundus/VReal.h"

#include <charconv>
#include <cmath>

#include "platform/fundus/VString.h"

namespace nexa {

sLONG8 VReal::GetLong8() const {
  if (std::isnan(fValue)) return 0;
  if (fValue >= 9223372036854775807.0) return INT64_MAX;
  if (fValue <= -9223372036854775808.0) return INT64_MIN;
  return sLONG8(fValue);
}

void VReal::GetString(VString& out) const {
  out.Clear();
  out.AppendReal(fValue);
}

void VReal::RealToXMLString(Real value, VString& out) {
  if (std::isnan(value)) {
    out = "NaN";
  } else if (std::isinf(value)) {
    out = value < 0 ? "-INF" : "INF";
  } else {
    char buffer[64];
    auto r = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.FromUTF8(std::string_view(buffer, size_t(r.ptr - buffer)));
  }
}

}  // namespace nexa
