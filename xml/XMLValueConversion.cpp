#include "xml/XMLValueConversion.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "language/values/ValueCell.h"
#include "language/values/ValueConversions.h"

using nexa::VString;

namespace {

VString Ascii(const std::string& text) { return VString(text.c_str()); }

std::string RealToXMLString(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "INF" : "-INF";
  char buffer[64];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

std::string TwoDigits(int value) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%02d", value);
  return buffer;
}

std::string DateText(const DateRecord& date, nexa::sLONG form) {
  if (form < 1 || form > 5) return "0000-00-00T00:00:00Z";
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", int(date.year), int(date.month), int(date.day));
  std::string text = buffer;
  switch (form) {
    case 1: return text;
    case 2:
    case 3: return text + "T00:00:00";
    default: return text + "T00:00:00Z";
  }
}

std::string TimeText(nexa::sLONG seconds, nexa::sLONG form) {
  if (form < 1 || form > 5) return "0000-00-00T00:00:00Z";
  bool negative = seconds < 0;
  long long total = negative ? -(long long)seconds : seconds;
  int hours = int(total / 3600), minutes = int(total / 60 % 60), secs = int(total % 60);
  if (form == 2 || form == 4) {
    std::string text = negative ? "-PT" : "PT";
    text += std::to_string(hours) + "H" + std::to_string(minutes) + "M" + std::to_string(secs) + "S";
    return text;
  }
  return TwoDigits(hours % 24) + ":" + TwoDigits(minutes) + ":" + TwoDigits(secs);
}

bool BlobText(const ValueCell* cell, VString& out, bool prefixAllowed, const VXMLSettings& settings, bool asUTF8) {
  const char* bytes = cell->u.blob.block ? *cell->u.blob.block : nullptr;
  size_t size = bytes ? cell->u.blob.size : 0;
  out.Clear();
  if (size == 0) return true;
  if (asUTF8) {
    out.FromUTF8(std::string_view(bytes, size));
    return true;
  }
  VString encoded;
  encoded.EncodeBase64(bytes, size);
  if (prefixAllowed && settings.binaryPrefix) out = VString("data:;base64,");
  out.AppendString(encoded);
  return true;
}

// From the last character back: digits and an optional leading "-". False when another
// character stops the reading.
bool ReadWholeInteger(const std::string& text, long long& out) {
  long long value = 0, scale = 1;
  for (size_t i = text.size(); i-- > 0;) {
    char c = text[i];
    if (c >= '0' && c <= '9') {
      value += (c - '0') * scale;
      scale *= 10;
      if (scale > 1000000000000000000LL) return false;
    } else if (c == '-' && i == 0) {
      value = -value;
    } else {
      return false;
    }
  }
  out = value;
  return true;
}

// "YYYY-MM-DD..." of an XML date or date-time; the zone is dropped, not applied.
bool ReadXMLDate(const std::string& text, DateRecord& out) {
  int year = 0, month = 0, day = 0;
  bool negative = !text.empty() && text[0] == '-';
  if (std::sscanf(text.c_str() + (negative ? 1 : 0), "%d-%d-%d", &year, &month, &day) != 3) return false;
  out.year = nexa::sWORD(negative ? -year : year);
  out.month = nexa::sWORD(month);
  out.day = nexa::sWORD(day);
  return true;
}

// "PnDTnHnMnS" in whole seconds.
bool ReadXMLDuration(const std::string& text, nexa::sLONG& out) {
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && text[i] == '-') negative = true, ++i;
  if (i >= text.size() || text[i] != 'P') return false;
  ++i;
  double total = 0;
  bool inTime = false;
  while (i < text.size()) {
    if (text[i] == 'T') {
      inTime = true;
      ++i;
      continue;
    }
    char* end = nullptr;
    double number = std::strtod(text.c_str() + i, &end);
    if (end == text.c_str() + i || !*end) return false;
    char unit = *end;
    i = size_t(end - text.c_str()) + 1;
    if (unit == 'D') total += number * 86400;
    else if (unit == 'H' && inTime) total += number * 3600;
    else if (unit == 'M' && inTime) total += number * 60;
    else if (unit == 'S' && inTime) total += number;
    else if (unit == 'Y') total += number * 365 * 86400;
    else if (unit == 'M') total += number * 30 * 86400;
    else return false;
  }
  out = nexa::sLONG(negative ? -total : total);
  return true;
}

// "HH:MM:SS" of a time or of the time part of a date-time.
nexa::sLONG ReadTimeOfDay(const std::string& text) {
  size_t t = text.find('T');
  std::string part = t == std::string::npos ? text : text.substr(t + 1);
  int h = 0, m = 0, s = 0;
  std::sscanf(part.c_str(), "%d:%d:%d", &h, &m, &s);
  return h * 3600 + m * 60 + s;
}

bool EqualsWord(const VString& text, const char* word) { return text.EqualToString(VString(word), false); }

}  // namespace

bool ValueToXMLText(const ValueCell* cell, VString& out, bool prefixAllowed, const VXMLSettings& settings,
                    bool blobAsUTF8) {
  if (!cell) return false;
  uint8_t type = cell->type;
  if (IsTextValueType(type)) return TextCellToString(cell, out);
  switch (type) {
    case VT_REAL: out = Ascii(RealToXMLString(cell->u.real)); return true;
    case VT_INTEGER: out = Ascii(std::to_string(cell->u.integer)); return true;
    case VT_LONGINT: out = Ascii(std::to_string(cell->u.longint)); return true;
    case VT_BOOLEAN: out = VString(cell->u.boolean ? "true" : "false"); return true;
    case VT_DATE: out = Ascii(DateText(cell->u.date, settings.dateForm)); return true;
    case VT_TIME: out = Ascii(TimeText(cell->u.time, settings.timeForm)); return true;
    case VT_PICTURE: out.Clear(); return true;
    case VT_BLOB: return BlobText(cell, out, prefixAllowed, settings, blobAsUTF8);
    default: return false;
  }
}

bool XMLTextToCell(const VString& text, uint8_t targetType, ValueCell* out) {
  out->type = VT_UNDEFINED;
  std::string utf8 = text.ToUTF8();
  if (IsTextValueType(targetType) || targetType == VT_UNDEFINED || targetType == VT_UNTYPED) {
    StringToTextCell(text, out);
    return true;
  }
  switch (targetType) {
    case VT_REAL:
    case VT_INTEGER:
    case VT_LONGINT:
    case VT_LONG8: {
      long long whole = 0;
      double value = 0;
      if (ReadWholeInteger(utf8, whole)) {
        // "-0" is the negative zero a real exports as.
        value = whole == 0 && !utf8.empty() && utf8[0] == '-' ? -0.0 : double(whole);
      } else {
        std::string copy = utf8;
        for (char& c : copy)
          if (c == ',') c = '.';
        value = std::strtod(copy.c_str(), nullptr);
      }
      out->type = VT_REAL;
      out->u.real = value;
      return true;
    }
    case VT_DATE: {
      DateRecord date{0, 0, 0};
      if (utf8.find('/') == std::string::npos) ReadXMLDate(utf8, date);
      out->type = VT_DATE;
      out->u.date = date;
      return true;
    }
    case VT_BOOLEAN:
      out->type = VT_BOOLEAN;
      out->u.boolean = EqualsWord(text, "true") || EqualsWord(text, "1") || EqualsWord(text, "vrai");
      return true;
    case VT_TIME: {
      nexa::sLONG seconds = 0;
      if (!utf8.empty() && (utf8[0] == 'P' || utf8.find(':') == std::string::npos))
        ReadXMLDuration(utf8, seconds);
      else
        seconds = ReadTimeOfDay(utf8);
      out->type = VT_TIME;
      out->u.time = seconds;
      return true;
    }
    case VT_BLOB: {
      std::vector<char> bytes;
      size_t comma = utf8.find(',');
      VString encoded = comma == std::string::npos ? text : VString(utf8.substr(comma + 1).c_str());
      if (!utf8.empty() && !encoded.DecodeBase64(bytes)) {
        // Not Base64: the text itself, as a zero-terminated UTF-8 string.
        bytes.assign(utf8.begin(), utf8.end());
        bytes.push_back(0);
      }
      std::memset(out, 0, sizeof *out);
      out->type = VT_BLOB;
      if (SetBlobSize(out, nexa::sLONG(bytes.size()), false, 0) != 0) {
        ClearValueCell(out);
        return false;
      }
      if (!bytes.empty()) std::memcpy(*out->u.blob.block, bytes.data(), bytes.size());
      return true;
    }
    default:
      return false;
  }
}
