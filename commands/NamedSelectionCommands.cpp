// Named selections kept, used and cleared; selections and sets made from arrays of record
// numbers and arrays filled from them; and the records highlighted in a table's list kept as a
// set and set from one.
#include <algorithm>
#include <vector>

#include "commands/CommandHandlers.h"
#include "language/interpreter/CommandParameters.h"
#include "commands/DatabaseParameters.h"
#include "database/TableProxyHelpers.h"
#include "database/VDBTableContext.h"
#include "database/VNamedSelection.h"
#include "database/VNamedSetOperations.h"
#include "language/values/VDataSource_proxy.h"
#include "platform/storex/CDBQzSelection.h"
#include "platform/storex/CDBQzTable.h"
#include "runtime/QzErrorReporting.h"
#include "runtime/VQzLegacyGlobals.h"

using nexa::sLONG;
using nexa::sWORD;
using nexa::VRefPtr;
using nexa::VString;

namespace {

constexpr const char* kUserSetName = "UserSet";

// The message of each command's failures.
constexpr sLONG kCopySelectionMessage = 83;
constexpr sLONG kUseSelectionMessage = 84;
constexpr sLONG kFromArrayMessage = 86;
constexpr sLONG kToArrayMessage = 87;
constexpr sLONG kClearSelectionMessage = 117;
constexpr sLONG kBooleanArrayMessage = 62;
constexpr sWORD kBadRecordNumber = -10503;

void ReportIfFailed(const CommandCall& call, sLONG message, sWORD code) {
  if (code != 0) ReportCommandError(call.block, message, code);
}

// The optional table at 1 and the text at the next parameter (absent: `fallback`); the table's
// context, null once an error is raised. `outGiven` tells whether a table was written.
VDBTableContext* ReadTableAndText(const CommandCall& call, const char* fallback, VString& outText,
                                  sLONG* outNext = nullptr, bool* outGiven = nullptr) {
  sLONG table = 0;
  sLONG n = ReadTableParameter(call, 1, &table, true);
  if (GetPendingLanguageErrorCode() != 0 || table <= 0) return nullptr;
  if (outGiven) *outGiven = n > 1;
  outText = VString(fallback);
  if (n <= call.parameterCount && !IsStarParameter(call, n)) {
    GetTextParameter(call, n, outText);
    ++n;
  }
  if (GetPendingLanguageErrorCode() != 0) return nullptr;
  if (outNext) *outNext = n;
  return TableContextForNumber(call, table);
}

// The record numbers an array lists: a longint or real array from element 1, a boolean array
// by position (element 0 included). The language error is raised for any other parameter.
bool ReadRecordNumbers(const CommandCall& call, sLONG n, std::vector<sLONG>& out) {
  DataSourceRef source(GetParameterDataSource(call, n, false));
  uint8_t type = source ? source->GetValueType(nullptr) : uint8_t(VT_UNDEFINED);
  if (type != VT_ARRAY_LONGINT && type != VT_ARRAY_REAL && type != VT_ARRAY_BOOLEAN) {
    bool isArray = type >= VT_ARRAY_2D && type <= VT_ARRAY_BOOLEAN;
    isArray = isArray || type == VT_ARRAY_LONG8 || type == VT_ARRAY_BLOB || type == VT_ARRAY_TIME ||
              type == VT_ARRAY_UNITEXT || type == VT_ARRAY_OBJECT;
    RaiseCallError(isArray ? kCmdErrNotANumberArray : kCmdErrNotAnArray, call);
    return false;
  }
  VDataSource_array array(source.fSource);
  sLONG count = array.GetCount();
  out.clear();
  for (sLONG i = type == VT_ARRAY_BOOLEAN ? 0 : 1; i <= count; ++i) {
    if (type == VT_ARRAY_BOOLEAN) {
      bool member = false;
      array.GetBooleanElement(i, &member);
      if (member) out.push_back(i);
    } else if (type == VT_ARRAY_REAL) {
      double value = 0;
      array.GetRealElement(i, &value);
      out.push_back(sLONG(value));
    } else {
      sLONG value = 0;
      array.GetLongElement(i, &value);
      out.push_back(value);
    }
  }
  return true;
}

// The array holds elements 0..last only (their old values where they stayed).
sWORD ResizeArray(VDataSource_array& array, sLONG last) {
  sLONG count = array.GetCount();
  if (count > last) return array.DeleteElements(last + 1, count - last);
  if (count < last) return array.InsertElements(count + 1, last - count);
  return 0;
}

// A negative number names no record: the engine refuses it.
sWORD CheckRecordNumbers(const std::vector<sLONG>& records) {
  for (sLONG record : records)
    if (record < 0) return kBadRecordNumber;
  return 0;
}

}  // namespace

// Copy named selection (selector 0) and Cut named selection (1): table, name.
void Command_331(CommandCall& call, sLONG selector) {
  VString name;
  VDBTableContext* context = ReadTableAndText(call, "", name);
  if (!context) return;
  VDBLanguageContext* language = GetCallLanguageContext(call);
  sLONG table = context->GetTableNumber();
  ReportIfFailed(call, kCopySelectionMessage,
                 selector ? CutNamedSelection(language, name, table) : CopyNamedSelection(language, name, table));
}

// Use named selection.
void Command_332(CommandCall& call, sLONG) {
  VString name;
  GetTextParameter(call, 1, name);
  if (GetPendingLanguageErrorCode() != 0) return;
  ReportIfFailed(call, kUseSelectionMessage, UseNamedSelection(GetCallLanguageContext(call), name, true));
}

// Clear named selection.
void Command_333(CommandCall& call, sLONG) {
  VString name;
  GetTextParameter(call, 1, name);
  if (GetPendingLanguageErrorCode() != 0) return;
  ReportIfFailed(call, kClearSelectionMessage, ClearNamedSelection(GetCallLanguageContext(call), name));
}

// Create selection from array: table, array, optional name. Without a name the records become
// the table's selection, on its first record.
void Command_640(CommandCall& call, sLONG) {
  sLONG table = 0;
  sLONG n = ReadTableParameter(call, 1, &table, true);
  if (GetPendingLanguageErrorCode() != 0 || table <= 0) return;
  VDBTableContext* context = TableContextForNumber(call, table);
  std::vector<sLONG> records;
  if (!context || !ReadRecordNumbers(call, n, records)) return;
  bool named = n + 1 <= call.parameterCount;
  VString name;
  if (named && !GetTextParameter(call, n + 1, name)) return;
  sWORD code = CheckRecordNumbers(records);
  nexa::CDBQzTable* engine = context->GetEngineTable();
  VRefPtr<nexa::CDBQzSelection> selection = engine ? engine->NewSelection(1) : nexa::CDBQzSelection::New(table);
  if (code == 0 && !selection) code = kCmdErrMemory;
  if (code != 0) return ReportIfFailed(call, kFromArrayMessage, code);
  selection->Assign(std::move(records));
  if (named) {
    ReportIfFailed(call, kFromArrayMessage,
                   StoreSelectionAsNamedSelection(GetCallLanguageContext(call), name, table, selection.Get(), 0, false));
    return;
  }
  context->UnloadRecord(false);
  context->SetCurrentSelection(selection.Get());
  context->GotoFirstSelectedRecord(0);
}

// Create set from array: table, array, optional set name.
void Command_641(CommandCall& call, sLONG) {
  sLONG table = 0;
  sLONG n = ReadTableParameter(call, 1, &table, true);
  if (GetPendingLanguageErrorCode() != 0 || table <= 0) return;
  std::vector<sLONG> records;
  if (!ReadRecordNumbers(call, n, records)) return;
  VString name(kUserSetName);
  if (n + 1 <= call.parameterCount && !GetTextParameter(call, n + 1, name)) return;
  sWORD code = CheckRecordNumbers(records);
  VRefPtr<nexa::CDBQzSet> set = NewTableEngineSet(GetTableProxy(table));
  if (code == 0 && !set) code = kCmdErrMemory;
  if (code != 0) return ReportIfFailed(call, kFromArrayMessage, code);
  for (sLONG record : records) set->Add(record);
  ReportIfFailed(call, kFromArrayMessage, StoreSetAsNamedSet(GetCallLanguageContext(call), name, table, set.Get(), -1, -1));
}

// Boolean array from set: array, optional set name. One element per record of the table,
// element n for record n.
void Command_646(CommandCall& call, sLONG) {
  DataSourceRef source(GetParameterDataSource(call, 1, false));
  uint8_t type = source ? source->GetValueType(nullptr) : uint8_t(VT_UNDEFINED);
  VString name(kUserSetName);
  if (call.parameterCount >= 2) GetTextParameter(call, 2, name);
  if (GetPendingLanguageErrorCode() != 0) return;
  if (type != VT_ARRAY_BOOLEAN) return RaiseCallError(kCmdErrNotAnArray, call);
  VRefPtr<VNamedSet> set = GetNamedSet(GetCallLanguageContext(call), name);
  if (!set) return RaiseCallError(kSetErr_NoSuchSet, call);
  VDBTableContext* context = TableContextForNumber(call, set->GetTableNumber());
  std::vector<sLONG> records = set->GetEngineSet() ? set->GetEngineSet()->ToVector() : std::vector<sLONG>();
  // Records are numbered from 1, and after deletions a number can pass the count: the array
  // reaches the highest member in any case.
  sLONG last = context ? context->CountRecordsInTable() : 0;
  if (!records.empty()) last = std::max(last, records.back());
  VDataSource_array array(source.fSource);
  sWORD code = ResizeArray(array, last);
  if (code == 0) code = array.FillBooleans(false);
  for (size_t i = 0; code == 0 && i < records.size(); ++i) {
    ValueCell yes{};
    yes.type = VT_BOOLEAN;
    yes.u.boolean = 1;
    code = array.SetElementCell(records[i], &yes, 0);
  }
  if (code == 0) code = array.Commit();
  ReportIfFailed(call, kBooleanArrayMessage, code);
}

// Longint array from selection: table, array, optional name of a selection (else the table's
// current one).
void Command_647(CommandCall& call, sLONG) {
  sLONG table = 0;
  sLONG n = ReadTableParameter(call, 1, &table, true);
  if (GetPendingLanguageErrorCode() != 0 || table <= 0) return;
  DataSourceRef source(GetParameterDataSource(call, n, false));
  uint8_t type = source ? source->GetValueType(nullptr) : uint8_t(VT_UNDEFINED);
  if (type != VT_ARRAY_LONGINT) return RaiseCallError(kCmdErrNotANumberArray, call);
  std::vector<sLONG> records;
  if (n + 1 <= call.parameterCount) {
    VString name;
    if (!GetTextParameter(call, n + 1, name)) return;
    VRefPtr<VNamedSelection> named = GetNamedSelection(GetCallLanguageContext(call), name);
    if (!named) return ReportIfFailed(call, kToArrayMessage, kSelectionErr_NoSuchSelection);
    if (named->GetSelection()) records = named->GetSelection()->GetRecords();
  } else if (VDBTableContext* context = TableContextForNumber(call, table)) {
    if (nexa::CDBQzSelection* current = context->GetCurrentSelection()) records = current->GetRecords();
  }
  VDataSource_array array(source.fSource);
  sWORD code = ResizeArray(array, sLONG(records.size()));
  for (size_t i = 0; code == 0 && i < records.size(); ++i) code = array.SetLongElement(sLONG(i) + 1, records[i]);
  if (code == 0) code = array.Commit();
  ReportIfFailed(call, kToArrayMessage, code);
}

// Highlight records: table, set name, optional "*" to leave the list where it is. The set
// becomes the records highlighted in the table's list.
void Command_656(CommandCall& call, sLONG) {
  VString name;
  sLONG next = 0;
  bool tableGiven = false;
  VDBTableContext* context = ReadTableAndText(call, kUserSetName, name, &next, &tableGiven);
  if (!context) return;
  bool scroll = !IsStarParameter(call, next);
  SetOKVariable(call, false);
  VRefPtr<VNamedSet> set = GetNamedSet(GetCallLanguageContext(call), name);
  if (!set) return RaiseCallError(kSetErr_NoSuchSet, call);
  if (tableGiven && set->GetTableNumber() != context->GetTableNumber()) return RaiseCallError(kSetErr_OtherTable, call);
  if (!tableGiven) context = TableContextForNumber(call, set->GetTableNumber());
  VUserSet* highlighted = context ? context->GetUserSet(true) : nullptr;
  VRefPtr<nexa::CDBQzSet> copy = set->GetEngineSet() ? set->GetEngineSet()->Clone() : VRefPtr<nexa::CDBQzSet>();
  if (!highlighted || !copy) return;
  highlighted->ReplaceEngineSet(copy.Get());
  highlighted->SetFlag(scroll);
  SetOKVariable(call, true);
}

// Get highlighted records: table, optional set name. The records highlighted in the table's
// list are kept as the set.
void Command_902(CommandCall& call, sLONG) {
  VString name;
  VDBTableContext* context = ReadTableAndText(call, kUserSetName, name);
  if (!context) return;
  SetOKVariable(call, false);
  sLONG table = context->GetTableNumber();
  VUserSet* highlighted = context->GetUserSet(true);
  VRefPtr<nexa::CDBQzSet> copy;
  if (highlighted && highlighted->GetEngineSet()) copy = highlighted->GetEngineSet()->Clone();
  if (!copy) copy = NewTableEngineSet(GetTableProxy(table));
  if (!copy) return RaiseCallError(kCmdErrMemory, call);
  sWORD code = StoreSetAsNamedSet(GetCallLanguageContext(call), name, table, copy.Get(), -1, -1);
  if (code != 0) return RaiseCallError(code, call);
  SetOKVariable(call, true);
}
