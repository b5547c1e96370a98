// The host's values as legacy values and back.
#include <cstring>
#include <memory>
#include <new>

#include "legacy/toolbox/collections/VTypedArrays.h"
#include "legacy/toolbox/core/VBlob.h"
#include "legacy/toolbox/core/VDateValues.h"
#include "legacy/toolbox/core/VMemoryMgr.h"
#include "legacy/toolbox/core/VScalarValues.h"
#include "legacy/toolbox/engine/VEngine.h"
#include "legacy/toolbox/strings/VUniString.h"

namespace oldbox {

namespace {

// The bytes the record's handle holds; 0 without one.
sLONG HostRecordHandleBytes(const VHostValueRecord& record) {
  return record.handle && VMemoryMgr::Get() ? VMemoryMgr::Get()->GetHandleSize(record.handle) : 0;
}

// Whether the handle holds element 0 and the count elements after it: a count or stride that
// the handle cannot back is refused before anything is read.
bool HostArrayFits(const VHostValueRecord& record, sLONG elementSize) {
  if (record.count < 0) return false;
  if (record.count == 0) return true;
  return (sLONG8(record.count) + 1) * elementSize <= HostRecordHandleBytes(record);
}

template <class Array, class Element>
VValue* NumericArrayFromHost(const VHostValueRecord& record) {
  if (!HostArrayFits(record, sLONG(sizeof(Element)))) return nullptr;
  auto array = std::unique_ptr<Array>(new (std::nothrow) Array);
  if (!array) return nullptr;
  if (record.count > 0) {
    const char* data = VMemoryMgr::Get()->LockHandle(record.handle);
    array->SetFromBuffer(reinterpret_cast<const Element*>(data) + 1, record.count);
    VMemoryMgr::Get()->UnlockHandle(record.handle);
    if (array->GetCount() != record.count) return nullptr;
  }
  return array.release();
}

VValue* DateArrayFromHost(const VHostValueRecord& record) {
  constexpr sLONG kDateBytes = 6;
  if (!HostArrayFits(record, kDateBytes)) return nullptr;
  auto array = std::unique_ptr<VArrayDate>(new (std::nothrow) VArrayDate(record.count));
  if (!array || array->GetCount() != record.count) return nullptr;
  const char* data = record.count > 0 ? VMemoryMgr::Get()->LockHandle(record.handle) : nullptr;
  for (sLONG i = 1; i <= record.count; ++i) {
    VDateRecord date;
    std::memcpy(&date.fDay, data + i * kDateBytes, 2);
    std::memcpy(&date.fMonth, data + i * kDateBytes + 2, 2);
    std::memcpy(&date.fYear, data + i * kDateBytes + 4, 2);
    array->FromDate(date, i);
  }
  if (data) VMemoryMgr::Get()->UnlockHandle(record.handle);
  return array.release();
}

// A bitmap: element n is bit (n mod 8) of byte (n div 8).
VValue* BooleanArrayFromHost(const VHostValueRecord& record) {
  if (record.count < 0 || (record.count > 0 && record.count / 8 + 1 > HostRecordHandleBytes(record))) return nullptr;
  auto array = std::unique_ptr<VArrayBoolean>(new (std::nothrow) VArrayBoolean(record.count));
  if (!array || array->GetCount() != record.count) return nullptr;
  const auto* bits = record.count > 0 ? reinterpret_cast<const uBYTE*>(VMemoryMgr::Get()->LockHandle(record.handle))
                                      : nullptr;
  for (sLONG i = 1; i <= record.count; ++i) array->FromBoolean((bits[i / 8] >> (i % 8)) & 1, i);
  if (bits) VMemoryMgr::Get()->UnlockHandle(record.handle);
  return array.release();
}

// The smallest in-place string that holds the length.
VString* NewStringOfCapacityFor(sLONG length) {
  if (length < 8) return new (std::nothrow) VStr<7>;
  if (length < 16) return new (std::nothrow) VStr<15>;
  if (length < 32) return new (std::nothrow) VStr<31>;
  if (length < 64) return new (std::nothrow) VStr<63>;
  if (length < 128) return new (std::nothrow) VStr<127>;
  return new (std::nothrow) VStr<255>;
}

// The handle starts with the 16-bit element stride, then element 0 and the count elements,
// each a length-prefixed string of that stride; a length beyond its element is cut to it.
VValue* StringArrayFromHost(const VHostValueRecord& record) {
  if (record.count < 0) return nullptr;
  auto array = std::unique_ptr<VArrayString>(new (std::nothrow) VArrayString);
  if (!array) return nullptr;
  if (record.count == 0) return array.release();
  const sLONG size = HostRecordHandleBytes(record);
  if (size < 2) return nullptr;
  const auto* data = reinterpret_cast<const uBYTE*>(VMemoryMgr::Get()->LockHandle(record.handle));
  uWORD stride = 0;
  std::memcpy(&stride, data, 2);
  const bool fits = stride > 0 && 2 + (sLONG8(record.count) + 1) * stride <= size;
  for (sLONG i = 1; fits && i <= record.count; ++i) {
    const uBYTE* element = data + 2 + sLONG8(i) * stride;
    uBYTE pstring[256];
    pstring[0] = element[0] < stride ? element[0] : uBYTE(stride - 1);
    std::memcpy(pstring + 1, element + 1, pstring[0]);
    VString* text = NewStringOfCapacityFor(pstring[0]);
    if (!text) break;
    text->SetMacPString(pstring);
    array->AppendStringPtr(text, false);
  }
  VMemoryMgr::Get()->UnlockHandle(record.handle);
  return fits && array->GetCount() == record.count ? array.release() : nullptr;
}

void DisposeHostRecordHandle(VHostValueRecord& record) {
  if (record.handle && VMemoryMgr::Get()) VMemoryMgr::Get()->DisposeHandle(record.handle);
  record.handle = nullptr;
}

VValue* MakeLegacyValueOfRecord(VHostValueRecord& record) {
  switch (record.type) {
    case 0:
    case 24: {
      auto* text = new (std::nothrow) VStr<255>;
      if (text) text->FromPString(record.string, kCharSetMac);
      return text;
    }
    case 1:
    case 28:
      return new (std::nothrow) VReal(record.real);
    case 2: {
      auto* text = new (std::nothrow) VText;
      if (!text || record.textLength <= 0 || !record.handle) return text;
      if (record.textLength > HostRecordHandleBytes(record)) {
        delete text;
        return nullptr;
      }
      const char* chars = VMemoryMgr::Get()->LockHandle(record.handle);
      text->FromBlockInCharSet(chars, 0, record.textLength, kCharSetMac, nullptr);
      VMemoryMgr::Get()->UnlockHandle(record.handle);
      return text;
    }
    case 4:
      return new (std::nothrow) VDate(record.date);
    case 5: {
      auto* empty = new (std::nothrow) VEmpty;
      if (empty) empty->SetNull(true);
      return empty;
    }
    case 6:
      return new (std::nothrow) VBoolean(record.boolean ? 1 : 0);
    case 8:
      return new (std::nothrow) VWord(record.word);
    case 9:
      return new (std::nothrow) VLong(record.longint);
    case 11:
      return new (std::nothrow) VHour(record.longint);
    case 14:
    case 29:
      return NumericArrayFromHost<VArrayReal, double>(record);
    case 15:
      return NumericArrayFromHost<VArrayWord, sWORD>(record);
    case 16:
      return NumericArrayFromHost<VArrayLong, sLONG>(record);
    case 17:
      return DateArrayFromHost(record);
    case 21:
      return StringArrayFromHost(record);
    case 22:
      return BooleanArrayFromHost(record);
    case 25:
      return new (std::nothrow) VLong8(record.long8);
    case 30: {
      if (!record.handle || record.count <= 0 || record.count > HostRecordHandleBytes(record)) return nullptr;
      const char* data = VMemoryMgr::Get()->LockHandle(record.handle);
      auto* blob = new (std::nothrow) VBlob(data, record.count);
      VMemoryMgr::Get()->UnlockHandle(record.handle);
      return blob;
    }
    case 32:
      return NumericArrayFromHost<VArrayHour, sLONG>(record);
    default:
      return nullptr;
  }
}

}  // namespace

VValue* VEngine::ToLegacyValue(VHostValueRecord& record, bool consume) {
  VValue* value = MakeLegacyValueOfRecord(record);
  if (auto* array = dynamic_cast<VArrayValue*>(value)) {
    sLONG current = record.current;
    if (current < 0) current = 0;
    if (current > array->GetCount()) current = array->GetCount();
    array->SetSelectedIndex(current);
  }
  if (consume && ((record.type == 2 && record.textLength > 0) || record.type == 30)) {
    DisposeHostRecordHandle(record);
    record.textLength = 0;
    if (record.type == 30) record.count = 0;
  }
  return value;
}

void VEngine::ToHostValue(const VValue& value, VHostValueRecord& out) {
  switch (value.GetValueKind()) {
    case kValueEmpty:
      out.type = 5;
      break;
    case kValueBoolean:
      out.type = 6;
      out.boolean = value.GetBoolean() ? 1 : 0;
      break;
    case kValueWord:
      // Widened with its sign: 0xFFFF is -1.
      out.type = 9;
      out.longint = sLONG(value.GetWord());
      break;
    case kValueLong:
      out.type = 9;
      out.longint = value.GetLong();
      break;
    case kValueReal:
      out.type = 1;
      out.real = value.GetReal();
      break;
    case kValueTime:
      out.type = 11;
      out.longint = value.GetTime();
      break;
    case kValueDate:
      out.type = 4;
      value.GetDate(out.date);
      break;
    case kValueLong8:
      out.type = 25;
      out.long8 = value.GetLong8();
      break;
    case kValuePointer:
      // A new handle of the pointer's 42-byte variable reference, the caller's.
      if (VHandle reference = static_cast<const VPointer&>(value).GetReferenceHandle()) {
        out.type = 23;
        out.handle = reference;
      }
      break;
    default:
      break;
  }
}

}  // namespace oldbox
