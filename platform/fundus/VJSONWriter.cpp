#include "platform/fundus/VJSONWriter.h"

#include <algorithm>
#include <cmath>

#include "platform/fundus/VReal.h"

namespace nexa {

namespace {

void AppendAscii(std::u16string& out, const char* text) {
  while (*text) out.push_back(char16_t(*text++));
}

void AppendQuoted(std::u16string& out, std::u16string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  out.push_back(u'"');
  for (size_t i = 0; i < text.size(); ++i) {
    char16_t c = text[i];
    switch (c) {
      case u'"': AppendAscii(out, "\\\""); continue;
      case u'\\': AppendAscii(out, "\\\\"); continue;
      case u'\b': AppendAscii(out, "\\b"); continue;
      case u'\f': AppendAscii(out, "\\f"); continue;
      case u'\n': AppendAscii(out, "\\n"); continue;
      case u'\r': AppendAscii(out, "\\r"); continue;
      case u'\t': AppendAscii(out, "\\t"); continue;
      default: break;
    }
    bool high = c >= 0xD800 && c <= 0xDBFF, low = c >= 0xDC00 && c <= 0xDFFF;
    bool paired = high && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF;
    if (c < 0x20 || (low) || (high && !paired)) {
      AppendAscii(out, "\\u");
      for (int shift = 12; shift >= 0; shift -= 4) out.push_back(char16_t(kHex[(c >> shift) & 15]));
      continue;
    }
    out.push_back(c);
    if (paired) out.push_back(text[++i]);
  }
  out.push_back(u'"');
}

void AppendNumber(std::u16string& out, Real number) {
  if (!std::isfinite(number)) return AppendAscii(out, VJSONWriter::sNullString);
  VString text;
  VReal::RealToXMLString(number, text);
  out.append(text.View());
}

}  // namespace

VJSONWriter::VJSONWriter(sLONG options) : fOptions(options) {}
VJSONWriter::~VJSONWriter() = default;

void VJSONWriter::IncrementLevel() {
  ++fLevel;
  if (fOptions & kJSONWrite_Indent) fIndent = VString(u"\n" + std::u16string(size_t(fLevel), u'\t'));
}

void VJSONWriter::DecrementLevel() {
  if (fLevel > 0) --fLevel;
  if (fOptions & kJSONWrite_Indent) fIndent = VString(u"\n" + std::u16string(size_t(fLevel), u'\t'));
}

void VJSONWriter::AppendIndent(std::u16string& out) const { out.append(fIndent.View()); }

VError VJSONWriter::Enter(const void* container) {
  if (std::find(fOpen.begin(), fOpen.end(), container) != fOpen.end()) return VE_JSON_CYCLE;
  if (sLONG(fOpen.size()) >= kJSONMaxDepth) return VE_JSON_TOO_DEEP;
  fOpen.push_back(container);
  return VE_OK;
}

void VJSONWriter::Leave() { fOpen.pop_back(); }

VError VJSONWriter::StringifyValue(const VJSONValue& value, VString& out) {
  std::u16string text;
  VError err = Write(value, text, true);
  out = err == VE_OK ? VString(std::u16string_view(text)) : VString();
  return err;
}

VError VJSONWriter::StringifyObject(const VJSONObject* object, VString& out) {
  return StringifyValue(VJSONValue(const_cast<VJSONObject*>(object)), out);
}

VError VJSONWriter::StringifyArray(const VJSONArray* array, VString& out) {
  return StringifyValue(VJSONValue(const_cast<VJSONArray*>(array)), out);
}

void VJSONWriter::StringifyString(const VString& text, VString& out) {
  std::u16string quoted;
  AppendQuoted(quoted, text.View());
  out = VString(std::u16string_view(quoted));
}

void VJSONWriter::StringifyNumber(Real number, VString& out) {
  std::u16string text;
  AppendNumber(text, number);
  out = VString(std::u16string_view(text));
}

VError VJSONWriter::Write(const VJSONValue& value, std::u16string& out, bool topLevel) {
  switch (value.GetType()) {
    case JSON_undefined:
      if (!topLevel) AppendAscii(out, sNullString);
      return VE_OK;
    case JSON_null:
      AppendAscii(out, sNullString);
      return VE_OK;
    case JSON_true:
      AppendAscii(out, sTrueString);
      return VE_OK;
    case JSON_false:
      AppendAscii(out, sFalseString);
      return VE_OK;
    case JSON_number:
      AppendNumber(out, value.GetNumber());
      return VE_OK;
    case JSON_string:
      if (topLevel && !(fOptions & kJSONWrite_QuoteStrings))
        out.append(value.GetString().View());
      else
        AppendQuoted(out, value.GetString().View());
      return VE_OK;
    case JSON_object:
      return WriteObject(value.GetObject(), out);
    case JSON_array:
      return WriteArray(value.GetArray(), out);
  }
  return VE_OK;
}

VError VJSONWriter::WriteObject(const VJSONObject* object, std::u16string& out) {
  VError err = Enter(object);
  if (err != VE_OK) return err;
  VString own;
  if (object->DoStringify(own, *this, err)) {
    Leave();
    if (err == VE_OK) out.append(own.View());
    return err;
  }
  out.push_back(u'{');
  IncrementLevel();
  bool first = true;
  for (sLONG i = 0; i < object->GetPropertyCount() && err == VE_OK; ++i) {
    const VJSONValue& value = object->GetNthValue(i);
    if (value.IsUndefined()) continue;
    if (!first) out.push_back(u',');
    first = false;
    AppendIndent(out);
    AppendQuoted(out, object->GetNthName(i).View());
    out.push_back(u':');
    if (fOptions & kJSONWrite_Indent) out.push_back(u' ');
    err = Write(value, out, false);
  }
  DecrementLevel();
  if (!first) AppendIndent(out);
  out.push_back(u'}');
  Leave();
  return err;
}

VError VJSONWriter::WriteArray(const VJSONArray* array, std::u16string& out) {
  VError err = Enter(array);
  if (err != VE_OK) return err;
  out.push_back(u'[');
  IncrementLevel();
  for (sLONG i = 0; i < array->GetCount() && err == VE_OK; ++i) {
    if (i > 0) out.push_back(u',');
    AppendIndent(out);
    err = Write(array->GetNth(i), out, false);
  }
  DecrementLevel();
  if (array->GetCount() > 0) AppendIndent(out);
  out.push_back(u']');
  Leave();
  return err;
}

}  // namespace nexa
