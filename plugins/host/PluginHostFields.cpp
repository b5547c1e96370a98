#include "plugins/host/PluginHostFields.h"

#include <algorithm>
#include <cstring>

#include "database/EngineQueryBuilder.h"
#include "database/StructureProperties.h"
#include "database/TableProxyHelpers.h"
#include "database/VDBBaseContext.h"
#include "database/VDBQzTableProxy.h"
#include "database/VDBTableContext.h"
#include "database/VQueryLines.h"
#include "database/VQuerySettings.h"
#include "database/VQzDatabase.h"
#include "database/VSortLines.h"
#include "language/interpreter/VDBLanguageContext.h"
#include "language/interpreter/calcblock.h"
#include "language/values/ValueCell.h"
#include "legacy/compat/MacCharset.h"
#include "lists/VEnumManager.h"
#include "platform/storex/CDBQzField.h"
#include "platform/storex/DBQzTypes.h"
#include "plugins/host/PluginHostRecords.h"

using nexa::sLONG;

namespace {

constexpr int16_t kFieldsBadTable = 4001, kFieldsBadField = 4003;

// The lines a plug-in gave, each within the variable area: no more than the area holds.
int LineCount(const QzHostCallBlock& b) {
  return std::clamp<int>(b.itemCount, 0, QZ_HOST_VARIABLE_AREA_SIZE / kPluginLineSize);
}

const uint8_t* Line(const QzHostCallBlock& b, int i) { return b.variableArea + size_t(i) * kPluginLineSize; }

template <typename T>
T At(const uint8_t* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// The table of a line (0: the call's) and the field's proxy and slot; false when either is
// not there.
bool LineField(const QzHostCallBlock& b, const uint8_t* line, VDBBaseContext* base, VDBQzTableProxy** outProxy,
               nexa::sWORD* outField) {
  const int16_t table = At<int16_t>(line + 4) != 0 ? At<int16_t>(line + 4) : b.param1;
  VQzDatabase* db = base ? base->GetDatabase() : nullptr;
  VDBQzTableProxy* proxy = db && table >= 1 ? db->GetTableProxy(table) : nullptr;
  const nexa::sWORD field = At<int16_t>(line + 2);
  const VDBQzTableProxy::FieldSlot* slot = proxy ? proxy->GetSlot(field) : nullptr;
  if (!slot || !slot->field) return false;
  *outProxy = proxy;
  *outField = field;
  return true;
}

// A query line's value as a value of its field's kind.
bool LineValue(const uint8_t* line, VDBQzTableProxy* proxy, nexa::sWORD field, nexa::DBQzValue& out) {
  const VDBQzTableProxy::FieldSlot* slot = proxy->GetSlot(field);
  nexa::sWORD length = 0;
  const sLONG type = FieldKindToValueType(slot->field.Get(), &length, 0);
  const uint8_t* value = line + 8;
  ValueCell cell{};
  switch (type) {
    case kQzType_Alpha:
    case kQzType_Text: {
      nexa::VString text;
      MacStringToVString(value + 1, std::min<sLONG>(value[0], 41), text);
      StringToTextCell(text, &cell);
      break;
    }
    case kQzType_Real:
      cell.type = VT_REAL;
      cell.u.real = At<double>(value);
      break;
    case kQzType_Date:
      cell.type = VT_DATE;
      std::memcpy(&cell.u.date, value, 6);
      break;
    case kQzType_Boolean:
      cell.type = VT_BOOLEAN;
      cell.u.boolean = value[0] != 0;
      break;
    case kQzType_Integer:
      cell.type = VT_INTEGER;
      cell.u.integer = At<int16_t>(value);
      break;
    case kQzType_Longint:
      cell.type = VT_LONGINT;
      cell.u.longint = At<int32_t>(value);
      break;
    case kQzType_Time:
      cell.type = VT_TIME;
      cell.u.time = At<int32_t>(value);
      break;
    default: return false;
  }
  const bool ok = ValueCellToEngineValue(&cell, slot->field->GetKind(), out);
  ClearValueCell(&cell);
  return ok;
}

void SortByLines(QzHostCallBlock& b, VDBBaseContext* base, VDBTableContext* table) {
  if (b.itemCount < 0) return;
  VSortLines lines;
  for (int i = 0; i < LineCount(b); ++i) {
    VDBQzTableProxy* proxy = nullptr;
    nexa::sWORD field = 0;
    if (!LineField(b, Line(b, i), base, &proxy, &field)) {
      b.error = kFieldsBadField;
      return;
    }
    lines.AddField(proxy, field, Line(b, i)[6] == 5 ? 0 : 1, 0);
  }
  // The order-by editor is the user's: a plug-in gives its lines.
  if (lines.CountLines() > 0) table->OrderSelection(&lines);
}

void QueryByLines(QzHostCallBlock& b, calcblock* calc, VDBTableContext* table) {
  VDBLanguageContext* language = calc ? calc->GetLanguageContext() : nullptr;
  VQueryLines lines;
  for (int i = 0; i < LineCount(b); ++i) {
    const uint8_t* line = Line(b, i);
    VDBQzTableProxy* proxy = nullptr;
    nexa::sWORD field = 0;
    nexa::DBQzValue value;
    if (!LineField(b, line, language ? language->GetBaseContext() : nullptr, &proxy, &field)) {
      b.error = kFieldsBadField;
      return;
    }
    if (!LineValue(line, proxy, field, value)) {
      b.error = -1;
      return;
    }
    lines.AddLine(proxy, field, line[6], line[0], value);
  }
  // The query editor is the user's: without lines nothing is searched.
  if (lines.CountLines() == 0) return;
  VQuerySettings settings;
  const bool done = table->QueryByFormula(language, &lines, &settings);
  if (language) language->SetOK(done);
}

// 412: the table at +2 takes the one records of the selection of the table at +0 related to it,
// as the language's relating of one selection does; byte 8 tells whether it did. No error: a
// table that is not there gives a plain 0.
void RelateOneSelectionOf(QzHostCallBlock& b, calcblock* calc) {
  VDBTableContext* one = PluginTableContext(calc, b.param2);
  b.flag = 0;
  if (!one || !PluginTableContext(calc, b.param1)) return;
  VQuerySettings settings;
  b.flag = one->RelateOneSelection(calc->GetLanguageContext(), b.param1, &settings) ? 1 : 0;
}

}  // namespace

bool DispatchFieldSelector(int16_t s, QzHostCallBlock* block, calcblock* calc, QzHostCallBlockUni* unicode) {
  QzHostCallBlock& b = *block;
  if (s == 412) {
    RelateOneSelectionOf(b, calc);
    return true;
  }
  if (s != 13 && s != 14 && s != 353 && s != 131) return false;
  VDBTableContext* table = PluginTableContext(calc, b.param1);
  if (!table) {
    b.error = kFieldsBadTable;
    return true;
  }
  VDBLanguageContext* language = calc ? calc->GetLanguageContext() : nullptr;
  VDBBaseContext* base = language ? language->GetBaseContext() : nullptr;
  switch (s) {
    case 13: SortByLines(b, base, table); break;
    case 14: QueryByLines(b, calc, table); break;
    case 131:
    case 353: {
      VDBQzTableProxy* proxy = table->GetTableProxy();
      const VDBQzTableProxy::FieldSlot* slot = proxy ? proxy->GetSlot(b.param2) : nullptr;
      b.long1 = b.long2 = b.long3 = 0;
      if (s == 131) {
        b.long4 = 0;
        PluginAnswerName(b, unicode, nexa::VString());
      } else {
        b.name[0] = 0;
      }
      if (!slot || !slot->field) {
        b.error = kFieldsBadField;
        break;
      }
      // A subtable field is related to nothing and has no choice list.
      if (s == 131 && slot->field->GetKind() == nexa::DB_SUBTABLE) break;
      VDBQzTableProxy* oneTable = nullptr;
      sLONG oneField = 0;
      if (GetRelatedOneField(proxy, b.param2, &oneTable, &oneField) && oneTable) {
        b.long1 = oneTable->GetTableNumber();
        b.long2 = oneField;
      }
      if (s == 353) break;
      // 131 also: the field's attribute flags and its choice list's name.
      b.long4 = GetFieldAttributes(proxy, b.param2);
      sLONG list = 0;
      nexa::VString name;
      if (GetFieldEnumeration(proxy, b.param2, &list) && base && base->GetDatabase())
        GetEnumNameOrEmpty(base->GetDatabase(), list, name);
      PluginAnswerName(b, unicode, name);
      break;
    }
    default: break;
  }
  return true;
}
