#include "language/values/ArrayElementText.h"


#include "language/values/ArrayCells.h"
#include "language/values/ArrayElementRead.h"
#include "platform/pictor/VPicture.h"
#include "runtime/DateTimeText.h"
#include "runtime/DisplayFormats.h"
#include "runtime/LocalizedTexts.h"
#include "runtime/NumberText.h"

using nexa::sLONG;
using nexa::sLONG8;
using nexa::VString;

namespace {

// A number's text with the format text applied as a number format.
void FormatNumber(double value, const VString& defaultText, const VString& format, VDBLanguageContext* context,
                  VString& out) {
  out = defaultText;
  if (format.IsEmpty()) return;
  VString resolved(format);
  ResolveDisplayFormat(context, resolved, 5);
  RealToString(value, out, false);
  ApplyDisplayFormat(resolved, out, context, &value);
}

// The size of a picture or BLOB in bytes, or kilobytes from 10 KB on; negative: no data.
void FormatDataSize(sLONG8 size, VString& out) {
  if (size < 0) {
    out = "<NULL>";
    return;
  }
  bool kilobytes = size >= 10240;
  out.Clear();
  out.AppendLong8(kilobytes ? size / 1024 : size);
  VString format;
  GetLocalizedListString(kSizeFormatsList, kilobytes ? 13 : 12, format);
  ApplyDisplayFormatInContext(out, format);
}

void FormatBoolean(bool value, const VString& format, VString& out) {
  nexa::VIndex comma = format.FindRawString(VString(","));
  if (comma > 0) {
    if (value)
      format.GetSubString(1, comma - 1, out);
    else
      format.GetSubString(comma + 1, format.GetLength() - comma, out);
    return;
  }
  GetLocalizedListString(kBooleanWordsList, value ? 7 : 8, out);
}

}  // namespace

void FormatArrayElement(const ValueCell* array, sLONG index, VString& out, sLONG formatNumber,
                        const VString& formatText, VDBLanguageContext* context) {
  out.Clear();
  if (!IsArrayValueType(array->type) || index < 0 || index > ArrayLastStoredElement(array)) return;
  VString text;
  switch (array->type) {
    case VT_ARRAY_UNITEXT:
      TextPayloadToString(&UniTextElement(array, index), out);
      return;
    case VT_ARRAY_REAL: {
      double v = ReadArrayElement<double>(array, kRealElementWidth, index);
      text.FromReal(v);
      FormatNumber(v, text, formatText, context, out);
      return;
    }
    case VT_ARRAY_INTEGER:
    case VT_ARRAY_LONGINT: {
      sLONG v = array->type == VT_ARRAY_INTEGER ? ReadArrayElement<nexa::sWORD>(array, kIntegerElementWidth, index)
                                                : ReadArrayElement<sLONG>(array, kLongElementWidth, index);
      text.FromLong(v);
      FormatNumber(v, text, formatText, context, out);
      return;
    }
    case VT_ARRAY_LONG8: {
      sLONG8 v = ReadArrayElement<sLONG8>(array, kLong8ElementWidth, index);
      text.FromLong8(v);
      if (formatText.IsEmpty()) {
        out = text;
        return;
      }
      VString resolved(formatText);
      ResolveDisplayFormat(context, resolved, 5);
      double d = double(v);
      out = text;
      ApplyDisplayFormat(resolved, out, context, &d);
      return;
    }
    case VT_ARRAY_DATE:
      FormatDate(ReadArrayElement<DateRecord>(array, kDateElementWidth, index), 0, formatNumber, out);
      break;
    case VT_ARRAY_TIME:
      FormatTimeSeconds(ReadArrayElement<sLONG>(array, kTimeElementWidth, index), formatNumber, out);
      break;
    case VT_ARRAY_TEXT:
    case VT_ARRAY_STRING:
      GetTextElement(array, index, out);
      return;
    case VT_ARRAY_PICTURE: {
      const nexa::VPicture* picture = PictureElement(array, index);
      FormatDataSize(picture ? sLONG8(picture->GetDataSize()) : -1, out);
      return;
    }
    case VT_ARRAY_BLOB: {
      const BlobPayload& blob = BlobElement(array, index);
      FormatDataSize(blob.block ? sLONG8(blob.size) : -1, out);
      return;
    }
    case VT_ARRAY_BOOLEAN:
      FormatBoolean(GetBooleanElement(array, index), formatText, out);
      return;
    default:
      return;
  }
  // Dates and times: the format text is a text format.
  if (formatText.IsEmpty()) return;
  VString resolved(formatText);
  if (resolved[0] == kNamedFormatMarker) ResolveDisplayFormat(context, resolved, array->type == VT_ARRAY_DATE ? 4 : 11);
  ApplyTextFormat(out, resolved);
}
