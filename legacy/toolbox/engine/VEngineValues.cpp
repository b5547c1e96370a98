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
#include "legacy/toolbox/graphics/NEXA_VPictureData.h"
#include "legacy/toolbox/graphics/VariableNames.h"
#include "legacy/toolbox/strings/VUniString.h"
#include "platform/pictor/VPicture.h"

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

// Mac-set characters of a handle: a length of -1 takes the handle's size; one beyond the handle
// converts to nothing; none, or no handle, to an empty text.
VText* LegacyTextFromHost(sLONG length, VHandle handle) {
  const sLONG size = handle && VMemoryMgr::Get() ? VMemoryMgr::Get()->GetHandleSize(handle) : 0;
  if (length == -1) length = size;
  auto* text = new (std::nothrow) VText;
  if (!text || length <= 0 || !handle) return text;
  if (length > size) {
    delete text;
    return nullptr;
  }
  const char* chars = VMemoryMgr::Get()->LockHandle(handle);
  text->FromBlockInCharSet(chars, 0, length, kCharSetMac, nullptr);
  VMemoryMgr::Get()->UnlockHandle(handle);
  return text;
}

VText* UniTextFromHost(const VHostTextRecord& record) {
  auto* text = new (std::nothrow) VText;
  if (text) VEngine::TextRecordToValue(record, *text);
  return text;
}

// Elements 1 to count of the handle, each made into a string by the element reader; null when
// the handle cannot back the count or an element cannot be made.
template <class Element, class Make>
VValue* TextsFromHost(const VHostValueRecord& record, Make make) {
  if (!HostArrayFits(record, sLONG(sizeof(Element)))) return nullptr;
  auto array = std::unique_ptr<VArrayString>(new (std::nothrow) VArrayString);
  if (!array) return nullptr;
  if (record.count == 0) return array.release();
  const auto* elements = reinterpret_cast<const Element*>(VMemoryMgr::Get()->LockHandle(record.handle));
  for (sLONG i = 1; i <= record.count; ++i) {
    VString* text = make(elements[i]);
    if (!text) break;
    array->AppendStringPtr(text, false);
  }
  VMemoryMgr::Get()->UnlockHandle(record.handle);
  return array->GetCount() == record.count ? array.release() : nullptr;
}

VValue* TextArrayFromHost(const VHostValueRecord& record) {
  return TextsFromHost<VHostTextElement>(record, [](const VHostTextElement& element) -> VString* {
    return LegacyTextFromHost(element.length, element.handle);
  });
}

VValue* UniTextArrayFromHost(const VHostValueRecord& record) {
  return TextsFromHost<VHostTextRecord>(record, [](const VHostTextRecord& element) -> VString* {
    return UniTextFromHost(element);
  });
}

// With consume: what a record's elements hold is the toolbox's to give back.
void ReleaseHostElements(VHostValueRecord& record) {
  if (record.count <= 0 || !VMemoryMgr::Get() || !record.handle || !HostArrayFits(record, record.type == 18 ? sLONG(sizeof(VHostTextElement))
                                                                 : sLONG(sizeof(VHostTextRecord))))
    return;
  char* data = VMemoryMgr::Get()->LockHandle(record.handle);
  for (sLONG i = 1; i <= record.count; ++i) {
    if (record.type == 18) {
      auto* element = reinterpret_cast<VHostTextElement*>(data) + i;
      if (element->handle) VMemoryMgr::Get()->DisposeHandle(element->handle);
      element->handle = nullptr;
      element->length = 0;
    } else {
      auto* element = reinterpret_cast<VHostTextRecord*>(data) + i;
      VEngine::ReleaseTextRecord(*element);
    }
  }
  VMemoryMgr::Get()->UnlockHandle(record.handle);
}

void DisposeHostRecordHandle(VHostValueRecord& record) {
  if (record.handle && VMemoryMgr::Get()) VMemoryMgr::Get()->DisposeHandle(record.handle);
  record.handle = nullptr;
}

// The host lends its picture (a variable's, a field's): the value gets a host picture of its own
// holding a copy, so that it outlives the loan and changes nothing of the original. No picture
// gives an empty one; a picture that cannot be stored or copied gives none.
VValue* HostPictureValue(const nexa::VPicture* picture) {
  if (!picture || picture->IsEmpty()) return new (std::nothrow) NEXA_VPictureData;
  std::vector<uint8_t> bytes;
  if (picture->SaveToBlob(bytes) != nexa::VE_OK || bytes.size() > 0x7FFFFFFF) return nullptr;
  const uLONG copy = VEngine::NewPicture(bytes.data(), sLONG(bytes.size()));
  if (copy == 0) return nullptr;
  auto* value = new (std::nothrow) NEXA_VPictureData(copy, true);
  if (!value) VEngine::DisposePicture(copy);
  return value;
}

VValue* MakeLegacyValueOfRecord(VHostValueRecord& record) {
  switch (record.type) {
    case 0:
    case 24: {
      auto* text = new (std::nothrow) VStr<255>;
      if (text) text->FromPString(record.type == 0 ? record.string : record.fixedString, kCharSetMac);
      return text;
    }
    case 1:
    case 28:
      return new (std::nothrow) VReal(record.real);
    case 2:
      return LegacyTextFromHost(record.textLength, record.handle);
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
    case 18:
      return TextArrayFromHost(record);
    case 21:
      return StringArrayFromHost(record);
    case 33:
      return UniTextFromHost(record.text);
    case 34:
      return UniTextArrayFromHost(record);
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
    case 10:
      return HostPictureValue(static_cast<const nexa::VPicture*>(record.picture));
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
  if (consume && ((record.type == 2 && record.textLength != 0) || record.type == 30)) {
    DisposeHostRecordHandle(record);
    record.textLength = 0;
    if (record.type == 30) record.count = 0;
  }
  if (consume && (record.type == 18 || record.type == 34)) ReleaseHostElements(record);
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
    case kValueString: {
      // A new text record: the caller's, given back by ReleaseHostValue.
      VHostTextRecord record;
      if (const auto* text = dynamic_cast<const VString*>(&value)) {
        MakeTextRecord(*text, record);
      } else {
        VText copy;
        value.GetString(copy);
        MakeTextRecord(copy, record);
      }
      out.type = 33;
      out.text = record;
      break;
    }
    case kValuePointer:
      // A new handle of the pointer's 42-byte variable reference, the caller's.
      if (VHandle reference = static_cast<const VPointer&>(value).GetReferenceHandle()) {
        out.type = 23;
        out.pointer = reference;
      }
      break;
    default:
      break;
  }
}

void VEngine::ReleaseHostValue(VHostValueRecord& record) {
  if (record.type == 33) ReleaseTextRecord(record.text);
  if (record.type == 23 && record.pointer && VMemoryMgr::Get()) VMemoryMgr::Get()->DisposeHandle(record.pointer);
  record = VHostValueRecord();
}

namespace {

// The variable's kind (0 local, 1 process, 2 interprocess) and its name without the prefix
// that told it, as UTF-16 in the block's name.
sLONG PrepareVariableName(QzHostCallBlockUni& block, const uBYTE* name, sLONG mode) {
  if (!name) return 0;
  uBYTE stripped[256];
  const sLONG kind = ParseVariableNamePrefix(stripped, name, mode);
  VStr<255> text;
  text.FromPString(stripped, kCharSetMac);
  text.ToUniCString(reinterpret_cast<UniChar*>(block.name), 256);
  return kind;
}

}  // namespace

bool VEngine::ReadVariable(VHostValueRecord& out, const uBYTE* name, sLONG mode) {
  QzHostCallBlockUni block{};
  const sLONG kind = PrepareVariableName(block, name, mode);
  if (kind != 1 && kind != 2) return false;
  block.legacy.handle = &out;
  return VEngine::CallUnicodeService(kind == 1 ? 19 : 125, block);
}

VValue* VEngine::ReadVariableValue(const uBYTE* name, sLONG mode) {
  VHostValueRecord record;
  return ReadVariable(record, name, mode) ? ToLegacyValue(record, false) : nullptr;
}

bool VEngine::WriteVariable(const VValue& value, const uBYTE* name, sLONG mode, sLONG word) {
  QzHostCallBlockUni block{};
  const sLONG kind = PrepareVariableName(block, name, mode);
  if (kind != 1 && kind != 2) return false;
  VHostValueRecord record;
  ToHostValue(value, record);
  // A kind the host has no value for is not written as undefined.
  if (record.type == 5 && value.GetValueKind() != kValueEmpty) return false;
  block.legacy.handle = &record;
  // The request carries only whether the word is set (its flag byte).
  block.legacy.variableFlag = uBYTE(word != 0);
  // The host copies the value: what was made for it is given back here.
  const bool written = VEngine::CallUnicodeService(kind == 1 ? 20 : 126, block);
  ReleaseHostValue(record);
  return written;
}

void VEngine::MakeTextRecord(const VString& text, VHostTextRecord& out) {
  out = VHostTextRecord();
  const sLONG length = text.GetLength();
  if (length <= 0) return;
  std::unique_ptr<UniChar[]> units(new (std::nothrow) UniChar[size_t(length) + 1]);
  if (!units) return;
  text.ToUniCString(units.get(), length + 1);
  QzHostCallBlockUni block{};
  block.legacy.handle = units.get();
  if (!VEngine::CallUnicodeService(612, block)) return;
  out.length = block.text.length;
  out.chars = reinterpret_cast<UniChar*>(block.text.units);
  out.capacity = block.text.capacity;
  out.tag = uLONG(block.text.tag);
}

void VEngine::TextRecordToValue(const VHostTextRecord& record, VValue& value) {
  if (record.length < 1 || !record.chars) {
    value.Clear();
    return;
  }
  VText text;
  text.FromUniBlock(record.chars, 0, record.length);
  value.FromString(text);
}

void VEngine::ReleaseTextRecord(VHostTextRecord& record) {
  if (record.chars || record.length) {
    QzHostCallBlockUni block{};
    block.text.length = record.length;
    block.text.units = reinterpret_cast<uint16_t*>(record.chars);
    block.text.capacity = record.capacity;
    block.text.tag = int32_t(record.tag);
    VEngine::CallUnicodeService(614, block);
  }
  record = VHostTextRecord();
}

void VEngine::TextRecordAt(VValue& value, const VHostTextRecord* records, sLONG index) {
  if (records && index >= 0) TextRecordToValue(records[index], value);
}

bool VEngine::IsBooleanElementSet(const VHostValueRecord& record, sLONG element) {
  if (record.type != 22 || element < 0 || element > record.count || !record.handle) return false;
  if (element / 8 >= HostRecordHandleBytes(record)) return false;
  const auto* bits = reinterpret_cast<const uBYTE*>(*record.handle);
  return ((bits[element / 8] >> (element % 8)) & 1) != 0;
}

}  // namespace oldbox
