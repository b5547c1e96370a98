#include "design/DynamicReferences.h"

#include <unicode/uchar.h>

#include "database/TableProxyHelpers.h"
#include "database/VDBBaseContext.h"
#include "database/VDBQzTableProxy.h"
#include "database/VDBTableContext.h"
#include "database/VDataSource_field.h"
#include "design/IVirtualStructure.h"
#include "design/specs/VTipRef.h"
#include "language/interpreter/VDBLanguageContext.h"
#include "language/interpreter/VDataSource_variable.h"
#include "language/values/ValueConversions.h"
#include "platform/fundus/VObject.h"
#include "runtime/DateTimeText.h"
#include "runtime/NumberText.h"
#include "runtime/VQzLegacyGlobals.h"
#include "platform/fundus/VTime.h"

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

// Decimal digits only, as a number from 1 to max; 0 otherwise.
sLONG NumberInRange(const VString& text, sLONG max) {
  if (text.IsEmpty() || text.GetLength() > 9) return 0;
  sLONG number = 0;
  for (sLONG i = 0; i < text.GetLength(); ++i) {
    if (text[i] < u'0' || text[i] > u'9') return 0;
    number = number * 10 + (text[i] - u'0');
  }
  return number >= 1 && number <= max ? number : 0;
}

// What the name part of a reference names: a field (table and field numbers), a table alone
// (field 0, for a display name), or a variable.
struct NamedTarget {
  bool displayName = false;
  sLONG table = 0, field = 0;
  bool variable = false;
  uint8_t scope = 1;
  VString variableName;
};

sLONG FieldOfTable(sLONG tableNumber, const VString& text) {
  VDBQzTableProxy* proxy = GetTableProxy(tableNumber);
  if (!proxy) return 0;
  if (IsNameText(text))
    if (const sLONG byName = FindFieldNumber(proxy, text); byName > 0) return byName;
  const sLONG byNumber = NumberInRange(text, CountFields(proxy));
  return byNumber > 0 && FieldExists(proxy, byNumber) ? byNumber : 0;
}

// False when the name names nothing a text may show.
bool ParseTarget(const VString& reference, VDBQzTableProxy* table, NamedTarget& out) {
  VString name = reference;
  if (const sLONG question = name.FindRawString(VString("?")); question > 0 && name[0] == u'?') {
    out.displayName = true;
    name = TrimmedReference(name.GetSubString(question + 1, name.GetLength() - question));
  }
  const sLONG defaultTable = table ? table->GetTableNumber() : 0;
  if (!name.IsEmpty() && name[0] == u'[') {
    const sLONG close = name.FindRawString(VString("]"));
    if (close < 2) return false;
    const VString tableText = TrimmedReference(name.GetSubString(2, close - 2));
    sLONG tableNumber = IsNameText(tableText) ? FindTableNumber(tableText) : 0;
    if (tableNumber <= 0) {
      tableNumber = NumberInRange(tableText, CountTables());
      if (tableNumber > 0 && !GetTableProxy(tableNumber)) tableNumber = 0;
    }
    // A table that is not found is the default table of the call.
    out.table = tableNumber > 0 ? tableNumber : defaultTable;
    const VString fieldText = TrimmedReference(name.GetSubString(close + 1, name.GetLength() - close));
    if (out.table <= 0) return false;
    if (fieldText.IsEmpty()) return out.displayName;
    out.field = FieldOfTable(out.table, fieldText);
    // A display name asked of a field the table lacks is the table's own.
    return out.field > 0 || out.displayName;
  }
  if (defaultTable > 0 && IsNameText(name))
    if ((out.field = FieldOfTable(defaultTable, name)) > 0) {
      out.table = defaultTable;
      return true;
    }
  if (out.displayName) return false;
  VString variable = name;
  if (variable.GetLength() > 2 && variable[0] == u'<' && variable[1] == u'>') {
    variable = variable.GetSubString(3, variable.GetLength() - 2);
    out.scope = 2;
  }
  if (!IsNameText(variable)) return false;
  out.variable = true;
  out.variableName = variable;
  return true;
}

// The display name of a table or field, through the virtual structure.
VString DisplayName(const NamedTarget& target) {
  VString out;
  IVirtualStructure* virtualStructure = GetVirtualStructure();
  if (target.field > 0) {
    if (!virtualStructure || !virtualStructure->GetVirtualFieldName(target.table, target.field, out))
      GetFieldName(GetTableProxy(target.table), target.field, out);
  } else if (!virtualStructure || !virtualStructure->GetVirtualTableName(target.table, out)) {
    GetTableName(GetTableProxy(target.table), out);
  }
  return out;
}

// The data source of what a reference names; null when it names nothing it may read.
VDataSource* NewNamedSource(VDBLanguageContext* context, const NamedTarget& target) {
  if (target.variable) return context ? new VDataSource_variable(context, target.scope, target.variableName, 0) : nullptr;
  VDBBaseContext* base = context ? context->GetBaseContext() : nullptr;
  VDBTableContext* tableContext = base ? base->GetTableContextByNumber(target.table, true) : nullptr;
  return tableContext ? new VDataSource_field(tableContext, target.field, 0) : nullptr;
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
  NamedTarget target;
  if (!ParseTarget(name, table, target)) return;
  if (target.displayName) {
    out.AppendString(DisplayName(target));
    return;
  }
  auto source = nexa::VRefPtr<VDataSource>::Adopt(NewNamedSource(context, target));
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

bool HasTextReference(const VString& text) { return HasDynamicReference(text); }

sLONG CountTextReferences(const VString& text) {
  sLONG count = 0;
  for (sLONG open = text.FindRawString(VString("<")); open > 0;) {
    const sLONG close = text.FindRawString(VString(">"), open + 1);
    if (close <= 0) break;
    ++count;
    open = text.FindRawString(VString("<"), close + 1);
  }
  return count;
}

void StripTextReferences(VString& ioText) {
  for (sLONG open = ioText.FindRawString(VString("<")); open > 0;) {
    const sLONG close = ioText.FindRawString(VString(">"), open + 1);
    if (close <= 0) break;
    ioText.Remove(open, close - open + 1);
    open = ioText.FindRawString(VString("<"), open);
  }
}

VTipRef* SharedEmptyTipRef() { return VTipRef::RetainSharedEmpty(); }

VTipRef* TipRefForNumber(sLONG tipNumber) {
  return tipNumber <= 0 ? SharedEmptyTipRef() : new VTipRef(tipNumber, 0, 0);
}

void ApplyDefaultValue(const VString& defaultText, VDataSource* source, VDBQzTableProxy* table,
                       VDBLanguageContext* context) {
  if (!source) return;
  VString text = defaultText;
  uint8_t type = VT_TEXT;
  const sLONG hash = text.FindRawString(VString("#"));
  if (hash > 0 && hash < text.GetLength()) {
    const UniChar code = text[hash];  // the character after the "#" (1-based index hash + 1)
    VString value;
    switch (code) {
      case u'D':
      case u'd': {
        nexa::VTime now;
        nexa::VTime::Now(now);
        FormatDateValue(now, 4, value, true);
        type = VT_DATE;
        break;
      }
      case u'H':
      case u'h': {
        nexa::VTime now;
        nexa::VTime::Now(now);
        nexa::sWORD y, mo, d, h, mi, sec, ms;
        now.GetLocalTime(y, mo, d, h, mi, sec, ms);
        FormatTimeSeconds(h * 3600 + mi * 60 + sec, 0, value);
        type = VT_TIME;
        break;
      }
      case u'N':
      case u'n': {
        VDBBaseContext* base = context ? context->GetBaseContext() : nullptr;
        VDBTableContext* tableContext =
            base && table ? base->GetTableContextByNumber(table->GetTableNumber(), true) : nullptr;
        value.FromLong(tableContext ? tableContext->GetLoadedRecordNumber() : 0);
        type = VT_LONGINT;
        break;
      }
      default:
        break;
    }
    text.Remove(hash, 2);
    text.Insert(value, hash);
  }
  uint8_t target = source->GetValueType(nullptr);
  if (target == VT_UNDEFINED) target = type;
  switch (target) {
    case 0:
    case VT_TEXT:
    case 24:
    case 33:
      source->SetString(text);
      break;
    case 1:
    case 8:
    case VT_LONGINT:
    case 25:
    case 35:
      source->SetReal(ParseRealString(text, GetSystemDecimalSeparator()));
      break;
    case VT_DATE: {
      DateRecord date{};
      ParseDateString(text, date);
      source->SetDate(date);
      break;
    }
    case VT_TIME: {
      sLONG seconds = 0;
      ParseTimeString(text, seconds);
      source->SetTime(seconds);
      break;
    }
    case 6:
      source->SetBoolean(IsTrueWord(text));
      break;
    default:
      break;
  }
}
