#include "plugins/host/PluginHostRecords.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "database/RecordBlock.h"
#include "database/TableProxyHelpers.h"
#include "database/VDBBaseContext.h"
#include "database/VDBQzTableProxy.h"
#include "database/VDBTableContext.h"
#include "database/VNamedSelection.h"
#include "database/VNamedSetOperations.h"
#include "database/VQzDatabase.h"
#include "platform/storex/CDBQzBase.h"
#include "platform/storex/CDBQzTable.h"
#include "language/interpreter/VDBLanguageContext.h"
#include "language/interpreter/calcblock.h"
#include "language/values/ValueCell.h"
#include "legacy/compat/MacCharset.h"
#include "platform/fundus/VString.h"
#include "platform/vuzorere/MacMemory.h"
#include "runtime/LegacyHandles.h"
#include "runtime/VQzLegacyGlobals.h"

using nexa::sLONG;
using nexa::VString;

namespace {

constexpr int16_t kRecBadTable = 4001, kRecOutsideSelection = 4002, kRecRefused = -1, kRecNoRecord = -3, kRecNotRelated = -9951;

VDBLanguageContext* RecLanguageOf(calcblock* calc) { return calc ? calc->GetLanguageContext() : nullptr; }

VDBBaseContext* RecBaseOf(calcblock* calc) {
  VDBLanguageContext* context = RecLanguageOf(calc);
  return context ? context->GetBaseContext() : nullptr;
}

// A table number is valid inside the structure's slots, on a slot that holds a table (a deleted
// table keeps its slot and is not valid).
VDBQzTableProxy* RecValidTable(VDBBaseContext* base, sLONG table) {
  VQzDatabase* db = base ? base->GetDatabase() : nullptr;
  if (!db || table < 1 || table > db->CountTableProxies()) return nullptr;
  VDBQzTableProxy* proxy = db->GetTableProxy(table);
  nexa::CDBQzBase* engine = db->GetEngineDatabase();
  return proxy && (!engine || engine->RetainTable(table)) ? proxy : nullptr;
}

VDBTableContext* RecTableContextOf(VDBBaseContext* base, sLONG table) {
  return RecValidTable(base, table) ? base->GetTableContextByNumber(table, true) : nullptr;
}

// Flag A asks for the related one records, flag B for the related selections.
sLONG RecLoadFlags(const QzHostCallBlock& b) { return (b.flag ? kLoad_ManyToOne : 0) | (b.flag2 ? kLoad_OneToMany : 0); }

// Runs a table context operation with the language's error cleared and answers the error it
// left; the caller's pending error is put back, so that the plug-in's call does not stop the
// method that called the plug-in.
template <typename Operation>
int16_t RecWithLanguageError(Operation&& operation) {
  const nexa::sWORD saved = GetPendingLanguageErrorCode();
  SetPendingLanguageErrorCode(0);
  operation();
  const nexa::sWORD code = GetPendingLanguageErrorCode();
  SetPendingLanguageErrorCode(saved);
  return code;
}

void RecRecordToBlock(QzHostCallBlock& b, VDBTableContext* table) {
  b.handle = nullptr;
  Handle handle = nullptr;
  if (!table->HasCurrentRecord() || RecordToHandle(table, &handle) != 0 || !handle) {
    b.error = kRecNoRecord;
    return;
  }
  const vuzorere::Size size = vuzorere::GetHandleSize(handle);
  b.handle = NewPluginBlock(*handle, size_t(size));
  vuzorere::DisposeHandle(handle);
  if (!b.handle) b.error = kRecNoRecord;
}

int16_t RecRecordFromBlock(const QzHostCallBlock& b, VDBTableContext* table) {
  const uint8_t* data = nullptr;
  size_t size = 0;
  if (!ReadPluginBlock(b.handle, data, size) || size > size_t(vuzorere::kMaxHandleSize)) return kRecRefused;
  Handle copy = NewHandleChecked(nexa::sLONG8(size));
  if (!copy) return -108;
  if (size) std::memcpy(*copy, data, size);
  sLONG code = 0;
  const int16_t error = RecWithLanguageError([&] {
    if (!table->HasCurrentRecord()) table->CreateRecord(0);
    uint8_t fieldType = 0;
    code = RecordFromHandle(table, copy, sLONG(size), false, &fieldType);
  });
  vuzorere::DisposeHandle(copy);
  return code != 0 ? int16_t(code) : error;
}

// 413: the one record related through the field, loaded into its table's context.
int16_t RecRelateOne(const QzHostCallBlock& b, VDBBaseContext* base, VDBTableContext* table) {
  VDBQzTableProxy* oneTable = nullptr;
  sLONG oneField = 0;
  if (!GetRelatedOneField(RecValidTable(base, b.param1), b.param2, &oneTable, &oneField) || !oneTable) return kRecNotRelated;
  const int16_t error = RecWithLanguageError([&] { table->RelateOneByField(b.param2, 0); });
  VDBTableContext* related = base->GetTableContext(oneTable, true);
  return error == 0 && related && related->HasCurrentRecord() ? 0 : kRecRefused;
}

// 510: the kinds of the interface in the engine's order (sum, average, minimum, maximum).
void RecStatistic(QzHostCallBlock& b, VDBTableContext* table) {
  std::memset(b.real, 0, 8);
  static constexpr sLONG kKinds[] = {kStat_Sum, kStat_Average, kStat_Minimum, kStat_Maximum};
  if (!table || b.long1 < 1 || b.long1 > 4) return;
  ValueCell cell{};
  RecWithLanguageError([&] { table->ComputeStatisticOnSelection(b.param2, kKinds[b.long1 - 1], &cell); });
  double value = 0;
  if (cell.type == VT_REAL) value = cell.u.real;
  else if (cell.type == VT_LONGINT) value = cell.u.longint;
  else if (cell.type == VT_INTEGER) value = cell.u.integer;
  std::memcpy(b.real, &value, sizeof value);
  b.nativeReal = 1;
  ClearValueCell(&cell);
}

// The named sets' and selections' services (28, 29, 74-76, 354-356).
bool RecNamedSetSelector(int16_t s, QzHostCallBlock& b, const QzHostCallBlockUni* unicode, calcblock* calc) {
  if (s != 28 && s != 29 && (s < 74 || s > 76) && (s < 354 || s > 356)) return false;
  VDBLanguageContext* language = RecLanguageOf(calc);
  VDBBaseContext* base = RecBaseOf(calc);
  const VString name = PluginNameOf(b, unicode);
  const bool takesTable = s == 28 || s == 74 || s == 75 || s == 354;
  VDBTableContext* table = takesTable ? RecTableContextOf(base, b.param1) : nullptr;
  if (takesTable && !table) {
    b.error = language && base && !RecValidTable(base, b.param1) ? kRecBadTable : kRecRefused;
    return true;
  }
  if (!language) {
    b.error = kRecRefused;
    return true;
  }
  switch (s) {
    case 28: {
      const sLONG index = table->GetSelectedRecordIndex();
      const sLONG number = index >= 0 ? table->GetSelectedRecordNumber(index) : -1;
      b.error = StoreSelectionAsNamedSet(language, name, b.param1, table->GetCurrentSelection(), number, index);
      return true;
    }
    case 29: {
      sLONG tableNumber = 0, index = -1;
      b.error = UseNamedSet(language, name, false, &tableNumber, &index);
      if (b.error != 0) return true;
      VDBTableContext* used = RecTableContextOf(base, tableNumber);
      if (!used) {
        b.error = kRecRefused;
        return true;
      }
      b.error = RecWithLanguageError([&] {
        if (index >= 0 && index < used->GetSelectionCount()) used->GotoSelectedRecord(index, RecLoadFlags(b));
        else used->GotoFirstSelectedRecord(RecLoadFlags(b));
      });
      return true;
    }
    case 74: {
      const sLONG number = table->GetLoadedRecordNumber();
      b.error = number < 0 ? 0 : SetRecordInNamedSet(language, name, b.param1, number, true);
      return true;
    }
    case 75: b.error = CreateEmptyNamedSet(language, name, b.param1); return true;
    case 76: b.error = ClearNamedSet(language, name); return true;
    case 354:
      b.error = b.flag ? CutNamedSelection(language, name, b.param1) : CopyNamedSelection(language, name, b.param1);
      return true;
    case 355: b.error = UseNamedSelection(language, name, true); return true;
    case 356: b.error = ClearNamedSelection(language, name); return true;
    default: return false;
  }
}

}  // namespace

VString PluginCallText(const QzHostCallBlock& b, const QzHostCallBlockUni* unicode, PluginTextField field, size_t most) {
  VString text;
  const bool name = field == PluginTextField::kName;
  const uint16_t* units = !unicode ? nullptr : name ? unicode->name : unicode->string;
  if (units && (name || units[0])) {
    for (size_t i = 0; i < 256 && units[i]; ++i) text.AppendUniChar(units[i]);
    return text;
  }
  if (name) {
    MacStringToVString(b.name + 1, sLONG(std::min<size_t>(b.name[0], most)), text);
  } else {
    const auto* end = std::find(b.string, b.string + QZ_HOST_STRING_SIZE, uint8_t(0));
    MacStringToVString(b.string, sLONG(std::min<size_t>(size_t(end - b.string), most)), text);
  }
  return text;
}

namespace {

void RecAnswer(const nexa::VString& text, uint8_t* counted, sLONG capacity, uint16_t* units, size_t most) {
  VStringToMacString(text, counted, capacity);
  if (!units) return;
  const size_t n = std::min<size_t>(size_t(text.GetLength()), most);
  for (size_t i = 0; i < n; ++i) units[i] = text[sLONG(i)];
  units[n] = 0;
}

}  // namespace

void PluginAnswerName(QzHostCallBlock& b, QzHostCallBlockUni* unicode, const VString& text) {
  RecAnswer(text, b.name, QZ_HOST_NAME_SIZE, unicode ? unicode->name : nullptr, 255);
}

void PluginAnswerString(QzHostCallBlock& b, QzHostCallBlockUni* unicode, const VString& text) {
  RecAnswer(text, b.string, QZ_HOST_STRING_SIZE, unicode ? unicode->string : nullptr, 255);
}

QzBlock* NewPluginBlock(const void* data, size_t size) {
  auto* block = static_cast<QzBlock*>(std::calloc(1, sizeof(QzBlock)));
  if (!block || size == 0) return block;
  block->data = std::malloc(size);
  if (!block->data) {
    std::free(block);
    return nullptr;
  }
  std::memcpy(block->data, data, size);
  block->size = int64_t(size);
  return block;
}

bool ReadPluginBlock(const void* handle, const uint8_t*& data, size_t& size) {
  const auto* block = static_cast<const QzBlock*>(handle);
  if (!block || block->size < 0 || (block->size > 0 && !block->data)) return false;
  data = static_cast<const uint8_t*>(block->data);
  size = size_t(block->size);
  return true;
}

VDBTableContext* PluginTableContext(calcblock* calc, int32_t table) { return RecTableContextOf(RecBaseOf(calc), table); }

bool DispatchRecordSelector(int16_t s, QzHostCallBlock* block, const QzHostCallBlockUni* unicode, calcblock* calc) {
  QzHostCallBlock& b = *block;
  VDBBaseContext* base = RecBaseOf(calc);
  switch (s) {
    case 1:
    case 2:
    case 3:
    case 4:
    case 5:
    case 8:
    case 26:
    case 27:
    case 73:
    case 96: {
      if (s == 27 && !b.handle) {
        b.error = kRecRefused;
        return true;
      }
      VDBTableContext* table = RecTableContextOf(base, b.param1);
      if (!table) {
        b.error = kRecBadTable;
        return true;
      }
      const sLONG flags = RecLoadFlags(b);
      switch (s) {
        case 1: b.error = RecWithLanguageError([&] { table->CreateRecord(flags); }); break;
        case 2: b.error = RecWithLanguageError([&] { table->SaveCurrentRecord(1); }); break;
        case 3: b.error = RecWithLanguageError([&] { table->GotoNextSelectedRecord(flags); }); break;
        case 4: b.error = RecWithLanguageError([&] { table->GotoPreviousSelectedRecord(flags); }); break;
        case 5:
          if (b.param3 < 0 || b.param3 >= table->GetSelectionCount()) b.error = kRecOutsideSelection;
          else b.error = RecWithLanguageError([&] { table->GotoSelectedRecord(b.param3, flags); });
          break;
        case 8: b.error = RecWithLanguageError([&] { table->GotoFirstSelectedRecord(flags); }); break;
        case 26: RecRecordToBlock(b, table); break;
        case 27: b.error = RecRecordFromBlock(b, table); break;
        case 73: b.error = RecWithLanguageError([&] { b.param3 = table->GetLoadedRecordNumber(); }); break;
        case 96:
          // The record alone in the selection.
          if (b.param3 < 0) b.error = kRecOutsideSelection;
          else
            b.error = RecWithLanguageError([&] {
              if (table->GotoRecordNumber(b.param3, 0)) table->SelectCurrentRecordOnly();
            });
          break;
        default: break;
      }
      return true;
    }
    case 413: {
      VDBTableContext* table = RecTableContextOf(base, b.param1);
      b.error = table ? RecRelateOne(b, base, table) : kRecNotRelated;
      return true;
    }
    case 510: RecStatistic(b, RecTableContextOf(base, b.param1)); return true;
    case 533:
      if (!RecValidTable(base, b.param1)) b.long1 = 0;
      else if (b.long1 == 1 || b.long1 == 2) b.long1 = 1;
      return true;
    case 537: {
      VDBTableContext* table = RecTableContextOf(base, b.param1);
      b.flag = table && base->GetHoldCount(table) == 0 ? 1 : 0;
      return true;
    }
    default: return RecNamedSetSelector(s, b, unicode, calc);
  }
}
