#include "platform/fundus/VReal.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

#include "platform/fundus/VString.h"

namespace nexa {

namespace {

// The shortest round-trip digits of a finite value, laid out as JavaScript numbers are:
// positional from 1e-6 to below 1e21, "d.ddde+x" outside.
template <class F>
std::string FormatShortest(F value) {
  if (value == 0) return "0";
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
  std::string sci(buf, r.ptr);  // [-]d[.ddd]e(+|-)xx
  std::string sign;
  if (sci[0] == '-') {
    sign = "-";
    sci.erase(0, 1);
  }
  size_t e = sci.find('e');
  int exponent = std::atoi(sci.c_str() + e + 1);
  std::string digits = sci.substr(0, e);
  if (digits.size() > 1) digits.erase(1, 1);  // the point
  int k = int(digits.size());
  int n = exponent + 1;  // position of the decimal point after the first digit run
  std::string out;
  if (k <= n && n <= 21) {
    out = digits + std::string(size_t(n - k), '0');
  } else if (0 < n && n <= 21) {
    out = digits.substr(0, size_t(n)) + "." + digits.substr(size_t(n));
  } else if (-6 < n && n <= 0) {
    out = "0." + std::string(size_t(-n), '0') + digits;
  } else {
    out = digits.substr(0, 1);
    if (k > 1) out += "." + digits.substr(1);
    out += (n - 1 < 0) ? "e-" : "e+";
    out += std::to_string(std::abs(n - 1));
  }
  return sign + out;
}

template <class F>
void FormatXML(F value, VString& out) {
  if (std::isnan(value))
    out = "NaN";
  else if (std::isinf(value))
    out = value < 0 ? "-INF" : "INF";
  else
    out.FromUTF8(FormatShortest(value));
}

}  // namespace

void VReal::RealToXMLString(Real value, VString& out) { FormatXML(value, out); }
void VReal::FloatToXMLString(float value, VString& out) { FormatXML(value, out); }

}  // namespace nexa
