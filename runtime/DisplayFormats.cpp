#include "runtime/DisplayFormats.h"

#include <algorithm>
#include <string>
#include <vector>

#include "legacy/compat/MacCharset.h"
#include "platform/fundus/VReal.h"
#include "runtime/DateTimeText.h"
#include "runtime/LanguageContextServices.h"
#include "runtime/LegacyUtilities.h"
#include "runtime/NumberText.h"

using nexa::sLONG;
using nexa::uLONG;
using nexa::UniChar;
using nexa::VString;

namespace {

using Text = std::u16string;
constexpr size_t npos = Text::npos;

bool IsPlaceholder(UniChar c) {
  return c == kBlankDigitPlaceholder || c == kZeroDigitPlaceholder || c == kSpaceDigitPlaceholder ||
         c == kStarDigitPlaceholder;
}
bool IsDigit(UniChar c) { return c >= u'0' && c <= u'9'; }

// Value types whose formats take the system's separators: undefined (any number) and the
// value cell's numeric types.
bool IsNumericFormatType(sLONG type) {
  return type == 1 || type == 5 || type == 8 || type == 9 || type == 25 || type == 35;
}

void AdaptSeparators(VString& format) {
  Text in(format.View()), out;
  UniChar decimal = GetSystemDecimalSeparator();
  UniChar thousands = GetSystemThousandsSeparator();
  for (size_t i = 0; i < in.size(); ++i) {
    UniChar c = in[i];
    bool anchored = i == 0 || Text(u" ;0#^*").find(in[i - 1]) != npos;
    if (c == u'.' && anchored) {
      out.push_back(decimal);
      size_t end = in.find(kFormatSectionSeparator, i + 1);
      if (end == npos) end = in.size();
      out.append(in, i + 1, end - i - 1);
      i = end - 1;
    } else if (c == u',' && anchored) {
      out.push_back(thousands);
    } else {
      out.push_back(c);
    }
  }
  format = VString(out);
}

void ApplySpecialFormat(const Text& format, VString& text, const double* value) {
  double v = value ? *value : ParseRealString(text, 0);
  if (format.size() == 1) {
    text.Clear();
  } else if (format.compare(1, 3, u"xml") == 0) {
    nexa::VReal::RealToXMLString(v, text);
  } else if (format[1] == u'/' && format.size() > 2 && IsDigit(format[2])) {
    FormatTimeSeconds(RoundRealToLong(v), format[2] - u'0', text);
  } else if (format[1] == u'$') {
    int digits = int(std::min<size_t>(format.size() - 2, 32));
    text = VString::Printf("$%0*X", digits, unsigned(RoundRealToLong(v)));
  } else if (format[1] == u'x' || format[1] == u'X') {
    text.FromHexLong(uLONG(RoundRealToLong(v)), true);
  } else {
    sLONG n = 0;
    for (size_t i = 1; i < format.size() && IsDigit(format[i]) && n < 100; ++i) n = n * 10 + (format[i] - u'0');
    if (n < 1) n = 3;
    if (n > 18) n = 18;
    text = VString::Printf("%.*e", int(n - 1), v);
  }
}

// Rounds a decimal text half up to `places` fraction digits, carrying into the integer digits.
void RoundDecimalText(Text& integer, Text& fraction, size_t places) {
  if (fraction.size() <= places) return;
  bool up = fraction[places] >= u'5' && fraction[places] <= u'9';
  fraction.resize(places);
  if (!up) return;
  for (size_t i = fraction.size(); i-- > 0;) {
    if (!IsDigit(fraction[i])) continue;
    if (fraction[i] != u'9') {
      ++fraction[i];
      return;
    }
    fraction[i] = u'0';
  }
  size_t firstDigit = npos;
  for (size_t i = integer.size(); i-- > 0;) {
    if (!IsDigit(integer[i])) continue;
    firstDigit = i;
    if (integer[i] != u'9') {
      ++integer[i];
      return;
    }
    integer[i] = u'0';
  }
  // Carried past the first digit (or there was none): a new leading 1 after any sign.
  size_t at = firstDigit != npos ? firstDigit : integer.size();
  integer.insert(at, 1, u'1');
}

// The placeholder engine on one section of a format.
class FormatEngine {
 public:
  FormatEngine(const Text& format, bool sections) : fFormat(format), fResult(format), fSections(sections) {
    fState.resize(format.size());
    for (size_t i = 0; i < format.size(); ++i) fState[i] = IsPlaceholder(format[i]) ? kUnfilled : kLiteral;
    fPoint = format.find(GetSystemDecimalSeparator());
    fIntegerEnd = fPoint == npos ? format.size() : fPoint;
  }

  Text Apply(const Text& text) {
    size_t split = text.find(GetSystemDecimalSeparator());
    Text integer = split == npos ? text : text.substr(0, split);
    Text fraction = split == npos ? Text() : text.substr(split + 1);
    RoundDecimalText(integer, fraction, CountFractionPlaceholders());
    // A negative value that rounds to zero shows no sign: "-0.00" reads as a different number.
    if (integer.find_first_of(u"123456789") == npos && fraction.find_first_of(u"123456789") == npos) {
      size_t minus = integer.find(u'-');
      if (minus != npos) integer.erase(minus, 1);
    }
    PlaceFraction(fraction);
    Text leftover = PlaceInteger(integer);
    FillFraction();
    FillInteger();
    bool overflow = leftover.find_first_not_of(u'-') != npos && fPlacedInteger;
    Text out;
    for (size_t i = 0; i < fResult.size(); ++i)
      if (fState[i] != kRemoved) out.push_back(overflow ? kFormatOverflowChar : fResult[i]);
    // A sign with no place left still shows.
    if (!overflow && leftover.find(u'-') != npos) out.insert(0, 1, u'-');
    return out;
  }

 private:
  enum State : uint8_t { kLiteral, kUnfilled, kFilled, kRemoved };

  bool Unfilled(size_t i, UniChar placeholder) const { return fState[i] == kUnfilled && fFormat[i] == placeholder; }

  size_t CountFractionPlaceholders() const {
    if (fPoint == npos) return 0;
    size_t n = 0;
    for (size_t i = fPoint + 1; i < fFormat.size(); ++i) n += fState[i] == kUnfilled;
    return n;
  }

  void PlaceFraction(const Text& fraction) {
    if (fPoint == npos) return;
    std::vector<size_t> placed;
    for (size_t i = fPoint + 1, k = 0; i < fFormat.size() && k < fraction.size(); ++i) {
      if (fState[i] != kUnfilled) continue;
      fResult[i] = fraction[k];
      fState[i] = kFilled;
      if (fraction[k] != u'0') fFractionAllZeros = false;
      placed.push_back(i);
      ++k;
    }
    if (!fFractionAllZeros) return;
    for (size_t i : placed) {
      fResult[i] = fFormat[i];
      fState[i] = kUnfilled;
    }
  }

  // Returns the characters that found no placeholder.
  Text PlaceInteger(const Text& integer) {
    size_t k = integer.size();
    size_t units = npos;
    bool nonZero = false;
    for (size_t i = fIntegerEnd; i-- > 0 && k > 0;) {
      if (fState[i] != kUnfilled) continue;
      UniChar c = integer[--k];
      fPlacedInteger = true;
      if (k == integer.size() - 1 && c == u'0') {
        units = i;  // its place is taken, the zero held back until a non-zero digit comes
        continue;
      }
      fResult[i] = c;
      fState[i] = kFilled;
      if (c >= u'1' && c <= u'9') nonZero = true;
    }
    if (units != npos && nonZero) {
      fResult[units] = u'0';
      fState[units] = kFilled;
    }
    return integer.substr(0, k);
  }

  void FillSpan(size_t first, size_t last, UniChar fill) {
    for (size_t i = first; i <= last; ++i) {
      if (fState[i] == kRemoved) continue;
      fResult[i] = fill;
      fState[i] = kFilled;
    }
  }

  // First and last unfilled position of a placeholder in [from, to).
  bool FindUnfilled(UniChar placeholder, size_t from, size_t to, size_t& first, size_t& last) const {
    first = last = npos;
    for (size_t i = from; i < to; ++i) {
      if (!Unfilled(i, placeholder)) continue;
      if (first == npos) first = i;
      last = i;
    }
    return first != npos;
  }

  void FillFraction() {
    if (fPoint == npos) return;
    size_t from = fPoint + 1, to = fFormat.size(), first, last;
    if (FindUnfilled(kStarDigitPlaceholder, from, to, first, last)) FillSpan(first, last, kStarDigitPlaceholder);
    if (FindUnfilled(kSpaceDigitPlaceholder, from, to, first, last))
      FillSpan(fFractionAllZeros ? fPoint : first, last, kFormatFillChar);
    if (FindUnfilled(kBlankDigitPlaceholder, from, to, first, last)) {
      if (fFractionAllZeros && first == fPoint + 1 && fState[fPoint] != kFilled) first = fPoint;
      for (size_t i = first; i <= last; ++i) fState[i] = kRemoved;
    }
  }

  // The end (exclusive) of a span extended over non-digits up to the first digit.
  size_t ExtendOverNonDigits(size_t end) const {
    while (end < fIntegerEnd && (fState[end] == kRemoved || !IsDigit(fResult[end]))) ++end;
    return end;
  }

  bool SignIn(size_t from, size_t to) const {
    for (size_t i = from; i < to; ++i)
      if (fState[i] != kRemoved && fResult[i] == u'-') return true;
    return false;
  }

  void FillInteger() {
    size_t first, last;
    for (UniChar placeholder : {kStarDigitPlaceholder, kSpaceDigitPlaceholder}) {
      if (!FindUnfilled(placeholder, 0, fIntegerEnd, first, last)) continue;
      size_t end = ExtendOverNonDigits(last + 1);
      bool sign = !fSections && SignIn(last + 1, end);
      FillSpan(first, end - 1, placeholder == kStarDigitPlaceholder ? kStarDigitPlaceholder : kFormatFillChar);
      if (sign) fResult[end - 1] = u'-';
    }
    if (!FindUnfilled(kBlankDigitPlaceholder, 0, fIntegerEnd, first, last)) {
      if (fSections) return;
      first = npos;
      for (size_t i = 0; i < fIntegerEnd && first == npos; ++i)
        if (fState[i] == kFilled && fResult[i] == u'-') first = i;
      if (first == npos) return;
    }
    size_t end = ExtendOverNonDigits(first + 1);
    bool sign = SignIn(first, end);
    for (size_t i = first; i < end; ++i) fState[i] = kRemoved;
    if (sign) {
      fResult[first] = u'-';
      fState[first] = kFilled;
    }
  }

  const Text fFormat;
  Text fResult;
  std::vector<State> fState;
  bool fSections;
  size_t fPoint;
  size_t fIntegerEnd;
  bool fFractionAllZeros = true;
  bool fPlacedInteger = false;
};

VString FromPString(const uint8_t* pstring) {
  VString s;
  MacStringToVString(pstring + 1, pstring[0], s);
  return s;
}

}  // namespace

void ResolveDisplayFormat(VDBLanguageContext* context, VString& format, sLONG valueType) {
  if (format.IsEmpty() || format[0] < 32) return;
  if (format.GetLength() > 1 && format[0] == kNamedFormatMarker) {
    VString name = format.GetSubString(2, format.GetLength() - 1);
    if (!FindNamedFormat(context, name, format)) format.Clear();
  }
  AdaptFormatToContext(context, format);
  if (IsNumericFormatType(valueType) && UsesSystemSeparatorsInFormats(context)) AdaptSeparators(format);
}

bool NormalizeBuiltInFormat(uint8_t* format, sLONG kind) {
  if (format[0] == 1 && format[1] < 32) {
    uint8_t code = format[1], index, recordKind;
    if (code >= 16) {
      recordKind = kPictureFormatKind, index = uint8_t(code - 16);
    } else if (code <= 8) {
      recordKind = kDateFormatKind, index = code;
    } else {
      recordKind = kTimeFormatKind, index = code == 14 ? 8 : uint8_t(code - 8);
    }
    format[0] = 4, format[1] = 0, format[2] = 0, format[3] = index, format[4] = recordKind;
  }
  if (format[0] != 4 || format[1] != 0) return false;
  if ((kind == kPictureFormatKind || kind == kDateFormatKind || kind == kTimeFormatKind) && format[4] != kind) {
    format[4] = uint8_t(kind);
    if (kind == kTimeFormatKind && format[3] == 6) format[3] = 8;
  }
  return true;
}

void ApplyTextFormat(VString& value, const VString& format) {
  if (value.IsEmpty() || format.IsEmpty()) return;
  Text result(format.View());
  std::vector<bool> filled(result.size(), false);
  sLONG k = value.GetLength();
  for (size_t i = result.size(); i-- > 0 && k > 0;) {
    if (!IsPlaceholder(result[i])) continue;
    result[i] = value[--k];
    filled[i] = true;
  }
  size_t first = npos, last = npos;
  for (size_t i = 0; i < result.size(); ++i) {
    if (filled[i] || result[i] != kBlankDigitPlaceholder) continue;
    if (first == npos) first = i;
    last = i;
  }
  if (first != npos) result.erase(first, last - first + 1);
  value = VString(result);
}

void ApplyDisplayFormat(const VString& formatIn, VString& text, VDBLanguageContext* context, const double* value) {
  VString format(formatIn);
  if (format.GetLength() == 1 && format[0] < 32) format.Clear();
  if (!format.IsEmpty() && format[0] == kNamedFormatMarker) {
    if (CountNamedFormats(context) > 0)
      ResolveDisplayFormat(context, format, 5);
    else
      format.Clear();
  }
  if (!format.IsEmpty() && format[0] == kSpecialFormatMarker) {
    ApplySpecialFormat(Text(format.View()), text, value);
    return;
  }

  Text t(text.View());
  size_t exponent = t.find_first_of(u"eE");
  if (exponent != npos) {
    if (exponent + 1 < t.size() && t[exponent + 1] == u'-' && !format.IsEmpty()) {
      t = u"0";
    } else {
      return;
    }
  }
  if (format.IsEmpty()) return;

  Text f(format.View());
  size_t first = f.find(kFormatSectionSeparator);
  bool sections = first != npos;
  if (sections) {
    size_t second = f.find(kFormatSectionSeparator, first + 1);
    if (second != npos) {
      if (t == u"0") {
        text = VString(std::u16string_view(f).substr(second + 1));
        return;
      }
      f.resize(second);
    }
    size_t minus = t.find(u'-');
    if (minus == npos) {
      f.resize(first);
    } else {
      t.erase(minus, 1);
      f.erase(0, first + 1);
    }
  }
  text = VString(FormatEngine(f, sections).Apply(t));
}

void ApplyDisplayFormatInContext(VString& text, const VString& format, const double* value) {
  ApplyDisplayFormat(format, text, GetCurrentLanguageContext(), value);
}

void ApplyDisplayFormatInContext(VDBLanguageContext* context, VString& text, const VString& format,
                                 const double* value) {
  ApplyDisplayFormat(format, text, context, value);
}

void ApplyFormatToPString(uint8_t* text256, const uint8_t* format) {
  VString text = FromPString(text256);
  ApplyDisplayFormat(FromPString(format), text, GetCurrentLanguageContext());
  VStringToMacString(text, text256, 256);
}

void ResolveFormatText(VString& out, const VString& format) {
  out.Clear();
  if (CountNamedFormats(nullptr) <= 0) return;
  out = format;
  ResolveDisplayFormat(GetCurrentLanguageContext(), out, 5);
}

void ResolveFormatPString(uint8_t* out256, const uint8_t* format) {
  VString resolved;
  ResolveFormatText(resolved, FromPString(format));
  VStringToMacString(resolved, out256, 256);
}

void ResolveFormatInPlace(VDBLanguageContext* context, uint8_t* format81, sLONG valueType) {
  if (format81[0] == 0 || format81[1] < 32) return;
  VString format = FromPString(format81);
  ResolveDisplayFormat(context, format, valueType);
  VStringToMacString(format, format81, 81);
}

sLONG GetNumericFormatListId() { return UsesSystemSeparatorsInFormats(nullptr) ? 82 : 74; }
