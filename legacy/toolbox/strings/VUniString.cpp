#include "legacy/toolbox/strings/VUniString.h"

#include <cstring>
#include <new>

#include "legacy/toolbox/core/VMemoryMgr.h"
#include "legacy/toolbox/intl/VIntlMgr.h"
#include "legacy/toolbox/intl/VIntlManagerRoot.h"
#include "legacy/toolbox/strings/VStringEditing.h"

namespace oldbox {


void VUniString::AppendUnits(const UniChar* units, sLONG count) {
  sLONG length = GetLength();
  if (count > fMaxLength - length) count = fMaxLength - length;
  if (count <= 0 || !SetLength(length + count)) return;
  auto* data = static_cast<UniChar*>(LockData());
  if (data) {
    if (count == 1) {
      data[length] = *units;
    } else {
      std::memmove(data + length, units, size_t(count) * 2);
    }
  }
  UnlockData();
}

bool VUniString::AppendConverted(const uBYTE* bytes, sLONG count, sLONG charSet, VIntlMgr* converter) {
  if (count <= 0) return true;
  if (!converter) converter = charSet == kCharSetUTF8 ? GetDefaultIntlMgr() : GetConverter();
  if (!converter || count > 0x3FFFFFF0) return false;
  StStringScratch<UniChar, 512> scratch(count + 20);
  UniChar* out = scratch.Data();
  if (!out) return false;
  sLONG produced = 0;
  if (charSet == kCharSetUTF8) {
    sLONG consumed = 0;
    converter->Utf8ToUni(bytes, count, &consumed, out, count + 20, &produced);
  } else {
    const uBYTE* cursor = bytes;
    UniChar* end = out;
    bool done = charSet == kCharSetMac ? converter->MacToUni(&cursor, &end, out + count + 20, count)
                                       : converter->AnsiToUni(&cursor, &end, out + count + 20, count);
    if (!done && end == out) return false;
    produced = sLONG(end - out);
  }
  AppendUnits(out, produced);
  return true;
}

void VUniString::FromUniBlock(const UniChar* address, sLONG start, sLONG count, sLONG) {
  SetEmpty(false);
  if (address && count > 0) AppendUnits(address + start, count);
}

void VUniString::FromBlockInCharSet(const void* address, sLONG start, sLONG count, sLONG charSet,
                                    VIntlMgr* converter) {
  if (charSet == kCharSetUTF16 || !address) return;
  if (charSet == kCharSetOwn) charSet = kCharSetUTF16;
  if (charSet == kCharSetUTF16) return;
  if (charSet == kCharSetUTF8) converter = nullptr;
  SetNull(false);
  SetEmpty(false);
  AppendConverted(static_cast<const uBYTE*>(address) + start, count, charSet, converter);
}

void VUniString::AppendBlock(const void* address, sLONG byteCount, sLONG charSet) {
  if (!address || byteCount <= 0) return;
  if (charSet == kCharSetUTF16 || charSet == kCharSetOwn) {
    SetNull(false);
    AppendUnits(static_cast<const UniChar*>(address), byteCount / 2);
    return;
  }
  SetNull(false);
  AppendConverted(static_cast<const uBYTE*>(address), byteCount, charSet, nullptr);
}

void VUniString::FromUniCString(const UniChar* text) {
  if (text) AppendUnits(text, ZeroTerminatedLength(text));
}

void VUniString::FromUniPString(const UniChar* text) {
  if (text) AppendUnits(text + 1, text[0]);
}

void VUniString::FromPString(const uBYTE* text, sLONG charSet) {
  if (text) AppendConverted(text + 1, text[0], charSet == kCharSetMac ? kCharSetMac : kCharSetAnsi, nullptr);
}

void VUniString::FromCString(const uBYTE* text, sLONG charSet) {
  if (text) AppendConverted(text, sLONG(std::strlen(reinterpret_cast<const char*>(text))),
                            charSet == kCharSetMac ? kCharSetMac : kCharSetAnsi, nullptr);
}

void VUniString::FromChar(uBYTE byte, sLONG charSet) {
  bool mac = charSet == kCharSetMac;
  AppendConverted(&byte, 1, mac ? kCharSetMac : kCharSetAnsi, mac ? GetDefaultIntlMgr() : nullptr);
}

void VUniString::FromUniChar(UniChar unit) { AppendUnits(&unit, 1); }

void VUniString::KeepSubString(sLONG start, sLONG count) {
  EditKeepSubString<UniChar>(*this, start, count);
}

void VUniString::Insert(const VString& text, sLONG position) {
  VString* copy = nullptr;
  if (!text.IsUnicode()) {
    copy = text.GetLength() > 255 ? static_cast<VString*>(new (std::nothrow) VText) : new (std::nothrow) VStr<255>;
    if (!copy) return;
    copy->AssignValue(text);
  }
  EditInsert<UniChar>(*this, copy ? *copy : text, position);
  delete copy;
}

bool VUniString::InsertChar(UniChar unit, sLONG position) {
  sLONG length = GetLength();
  if (!SetLength(length + 1)) return false;
  if (position < 1) position = 1;
  if (position > length + 1) position = length + 1;
  auto* data = static_cast<UniChar*>(LockData());
  std::memmove(data + position, data + position - 1, size_t(length - position + 1) * 2);
  data[position - 1] = unit;
  UnlockData();
  return true;
}

void VUniString::Replace(const VString& text, sLONG start, sLONG count) {
  if (start > GetLength() || start < 1) return;
  VString* copy = text.IsUnicode() ? nullptr : new (std::nothrow) VText(text);
  EditReplace<UniChar>(*this, copy ? *copy : text, start, count);
  delete copy;
}

void VUniString::Remove(sLONG start, sLONG count) {
  EditRemove<UniChar>(*this, start, count);
}

sLONG VUniString::Find(const VString& text, sLONG start, bool flag) const {
  sLONG length = GetLength();
  if (start > length) return 0;
  if (start < 1) start = 1;
  VString* copy = nullptr;
  if (!text.IsUnicode()) {
    copy = text.GetLength() > 255 ? static_cast<VString*>(new (std::nothrow) VText) : new (std::nothrow) VStr<255>;
    if (!copy) return 0;
    copy->AssignValue(text);
  }
  const VString& needle = copy ? *copy : text;
  sLONG n = needle.GetLength();
  sLONG found = 0;
  if (n > 0 && n <= 255 && start + n - 1 <= length) {
    VStr<255> window;
    for (sLONG p = start; p <= length - n + 1 && found == 0; ++p) {
      const auto* data = static_cast<const UniChar*>(LockData());
      window.FromUniBlock(data, p - 1, n);
      UnlockData();
      if (window.Compare(needle, flag) == 0) found = p;
    }
  }
  delete copy;
  return found;
}

sLONG VUniString::FindChar(UniChar unit, sLONG start, bool backwards) const {
  return EditFindUnit<UniChar>(*this, unit, start, backwards);
}

UniChar VUniString::GetCharAt(sLONG position) const {
  if (position < 1 || position > GetLength()) return 0;
  UniChar unit = static_cast<const UniChar*>(LockData())[position - 1];
  UnlockData();
  return unit;
}

void VUniString::SetCharAt(sLONG position, UniChar unit) {
  if (position < 1 || position > GetLength()) return;
  static_cast<UniChar*>(LockData())[position - 1] = unit;
  UnlockData();
}

VStrInMem::VStrInMem(UniChar* buffer, sLONG capacity, bool clear) : fBuffer(buffer) {
  fMaxLength = capacity > 65535 ? 65535 : capacity;
  fNull = false;
  if (clear) Clear();
}

VValue* VStrInMem::Clone() const { return new (std::nothrow) VStrInMem(fBuffer, fMaxLength, false); }

void VStrInMem::SetEmpty(bool) { fBuffer[0] = fBuffer[1] = 0; }

bool VStrInMem::SetLength(sLONG count) {
  if (count < 0 || count > fMaxLength) return false;
  fBuffer[0] = UniChar(count);
  fBuffer[count + 1] = 0;
  return true;
}

VText::VText() {
  fMaxLength = 0x7FFFFFFF;
  fHandle = VMemoryMgr::Get()->NewClearedHandle(4, 32);
}

VText::VText(const VText& other) : VUniString() {
  fMaxLength = 0x7FFFFFFF;
  fHandle = VMemoryMgr::Get()->DuplicateHandle(other.fHandle);
  fLength = fHandle ? other.fLength : 0;
  fNull = other.fNull;
}

VText::VText(const VString& text) {
  fMaxLength = 0x7FFFFFFF;
  fHandle = VMemoryMgr::Get()->NewHandle(4, 32);
  if (fHandle) std::memset(*fHandle, 0, 4);
  AssignValue(text);
}

VText::VText(VHandle handle, bool borrowed) : fHandle(handle), fBorrowed(borrowed) {
  fMaxLength = 0x7FFFFFFF;
  sLONG size = handle ? VMemoryMgr::Get()->GetHandleSize(handle) : 0;
  fLength = size / 2 - 1 > 0 ? size / 2 - 1 : 0;
  SetNull(false);
}

VText::~VText() {
  if (!fBorrowed) VMemoryMgr::Get()->DisposeHandle(fHandle);
}

void VText::CopyText(const VText& other) {
  if (!fBorrowed) VMemoryMgr::Get()->DisposeHandle(fHandle);
  fHandle = VMemoryMgr::Get()->DuplicateHandle(other.fHandle);
  fLength = fHandle ? other.fLength : 0;
  fBorrowed = 0;
}

VValue* VText::Clone() const { return new (std::nothrow) VText(*this); }

void VText::SetEmpty(bool shrink) {
  fLength = 0;
  VMemoryMgr* mm = VMemoryMgr::Get();
  if (!fHandle) fHandle = mm->NewClearedHandle(4, 32);
  if (shrink || mm->GetHandleSize(fHandle) < 4) mm->SetHandleSize(fHandle, 4);
  if (auto* data = static_cast<char*>(LockData())) {
    if (mm->GetHandleSize(fHandle) >= 4) std::memset(data, 0, 4);
  }
  UnlockData();
}

void VText::NullTerminate() {
  if (auto* data = static_cast<UniChar*>(LockData())) data[fLength] = 0;
  UnlockData();
}

void* VText::LockData() const { return fHandle ? VMemoryMgr::Get()->LockHandle(fHandle) : nullptr; }

void VText::UnlockData() const {
  if (fHandle) VMemoryMgr::Get()->UnlockHandle(fHandle);
}

bool VText::SetLength(sLONG count) {
  if (count < 0 || count > fMaxLength || count > 0x3FFFFFFE) return false;
  VMemoryMgr* mm = VMemoryMgr::Get();
  if (!fHandle) fHandle = mm->NewClearedHandle(4, 32);
  if (!fHandle || !mm->SetHandleSize(fHandle, 2 * count + 2)) return false;
  fLength = count;
  NullTerminate();
  return true;
}

}  // namespace oldbox
