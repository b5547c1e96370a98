#include "database/VDBRecord.h"

#include <vector>

#include "database/EngineFieldValues.h"
#include "database/TableProxyHelpers.h"
#include "database/VDBTableContext.h"
#include "language/values/ValueCell.h"
#include "language/values/ValueCellToolboxValues.h"
#include "language/values/ValueConversions.h"
#include "platform/fundus/VBlob.h"
#include "platform/fundus/VDuration.h"
#include "platform/fundus/VTime.h"
#include "platform/pictor/VPicture.h"
#include "platform/storex/CDBQzSubtableValue.h"

using nexa::sLONG;
using nexa::sWORD;
using nexa::uBYTE;
using nexa::VString;
using nexa::VValue;

namespace {

// A cell that holds nothing yet, cleared when the scope ends.
struct StTempCell {
  ValueCell cell{};
  StTempCell() { cell.type = VT_UNDEFINED; }
  ~StTempCell() { ClearValueCell(&cell); }
  StTempCell(const StTempCell&) = delete;
  StTempCell& operator=(const StTempCell&) = delete;
};

void MakeUndefined(ValueCell* cell) {
  ClearValueCell(cell);
  cell->type = VT_UNDEFINED;
}

QzValueType FieldLanguageType(const VDBQzTableProxy* proxy, sLONG field) {
  return GetFieldValueType(proxy, field, nullptr, 0);
}

bool IsAlphaOrText(QzValueType type) { return type == kQzType_Alpha || type == kQzType_Text; }

// The engine's value of a cell of the field's own kind, as the toolbox value made for the field
// and filled from the cell would give it, without that value (made, cast and read back for each
// value, a tenth of an import). False for the other pairs, which go through the toolbox value.
bool CellIntoEngineValue(nexa::DBQzFieldKind kind, const ValueCell& cell, nexa::DBQzValue& out) {
  switch (kind) {
    case nexa::DB_LONG:
      if (cell.type != VT_LONGINT) return false;
      out = nexa::DBQzValue::Integer(cell.u.longint);
      return true;
    case nexa::DB_LONG8:
      if (cell.type != VT_LONG8) return false;
      out = nexa::DBQzValue::Integer(cell.u.long8);
      return true;
    case nexa::DB_REAL:
    case nexa::DB_FLOAT:
      if (cell.type != VT_REAL) return false;
      out = nexa::DBQzValue::FromReal(cell.u.real);
      return true;
    case nexa::DB_BOOLEAN:
      if (cell.type != VT_BOOLEAN) return false;
      out = nexa::DBQzValue::Boolean(cell.u.boolean != 0);
      return true;
    case nexa::DB_TIME: {
      if (cell.type != VT_DATE) return false;
      nexa::VTime time;
      time.FromUTCTime(cell.u.date.year, cell.u.date.month, cell.u.date.day);
      time.SetNull(false);
      out = ToolboxValueToEngine(kind, time);
      return true;
    }
    case nexa::DB_STRING:
    case nexa::DB_TEXT: {
      if (cell.type != VT_STRING && cell.type != VT_TEXT && cell.type != VT_FIXED_STRING && cell.type != VT_UNITEXT)
        return false;
      VString text;
      if (!TextCellToString(&cell, text)) return false;
      out = nexa::DBQzValue::String(std::move(text));
      return true;
    }
    default: return false;
  }
}

}  // namespace

// --- VDBRecord --------------------------------------------------------------------------------

void VDBRecord::DebugDump(VString& out) const {
  out = VString("record ");
  out.AppendLong(GetRecordNumber());
}

VDBQzTableProxy* VDBRecord::GetProxy() const { return fContext ? fContext->GetTableProxy() : nullptr; }

bool VDBRecord::IsValidField(sLONG field) const {
  VDBQzTableProxy* proxy = GetProxy();
  return proxy && field >= 1 && sWORD(field) == field && field <= proxy->CountSlots() && !proxy->IsFieldSlotEmpty(field);
}

sLONG VDBRecord::GetFieldText(sLONG field, sLONG element, VString& out) {
  StTempCell temp;
  sLONG code = GetFieldValue(field, element, &temp.cell);
  if (code != 0) {
    out.Clear();
    return code;
  }
  if (!TextCellToString(&temp.cell, out)) {
    out.Clear();
    return kRecErr_WrongKind;
  }
  return 0;
}

sLONG VDBRecord::SetFieldText(sLONG field, const VString& text) {
  ValueCell cell{};
  StringToTextCell(text, &cell);
  return SetFieldValue(field, &cell, kFieldSet_Consume);
}

// --- VDBRecord_dbqz ---------------------------------------------------------------------------

VDBRecord_dbqz::VDBRecord_dbqz(VDBTableContext* context, nexa::CDBQzRecord* record)
    : VDBRecord(context), fRecord(record), fNewAtLoad(record && record->IsNew()) {}

VDBRecord_dbqz::~VDBRecord_dbqz() {
  // The engine record goes first; the value objects read from it follow.
  fRecord = nullptr;
  fValues.clear();
  fTouched.clear();
}

nexa::VRefPtr<VDBRecord> VDBRecord_dbqz::CloneRecord() const {
  nexa::VRefPtr<nexa::CDBQzRecord> copy = fRecord->Clone();
  if (!copy) return nullptr;
  return nexa::VRefPtr<VDBRecord>::Adopt(new VDBRecord_dbqz(GetTableContext(), copy.Get()));
}

nexa::DBQzFieldKind VDBRecord_dbqz::FieldKind(sLONG field) const {
  const VDBQzTableProxy::FieldSlot* slot = GetProxy()->GetSlot(field);
  return slot && slot->field ? slot->field->GetKind() : nexa::DB_NONE;
}

sLONG VDBRecord_dbqz::GetEngineFieldValue(sLONG field, sLONG, VValue** out) {
  *out = nullptr;
  if (!IsValidField(field)) return kRecErr_NoSuchField;
  nexa::DBQzFieldKind kind = FieldKind(field);
  auto it = fValues.find(field);
  if (kind == nexa::DB_SUBTABLE) {
    if (it == fValues.end()) {
      nexa::VError err;
      VValue* value = nexa::CDBQzSubtableValue::New(fRecord.Get(), field, err);
      if (!value) return kRecErr_NoValue;
      it = fValues.emplace(field, FieldValue{std::unique_ptr<VValue>(value), 0}).first;
    }
    *out = it->second.value.get();
    return 0;
  }
  const nexa::DBQzValue* stored = fRecord->GetFieldValue(field);
  if (!stored) return kRecErr_NoValue;
  sLONG stamp = fRecord->GetFieldStamp(field);
  if (it == fValues.end()) {
    VValue* value = NewToolboxFieldValue(kind);
    if (!value) return kRecErr_NoValue;
    it = fValues.emplace(field, FieldValue{std::unique_ptr<VValue>(value), stamp - 1}).first;
  }
  if (it->second.stamp != stamp) {
    EngineValueIntoToolbox(kind, *stored, *it->second.value);
    it->second.stamp = stamp;
  }
  *out = it->second.value.get();
  return 0;
}

void VDBRecord_dbqz::CommitField(sLONG field) {
  fTouched.insert(field);
  auto it = fValues.find(field);
  nexa::DBQzFieldKind kind = FieldKind(field);
  if (it == fValues.end() || kind == nexa::DB_SUBTABLE) {
    fRecord->TouchField(field);
    return;
  }
  VValue& value = *it->second.value;
  if (fRecord->SetFieldValue(field, ToolboxValueToEngine(kind, value)) != nexa::VE_OK) fRecord->TouchField(field);
  if (const nexa::DBQzValue* stored = fRecord->GetFieldValue(field)) EngineValueIntoToolbox(kind, *stored, value);
  it->second.stamp = fRecord->GetFieldStamp(field);
}

void VDBRecord_dbqz::TouchField(sLONG field) {
  if (IsValidField(field)) CommitField(field);
}

void VDBRecord_dbqz::SetFieldTouched(sLONG field, bool on) {
  if (on) fTouched.insert(field);
  else fTouched.erase(field);
}

bool VDBRecord_dbqz::IsFieldEmpty(sLONG field) {
  VValue* value;
  if (GetEngineFieldValue(field, 0, &value) != 0) return false;
  if (value->IsNull()) return true;
  const auto* single = dynamic_cast<const nexa::VValueSingle*>(value);
  switch (value->GetValueKind()) {
    case nexa::VK_WORD:
    case nexa::VK_LONG:
      return single->GetLong() == 0;
    case nexa::VK_REAL:
    case nexa::VK_FLOAT:
      return single->GetReal() == 0.0;
    case nexa::VK_TIME: {
      sWORD y, m, d, h, mi, s, ms;
      static_cast<const nexa::VTime*>(value)->GetLocalTime(y, m, d, h, mi, s, ms);
      return y == 0 && m == 0 && d == 0;
    }
    case nexa::VK_DURATION:
      return static_cast<const nexa::VDuration*>(value)->ConvertToMilliseconds() == 0;
    case nexa::VK_STRING:
    case nexa::VK_TEXT:
      return static_cast<const VString*>(value)->GetLength() == 0;
    case nexa::VK_BLOB:
      return static_cast<const nexa::VBlob*>(value)->GetSize() == 0;
    default:
      return false;
  }
}

sLONG VDBRecord_dbqz::GetFieldValue(sLONG field, sLONG element, ValueCell* out) {
  VValue* value;
  sLONG code = GetEngineFieldValue(field, element, &value);
  if (code == 0) code = VValueToValueCell(value, out);
  if (code != 0) out->type = VT_UNDEFINED;
  return code;
}

bool VDBRecord_dbqz::ConvertForField(sLONG field, const ValueCell* cell, sLONG flags, ValueCell* out) const {
  sWORD length = 0;
  QzValueType type = GetFieldValueType(GetProxy(), field, &length, 1);
  return ConvertValueCellToType(cell, out, type, length, flags);
}

sLONG VDBRecord_dbqz::AssignCell(sLONG field, VValue* value, const ValueCell* cell, sLONG flags) {
  sLONG code = ValueCellIntoVValue(cell, value);
  if (code == kRecErr_WrongKind) {
    StTempCell converted;
    if (ConvertForField(field, cell, flags, &converted.cell)) code = ValueCellIntoVValue(&converted.cell, value);
  }
  if (code == 0) value->SetNull(false);
  return code;
}

bool VDBRecord_dbqz::SetFieldValueWithoutCopy(sLONG field, const ValueCell* cell) {
  if (!IsValidField(field) || fValues.contains(field)) return false;
  const nexa::DBQzFieldKind kind = FieldKind(field);
  switch (kind) {
    case nexa::DB_SUBTABLE: case nexa::DB_BLOB: case nexa::DB_PICTURE: case nexa::DB_UUID: return false;
    default: break;
  }
  if (!fRecord->GetFieldValue(field)) return false;
  if (nexa::DBQzValue direct; CellIntoEngineValue(kind, *cell, direct)) {
    fTouched.insert(field);
    if (fRecord->SetFieldValue(field, std::move(direct)) != nexa::VE_OK) fRecord->TouchField(field);
    return true;
  }
  std::unique_ptr<VValue> value(NewToolboxFieldValue(kind));
  if (!value || ValueCellIntoVValue(cell, value.get()) != 0) return false;
  value->SetNull(false);
  fTouched.insert(field);
  if (fRecord->SetFieldValue(field, ToolboxValueToEngine(kind, *value)) != nexa::VE_OK) fRecord->TouchField(field);
  return true;
}

sLONG VDBRecord_dbqz::SetFieldValue(sLONG field, ValueCell* cell, sLONG flags) {
  if (SetFieldValueWithoutCopy(field, cell)) {
    if (flags & kFieldSet_Consume) MakeUndefined(cell);
    return 0;
  }
  VValue* value;
  sLONG code = GetEngineFieldValue(field, 0, &value);
  if (code == 0) {
    code = AssignCell(field, value, cell, flags);
    CommitField(field);  // touched even when the value could not be taken
  }
  if (flags & kFieldSet_Consume) MakeUndefined(cell);
  return code;
}

sLONG VDBRecord_dbqz::GetFieldVValue(sLONG field, sLONG element, VValue** out, bool* outOwned) {
  if (outOwned) *outOwned = false;
  return GetEngineFieldValue(field, element, out);
}

sLONG VDBRecord_dbqz::SetFieldVValue(sLONG field, VValue* given, sLONG flags) {
  if (!given) return kRecErr_NullValue;
  VValue* value;
  sLONG code = GetEngineFieldValue(field, 0, &value);
  if (code == 0) {
    auto* single = dynamic_cast<nexa::VValueSingle*>(value);
    if (given->GetValueKind() == value->GetValueKind() && single) {
      single->FromValueSameKind(given);
      value->SetNull(given->IsNull());
    } else if (auto* picture = dynamic_cast<nexa::VPicture*>(value);
               picture && given->GetValueKind() == nexa::VK_IMAGE) {
      picture->FromVPicture_Retain(static_cast<const nexa::VPicture&>(*given));
      value->SetNull(given->IsNull());
    } else {
      StTempCell cell;
      code = VValueToValueCell(given, &cell.cell);
      if (code == 0) code = AssignCell(field, value, &cell.cell, flags);
    }
    CommitField(field);
  }
  if (flags & kFieldSet_Consume) delete given;
  return code;
}

sLONG VDBRecord_dbqz::GetFieldText(sLONG field, sLONG element, VString& out) {
  VValue* value;
  sLONG code = GetEngineFieldValue(field, element, &value);
  auto* text = code == 0 ? dynamic_cast<VString*>(value) : nullptr;
  if (!text) {
    out.Clear();
    return code != 0 ? code : sLONG(kRecErr_WrongKind);
  }
  out = *text;
  return 0;
}

sLONG VDBRecord_dbqz::SetFieldText(sLONG field, const VString& text) {
  VValue* value;
  sLONG code = GetEngineFieldValue(field, 0, &value);
  if (code != 0) return code;
  auto* target = dynamic_cast<VString*>(value);
  if (!target) return kRecErr_WrongKind;
  *target = text;
  target->SetNull(false);
  CommitField(field);
  return 0;
}

sLONG VDBRecord_dbqz::GetFieldCharacter(sLONG field, sLONG position, ValueCell* out, bool asCharacter) {
  VValue* value;
  sLONG code = GetEngineFieldValue(field, 0, &value);
  if (code != 0) {
    out->type = VT_UNDEFINED;
    return code;
  }
  if (auto* text = dynamic_cast<VString*>(value)) {
    if (asCharacter) {
      if (position < 1 || position > text->GetLength()) {
        InitValueCell(VT_UNITEXT, 0, out);
        return kRecErr_OutOfRange;
      }
      nexa::UniChar c = text->GetUniChar(position);
      StringToTextCell(VString(&c, 1), out);
      return 0;
    }
    StTempCell whole;
    StringToTextCell(*text, &whole.cell);
    return GetTextCharacterCell(&whole.cell, position, out, false);
  }
  if (auto* blob = dynamic_cast<nexa::VBlob*>(value)) {
    out->type = VT_LONGINT;
    out->u.longint = 0;
    if (position < 1 || nexa::VSize(position) > blob->GetSize()) return kRecErr_OutOfRange;
    uBYTE byte = 0;
    nexa::VSize read = 0;
    if (blob->GetData(&byte, 1, nexa::VSize(position - 1), &read) != nexa::VE_OK || read != 1) return kRecErr_NoValue;
    out->u.longint = byte;
    return 0;
  }
  out->type = VT_UNDEFINED;
  return kRecErr_WrongKind;
}

sLONG VDBRecord_dbqz::SetFieldCharacter(sLONG field, sLONG position, const ValueCell* cell, bool asCharacter) {
  VValue* value;
  sLONG code = GetEngineFieldValue(field, 0, &value);
  if (code != 0) return code;
  if (auto* text = dynamic_cast<VString*>(value)) {
    if (asCharacter) {
      if (position < 1 || position > text->GetLength()) return kRecErr_OutOfRange;
      VString replacement;
      if (!TextCellToString(cell, replacement)) return kRecErr_WrongKind;
      if (replacement.IsEmpty()) return kRecErr_OutOfRange;
      VString changed = text->GetSubString(1, position - 1);
      changed.AppendUniChar(replacement.GetUniChar(1));
      changed.AppendString(text->GetSubString(position + 1, text->GetLength() - position));
      *text = changed;
    } else {
      StTempCell whole;
      StringToTextCell(*text, &whole.cell);
      code = SetTextCharacter(&whole.cell, position, cell, false);
      if (code != 0) return code;
      code = ValueCellIntoVValue(&whole.cell, value);
      if (code != 0) return code;
    }
    text->SetNull(false);
    CommitField(field);
    return 0;
  }
  if (auto* blob = dynamic_cast<nexa::VBlob*>(value)) {
    sWORD number = 0;
    if (cell->type == VT_BOOLEAN || !ValueCellToInteger(cell, &number, false)) return kRecErr_WrongKind;
    if (position < 1 || nexa::VSize(position) > blob->GetSize()) return kRecErr_OutOfRange;
    uBYTE byte = uBYTE(number & 0xFF);
    code = blob->PutData(&byte, 1, nexa::VSize(position - 1)) == nexa::VE_OK ? 0 : sLONG(kRecErr_NoValue);
    CommitField(field);
    return code;
  }
  return kRecErr_WrongKind;
}

sLONG VDBRecord_dbqz::GetFieldTextLength(sLONG field, sLONG* outLength, bool inCharacters) {
  *outLength = 0;
  VValue* value;
  sLONG code = GetEngineFieldValue(field, 0, &value);
  if (code != 0) return code;
  auto* text = dynamic_cast<VString*>(value);
  if (!text) return kRecErr_WrongKind;
  if (inCharacters) {
    *outLength = text->GetLength();
    return 0;
  }
  StTempCell whole;
  StringToTextCell(*text, &whole.cell);
  return GetValueCellTextLength(&whole.cell, outLength, false);
}

sLONG VDBRecord_dbqz::GetFieldBlobSize(sLONG field, sLONG* outSize) {
  *outSize = 0;
  VValue* value;
  sLONG code = GetEngineFieldValue(field, 0, &value);
  if (code != 0) return code;
  auto* blob = dynamic_cast<nexa::VBlob*>(value);
  if (!blob) return kRecErr_WrongKind;
  *outSize = sLONG(blob->GetSize());
  return 0;
}

sLONG VDBRecord_dbqz::SetFieldBlobSize(sLONG field, sLONG size, bool fill, uBYTE fillByte) {
  VValue* value;
  sLONG code = GetEngineFieldValue(field, 0, &value);
  if (code != 0) return code;
  auto* blob = dynamic_cast<nexa::VBlob*>(value);
  if (!blob) return kRecErr_WrongKind;
  if (size < 0) return kRecErr_BlobResize;
  nexa::VSize oldSize = blob->GetSize();
  code = 0;
  if (blob->SetSize(nexa::VSize(size)) != nexa::VE_OK) {
    code = kRecErr_BlobResize;
  } else if (fill && oldSize < nexa::VSize(size)) {
    std::vector<uBYTE> bytes(nexa::VSize(size) - oldSize, fillByte);
    blob->PutData(bytes.data(), bytes.size(), oldSize);
  }
  if (code == 0) value->SetNull(false);
  CommitField(field);
  return code;
}

sLONG VDBRecord_dbqz::SetFieldBlobData(sLONG field, const void* data, sLONG size) {
  VValue* value;
  sLONG code = GetEngineFieldValue(field, 0, &value);
  if (code != 0) return code;
  auto* blob = dynamic_cast<nexa::VBlob*>(value);
  if (!blob) return kRecErr_WrongKind;
  if (size < 0 || blob->FromData(data, nexa::VSize(size)) != nexa::VE_OK) return kRecErr_BlobResize;
  CommitField(field);
  return 0;
}

void VDBRecord_dbqz::ApplyEngineFieldChanges() {
  for (sLONG field : fRecord->GetModifiedFields()) fTouched.insert(field);
}

bool VDBRecord_dbqz::HasModifiedSubtables() const {
  // Asked at every save, of every value the record holds: the kind first, the cast only then.
  for (const auto& [field, entry] : fValues) {
    if (!entry.value || entry.value->GetValueKind() != nexa::VK_SUBTABLE) continue;
    if (auto* subtable = dynamic_cast<const nexa::CDBQzSubtableValue*>(entry.value.get()); subtable && subtable->IsModified())
      return true;
  }
  return false;
}

void VDBRecord_dbqz::AdoptSubtableValue(sLONG field, VValue* value) {
  if (!value) return;
  fValues[field] = FieldValue{std::unique_ptr<VValue>(value), 0};
}

nexa::VError VDBRecord_dbqz::SaveSubtables() {
  for (auto& [field, entry] : fValues)
    if (auto* subtable = dynamic_cast<nexa::CDBQzSubtableValue*>(entry.value.get())) {
      if (!subtable->IsModified()) continue;
      if (nexa::VError err = subtable->Save(fRecord->GetRecordNumber()); err != nexa::VE_OK) return err;
    }
  return nexa::VE_OK;
}

// --- VDBRecord_null ---------------------------------------------------------------------------

nexa::VRefPtr<VDBRecord> VDBRecord_null::CloneRecord() const { return GetTableContext()->GetNullRecord(); }

sLONG VDBRecord_null::GetFieldValue(sLONG field, sLONG, ValueCell* out) {
  if (!IsValidField(field)) {
    out->type = VT_UNDEFINED;
    return kRecErr_NoSuchField;
  }
  sWORD length = 0;
  uBYTE type = GetFieldValueType(GetProxy(), field, &length, 1);
  if (type == VT_INTEGER) type = VT_LONGINT;
  InitValueCell(type, length, out);
  return 0;
}

sLONG VDBRecord_null::SetFieldValue(sLONG field, ValueCell* cell, sLONG flags) {
  if (flags & kFieldSet_Consume) MakeUndefined(cell);
  return IsValidField(field) ? 0 : sLONG(kRecErr_NoSuchField);
}

sLONG VDBRecord_null::GetFieldVValue(sLONG field, sLONG element, VValue** out, bool* outOwned) {
  *out = nullptr;
  if (outOwned) *outOwned = true;
  StTempCell cell;
  sLONG code = GetFieldValue(field, element, &cell.cell);
  if (code == 0) code = ValueCellToVValue(&cell.cell, out);
  return code;
}

sLONG VDBRecord_null::SetFieldVValue(sLONG field, VValue* value, sLONG flags) {
  if (flags & kFieldSet_Consume) delete value;
  return IsValidField(field) ? 0 : sLONG(kRecErr_NoSuchField);
}

sLONG VDBRecord_null::GetFieldCharacter(sLONG field, sLONG, ValueCell* out, bool) {
  out->type = VT_UNDEFINED;
  if (!IsValidField(field)) return kRecErr_NoSuchField;
  QzValueType type = FieldLanguageType(GetProxy(), field);
  return IsAlphaOrText(type) || type == kQzType_Blob ? kRecErr_OutOfRange : kRecErr_WrongKind;
}

sLONG VDBRecord_null::GetFieldTextLength(sLONG field, sLONG* outLength, bool) {
  *outLength = 0;
  if (!IsValidField(field)) return kRecErr_NoSuchField;
  return IsAlphaOrText(FieldLanguageType(GetProxy(), field)) ? 0 : sLONG(kRecErr_WrongKind);
}

sLONG VDBRecord_null::GetFieldBlobSize(sLONG field, sLONG* outSize) {
  *outSize = 0;
  if (!IsValidField(field)) return kRecErr_NoSuchField;
  return FieldLanguageType(GetProxy(), field) == kQzType_Blob ? 0 : sLONG(kRecErr_WrongKind);
}

sLONG VDBRecord_null::SetFieldCharacter(sLONG field, sLONG, const ValueCell*, bool) {
  return IsValidField(field) ? kRecErr_Refused : kRecErr_NoSuchField;
}

sLONG VDBRecord_null::SetFieldBlobSize(sLONG field, sLONG, bool, uBYTE) {
  return IsValidField(field) ? kRecErr_Refused : kRecErr_NoSuchField;
}

sLONG VDBRecord_null::SetFieldBlobData(sLONG field, const void*, sLONG) {
  return IsValidField(field) ? kRecErr_Refused : kRecErr_NoSuchField;
}
