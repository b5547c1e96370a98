#include "database/VArrayTransferSettings.h"

#include "database/VDBBaseContext.h"
#include "database/VDBQzTableProxy.h"
#include "database/VDBTableContext.h"
#include "language/values/VDataSource_proxy.h"
#include "language/values/ValueCell.h"
#include "platform/storex/CDBQzField.h"

using nexa::sLONG;
using nexa::sWORD;

namespace {

constexpr sWORD kErrNoArray = 52, kErrNumericKind = 73, kErrSize = 74, kErrMemory = -108;

nexa::DBQzFieldKind FieldKind(VDBQzTableProxy* table, sWORD field, bool* found) {
  nexa::VRefPtr<nexa::CDBQzField> engine = table ? table->RetainField(field) : nullptr;
  *found = engine != nullptr;
  return engine ? engine->GetKind() : nexa::DB_LONG;
}

// The array's element type as it stands.
uint8_t CurrentArrayType(VDataSource* source) { return source->GetValueType(nullptr); }

}  // namespace

uint8_t ArrayTypeForField(VDBQzTableProxy* table, sWORD field) {
  if (field == 0) return VT_ARRAY_LONGINT;
  bool found = false;
  switch (FieldKind(table, field, &found)) {
    case nexa::DB_BOOLEAN: return found ? VT_ARRAY_BOOLEAN : 0;
    case nexa::DB_WORD: return VT_ARRAY_INTEGER;
    case nexa::DB_BYTE:
    case nexa::DB_LONG: return found ? VT_ARRAY_LONGINT : 0;
    case nexa::DB_LONG8:  // 64-bit integers travel as reals
    case nexa::DB_REAL:
    case nexa::DB_FLOAT: return VT_ARRAY_REAL;
    case nexa::DB_TIME: return VT_ARRAY_DATE;
    case nexa::DB_DURATION: return VT_ARRAY_TIME;
    case nexa::DB_STRING:
    case nexa::DB_TEXT: return VT_ARRAY_UNITEXT;
    default: return 0;
  }
}

sWORD CheckArrayForField(VDataSource* source, VDBQzTableProxy* table, sWORD field) {
  if (!source) return kErrNoArray;
  bool found = false;
  nexa::DBQzFieldKind kind = FieldKind(table, field, &found);
  if (!found) return kErrNoArray;
  uint8_t type = CurrentArrayType(source);
  bool numericArray = type == VT_ARRAY_REAL || type == VT_ARRAY_INTEGER || type == VT_ARRAY_LONGINT ||
                      type == VT_ARRAY_LONG8;
  switch (kind) {
    case nexa::DB_REAL: case nexa::DB_FLOAT: case nexa::DB_WORD: case nexa::DB_LONG: case nexa::DB_BYTE:
    case nexa::DB_LONG8:
      return numericArray ? 0 : kErrNumericKind;
    case nexa::DB_BOOLEAN: return type == VT_ARRAY_BOOLEAN ? 0 : kErrNoArray;
    case nexa::DB_TIME: return type == VT_ARRAY_DATE ? 0 : kErrNoArray;
    case nexa::DB_DURATION: return type == VT_ARRAY_TIME || type == VT_ARRAY_LONGINT ? 0 : kErrNoArray;
    case nexa::DB_STRING: case nexa::DB_TEXT:
      return type == VT_ARRAY_TEXT || type == VT_ARRAY_STRING || type == VT_ARRAY_UNITEXT ? 0 : kErrNoArray;
    default: return kErrNoArray;
  }
}

VArrayTransferSettings::~VArrayTransferSettings() { Clear(); }

void VArrayTransferSettings::Clear() {
  fPrepared.clear();
  for (Pair& pair : fPairs) pair.source->Release();
  fPairs.clear();
}

sWORD VArrayTransferSettings::Append(VDataSource* source, VDBQzTableProxy* table, sWORD field) {
  try {
    fPairs.push_back({source, table, field});
  } catch (const std::bad_alloc&) {
    return kErrMemory;
  }
  source->Retain();
  return 0;
}

sWORD VArrayToSelectionSettings::AddPair(VDataSource* source, VDBQzTableProxy* table, sWORD field) {
  sWORD code = CheckArrayForField(source, table, field);
  return code != 0 ? code : Append(source, table, field);
}

bool VArrayToSelectionSettings::Run(VDBLanguageContext* context, VDBBaseContext* base, sLONG a, sLONG b,
                                    sWORD* outError) {
  sWORD error = 0;
  fPrepared.clear();
  if (fPairs.empty() || !fPairs.front().table || !base) {
    if (outError) *outError = 0;
    return false;
  }
  VDBQzTableProxy* target = fPairs.front().table;
  sLONG count = -1;
  for (const Pair& pair : fPairs) {
    if (pair.table != target) continue;
    if ((error = CheckArrayForField(pair.source, pair.table, pair.field)) != 0) break;
    auto array = std::make_unique<VDataSource_array>(pair.source);
    if (count < 0) count = array->GetCount();
    if (array->GetCount() != count) {
      error = kErrSize;
      break;
    }
    fPrepared.push_back({std::move(array), pair.table, pair.field});
  }
  if (error == 0) {
    VDBTableContext* table = base->GetTableContext(target, true);
    if (table) {
      table->UnloadRecord(false);
      table->ArraysToSelection(context, this, a, b);
    }
  }
  fPrepared.clear();
  if (outError) *outError = error;
  return error == 0;
}

sWORD VSelectionToArraySettings::AddPair(VDataSource* source, VDBQzTableProxy* table, sWORD field) {
  return source ? Append(source, table, field) : kErrNoArray;
}

bool VSelectionToArraySettings::Run(VDBBaseContext* base, sLONG first, sLONG last, sWORD* outError) {
  sWORD error = 0;
  fPrepared.clear();
  if (fPairs.empty() || !fPairs.front().table || !base) {
    if (outError) *outError = 0;
    return false;
  }
  VDBQzTableProxy* source = fPairs.front().table;
  for (const Pair& pair : fPairs) {
    uint8_t type = ArrayTypeForField(source, pair.field);
    auto array = std::make_unique<VDataSource_array>(pair.source);
    if (type == 0 || array->EnsureArrayKind(type, 0) != 0) {
      error = kErrSize;
      break;
    }
    fPrepared.push_back({std::move(array), source, pair.field});
  }
  bool done = false;
  if (error == 0) {
    VDBTableContext* table = base->GetTableContext(source, true);
    if (table) {
      table->UnloadRecord(true);
      done = table->SelectionToArrays(this, first, last);
    }
  }
  fPrepared.clear();
  if (outError) *outError = error;
  return error == 0 && done;
}
