#include "plugins/host/PluginHostDataServices.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <vector>

#include "database/VDBBaseContext.h"
#include "database/VDBQzTableProxy.h"
#include "database/VDBRecord.h"
#include "database/VDBTableContext.h"
#include "database/TableProxyHelpers.h"
#include "database/VQzDatabase.h"
#include "design/VMethodInfo.h"
#include "design/VMethodListIterator.h"
#include "design/VQzDatabaseDesignView.h"
#include "platform/storex/CDBQzBase.h"
#include "platform/storex/CDBQzField.h"
#include "platform/storex/CDBQzTable.h"
#include "language/interpreter/VDBLanguageContext.h"
#include "language/interpreter/VDataSource_variable.h"
#include "language/interpreter/calcblock.h"
#include "language/values/VDataSource_value.h"
#include "language/values/ValueCell.h"
#include "runtime/LegacyHandles.h"
#include "legacy/compat/MacCharset.h"
#include "plugins/host/PluginHostRecords.h"
#include "plugins/host/PluginParameters.h"

using nexa::sLONG;
using nexa::VString;

namespace {

constexpr int16_t kBadTable = 4001, kBadField = 4003, kNoCurrentRecord = 4004, kRefused = -1;

VDBBaseContext* BaseOf(calcblock* calc) {
  VDBLanguageContext* context = calc ? calc->GetLanguageContext() : nullptr;
  return context ? context->GetBaseContext() : nullptr;
}

// A deleted table keeps its slot and its proxy: it is no table for a plug-in.
VDBQzTableProxy* TableProxy(VDBBaseContext* base, sLONG table) {
  VQzDatabase* db = base ? base->GetDatabase() : nullptr;
  VDBQzTableProxy* proxy = db && table >= 1 ? db->GetTableProxy(table) : nullptr;
  nexa::CDBQzBase* engine = proxy ? db->GetEngineDatabase() : nullptr;
  return proxy && (!engine || engine->RetainTable(table)) ? proxy : nullptr;
}

VDBTableContext* TableContext(VDBBaseContext* base, sLONG table) {
  return TableProxy(base, table) ? base->GetTableContextByNumber(table, true) : nullptr;
}

// The current record of table param1 with the slot of its field param2; null with the block's
// error saying which is missing.
VDBRecord* CurrentRecordField(QzHostCallBlock* b, VDBBaseContext* base, const VDBQzTableProxy::FieldSlot*& slot) {
  VDBTableContext* table = TableContext(base, b->param1);
  VDBQzTableProxy* proxy = table ? TableProxy(base, b->param1) : nullptr;
  slot = proxy ? proxy->GetSlot(b->param2) : nullptr;
  VDBRecord* record = table && table->HasCurrentRecord() ? table->GetCurrentRecord() : nullptr;
  if (!table || !slot || !slot->field || !record) {
    b->error = !table ? kBadTable : !slot || !slot->field ? kBadField : kNoCurrentRecord;
    return nullptr;
  }
  return record;
}

// The value a record holds, by the host's value kinds: numbers, dates and short strings in the
// block's own fields; texts, pictures and BLOBs lent as a block that stays valid until the next
// call of this thread.
thread_local QzBlock tLent{};
thread_local std::vector<uint8_t> tLentBytes;

void Lend(QzHostCallBlock* b, const void* data, size_t size) {
  const auto* p = static_cast<const uint8_t*>(data);
  tLentBytes.assign(p, p + size);
  tLent = QzBlock{tLentBytes.empty() ? nullptr : tLentBytes.data(), int64_t(tLentBytes.size())};
  b->textHandle = &tLent;
  b->textSize = int16_t(std::min<size_t>(size, 32000));
}

void GetFieldValue(QzHostCallBlock* b, VDBBaseContext* base) {
  const VDBQzTableProxy::FieldSlot* slot = nullptr;
  VDBRecord* record = CurrentRecordField(b, base, slot);
  if (!record) return;
  ValueCell cell{};
  if (record->GetFieldValue(b->param2, 0, &cell) != 0) {
    b->error = kRefused;
    return;
  }
  AnswerValue(b, cell);
  ClearValueCell(&cell);
}

// 36 and 559: the subrecords behind subtable field param2 of table param1, as the calling
// process's current record of that table holds them. 36 answers their number in long1; 559
// reads field long1 of subrecord long2 (from 0) as 17 reads a field, the subtable's current
// subrecord staying the one it was. A table or field that is no subtable gives 4001.
VDBTableContext* SubtableContext(VDBBaseContext* base, const QzHostCallBlock* b, VDBQzTableProxy** outSubtable) {
  VDBQzTableProxy* proxy = TableProxy(base, b->param1);
  VDBQzTableProxy* subtable =
      proxy && b->param2 >= 1 && IsSubtableField(proxy, b->param2) ? GetSubtableProxy(proxy, b->param2) : nullptr;
  if (outSubtable) *outSubtable = subtable;
  return subtable ? base->GetTableContext(subtable, true) : nullptr;
}

void CountSubrecords(QzHostCallBlock* b, VDBBaseContext* base) {
  VDBTableContext* sub = SubtableContext(base, b, nullptr);
  if (!sub) {
    b->error = kBadTable;
    return;
  }
  b->long1 = sub->CountRecordsInTable();
}

void GetSubrecordField(QzHostCallBlock* b, VDBBaseContext* base, QzHostCallBlockUni* unicode) {
  VDBQzTableProxy* subtable = nullptr;
  VDBTableContext* sub = SubtableContext(base, b, &subtable);
  if (!sub) {
    b->error = kBadTable;
    return;
  }
  const sLONG field = b->long1;
  const VDBQzTableProxy::FieldSlot* slot = field >= 1 ? subtable->GetSlot(field) : nullptr;
  if (!slot || !slot->field) {
    b->error = kBadField;
    return;
  }
  const sLONG kept = sub->GetSelectedRecordIndex();
  VDBRecord* record = b->long2 >= 0 && sub->GotoSelectedRecord(b->long2, 0) ? sub->GetCurrentRecord() : nullptr;
  ValueCell cell{};
  if (!record) b->error = kNoCurrentRecord;
  else if (record->GetFieldValue(field, 0, &cell) != 0) b->error = kRefused;
  else AnswerValue(b, cell, unicode);
  ClearValueCell(&cell);
  if (kept >= 0 && kept < sub->GetSelectionCount()) sub->GotoSelectedRecord(kept, 0);
  else sub->UnloadRecord(true);
}

// A text lent whole to the Unicode path, apart from the Mac one.
thread_local QzBlock tLentUnits{};
thread_local std::vector<uint16_t> tLentUnitBytes;

void LendUnits(QzHostCallBlockUni* unicode, const VString& text) {
  if (!unicode) return;
  tLentUnitBytes.assign(text.GetCPointer(), text.GetCPointer() + text.GetLength());
  tLentUnits = QzBlock{tLentUnitBytes.empty() ? nullptr : tLentUnitBytes.data(),
                       int64_t(tLentUnitBytes.size() * sizeof(uint16_t))};
  unicode->objects[1] = &tLentUnits;
}

}  // namespace

void AnswerValue(QzHostCallBlock* b, ValueCell& cell, QzHostCallBlockUni* unicode) {
  b->long1 = cell.type;
  switch (cell.type) {
    case VT_STRING:
      b->long1 = 0;
      std::memcpy(b->string, cell.u.string, std::min<size_t>(cell.u.string[0], QZ_HOST_STRING_SIZE - 1) + 1);
      b->string[0] = uint8_t(std::min<size_t>(cell.u.string[0], QZ_HOST_STRING_SIZE - 1));
      break;
    case VT_UNITEXT: {
      VString text;
      if (cell.u.unitext.buffer) text.FromBlock(cell.u.unitext.buffer, cell.u.unitext.length);
      b->long1 = 2;
      std::vector<uint8_t> mac(size_t(text.GetLength()) + 2);
      VStringToMacString(text, mac.data(), sLONG(std::min<size_t>(mac.size(), 256)));
      Lend(b, mac.data() + 1, mac[0]);
      LendUnits(unicode, text);
      break;
    }
    case VT_REAL:
      b->nativeReal = 1;
      std::memcpy(b->real, &cell.u.real, sizeof(double));
      break;
    case VT_DATE: std::memcpy(b->date, &cell.u.date, 6); break;
    case VT_BOOLEAN: b->shortValue = cell.u.boolean; break;
    case VT_INTEGER: b->shortValue = cell.u.integer; break;
    case VT_LONGINT:
    case VT_TIME: b->longValue = cell.type == VT_TIME ? cell.u.time : cell.u.longint; break;
    case VT_PICTURE: {
      b->long1 = 3;
      QzBlock picture{};
      PictureToBlock(cell, picture);
      Lend(b, picture.data, size_t(std::max<int64_t>(picture.size, 0)));
      std::free(picture.data);
      break;
    }
    case VT_BLOB: {
      const nexa::sLONG8 size = GetHandleSizeOrZero(cell.u.blob.block);
      Lend(b, cell.u.blob.block ? *cell.u.blob.block : nullptr, size_t(std::max<nexa::sLONG8>(size, 0)));
      break;
    }
    default: b->error = kRefused; break;
  }
}

namespace {

// 18: the current record's field takes the value of the block's exchange area, read by the
// field's type as 17 answers it; a type the area cannot carry answers -1.
void SetFieldValue(QzHostCallBlock* b, VDBBaseContext* base) {
  const VDBQzTableProxy::FieldSlot* slot = nullptr;
  VDBRecord* record = CurrentRecordField(b, base, slot);
  if (!record) return;
  const auto* handle = static_cast<const QzBlock*>(b->textHandle);
  const auto* bytes = handle && handle->data && handle->size > 0 ? static_cast<const uint8_t*>(handle->data) : nullptr;
  const int64_t size = bytes ? handle->size : 0;
  ValueCell cell{};
  nexa::sWORD length = 0;
  switch (FieldKindToValueType(slot->field.Get(), &length, 0)) {
    case kQzType_Alpha: {
      VString text;
      MacStringToVString(b->string + 1, std::min<uint8_t>(b->string[0], QZ_HOST_STRING_SIZE - 1), text);
      StringToTextCell(text, &cell);
      break;
    }
    case kQzType_Text: {
      VString text;
      if (bytes) MacStringToVString(bytes, sLONG(std::min<int64_t>(size, 32000)), text);
      StringToTextCell(text, &cell);
      break;
    }
    case kQzType_Real:
      // Reals travel as doubles: another form would be taken for a wrong number.
      if (!b->nativeReal) {
        b->error = kRefused;
        return;
      }
      cell.type = VT_REAL;
      std::memcpy(&cell.u.real, b->real, sizeof(double));
      break;
    case kQzType_Date:
      cell.type = VT_DATE;
      std::memcpy(&cell.u.date, b->date, 6);
      break;
    case kQzType_Boolean:
      cell.type = VT_BOOLEAN;
      cell.u.boolean = b->shortValue != 0;
      break;
    case kQzType_Integer:
      cell.type = VT_INTEGER;
      cell.u.integer = b->shortValue;
      break;
    case kQzType_Longint:
      cell.type = VT_LONGINT;
      cell.u.longint = b->longValue;
      break;
    case kQzType_Time:
      cell.type = VT_TIME;
      cell.u.time = b->longValue;
      break;
    case kQzType_Blob:
      // A BLOB field keeps the bytes as they are.
      cell.type = VT_BLOB;
      cell.u.blob.size = nexa::uLONG(size);
      cell.u.blob.block = size ? NewHandleChecked(size) : nullptr;
      if (size && !cell.u.blob.block) {
        b->error = kRefused;
        return;
      }
      if (size) std::memcpy(*cell.u.blob.block, bytes, size_t(size));
      break;
    case kQzType_Picture:
    case kQzType_PictureCell:
      if (handle) BlockToPicture(*handle, cell);
      else BlockToPicture(QzBlock{}, cell);
      break;
    default: b->error = kRefused; return;
  }
  // Flag 2: the record takes the cell whatever the result.
  if (record->SetFieldValue(b->param2, &cell, 2) != 0) b->error = kRefused;
}

// A field named "[Table]field" (or a table alone, "[Table]"): its table and field numbers; 0 and
// 0 when the structure has none.
void FieldByName(QzHostCallBlock* b, VDBBaseContext* base) {
  b->param1 = 0;
  b->param2 = 0;
  VQzDatabase* db = base ? base->GetDatabase() : nullptr;
  if (!db) {
    b->error = kRefused;
    return;
  }
  VString text;
  MacStringToVString(b->name + 1, std::min<uint8_t>(b->name[0], 247), text);
  const sLONG close = text.FindRawString(VString("]"));  // from 1
  if (text.GetLength() < 3 || text[0] != '[' || close < 3) return;
  VString tableName, fieldName;
  text.GetSubString(2, close - 2, tableName);
  text.GetSubString(close + 1, text.GetLength() - close, fieldName);
  VQzDatabaseDesignView view(db);
  const sLONG table = view.GetTableNumber(tableName);
  const IQzTableProxy* proxy = table > 0 ? view.GetTableProxy(table) : nullptr;
  if (!proxy) return;
  const sLONG field = fieldName.IsEmpty() ? 0 : proxy->FindFieldNumber(fieldName);
  if (!fieldName.IsEmpty() && field <= 0) return;
  b->param1 = int16_t(table);
  b->param2 = int16_t(field);
}

// Methods a plug-in looked up, by the number the host gave it.
thread_local std::map<sLONG, VString> tMethods;

// The name in UTF-16 when the Unicode block carries one: a name outside the Mac set is found.
void MethodNumber(QzHostCallBlock* b, const QzHostCallBlockUni* unicode, VDBBaseContext* base) {
  VQzDatabase* db = base ? base->GetDatabase() : nullptr;
  if (!db) {
    b->long1 = -1;
    return;
  }
  // An empty Unicode name leaves the Mac one.
  const VString name = PluginNameOf(*b, unicode && unicode->name[0] != 0 ? unicode : nullptr);
  b->long1 = db->FindProjectMethod(name);
  if (b->long1 > 0) tMethods[b->long1] = name;
}

// 166: records of the selection into the caller's arrays. The handle holds 42-byte entries
// (a Pascal variable name of 32 bytes, a 32-bit owner, the scope byte (0 local, 1 process, 2
// interprocess), a spare byte, then the 16-bit table and field numbers; field 0 gives record
// numbers); long1 and long2 are the first and last record (from 1) of the selection of the first
// entry's table. An entry of a table there is not copies nothing (-1); else the error is the
// copy's.
constexpr size_t kRangeEntrySize = 42;

void SelectionRangeToArrays(QzHostCallBlock* b, calcblock* calc) {
  VDBBaseContext* base = BaseOf(calc);
  VDBLanguageContext* language = calc ? calc->GetLanguageContext() : nullptr;
  const uint8_t* bytes = nullptr;
  size_t size = 0;
  if (!base || !language || !ReadPluginBlock(b->handle, bytes, size) || size < kRangeEntrySize) {
    b->error = kRefused;
    return;
  }
  std::vector<nexa::VRefPtr<VDataSource_variable>> sources;
  bool complete = true;
  for (size_t at = 0; at + kRangeEntrySize <= size && complete; at += kRangeEntrySize) {
    const uint8_t* entry = bytes + at;
    uint8_t name[32];
    std::memcpy(name, entry, sizeof name);
    name[0] = std::min<uint8_t>(name[0], 31);
    int16_t table = 0, field = 0;
    std::memcpy(&table, entry + 38, 2);
    std::memcpy(&field, entry + 40, 2);
    VDBQzTableProxy* proxy = TableProxy(base, table);
    complete = proxy && name[0] && entry[36] <= 2;
    if (!complete) break;
    sources.push_back(nexa::VRefPtr<VDataSource_variable>::Adopt(new VDataSource_variable(language, entry[36], name, 5)));
    complete = base->AddSelectionToArrayPair(sources.back().Get(), proxy, field) == 0;
  }
  nexa::sWORD error = 0;
  const bool done = complete && base->RunSelectionToArray(b->long1 - 1, b->long2 - 1, &error);
  base->ClearSelectionToArray();
  b->error = done || error != 0 ? error : kRefused;
}

// 504: records of the selection of a table into new arrays, one a column. The handle holds the
// description: the first record (from 1; 0 the whole selection) and the number of records as
// 32-bit values, the table and the number of columns as 16-bit ones, then a 16-bit table and
// field per column. The host takes it out of the field (the plug-in keeps it) and answers there
// a block of the columns' QzArray, one after another, the plug-in's with their elements. A bad
// table gives 4001, a field there is not 4003; the copy reads the records of that one table, so
// a column of another table, like a copy that fails, gives -1 and no block.
constexpr size_t kColumnsHeaderSize = 12;

void SelectionRangeToNewArrays(QzHostCallBlock* b, VDBBaseContext* base) {
  const uint8_t* bytes = nullptr;
  size_t size = 0;
  const bool readable = ReadPluginBlock(b->handle, bytes, size) && size >= kColumnsHeaderSize;
  b->handle = nullptr;
  if (!readable || !base) {
    b->error = kRefused;
    return;
  }
  int32_t first = 0, count = 0;
  int16_t table = 0, columns = 0;
  std::memcpy(&first, bytes, 4);
  std::memcpy(&count, bytes + 4, 4);
  std::memcpy(&table, bytes + 8, 2);
  std::memcpy(&columns, bytes + 10, 2);
  VDBQzTableProxy* main = TableProxy(base, table);
  if (!main) {
    b->error = kBadTable;
    return;
  }
  if (columns < 1 || size < kColumnsHeaderSize + size_t(columns) * 4) {
    b->error = kRefused;
    return;
  }
  std::vector<int16_t> fields;
  for (int16_t i = 0; i < columns; ++i) {
    int16_t columnTable = 0, field = 0;
    std::memcpy(&columnTable, bytes + kColumnsHeaderSize + size_t(i) * 4, 2);
    std::memcpy(&field, bytes + kColumnsHeaderSize + size_t(i) * 4 + 2, 2);
    VDBQzTableProxy* proxy = TableProxy(base, columnTable);
    const VDBQzTableProxy::FieldSlot* slot = proxy && field >= 1 ? proxy->GetSlot(field) : nullptr;
    if (!proxy || !slot || !slot->field) {
      b->error = proxy ? kBadField : kBadTable;
      return;
    }
    if (proxy != main) {
      b->error = kRefused;
      return;
    }
    fields.push_back(field);
  }
  // The same range as the language's copy: an empty one copies nothing, not everything.
  sLONG start = 0, end = -1;
  if (first != 0) {
    start = std::max<sLONG>(first - 1, 0);
    end = sLONG(std::min<int64_t>(int64_t(first) + count - 2, INT32_MAX));
    if (end < start) {
      if (start == 0) start = 1;
      end = start - 1;
    }
  }
  std::vector<ValueCell> cells(fields.size());
  for (ValueCell& cell : cells) cell.type = VT_UNDEFINED;
  std::vector<nexa::VRefPtr<VDataSource_value>> sources;
  bool complete = true;
  for (size_t i = 0; i < fields.size() && complete; ++i) {
    sources.push_back(nexa::VRefPtr<VDataSource_value>::Adopt(new VDataSource_value(&cells[i], true, 0)));
    complete = base->AddSelectionToArrayPair(sources.back().Get(), main, fields[i]) == 0;
  }
  nexa::sWORD error = 0;
  const bool done = complete && base->RunSelectionToArray(start, end, &error);
  base->ClearSelectionToArray();
  sources.clear();
  std::vector<QzArray> arrays(cells.size());
  for (size_t i = 0; i < cells.size() && done; ++i) CellToArray(cells[i], arrays[i]);
  for (ValueCell& cell : cells) ClearValueCell(&cell);
  QzBlock* answer = done ? NewPluginBlock(arrays.data(), arrays.size() * sizeof(QzArray)) : nullptr;
  if (!answer) {
    for (QzArray& array : arrays) FreeArray(array);
    b->error = !done ? kRefused : -108;
    return;
  }
  b->handle = answer;
}

// 442: the project methods a plug-in may call (the components' shared ones too), each list
// starting with an empty element 0: the names in the handle (legacy: a 16-bit element size of 32,
// then 32-byte Pascal names; Unicode: QzUniText elements whose units the plug-in frees), their
// numbers as 16-bit values in the text handle, the count (element 0 not counted) in long2.
void ListMethods(QzHostCallBlock* b, const QzHostCallBlockUni* unicode, VDBBaseContext* base) {
  VQzDatabase* db = base ? base->GetDatabase() : nullptr;
  std::vector<VString> names(1);
  std::vector<int16_t> numbers(1, 0);
  if (db)
    for (VMethodListIterator it(db, true); VMethodInfo* method = it.GetCurrent(); it.Next()) {
      if (!method->IsUsable(true)) continue;
      VString name;
      method->GetName(name);
      names.push_back(name);
      numbers.push_back(int16_t(db->FindProjectMethod(name)));
    }
  std::vector<uint8_t> bytes;
  std::vector<QzUniText> texts;  // their units go to the plug-in with the list, or are freed here
  if (unicode) {
    texts.assign(names.size(), QzUniText{});
    bool whole = true;
    for (size_t i = 0; i < names.size() && whole; ++i) {
      const sLONG length = names[i].GetLength();
      if (!length) continue;
      texts[i].units = static_cast<uint16_t*>(std::malloc(size_t(length) * sizeof(uint16_t)));
      whole = texts[i].units != nullptr;
      if (whole) std::memcpy(texts[i].units, names[i].GetCPointer(), size_t(length) * sizeof(uint16_t));
      texts[i].length = texts[i].capacity = whole ? length : 0;
    }
    bytes.resize(texts.size() * sizeof(QzUniText));
    std::memcpy(bytes.data(), texts.data(), bytes.size());
    if (!whole) bytes.clear();
  } else {
    bytes.assign(2 + names.size() * 32, 0);
    bytes[0] = 32;
    for (size_t i = 0; i < names.size(); ++i) VStringToMacString(names[i], bytes.data() + 2 + i * 32, 32);
  }
  QzBlock* list = bytes.empty() ? nullptr : NewPluginBlock(bytes.data(), bytes.size());
  QzBlock* numbered = list ? NewPluginBlock(numbers.data(), numbers.size() * sizeof(int16_t)) : nullptr;
  if (!numbered) {
    for (QzUniText& t : texts) std::free(t.units);
    if (list) {
      std::free(list->data);
      std::free(list);
    }
    b->handle = b->textHandle = nullptr;
    b->long2 = 0;
    b->error = -108;
    return;
  }
  b->handle = list;
  b->textHandle = numbered;
  b->long2 = int32_t(names.size() - 1);
}

// Kinds of a method's result that the caller can take from its cell and free without the host:
// plain values, and Unicode text, which it gives back through the text service.
bool IsResultCarried(uint8_t type) {
  switch (type) {
    case VT_STRING: case VT_REAL: case VT_DATE: case VT_UNDEFINED: case VT_BOOLEAN: case VT_INTEGER:
    case VT_LONGINT: case VT_TIME: case VT_LONG8: case VT_UNITEXT: return true;
    default: return false;
  }
}

// The parameters as value cells: a handle of count + 1 cells at the block's handle, the count in
// long2, cell 0 taking the result. Reals in the cells must be native doubles (nativeReal): a
// call with other reals is refused rather than run with wrong numbers. A result the caller could
// not take is cleared to no value; the method did run, so its own error stands (a caller told
// "refused" would run it twice).
void CallMethodWithCells(QzHostCallBlock* b, VDBLanguageContext* context, VQzDatabase* db, const VString& name) {
  auto handle = static_cast<vuzorere::Handle>(b->handle);
  const int32_t count = b->long2;
  if (!*handle || count < 0 || count > 32 ||
      GetHandleSizeOrZero(handle) < (nexa::sLONG8(count) + 1) * nexa::sLONG8(sizeof(ValueCell))) {
    b->error = kRefused;
    return;
  }
  auto* cells = reinterpret_cast<ValueCell*>(*handle);
  for (int32_t i = 1; i <= count; ++i)
    if (!b->nativeReal && cells[i].type == VT_REAL) {
      b->error = kRefused;
      return;
    }
  cells[0].type = VT_UNDEFINED;
  b->error = db->RunProjectMethodByName(context, name, count, cells);
  if (!IsResultCarried(cells[0].type)) {
    ClearValueCell(&cells[0]);
    cells[0].type = VT_UNDEFINED;
  }
}

// Without a handle the parameters follow one another in the variable area: a kind byte (9 a
// long integer, 0 a string), then the long integer or a length byte and the characters. Every
// read stays inside the area.
// 118 names the method by the number 117 gave; 670, on the Unicode path, by its name.
void CallMethod(QzHostCallBlock* b, calcblock* calc, const QzHostCallBlockUni* byName = nullptr) {
  VDBLanguageContext* context = calc ? calc->GetLanguageContext() : nullptr;
  VQzDatabase* db = BaseOf(calc) ? BaseOf(calc)->GetDatabase() : nullptr;
  VString name;
  if (byName) {
    name = PluginNameOf(*b, byName);
    if (db && db->FindProjectMethod(name) <= 0) name.Clear();
  } else if (auto it = tMethods.find(b->long1); it != tMethods.end()) {
    name = it->second;
  }
  if (!context || !db || name.IsEmpty()) {
    b->error = kRefused;
    return;
  }
  if (b->handle) {
    CallMethodWithCells(b, context, db, name);
    return;
  }
  // Cell 0 takes the method's result; the parameters follow.
  std::vector<ValueCell> cells(1);
  cells[0].type = VT_UNDEFINED;
  size_t at = 0;
  const int16_t count = std::clamp<int16_t>(b->itemCount, 0, 32);
  for (int16_t i = 0; i < count; ++i) {
    ValueCell cell{};
    if (at + 1 > QZ_HOST_VARIABLE_AREA_SIZE) break;
    const uint8_t kind = b->variableArea[at];
    if (kind == 9 && at + 5 <= QZ_HOST_VARIABLE_AREA_SIZE) {
      cell.type = VT_LONGINT;
      std::memcpy(&cell.u.longint, b->variableArea + at + 1, 4);
      at += 5;
    } else if (kind == 0 && at + 2 <= QZ_HOST_VARIABLE_AREA_SIZE &&
               at + 2 + b->variableArea[at + 1] <= QZ_HOST_VARIABLE_AREA_SIZE) {
      const uint8_t length = b->variableArea[at + 1];
      VString text;
      MacStringToVString(b->variableArea + at + 2, length, text);
      StringToTextCell(text, &cell);
      at += 2 + size_t(length);
    } else {
      break;
    }
    cells.push_back(cell);
  }
  b->error = db->RunProjectMethodByName(context, name, sLONG(cells.size() - 1), cells.data());
  for (ValueCell& cell : cells) ClearValueCell(&cell);
}

std::atomic<FormPageQuery> gFormPageQuery{nullptr};

}  // namespace

void SetFormPageQuery(FormPageQuery query) { gFormPageQuery = query; }

bool DispatchDataService(int16_t selector, QzHostCallBlock* b, const QzHostCallBlockUni* unicode, calcblock* calc) {
  VDBBaseContext* base = BaseOf(calc);
  switch (selector) {
    case 9: {
      VQzDatabase* db = base ? base->GetDatabase() : nullptr;
      b->long1 = db ? db->CountTableProxies() : 0;
      return true;
    }
    case 10: {
      if (b->param1 == 0) {
        VQzDatabase* db = base ? base->GetDatabase() : nullptr;
        b->long1 = db ? db->CountTableProxies() : 0;
        return true;
      }
      VDBQzTableProxy* proxy = TableProxy(base, b->param1);
      if (!proxy) b->error = kBadTable;
      else b->long1 = proxy->CountSlots();
      return true;
    }
    case 11: {
      VDBQzTableProxy* proxy = TableProxy(base, b->param1);
      if (!proxy) {
        b->error = kBadTable;
        return true;
      }
      const auto table = proxy->RetainEngineTable();
      VStringToMacString(table ? table->GetName() : VString(), b->name, QZ_HOST_NAME_SIZE);
      b->long1 = 0;
      return true;
    }
    case 12: {
      VDBQzTableProxy* proxy = TableProxy(base, b->param1);
      const VDBQzTableProxy::FieldSlot* slot = proxy ? proxy->GetSlot(b->param2) : nullptr;
      if (!slot || !slot->field) {
        b->error = proxy ? kRefused : kBadTable;
        return true;
      }
      nexa::sWORD length = 0;
      b->long1 = sLONG(FieldKindToValueType(slot->field.Get(), &length, 0));
      b->long2 = length;
      b->long4 = 0;
      VStringToMacString(slot->field->GetName(), b->name, QZ_HOST_NAME_SIZE);
      return true;
    }
    case 6:
    case 51: {
      VDBTableContext* table = TableContext(base, b->param1);
      if (!table) {
        b->error = kBadTable;
        return true;
      }
      if (selector == 6) b->long1 = table->GetSelectionCount();
      if (selector == 51) b->long1 = table->GetSelectedRecordIndex() + 1;
      return true;
    }
    case 17: GetFieldValue(b, base); return true;
    case 36: CountSubrecords(b, base); return true;
    case 559: GetSubrecordField(b, base, const_cast<QzHostCallBlockUni*>(unicode)); return true;
    case 50: FieldByName(b, base); return true;
    case 117: MethodNumber(b, unicode, base); return true;
    case 442: ListMethods(b, unicode, base); return true;
    case 166: SelectionRangeToArrays(b, calc); return true;
    case 504: SelectionRangeToNewArrays(b, base); return true;
    case 118: CallMethod(b, calc); return true;
    case 670:
      if (unicode) CallMethod(b, calc, unicode);
      else b->error = kRefused;
      return true;
    case 18: SetFieldValue(b, base); return true;
    case 80: {
      // Outside any form a plug-in is on the first page.
      void* form = calc ? calc->GetFormContext() : nullptr;
      const FormPageQuery query = gFormPageQuery;
      const int32_t page = form && query ? query(form) : 0;
      b->long1 = page >= 1 ? page : 1;
      return true;
    }
    case 65: return true;  // the form redraws its plug-in areas after their events anyway
    case 411: {
      // The database's folder, ending with its separator; empty without a structure file.
      VQzDatabase* db = base ? base->GetDatabase() : nullptr;
      std::string folder;
      if (db && !db->GetStructureFile().IsEmpty())
        folder = std::filesystem::path(db->GetStructureFile().ToUTF8()).parent_path().string() + "/";
      VStringToMacString(VString(std::string_view(folder)), b->name, QZ_HOST_NAME_SIZE);
      return true;
    }
    default: return false;
  }
}
