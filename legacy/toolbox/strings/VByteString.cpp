#include "legacy/toolbox/strings/VByteString.h"

#include <cstring>
#include <new>

#include "legacy/toolbox/core/VMemoryMgr.h"
#include "legacy/toolbox/intl/VIntlMgr.h"
#include "legacy/toolbox/strings/VStringEditing.h"
#include "legacy/toolbox/strings/VUniString.h"

namespace oldbox {


void VByteString::AppendBytes(const uBYTE* bytes, sLONG count) {
  sLONG length = GetLength();
  if (count > fMaxLength - length) count = fMaxLength - length;
  if (count <= 0 || !SetLength(length + count)) return;
  if (auto* data = static_cast<uBYTE*>(LockData())) std::memmove(data + length, bytes, size_t(count));
  UnlockData();
}

void VByteString::AppendInSet(const uBYTE* bytes, sLONG count, sLONG charSet) {
  if (!bytes || count <= 0) return;
  if (charSet == kCharSetOwn || charSet == GetCharSet()) {
    AppendBytes(bytes, count);
    return;
  }
  if (charSet == kCharSetUTF8) {
    VText text;
    text.FromBlockInCharSet(bytes, 0, count, kCharSetUTF8, nullptr);
    CopyCharsFrom(text);
    return;
  }
  StStringScratch<uBYTE, 1000> scratch(count + 20);
  uBYTE* out = scratch.Data();
  if (!out) return;
  const uBYTE* cursor = bytes;
  uBYTE* end = out;
  if (IsMac()) {
    ConvertAnsiToMac(&cursor, &end, out + count + 20, count);
  } else {
    ConvertMacToAnsi(&cursor, &end, out + count + 20, count);
  }
  AppendBytes(out, sLONG(end - out));
}

void VByteString::AppendUnits(const UniChar* units, sLONG count, VIntlMgr* converter) {
  if (!units || count <= 0) return;
  if (!converter) converter = GetConverter();
  if (!converter || count > 0x3FFFFFF0) return;
  sLONG room = count * 2 + 20;
  StStringScratch<uBYTE, 1000> scratch(room);
  uBYTE* out = scratch.Data();
  if (!out) return;
  const UniChar* cursor = units;
  uBYTE* end = out;
  if (IsMac()) {
    converter->UniToMac(&cursor, &end, out + room, count);
  } else {
    converter->UniToAnsi(&cursor, &end, out + room, count);
  }
  AppendBytes(out, sLONG(end - out));
}

sLONG VByteString::UnitToOwnBytes(UniChar unit, uBYTE* out) const {
  VIntlMgr* converter = GetConverter();
  if (!converter) return 0;
  const UniChar* cursor = &unit;
  uBYTE* end = out;
  if (IsMac()) {
    converter->UniToMac(&cursor, &end, out + 4, 1);
  } else {
    converter->UniToAnsi(&cursor, &end, out + 4, 1);
  }
  return sLONG(end - out);
}

void VByteString::FromUniBlock(const UniChar* address, sLONG start, sLONG count, sLONG) {
  SetEmpty(false);
  if (address) AppendUnits(address + start, count, nullptr);
}

void VByteString::FromBlockInCharSet(const void* address, sLONG start, sLONG count, sLONG charSet,
                                     VIntlMgr* converter) {
  if (!address) return;
  const uBYTE* bytes = static_cast<const uBYTE*>(address) + start;
  if (charSet == kCharSetOwn || charSet == GetCharSet()) {
    SetEmpty(false);
    AppendBytes(bytes, count);
  } else if (charSet == kCharSetUTF8) {
    VText text;
    text.FromBlockInCharSet(bytes, 0, count, kCharSetUTF8, converter);
    FromString(text);
  } else if (charSet == kCharSetMac || charSet == kCharSetAnsi) {
    SetNull(false);
    SetEmpty(false);
    AppendInSet(bytes, count, charSet);
  }
}

void VByteString::FromUniCString(const UniChar* text) {
  if (text) AppendUnits(text, ZeroTerminatedLength(text), nullptr);
}

void VByteString::FromUniPString(const UniChar* text) {
  if (text) AppendUnits(text + 1, text[0], nullptr);
}

void VByteString::FromPString(const uBYTE* text, sLONG charSet) {
  if (text) AppendInSet(text + 1, text[0], charSet);
}

void VByteString::FromCString(const uBYTE* text, sLONG charSet) {
  if (text) AppendInSet(text, sLONG(std::strlen(reinterpret_cast<const char*>(text))), charSet);
}

void VByteString::FromChar(uBYTE byte, sLONG charSet) { AppendInSet(&byte, 1, charSet); }

void VByteString::FromUniChar(UniChar unit) { AppendUnits(&unit, 1, nullptr); }

void VByteString::KeepSubString(sLONG start, sLONG count) {
  EditKeepSubString<uBYTE>(*this, start, count);
}

void VByteString::Insert(const VString& text, sLONG position) {
  VString* copy = nullptr;
  if (text.GetCharSet() != GetCharSet()) {
    bool small = text.GetLength() <= 255;
    if (IsMac()) {
      copy = small ? static_cast<VString*>(new (std::nothrow) VMacStr<255>) : new (std::nothrow) VMacText;
    } else {
      copy = small ? static_cast<VString*>(new (std::nothrow) VAnsiStr<255>) : new (std::nothrow) VAnsiText;
    }
    if (!copy) return;
    copy->AssignValue(text);
  }
  EditInsert<uBYTE>(*this, copy ? *copy : text, position);
  delete copy;
}

bool VByteString::InsertChar(UniChar unit, sLONG position) {
  uBYTE bytes[4];
  sLONG n = UnitToOwnBytes(unit, bytes);
  if (n <= 0) n = 1, bytes[0] = '?';
  sLONG length = GetLength();
  if (!SetLength(length + n)) return false;
  if (position < 1) position = 1;
  if (position > length + 1) position = length + 1;
  auto* data = static_cast<uBYTE*>(LockData());
  std::memmove(data + position - 1 + n, data + position - 1, size_t(length - position + 1));
  std::memcpy(data + position - 1, bytes, size_t(n));
  UnlockData();
  return true;
}

void VByteString::Replace(const VString& text, sLONG start, sLONG count) {
  if (start > GetLength() || start < 1) return;
  VString* copy = nullptr;
  if (text.GetCharSet() != GetCharSet()) {
    copy = IsMac() ? static_cast<VString*>(new (std::nothrow) VMacText) : new (std::nothrow) VAnsiText;
    if (!copy) return;
    copy->AssignValue(text);
  }
  EditReplace<uBYTE>(*this, copy ? *copy : text, start, count);
  delete copy;
}

void VByteString::Remove(sLONG start, sLONG count) {
  EditRemove<uBYTE>(*this, start, count);
}

sLONG VByteString::FindChar(UniChar unit, sLONG start, bool backwards) const {
  uBYTE bytes[4];
  if (UnitToOwnBytes(unit, bytes) != 1) return 0;
  return EditFindUnit<uBYTE>(*this, bytes[0], start, backwards);
}

UniChar VByteString::GetCharAt(sLONG position) const {
  if (position < 1 || position > GetLength()) return 0;
  VIntlMgr* converter = GetConverter();
  uBYTE byte = static_cast<const uBYTE*>(LockData())[position - 1];
  UnlockData();
  if (!converter) return 0;
  return IsMac() ? converter->MacCharToUni(byte) : converter->AnsiCharToUni(byte);
}

void VByteString::SetCharAt(sLONG position, UniChar unit) {
  if (position < 1 || position > GetLength()) return;
  uBYTE bytes[4];
  if (UnitToOwnBytes(unit, bytes) < 1) return;
  static_cast<uBYTE*>(LockData())[position - 1] = bytes[0];
  UnlockData();
}

template <class TBase, sLONG Kind, sLONG EmptySize>
VByteText<TBase, Kind, EmptySize>::VByteText() {
  this->fMaxLength = 0x7FFFFFFF;
  this->fNull = false;
  fHandle = EmptySize == 2 ? VMemoryMgr::Get()->NewHandle(2, 0) : VMemoryMgr::Get()->NewEmptyHandle();
  if (fHandle && EmptySize == 2) std::memset(*fHandle, 0, 2);
}

template <class TBase, sLONG Kind, sLONG EmptySize>
VByteText<TBase, Kind, EmptySize>::VByteText(const VByteText& other) : TBase() {
  this->fMaxLength = 0x7FFFFFFF;
  fHandle = VMemoryMgr::Get()->DuplicateHandle(other.fHandle);
  fLength = fHandle ? other.fLength : 0;
  this->fNull = other.fNull;
}

template <class TBase, sLONG Kind, sLONG EmptySize>
VByteText<TBase, Kind, EmptySize>::VByteText(const VString& text) {
  this->fMaxLength = 0x7FFFFFFF;
  this->fNull = false;
  fHandle = VMemoryMgr::Get()->NewEmptyHandle();
  this->AssignValue(text);
}

template <class TBase, sLONG Kind, sLONG EmptySize>
VByteText<TBase, Kind, EmptySize>::VByteText(VHandle handle, bool borrowed) : fHandle(handle), fBorrowed(borrowed) {
  this->fMaxLength = 0x7FFFFFFF;
  sLONG size = handle ? VMemoryMgr::Get()->GetHandleSize(handle) : 0;
  fLength = size > 0 ? size - 1 : 0;
  this->SetNull(false);
}

template <class TBase, sLONG Kind, sLONG EmptySize>
VByteText<TBase, Kind, EmptySize>::~VByteText() {
  if (!fBorrowed) VMemoryMgr::Get()->DisposeHandle(fHandle);
}

template <class TBase, sLONG Kind, sLONG EmptySize>
void VByteText<TBase, Kind, EmptySize>::CopyText(const VByteText& other) {
  if (!fBorrowed) VMemoryMgr::Get()->DisposeHandle(fHandle);
  fHandle = VMemoryMgr::Get()->DuplicateHandle(other.fHandle);
  fLength = fHandle ? other.fLength : 0;
  fBorrowed = 0;
}

template <class TBase, sLONG Kind, sLONG EmptySize>
void VByteText<TBase, Kind, EmptySize>::SetEmpty(bool shrink) {
  fLength = 0;
  VMemoryMgr* mm = VMemoryMgr::Get();
  if (!fHandle) fHandle = mm->NewEmptyHandle();
  sLONG size = mm->GetHandleSize(fHandle);
  if (shrink || size < EmptySize) mm->SetHandleSize(fHandle, EmptySize);
  if (auto* data = static_cast<char*>(LockData())) {
    if (mm->GetHandleSize(fHandle) >= EmptySize) std::memset(data, 0, EmptySize);
  }
  UnlockData();
}

template <class TBase, sLONG Kind, sLONG EmptySize>
void VByteText<TBase, Kind, EmptySize>::NullTerminate() {
  if (auto* data = static_cast<char*>(LockData())) data[fLength] = 0;
  UnlockData();
}

template <class TBase, sLONG Kind, sLONG EmptySize>
void* VByteText<TBase, Kind, EmptySize>::LockData() const {
  return fHandle ? VMemoryMgr::Get()->LockHandle(fHandle) : nullptr;
}

template <class TBase, sLONG Kind, sLONG EmptySize>
void VByteText<TBase, Kind, EmptySize>::UnlockData() const {
  if (fHandle) VMemoryMgr::Get()->UnlockHandle(fHandle);
}

template <class TBase, sLONG Kind, sLONG EmptySize>
bool VByteText<TBase, Kind, EmptySize>::SetLength(sLONG count) {
  if (count < 0 || count > this->fMaxLength - 1) return false;
  VMemoryMgr* mm = VMemoryMgr::Get();
  if (!fHandle) fHandle = mm->NewEmptyHandle();
  if (!fHandle || !mm->SetHandleSize(fHandle, count + 1)) return false;
  fLength = count;
  NullTerminate();
  return true;
}

template class VByteText<VMacString, kStringMacText, 2>;
template class VByteText<VAnsiString, kStringAnsiText, 1>;

}  // namespace oldbox
