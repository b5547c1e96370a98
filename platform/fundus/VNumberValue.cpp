#include "platform/fundus/VNumberValue.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <type_traits>

#include "platform/fundus/VReal.h"
#include "platform/fundus/VString.h"
#include "platform/fundus/VValueText.h"

namespace nexa {

namespace {

using valuetext::TrimmedUTF8;

template <class I>
I RealToInteger(Real r) {
  if (std::isnan(r)) return 0;
  if (r >= Real(std::numeric_limits<I>::max())) return std::numeric_limits<I>::max();
  if (r <= Real(std::numeric_limits<I>::min())) return std::numeric_limits<I>::min();
  return I(r);
}

template <class I, class T>
I ToInteger(T v) {
  if constexpr (std::is_floating_point_v<T>)
    return RealToInteger<I>(v);
  else
    return I(v);
}

// A number read at the start of a text: an integer when nothing but digits follows the sign.
struct NumberText {
  bool isInteger = false;
  sLONG8 integer = 0;
  Real real = 0;
  size_t length = 0;
};

bool ReadNumber(std::string_view s, NumberText& out) {
  size_t skipped = (!s.empty() && s[0] == '+') ? 1 : 0;  // from_chars refuses a plus sign
  const char* begin = s.data() + skipped;
  const char* end = s.data() + s.size();
  auto ri = std::from_chars(begin, end, out.integer);
  auto rd = std::from_chars(begin, end, out.real);
  if (rd.ec == std::errc::invalid_argument) return false;
  if (rd.ec == std::errc::result_out_of_range) {
    // from_chars leaves the value alone: take the limit the text points to.
    std::string copy(begin, rd.ptr);
    out.real = std::strtod(copy.c_str(), nullptr);
  }
  out.isInteger = ri.ec == std::errc() && ri.ptr == rd.ptr;
  out.length = size_t(rd.ptr - s.data());
  return true;
}

// XML Schema number texts: integers are digits with an optional sign; doubles may add a
// fraction and an exponent, or be one of the three special words.
bool ReadXMLNumber(std::string_view s, bool floating, NumberText& out) {
  if (floating) {
    if (s == "INF" || s == "+INF" || s == "-INF" || s == "NaN") {
      out.isInteger = false;
      out.real = s == "NaN" ? std::numeric_limits<Real>::quiet_NaN()
                            : (s[0] == '-' ? -HUGE_VAL : HUGE_VAL);
      return true;
    }
    if (s.find_first_not_of("+-.0123456789eE") != std::string_view::npos) return false;
  } else if (s.find_first_not_of("+-0123456789") != std::string_view::npos) {
    return false;
  }
  return ReadNumber(s, out) && out.length == s.size() && (floating || out.isInteger);
}

}  // namespace

template <class T, ValueKind K>
bool VNumberValue<T, K>::GetBoolean() const {
  return fValue != 0;
}

template <class T, ValueKind K>
sWORD VNumberValue<T, K>::GetWord() const {
  return ToInteger<sWORD>(fValue);
}

template <class T, ValueKind K>
sLONG VNumberValue<T, K>::GetLong() const {
  return ToInteger<sLONG>(fValue);
}

template <class T, ValueKind K>
sLONG8 VNumberValue<T, K>::GetLong8() const {
  return ToInteger<sLONG8>(fValue);
}

template <class T, ValueKind K>
Real VNumberValue<T, K>::GetReal() const {
  return Real(fValue);
}

template <class T, ValueKind K>
void VNumberValue<T, K>::GetString(VString& out) const {
  if constexpr (std::is_same_v<T, float>) {
    VReal::FloatToXMLString(fValue, out);
  } else if constexpr (std::is_floating_point_v<T>) {
    VReal::RealToXMLString(fValue, out);
  } else {
    out.Clear();
    out.AppendLong8(fValue);
  }
}

template <class T, ValueKind K>
void VNumberValue<T, K>::GetXMLString(VString& out, sLONG) const {
  GetString(out);
}

template <class T, ValueKind K>
void VNumberValue<T, K>::FromBoolean(bool v) {
  Set(v ? 1 : 0);
}

template <class T, ValueKind K>
void VNumberValue<T, K>::FromWord(sWORD v) {
  Set(T(v));
}

template <class T, ValueKind K>
void VNumberValue<T, K>::FromLong(sLONG v) {
  Set(T(v));
}

template <class T, ValueKind K>
void VNumberValue<T, K>::FromLong8(sLONG8 v) {
  Set(T(v));
}

template <class T, ValueKind K>
void VNumberValue<T, K>::FromReal(Real v) {
  if constexpr (std::is_floating_point_v<T>)
    Set(T(v));
  else
    Set(RealToInteger<T>(v));
}

template <class T, ValueKind K>
void VNumberValue<T, K>::FromString(const VString& v) {
  if (v.IsNull()) {
    SetNull(true);
    return;
  }
  NumberText number;
  if (!ReadNumber(TrimmedUTF8(v), number)) {
    Set(0);
  } else if (number.isInteger && !std::is_floating_point_v<T>) {
    FromLong8(number.integer);
  } else {
    FromReal(number.real);
  }
}

template <class T, ValueKind K>
bool VNumberValue<T, K>::FromXMLString(const VString& text) {
  NumberText number;
  if (!ReadXMLNumber(TrimmedUTF8(text), std::is_floating_point_v<T>, number)) {
    SetNull(true);
    return false;
  }
  if (number.isInteger && !std::is_floating_point_v<T>)
    FromLong8(number.integer);
  else
    FromReal(number.real);
  return true;
}

template <class T, ValueKind K>
bool VNumberValue<T, K>::FromValueSameKind(const VValue* other) {
  if (!IsSameKind(other)) return false;
  fValue = static_cast<const VNumberValue*>(other)->fValue;
  fIsNull = other->IsNull();
  return true;
}

template <class T, ValueKind K>
CompareResult VNumberValue<T, K>::CompareToSameKind(const VValue* other, bool) const {
  if (!IsSameKind(other)) return CR_UNRELEVANT;
  T b = static_cast<const VNumberValue*>(other)->fValue;
  if constexpr (std::is_floating_point_v<T>) {
    bool aNaN = std::isnan(fValue), bNaN = std::isnan(b);
    if (aNaN || bNaN) return aNaN == bNaN ? CR_EQUAL : (aNaN ? CR_SMALLER : CR_BIGGER);
  }
  return CompareValues(fValue, b);
}

template <class T, ValueKind K>
void VNumberValue<T, K>::Clear() {
  Set(0);
}

template <class T, ValueKind K>
VSize VNumberValue<T, K>::GetSpace() const {
  return sizeof(T);
}

template <class T, ValueKind K>
void* VNumberValue<T, K>::WriteToPtr(void* ptr) const {
  std::memcpy(ptr, &fValue, sizeof(T));
  return static_cast<char*>(ptr) + sizeof(T);
}

template <class T, ValueKind K>
const void* VNumberValue<T, K>::LoadFromPtr(const void* ptr) {
  std::memcpy(&fValue, ptr, sizeof(T));
  fIsNull = false;
  return static_cast<const char*>(ptr) + sizeof(T);
}

template class VNumberValue<sBYTE, VK_BYTE>;
template class VNumberValue<sWORD, VK_WORD>;
template class VNumberValue<sLONG, VK_LONG>;
template class VNumberValue<sLONG8, VK_LONG8>;
template class VNumberValue<Real, VK_REAL>;
template class VNumberValue<float, VK_FLOAT>;
template class VNumberValue<sLONG8, VK_TIME>;
template class VNumberValue<sLONG8, VK_DURATION>;

}  // namespace nexa
