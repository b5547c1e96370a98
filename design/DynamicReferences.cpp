#include "design/DynamicReferences.h"

#include <unicode/uchar.h>

#include "database/TableProxyHelpers.h"
#include "database/VDBBaseContext.h"
#include "database/VDBQzTableProxy.h"
#include "database/VDBTableContext.h"
#include "database/VDataSource_field.h"
#include "language/interpreter/VDBLanguageContext.h"
#include "language/interpreter/VDataSource_variable.h"
#include "language/values/ValueConversions.h"
#include "platform/fundus/VObject.h"
#include "runtime/VQzLegacyGlobals.h"

using nexa::sLONG;
using nexa::UniChar;
using nexa::VString;

namespace {

// Names of tables, fields and variables: letters, digits, underscores and inner blanks.
bool IsNameText(const VString& text) {
  if (text.IsEmpty()) return false;
  for (sLONG i = 0; i < text.GetLength(); ++i) {
    const UniChar c = text[i];
    if (!(u_isalnum(UChar32(c)) || c == u'_' || c == u' ')) return false;
  }
  return text[0] != u' ' && text[text.GetLength() - 1] != u' ';
}

VString TrimmedReference(const VString& text) {
  sLONG first = 0, end = text.GetLength();
  while (first < end && text[first] == u' ') ++first;
  while (end > first && text[end - 1] == u' ') --end;
  return text.GetSubString(first + 1, end - first);
}

// The data source of what a reference names; null when it names nothing it may read.
VDataSource* NewNamedSource(VDBLanguageContext* context, const VString& name, VDBQzTableProxy* table) {
  VDBBaseContext* base = context ? context->GetBaseContext() : nullptr;
  auto fieldSource = [&](sLONG tableNumber, VDBQzTableProxy* proxy, const VString& field) -> VDataSource* {
    const sLONG number = proxy && IsNameText(field) ? FindFieldNumber(proxy, field) : 0;
    VDBTableContext* tableContext = number > 0 && base ? base->GetTableContextByNumber(tableNumber, true) : nullptr;
    return tableContext ? new VDataSource_field(tableContext, number, 0) : nullptr;
  };
  if (!name.IsEmpty() && name[0] == u'[') {
    const sLONG close = name.FindRawString(VString("]"));
    if (close < 3) return nullptr;
    const VString tableName = TrimmedReference(name.GetSubString(2, close - 2));
    if (!IsNameText(tableName)) return nullptr;
    const sLONG tableNumber = FindTableNumber(tableName);
    return tableNumber > 0 ? fieldSource(tableNumber, GetTableProxy(tableNumber),
                                         TrimmedReference(name.GetSubString(close + 1, name.GetLength() - close)))
                           : nullptr;
  }
  if (table && IsNameText(name) && FindFieldNumber(table, name) > 0)
    return fieldSource(table->GetTableNumber(), table, name);
  VString variable = name;
  uint8_t scope = 1;
  if (variable.GetLength() > 2 && variable[0] == u'<' && variable[1] == u'>') {
    variable = variable.GetSubString(3, variable.GetLength() - 2);
    scope = 2;
  }
  if (!IsNameText(variable) || !context) return nullptr;
  return new VDataSource_variable(context, scope, variable, 0);
}

// A built-in date or time format chosen by its number, in the one-character form of formats.
VString BuiltInFormatByNumber(const VString& format, uint8_t type) {
  if (type != VT_DATE && type != VT_TIME) return format;
  sLONG number = 0;
  for (sLONG i = 0; i < format.GetLength(); ++i) {
    if (format[i] < u'0' || format[i] > u'9' || number > 48) return format;
    number = number * 10 + (format[i] - u'0');
  }
  if (format.IsEmpty() || number < 1 || number > 48) return format;
  VString code;
  code.AppendUniChar(UniChar(type == VT_DATE ? number : number + 8));
  return code;
}

void AppendValue(VDBLanguageContext* context, const VString& reference, VDBQzTableProxy* table,
                 DynamicValueFormatter formatter, VString& out) {
  const sLONG semicolon = reference.FindRawString(VString(";"));
  const VString name = TrimmedReference(semicolon > 0 ? reference.GetSubString(1, semicolon - 1) : reference);
  const VString format = semicolon > 0 ? reference.GetSubString(semicolon + 1, reference.GetLength() - semicolon)
                                       : VString();
  auto source = nexa::VRefPtr<VDataSource>::Adopt(NewNamedSource(context, name, table));
  ValueCell borrowed{};
  // A name that reads nothing shows nothing; it is no error of the method that shows the form.
  const nexa::sWORD pending = GetPendingLanguageErrorCode();
  const bool read = source && source->GetValue(&borrowed) == 0 && GetPendingLanguageErrorCode() == pending;
  SetPendingLanguageErrorCode(pending);
  if (!read) return;
  VString text;
  if (formatter) formatter(&borrowed, BuiltInFormatByNumber(format, borrowed.type), text, nullptr, context);
  out.AppendString(text);
}

}  // namespace

bool HasDynamicReference(const VString& text) {
  const sLONG open = text.FindRawString(VString("<"));
  return open > 0 && text.FindRawString(VString(">"), open + 1) > 0;
}

void ExpandDynamicReferences(VDBLanguageContext* context, VString& ioText, VDBQzTableProxy* table,
                             DynamicValueFormatter formatter) {
  VString result;
  const sLONG length = ioText.GetLength();
  sLONG i = 0;
  while (i < length) {
    if (ioText[i] != u'<') {
      result.AppendUniChar(ioText[i++]);
      continue;
    }
    // The reference ends at the ">" that closes this "<"; without one the rest is plain text.
    sLONG depth = 0, end = i;
    for (; end < length; ++end) {
      if (ioText[end] == u'<') ++depth;
      if (ioText[end] == u'>' && --depth == 0) break;
    }
    if (end >= length) {
      result.AppendString(ioText.GetSubString(i + 1, length - i));
      break;
    }
    AppendValue(context, ioText.GetSubString(i + 2, end - i - 1), table, formatter, result);
    i = end + 1;
  }
  ioText = result;
}
