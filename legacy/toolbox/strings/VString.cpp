#include "legacy/toolbox/strings/VString.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "legacy/toolbox/core/VMemoryMgr.h"
#include "legacy/toolbox/intl/VIntlManagerRoot.h"
#include "legacy/toolbox/resources/VResourceFile.h"
#include "legacy/toolbox/streams/VStream.h"
#include "legacy/toolbox/strings/VByteString.h"
#include "legacy/toolbox/strings/VUniString.h"

namespace oldbox {

namespace {

constexpr uLONG kTextType = MakeFourCharCode('T', 'E', 'X', 'T');
constexpr uLONG kStrType = MakeFourCharCode('S', 'T', 'R', ' ');

// A UTF-16 copy of any string: in place up to 255 characters, else a text.
VString* NewUniTemporary(const VString& text) {
  VString* copy = text.GetLength() > 255 ? static_cast<VString*>(new (std::nothrow) VText)
                                         : new (std::nothrow) VStr<255>;
  if (copy) copy->AssignValue(text);
  return copy;
}

sLONG StringHexDigit(UniChar unit) {
  if (unit >= '0' && unit <= '9') return unit - '0';
  if (unit >= 'A' && unit <= 'F') return unit - 'A' + 10;
  if (unit >= 'a' && unit <= 'f') return unit - 'a' + 10;
  return -1;
}

sWORD ResolveResourceNumber(VResourceFile* file, uLONG type, sWORD number, const VString* name) {
  if (!name || name->GetLength() == 0) return number;
  return file->GetNamedResourceID(type, *name);
}

}  // namespace

VString::~VString() {
  if (fConverter) fConverter->Release();
}

VIntlMgr* VString::GetConverter() const { return fConverter ? fConverter : GetDefaultIntlMgr(); }

void VString::SetConverter(sLONG language) {
  if (fConverter) fConverter->Release();
  fConverter = GetIntlMgrForLanguage(language);
}

void VString::SetNull(bool null, sLONG) {
  if (null) SetEmpty(true);
  fNull = null;
  SetModified(true);
}

void VString::Clear() {
  SetEmpty(true);
  SetNull(false);
}

void VString::GetString(VString& target, const VValue* format, sLONG) const {
  target.AssignValue(*this);
  target.ApplyValueFormat(format, false);
}

void VString::GetValue(VValue& target, sLONG) const { target.FromString(*this); }

sLONG VString::CompareTo(const VValue& other, bool flag, sLONG) const {
  if (other.GetValueKind() == kValueString) return Compare(static_cast<const VString&>(other), flag);
  VStr<255> text;
  other.GetString(text);
  return Compare(text, flag);
}

sLONG VString::GetStorageSize() const {
  sLONG length = GetLength() > 255 ? 255 : GetLength();
  return (length + 2) * GetCharSize();
}

void* VString::WriteToBuffer(void* address, sLONG) const {
  // At most 255 characters and a zero unit; the address moves by what was written.
  if (IsUnicode()) {
    auto* units = static_cast<UniChar*>(address);
    ToUniPString(units, 255);
    units[units[0] + 1] = 0;
    return units + units[0] + 2;
  }
  auto* bytes = static_cast<uBYTE*>(address);
  ToPString(bytes, 255, kCharSetAnsi);
  bytes[bytes[0] + 1] = 0;
  return bytes + bytes[0] + 2;
}

const void* VString::ReadFromBuffer(const void* address, sLONG) {
  if (IsUnicode()) {
    SetUniPString(static_cast<const UniChar*>(address));
  } else {
    SetPString(static_cast<const uBYTE*>(address), kCharSetAnsi);
  }
  return static_cast<const char*>(address) + GetStorageSize();
}

sLONG VString::WriteToStream(VStream* stream, uLONG tag) {
  if (tag == kTagValue) {
    stream->PutLong(kValueString);
    stream->PutLong(GetStringKind());
  }
  sLONG length = GetLength();
  stream->PutLong(length);
  if (length <= 0) return stream->GetError();
  stream->PutLong(GetCharSet());
  const void* data = LockData();
  if (IsUnicode()) {
    stream->PutWords(static_cast<const sWORD*>(data), length + 1);
  } else {
    stream->PutData(data, length + 1);
  }
  UnlockData();
  return stream->GetError();
}

sLONG VString::ReadFromStream(VStream* stream, uLONG) {
  sLONG length = stream->GetLong();
  if (stream->GetError() != 0) return stream->GetError();
  if (length <= 0) {
    Clear();
    return -3;
  }
  sLONG charSet = stream->GetLong();
  if (stream->GetError() != 0) return stream->GetError();
  sLONG unitSize = charSet == kCharSetUTF16 ? 2 : 1;
  // A length the stream cannot hold is refused before anything is allocated for it.
  if (stream->CheckReadLength((sLONG8(length) + 1) * unitSize) != kStreamOK) return stream->GetError();
  if (length > 0x3FFFFFFF / 2 || !SetLength(length)) {
    stream->SetPosByOffset((length + 1) * unitSize);
    return kStreamNoMemory;
  }
  if (charSet == GetCharSet()) {
    sLONG count = length + 1;
    void* data = LockData();
    if (unitSize == 2) {
      stream->GetWords(static_cast<sWORD*>(data), &count);
    } else {
      stream->GetData(data, &count);
    }
    UnlockData();
    NullTerminate();
  } else {
    VMemoryMgr* mm = VMemoryMgr::Get();
    char* block = mm->NewPointer((length + 1) * unitSize);
    if (!block) {
      Clear();
      stream->SetPosByOffset((length + 1) * unitSize);
      return stream->GetError();
    }
    sLONG count = length + 1;
    if (unitSize == 2) {
      stream->GetWords(reinterpret_cast<sWORD*>(block), &count);
      FromUniBlock(reinterpret_cast<UniChar*>(block), 0, length);
    } else {
      stream->GetData(block, &count);
      FromBlockInCharSet(block, 0, length, charSet, nullptr);
    }
    mm->DisposePointer(block);
  }
  return stream->GetError();
}

sLONG VString::Find(const VString& text, sLONG start, bool flag) const {
  VString* copy = NewUniTemporary(*this);
  sLONG found = copy ? copy->Find(text, start, flag) : 0;
  delete copy;
  return found;
}

bool VString::BeginsWith(const VString& text, bool flag) const { return Find(text, 1, flag) == 1; }

bool VString::EndsWith(const VString& text, bool flag) const {
  if (text.GetLength() == 0) return true;
  sLONG d = GetLength() - text.GetLength();
  return d >= 0 && Find(text, d + 1, flag) == d + 1;
}

void VString::AssignValue(const VString& text) {
  fNull = text.IsNull();
  if (!fNull) {
    SetEmpty(false);
    CopyCharsFrom(text);
  }
}

void VString::SetCString(const char* text, sLONG charSet) {
  SetEmpty(false);
  FromCString(reinterpret_cast<const uBYTE*>(text), charSet);
  SetNull(false);
}

void VString::SetAnsiCString(const char* text) { SetCString(text, kCharSetAnsi); }

void VString::SetMacCString(const char* text) {
  SetEmpty(false);
  FromCString(reinterpret_cast<const uBYTE*>(text), kCharSetMac);
}

void VString::SetPString(const uBYTE* text, sLONG charSet) {
  SetEmpty(false);
  FromPString(text, charSet);
  SetNull(false);
}

void VString::SetMacPString(const uBYTE* text) { SetPString(text, kCharSetMac); }
void VString::SetAnsiPString(const uBYTE* text) { SetPString(text, kCharSetAnsi); }

void VString::SetUniCString(const UniChar* text) {
  SetEmpty(false);
  FromUniCString(text);
  SetNull(false);
}

void VString::SetUniPString(const UniChar* text) {
  SetEmpty(false);
  FromUniPString(text);
  SetNull(false);
}

void VString::SetChar(uBYTE byte, sLONG charSet) {
  SetEmpty(false);
  FromChar(byte, charSet);
  SetNull(false);
}

void VString::SetUniChar(UniChar unit) {
  SetEmpty(false);
  FromUniChar(unit);
  SetNull(false);
}

void VString::CopyCharsFrom(const VString& text) {
  if (text.GetLength() <= 0) return;
  const void* data = text.LockData();
  if (data) {
    if (text.IsUnicode()) {
      FromUniCString(static_cast<const UniChar*>(data));
    } else {
      FromCString(static_cast<const uBYTE*>(data), text.GetCharSet());
    }
  }
  text.UnlockData();
}

void VString::AppendCString(const char* text, sLONG charSet) {
  FromCString(reinterpret_cast<const uBYTE*>(text), charSet == kCharSetOwn ? GetCharSet() : charSet);
}

void VString::AppendPString(const uBYTE* text, sLONG charSet) {
  FromPString(text, charSet == kCharSetOwn ? GetCharSet() : charSet);
}

void VString::AppendChar(uBYTE byte, sLONG charSet) { FromChar(byte, charSet == kCharSetOwn ? GetCharSet() : charSet); }

void VString::ToByteSet(const void* data, sLONG length, sLONG charSet, uBYTE*& out, uBYTE* end,
                        VIntlMgr* converter) const {
  if (IsUnicode()) {
    const auto* units = static_cast<const UniChar*>(data);
    if (!converter) converter = GetConverter();
    if (!converter) return;
    if (charSet == kCharSetMac) {
      converter->UniToMac(&units, &out, end, length);
    } else {
      converter->UniToAnsi(&units, &out, end, length);
    }
    return;
  }
  const auto* bytes = static_cast<const uBYTE*>(data);
  if (charSet == kCharSetMac) {
    ConvertAnsiToMac(&bytes, &out, end, length);
  } else {
    ConvertMacToAnsi(&bytes, &out, end, length);
  }
}

void VString::ToPString(uBYTE* buffer, sLONG maximum, sLONG charSet) const {
  if (charSet == kCharSetOwn) charSet = GetCharSet();
  buffer[0] = 0;
  if (maximum <= 0) return;
  if (maximum > 255) maximum = 255;
  sLONG length = GetLength();
  const void* data = LockData();
  if (!data) return;
  uBYTE* out = buffer + 1;
  // The characters go after the length byte: maximum of them, converted or not.
  uBYTE* const end = out + maximum;
  if (charSet == GetCharSet()) {
    sLONG count = length < maximum ? length : maximum;
    std::memcpy(out, data, size_t(count));
    out += count;
  } else {
    ToByteSet(data, length, charSet, out, end, nullptr);
  }
  UnlockData();
  buffer[0] = uBYTE(out - buffer - 1);
}

void VString::ToUniPString(UniChar* buffer, sLONG maximum) const {
  buffer[0] = 0;
  if (maximum <= 0) return;
  sLONG length = GetLength();
  const void* data = LockData();
  if (!data) return;
  UniChar* out = buffer + 1;
  if (IsUnicode()) {
    sLONG count = length < maximum ? length : maximum;
    std::memcpy(out, data, size_t(count) * 2);
    out += count;
  } else if (VIntlMgr* converter = GetConverter()) {
    const auto* bytes = static_cast<const uBYTE*>(data);
    if (IsMac()) {
      converter->MacToUni(&bytes, &out, buffer + maximum, length);
    } else {
      converter->AnsiToUni(&bytes, &out, buffer + maximum, length);
    }
  }
  UnlockData();
  buffer[0] = UniChar(out - buffer - 1);
}

void VString::ToCString(char* buffer, sLONG capacity, sLONG charSet, VIntlMgr* converter) const {
  if (capacity <= 0) return;
  buffer[0] = 0;
  if (charSet == kCharSetOwn) charSet = IsUnicode() ? kCharSetAnsi : GetCharSet();
  sLONG length = GetLength();
  const void* data = LockData();
  if (!data) return;
  auto* out = reinterpret_cast<uBYTE*>(buffer);
  uBYTE* end = out + capacity - 1;
  if (!IsUnicode() && charSet == GetCharSet()) {
    sLONG count = length < capacity - 1 ? length : capacity - 1;
    std::memcpy(out, data, size_t(count));
    out += count;
  } else {
    ToByteSet(data, length, charSet, out, end, converter);
  }
  UnlockData();
  *out = 0;
}

void VString::ToUniCString(UniChar* buffer, sLONG capacity) const {
  if (capacity <= 0) return;
  sLONG written = ToUniBlock(buffer, 0, capacity - 1);
  buffer[written] = 0;
}

sLONG VString::ToBlock(void* buffer, sLONG, sLONG capacity, sLONG charSet) const {
  if (capacity <= 0) return 0;
  auto* out = static_cast<uBYTE*>(buffer);
  if (charSet == kCharSetUTF8) {
    if (!IsUnicode()) {
      VText copy(*this);
      return copy.ToBlock(buffer, 0, capacity, kCharSetUTF8);
    }
    VIntlMgr* converter = GetConverter();
    sLONG consumed = 0, produced = 0;
    const auto* units = static_cast<const UniChar*>(LockData());
    if (units && converter) converter->UniToUtf8(units, GetLength(), &consumed, out, capacity, &produced);
    UnlockData();
    return produced;
  }
  // Mac or ANSI: as a C string whose terminator lands past the capacity.
  std::vector<char> text(size_t(capacity) + 1);
  ToCString(text.data(), capacity + 1, charSet);
  sLONG count = sLONG(std::strlen(text.data()));
  std::memcpy(out, text.data(), size_t(count));
  return count;
}

sLONG VString::ToUniBlock(UniChar* buffer, sLONG start, sLONG capacity, VIntlMgr* converter) const {
  if (capacity <= 0) return 0;
  sLONG length = GetLength();
  const void* data = LockData();
  if (!data) return 0;
  sLONG written = 0;
  if (IsUnicode()) {
    written = length < capacity ? length : capacity;
    std::memcpy(buffer + start, data, size_t(written) * 2);
  } else {
    if (!converter) converter = GetConverter();
    UniChar* out = buffer;
    const auto* bytes = static_cast<const uBYTE*>(data);
    if (converter) {
      if (IsMac()) {
        converter->MacToUni(&bytes, &out, buffer + capacity, length);
      } else {
        converter->AnsiToUni(&bytes, &out, buffer + capacity, length);
      }
    }
    written = sLONG(out - buffer);
  }
  UnlockData();
  return written;
}

void VString::ToFourCharCode(uLONG* out) const {
  char text[5] = {};
  ToCString(text, 5, kCharSetAnsi);
  uLONG code = 0;
  for (int i = 0; i < 4; ++i) code = (code << 8) | uBYTE(text[i] ? text[i] : ' ');
  *out = code;
}

void VString::ToHexLong(uLONG* out) const {
  uLONG value = 0;
  for (sLONG i = 1; i <= GetLength(); ++i) {
    sLONG digit = StringHexDigit(GetCharAt(i));
    if (digit >= 0) value = (value << 4) | uLONG(digit);
  }
  *out = value;
}

void VString::ToHandle(VHandle handle, sLONG charSet, bool terminate) const {
  if (charSet == kCharSetOwn) charSet = GetCharSet();
  VMemoryMgr* mm = VMemoryMgr::Get();
  sLONG length = GetLength();
  sLONG reserve = charSet == kCharSetUTF16 ? length * 6 + 20 : length * 3 + 10;
  if (!mm->SetHandleSize(handle, reserve)) return;
  char* data = mm->LockHandle(handle);
  sLONG bytes = 0;
  if (charSet == kCharSetUTF16) {
    ToUniCString(reinterpret_cast<UniChar*>(data), reserve / 2);
    while (reinterpret_cast<UniChar*>(data)[bytes / 2] != 0) bytes += 2;
  } else if (charSet == kCharSetUTF8) {
    bytes = ToBlock(data, 0, reserve, kCharSetUTF8);
  } else {
    ToCString(data, reserve, charSet);
    bytes = sLONG(std::strlen(data));
  }
  mm->UnlockHandle(handle);
  if (terminate) {
    mm->SetHandleSizeClear(handle, bytes);
    mm->SetHandleSizeClear(handle, bytes + (charSet == kCharSetUTF16 ? 2 : 1));
  } else {
    mm->SetHandleSizeClear(handle, bytes);
  }
}

VHandle VString::NewHandleWithText(sLONG charSet, bool terminate) const {
  VHandle handle = VMemoryMgr::Get()->NewEmptyHandle();
  if (handle) ToHandle(handle, charSet, terminate);
  return handle;
}

void VString::FromHandle(VHandle handle, sLONG charSet) {
  SetEmpty(false);
  SetNull(false);
  if (!handle) return;
  if (charSet == kCharSetOwn) charSet = GetCharSet();
  VMemoryMgr* mm = VMemoryMgr::Get();
  sLONG size = mm->GetHandleSize(handle);
  const char* data = mm->LockHandle(handle);
  if (charSet == kCharSetUTF16) {
    sLONG count = size / 2;
    if (size > 1 && reinterpret_cast<const UniChar*>(data)[count - 1] == 0) --count;
    FromUniBlock(reinterpret_cast<const UniChar*>(data), 0, count);
  } else {
    if (size > 0 && data[size - 1] == 0) --size;
    FromBlockInCharSet(data, 0, size, charSet, nullptr);
  }
  mm->UnlockHandle(handle);
}

void VString::WriteAsHtml(VStream* stream) const {
  VString* copy = IsUnicode() ? nullptr : new (std::nothrow) VText(*this);
  const VString& source = copy ? *copy : *this;
  for (sLONG i = 1; i <= source.GetLength(); ++i) {
    const uBYTE* html = CharToHtml(source.GetCharAt(i));
    stream->PutData(html + 1, html[0]);
  }
  delete copy;
}

void VString::AppendHexBytes(const void* data, sLONG count) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  SetEmpty(false);
  const auto* bytes = static_cast<const uBYTE*>(data);
  for (sLONG i = 0; i < count; ++i) {
    FromUniChar(UniChar(kDigits[bytes[i] >> 4]));
    FromUniChar(UniChar(kDigits[bytes[i] & 15]));
  }
}

void VString::DecodeHexBytes(uBYTE* out) const {
  if (IsUnicode()) return;
  const auto* bytes = static_cast<const uBYTE*>(LockData());
  for (sLONG i = 0; bytes && i + 1 < GetLength() + 1 && bytes[i] != 0 && bytes[i + 1] != 0; i += 2) {
    sLONG high = StringHexDigit(bytes[i]), low = StringHexDigit(bytes[i + 1]);
    *out++ = uBYTE(((high < 0 ? 0 : high) << 4) | (low < 0 ? 0 : low));
  }
  UnlockData();
}

sLONG VString::FromTextResource(VResourceFile* file, sWORD number, const VString* name) {
  SetEmpty(false);
  SetNull(false);
  number = ResolveResourceNumber(file, kTextType, number, name);
  if (number == -1 && name) return -1;
  VHandle resource = file->GetResource(kTextType, number, nullptr);
  if (!resource) return 0;
  const char* data = file->LockResource(resource);
  FromBlockInCharSet(data, 0, file->GetResourceSize(resource), kCharSetMac, nullptr);
  file->UnlockResource(resource);
  file->ReleaseResource(resource);
  return 0;
}

sWORD VString::ToTextResource(VResourceFile* file, sWORD number, const VString* name) const {
  number = ResolveResourceNumber(file, kTextType, number, name);
  std::vector<char> bytes(size_t(GetLength()) * 3 + 2);
  sLONG count = ToBlock(bytes.data(), 0, sLONG(bytes.size()) - 1, kCharSetMac);
  if (number != -1) {
    if (VHandle resource = file->GetResource(kTextType, number, nullptr)) {
      if (!file->SetResourceSize(resource, count)) return -1;
      std::memcpy(file->LockResource(resource), bytes.data(), size_t(count));
      file->UnlockResource(resource);
      file->ChangedResource(resource);
      return number;
    }
  }
  return file->AddResource(kTextType, number, name, bytes.data(), count);
}

void VString::FromStrResource(VResourceFile* file, sWORD number, const VString* name) {
  SetEmpty(false);
  SetNull(false);
  file->GetIndString(*this, ResolveResourceNumber(file, kStrType, number, name), 0);
}

sWORD VString::ToStrResource(VResourceFile* file, sWORD number, const VString* name) const {
  number = ResolveResourceNumber(file, kStrType, number, name);
  uBYTE pstring[256];
  ToPString(pstring, 255, kCharSetMac);
  sLONG count = pstring[0] + 1;
  if (number != -1) {
    if (VHandle resource = file->GetResource(kStrType, number, nullptr)) {
      if (!file->SetResourceSize(resource, count)) return -1;
      std::memcpy(file->LockResource(resource), pstring, size_t(count));
      file->UnlockResource(resource);
      file->ChangedResource(resource);
      return number;
    }
  }
  return file->AddResource(kStrType, number, name, pstring, count);
}

void VString::FromIndString(VResourceFile* file, sWORD number, sWORD index, const VString* name) {
  SetEmpty(false);
  SetNull(false);
  file->GetIndString(*this, ResolveResourceNumber(file, MakeFourCharCode('S', 'T', 'R', '#'), number, name), index);
}

sWORD VString::ToIndString(VResourceFile*, sWORD, sWORD, const VString*, sLONG) const { return -1; }

void VString::AppendStrResource(VResourceFile* file, sWORD number, const VString* name) {
  VStr<255> part;
  part.FromStrResource(file, number, name);
  CopyCharsFrom(part);
}

void VString::AppendIndString(VResourceFile* file, sWORD number, sWORD index, const VString* name) {
  VStr<255> part;
  part.FromIndString(file, number, index, name);
  CopyCharsFrom(part);
}

sLONG VString::Compare(const VString& text, bool flag) const {
  VIntlMgr* converter = GetConverter();
  if (!converter) return kNotComparable;
  if (IsUnicode() && text.IsUnicode()) return converter->CompareUniStrings(*this, text, flag);
  return converter->CompareStrings(*this, text, flag);
}

sLONG VString::CompareStrict(const VString& text, bool flag) const {
  VIntlMgr* converter = GetConverter();
  return converter ? converter->CompareStringsTotal(*this, text, flag) : kNotComparable;
}

sLONG VString::CompareWithString(const UniChar* pstring, bool flag) const {
  VStrInMem view(const_cast<UniChar*>(pstring), pstring[0], false);
  return Compare(view, flag);
}

sLONG VString::CompareWithPString(const uBYTE* pstring, sLONG charSet, bool flag) const {
  VStr<255> other;
  other.SetPString(pstring, charSet == kCharSetOwn ? GetCharSet() : charSet);
  return Compare(other, flag);
}

sLONG VString::CompareWithCString(const char* text, sLONG charSet, bool flag) const {
  sLONG set = charSet == kCharSetMac ? kCharSetMac : kCharSetAnsi;
  size_t length = std::strlen(text);
  VString* other = length > 254 ? static_cast<VString*>(new (std::nothrow) VText) : new (std::nothrow) VStr<255>;
  if (!other) return kNotComparable;
  other->SetCString(text, set);
  sLONG order = Compare(*other, flag);
  delete other;
  return order;
}

sLONG VString::CompareWithUniCString(const UniChar* text, bool flag) const {
  VText other;
  other.SetUniCString(text);
  return Compare(other, flag);
}

sLONG VString::CompareLengthFirst(const char* ansiText) const {
  VText other;
  other.SetAnsiCString(ansiText);
  if (GetLength() != other.GetLength()) return GetLength() < other.GetLength() ? -1 : 1;
  VIntlMgr* converter = GetConverter();
  for (sLONG i = 1; i <= GetLength(); ++i)
    if (sLONG order = converter ? converter->CompareChars(GetCharAt(i), other.GetCharAt(i), false) : 0) return order;
  return 0;
}

bool VString::ContainsCString(const char* ansiText) const {
  VText needle;
  needle.SetAnsiCString(ansiText);
  sLONG n = needle.GetLength();
  if (n == 0) return true;
  sLONG matched = 0;
  for (sLONG i = 1; i <= GetLength(); ++i) {
    matched = GetCharAt(i) == needle.GetCharAt(matched + 1) ? matched + 1 : (GetCharAt(i) == needle.GetCharAt(1) ? 1 : 0);
    if (matched == n) return true;
  }
  return false;
}

sLONG VString::CountChar(uBYTE ansiByte) const {
  VText probe;
  probe.SetChar(ansiByte, kCharSetAnsi);
  UniChar unit = probe.GetCharAt(1);
  sLONG count = 0;
  for (sLONG i = 1; i <= GetLength(); ++i) count += GetCharAt(i) == unit;
  return count;
}

void VString::ReplaceAll(const VString& pattern, const VString& replacement, sLONG start, sLONG count) {
  for (sLONG done = 0; done < count && start <= GetLength(); ++done) {
    sLONG found = Find(pattern, start, false);
    if (found == 0) return;
    Remove(found, pattern.GetLength());
    Insert(replacement, found);
    start = found + replacement.GetLength();
  }
}

void VString::ToUpperCase(bool flag) { ChangeCase(true, flag); }

void VString::ToLowerCase(bool flag) { ChangeCase(false, flag); }

void VString::ChangeCase(bool upper, bool flag) {
  VIntlMgr* converter = GetConverter();
  if (!converter) return;
  if (IsUnicode()) {
    sLONG length = GetLength();
    UniChar* text = static_cast<UniChar*>(LockData());
    if (upper)
      converter->ToUpperCase(text, length, flag);
    else
      converter->ToLowerCase(text, length, flag);
    UnlockData();
    return;
  }
  VText copy(*this);
  if (upper)
    copy.ToUpperCase(flag);
  else
    copy.ToLowerCase(flag);
  SetEmpty(false);
  CopyCharsFrom(copy);
}

void VString::TrimChar(UniChar unit) {
  sLONG end = GetLength();
  while (end > 0 && GetCharAt(end) == unit) --end;
  sLONG start = 1;
  while (start <= end && GetCharAt(start) == unit) ++start;
  if (start > end) {
    SetEmpty(false);
    return;
  }
  KeepSubString(start, end - start + 1);
}

bool VString::StripEnclosing(UniChar unit) {
  sLONG length = GetLength();
  if (length < 2 || GetCharAt(1) != unit || GetCharAt(length) != unit) return false;
  if (length == 2) {
    SetEmpty(false);
  } else {
    KeepSubString(2, length - 2);
  }
  return true;
}

bool VString::StripLeading(UniChar unit) {
  if (GetLength() < 1 || GetCharAt(1) != unit) return false;
  Remove(1, 1);
  return true;
}

bool VString::EnsureTrailingBackslash(bool add) {
  if (GetLength() > 0 && GetCharAt(GetLength()) == '\\') return true;
  if (add) FromUniChar('\\');
  return false;
}

void VString::RemoveExtension() {
  sLONG dot = FindChar('.', GetLength(), true);
  if (dot > 0) Remove(dot, GetLength() - dot + 1);
}

void VString::FormatArgs(std::initializer_list<VFormatArg> arguments) {
  auto next = arguments.begin();
  sLONG at = 1;
  while (at <= GetLength()) {
    sLONG percent = FindChar('%', at, false);
    if (percent == 0 || percent >= GetLength()) return;
    UniChar directive = GetCharAt(percent + 1);
    if (directive == '%') {
      at = percent + 2;
      continue;
    }
    const VFormatArg* argument = next != arguments.end() ? &*next : nullptr;
    if (argument) ++next;
    VText inserted;
    bool replace = false;
    if (directive == 'S' && argument && argument->fType == VFormatArg::kString) {
      inserted.AssignValue(*argument->fString);
      replace = true;
    } else if (directive == 'd' && argument && argument->fType == VFormatArg::kLong) {
      char number[16];
      std::snprintf(number, sizeof number, "%d", int(argument->fLong));
      inserted.SetAnsiCString(number);
      replace = true;
    } else if (directive == 's' && argument && argument->fType == VFormatArg::kCText) {
      inserted.SetMacCString(argument->fCText);
      replace = true;
    }
    if (replace) {
      Replace(inserted, percent, 2);
      at = percent + inserted.GetLength();
    } else {
      at = percent + 2;
    }
  }
}

void VString::AssignFromValue(const VValue& value) {
  VText text;
  text.FromValue(value);
  CopyCharsFrom(text);
}

VString* NewStringOfKind(sLONG kind) {
  VString* text = nullptr;
  switch (kind) {
    case kStringUniInPlace: text = new (std::nothrow) VStr<255>; break;
    case kStringUniText: text = new (std::nothrow) VText; break;
    case kStringMacInPlace: text = new (std::nothrow) VMacStr<255>; break;
    case kStringMacText: text = new (std::nothrow) VMacText; break;
    case kStringAnsiInPlace: text = new (std::nothrow) VAnsiStr<255>; break;
    case kStringAnsiText: text = new (std::nothrow) VAnsiText; break;
    default: return nullptr;
  }
  return text;
}

}  // namespace oldbox
