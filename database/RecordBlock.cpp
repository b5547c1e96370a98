#include "database/RecordBlock.h"

#include <cstring>
#include <memory>

#include "database/TableProxyHelpers.h"
#include "database/VDBRecord.h"
#include "database/VDBTableContext.h"
#include "language/values/ValueConversions.h"
#include "platform/storex/CDBQzTable.h"
#include "platform/vuzorere/VMacHandleStream.h"

using nexa::sLONG;
using nexa::sWORD;
using nexa::uWORD;
using nexa::VError;
using nexa::VE_OK;

namespace {

constexpr sWORD kBlockVersion = 2;
constexpr sWORD kBlockVersionSwapped = 0x0200;
constexpr sWORD kLegacyVersion = 1;
constexpr sWORD kLegacyVersionSwapped = 0x0100;

// What the block form holds: values with a stream form of their own kind.
bool IsCarriedValue(const nexa::VValue* value) {
  return value && !value->IsNull() && dynamic_cast<const nexa::VValueSingle*>(value) != nullptr;
}

}  // namespace

sLONG RecordToHandle(VDBTableContext* context, Handle* outHandle) {
  *outHandle = nullptr;
  if (!context || !context->HasCurrentRecord()) return kRecordBlock_CannotWrite;
  VDBRecord* record = context->GetCurrentRecord();
  VDBQzTableProxy* proxy = context->GetTableProxy();

  nexa::VMacHandleStream stream;
  bool failed = stream.OpenWriting() != VE_OK || stream.PutWord(kBlockVersion) != VE_OK;
  sLONG count = proxy ? proxy->CountSlots() : 0;
  for (sLONG field = 1; field <= count; ++field) {
    if (proxy->IsFieldSlotEmpty(field)) continue;
    nexa::VValue* value = nullptr;
    bool owned = false;
    if (record->GetFieldVValue(field, 0, &value, &owned) == 0 && IsCarriedValue(value)) {
      if (stream.PutWord(sWORD(field)) != VE_OK || stream.PutValue(*value) != VE_OK) failed = true;
    }
    if (owned) delete value;
  }
  if (stream.PutWord(0) != VE_OK) failed = true;
  if (stream.CloseWriting(true) != VE_OK) failed = true;
  // A partial block is never handed out: the stream disposes it.
  if (failed) return kRecordBlock_CannotWrite;
  *outHandle = stream.StealHandle();
  return 0;
}

namespace {

// Reads the entries after the version word into the record.
sLONG ReadEntries(nexa::VMacHandleStream& stream, VDBRecord* record, VDBQzTableProxy* proxy, uint8_t* outFieldType) {
  for (;;) {
    sWORD word = 0;
    if (stream.GetWord(word) != VE_OK) return kRecordBlock_CannotRead;
    sLONG field = uWORD(word);
    if (field == 0) return 0;
    std::unique_ptr<nexa::VValue> value(stream.GetValue());
    if (!value) return kRecordBlock_CannotRead;
    if (!dynamic_cast<nexa::VValueSingle*>(value.get()) || !FieldExists(proxy, field)) continue;
    sLONG code = record->SetFieldVValue(field, value.release(), kAssignTake | kAssignConvert);
    if (code != 0) {
      *outFieldType = GetFieldValueType(proxy, field, nullptr, 0);
      return code;
    }
  }
}

}  // namespace

sLONG RecordFromHandle(VDBTableContext* context, Handle handle, sLONG length, bool create, uint8_t* outFieldType) {
  *outFieldType = kRecordBlock_NoFieldType;
  if (!context) return kRecordBlock_CannotRead;
  nexa::VRefPtr<VDBRecord> record;
  if (create) {
    nexa::CDBQzTable* table = context->GetEngineTable();
    VError err = VE_OK;
    nexa::VRefPtr<nexa::CDBQzRecord> engineRecord = table ? table->NewRecord(context->GetEngineContext(), err) : nullptr;
    if (!engineRecord) return kRecordBlock_CannotRead;
    record = nexa::VRefPtr<VDBRecord>::Adopt(new VDBRecord_dbqz(context, engineRecord.Get()));
  } else {
    record.Set(context->GetCurrentRecord());
    record->ApplyEngineFieldChanges();
  }
  if (!record->GetEngineRecord()) return kRecordBlock_CannotRead;

  sLONG size = sLONG(GetHandleSizeOrZero(handle));
  if (length > size) length = size;  // never read past the block
  if (!handle || length < 2) return kRecordBlock_CannotRead;

  sWORD version = 0;
  std::memcpy(&version, *handle, sizeof version);
  sLONG status = 0;
  switch (version) {
    case kBlockVersion:
    case kBlockVersionSwapped: {
      nexa::VMacHandleStream stream(handle);
      stream.SetNeedSwap(version == kBlockVersionSwapped);
      if (stream.OpenReading() != VE_OK || stream.Skip(2) != VE_OK) return kRecordBlock_CannotRead;
      status = ReadEntries(stream, record.Get(), context->GetTableProxy(), outFieldType);
      stream.CloseReading();
      break;
    }
    case kLegacyVersion:
    case kLegacyVersionSwapped:
      // The legacy record format belongs to the data conversion tools, which this program lacks.
      status = kRecordBlock_CannotRead;
      break;
    default:
      break;  // a block of a later version: nothing this program can read
  }
  if (status == 0) context->SetCurrentRecordObject(record.Get());
  return status;
}
