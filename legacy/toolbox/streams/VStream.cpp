#include <algorithm>
#include "legacy/toolbox/streams/VStream.h"

#include <cstring>

#include "legacy/toolbox/commands/VProgressCallBack.h"
#include "legacy/toolbox/core/VDateValues.h"
#include "legacy/toolbox/core/VMemoryMgr.h"
#include "legacy/toolbox/core/VPictureKinds.h"
#include "legacy/toolbox/core/VScalarValues.h"
#include "legacy/toolbox/strings/VString.h"
#include "platform/fundus/VExtended80.h"

namespace oldbox {

namespace {

sWORD ResolvePlatformCode(sWORD code, sWORD current) {
  switch (code) {
    case -1: return kPlatformIntel;
    case -2: return kPlatformMacPPC;
    case -3: return current;
    default: return code;
  }
}

template <class T>
T SwapStreamInteger(T value) {
  T out;
  auto* from = reinterpret_cast<const uBYTE*>(&value);
  auto* to = reinterpret_cast<uBYTE*>(&out);
  for (size_t i = 0; i < sizeof(T); ++i) to[i] = from[sizeof(T) - 1 - i];
  return out;
}

}  // namespace

void VStream::SetPlatforms(sWORD from, sWORD to) {
  fFromPlatform = ResolvePlatformCode(from, fFromPlatform);
  fToPlatform = ResolvePlatformCode(to, fToPlatform);
}

void VStream::GetPlatforms(sWORD* from, sWORD* to) const {
  if (from) *from = fFromPlatform;
  if (to) *to = fToPlatform;
}

bool VStream::MayTransfer(sLONG bytes) {
  if (fProgress && fProgress->Progress(bytes)) {
    fStatus = kStreamStopped;
    return false;
  }
  return true;
}

sWORD VStream::ReadRaw(void* target, sLONG* inOutCount) {
  if (fStatus != kStreamOK) {
    *inOutCount = 0;
    return fStatus;
  }
  fStatus = DoGetData(target, inOutCount);
  return fStatus;
}

sWORD VStream::WriteRaw(const void* source, sLONG count) {
  if (fStatus == kStreamOK && count > 0) fStatus = DoPutData(source, count);
  return fStatus;
}

sWORD VStream::GetData(void* target, sLONG* inOutCount) {
  if (fStatus != kStreamOK || !MayTransfer(*inOutCount)) {
    *inOutCount = 0;
    return fStatus;
  }
  return ReadRaw(target, inOutCount);
}

sWORD VStream::PutData(const void* source, sLONG count) {
  if (fStatus != kStreamOK || !MayTransfer(count)) return fStatus;
  return WriteRaw(source, count);
}

sWORD VStream::GetBytes(void* target, sLONG* inOutCount) { return GetData(target, inOutCount); }

sWORD VStream::PutCString(const char* text) { return WriteRaw(text, sLONG(std::strlen(text))); }

void VStream::SetCharSizes(sWORD from, sWORD to) {
  if (from != -2) fFromCharSize = from;
  if (to != -2) fToCharSize = to;
}

void VStream::GetCharSizes(sWORD* from, sWORD* to) const {
  if (from) *from = fFromCharSize;
  if (to) *to = fToCharSize;
}

uBYTE VStream::GetByte() {
  uBYTE value = 0;
  sLONG count = 1;
  if (fStatus == kStreamOK) GetData(&value, &count);
  return fStatus == kStreamOK ? value : 0;
}

sWORD VStream::GetWord() {
  sWORD value = 0;
  sLONG count = 2;
  if (fStatus == kStreamOK) GetData(&value, &count);
  if (fStatus != kStreamOK) return 0;
  return NeedsSwap() ? SwapStreamInteger(value) : value;
}

sLONG VStream::GetLong() {
  sLONG value = 0;
  sLONG count = 4;
  if (fStatus == kStreamOK) GetData(&value, &count);
  if (fStatus != kStreamOK) return 0;
  return NeedsSwap() ? SwapStreamInteger(value) : value;
}

sWORD VStream::GetWords(sWORD* target, sLONG* inOutCount) {
  if (fStatus != kStreamOK) return fStatus;
  sLONG bytes = *inOutCount * 2;
  GetData(target, &bytes);
  *inOutCount = bytes / 2;
  if (NeedsSwap())
    for (sLONG i = 0; i < *inOutCount; ++i) target[i] = SwapStreamInteger(target[i]);
  return fStatus;
}

sWORD VStream::PutByte(uBYTE value) { return PutData(&value, 1); }

sWORD VStream::PutWord(sWORD value) {
  if (NeedsSwap()) value = SwapStreamInteger(value);
  return PutData(&value, 2);
}

sWORD VStream::PutLong(sLONG value) {
  if (NeedsSwap()) value = SwapStreamInteger(value);
  return PutData(&value, 4);
}

// Writes integers reversed through a temporary block, so the caller's array stays as it is.
template <class T>
sWORD VStream::PutSwapped(const T* source, sLONG count) {
  if (fStatus != kStreamOK || count <= 0) return fStatus;
  if (!NeedsSwap()) return PutData(source, count * sLONG(sizeof(T)));
  VMemoryMgr* memory = VMemoryMgr::Get();
  auto* block = reinterpret_cast<T*>(memory->NewPointer(count * sLONG(sizeof(T))));
  if (!block) return fStatus = kStreamNoMemory;
  for (sLONG i = 0; i < count; ++i) block[i] = SwapStreamInteger(source[i]);
  PutData(block, count * sLONG(sizeof(T)));
  memory->DisposePointer(block);
  return fStatus;
}

sWORD VStream::PutWords(const sWORD* source, sLONG count) { return PutSwapped(source, count); }

sWORD VStream::PutLongs(const sLONG* source, sLONG count) { return PutSwapped(source, count); }

sWORD VStream::GetLongs(sLONG* target, sLONG* inOutCount) {
  if (fStatus != kStreamOK) return fStatus;
  sLONG bytes = *inOutCount * 4;
  GetData(target, &bytes);
  *inOutCount = bytes / 4;
  if (NeedsSwap())
    for (sLONG i = 0; i < *inOutCount; ++i) target[i] = SwapStreamInteger(target[i]);
  return fStatus;
}

sLONG8 VStream::GetLong8() {
  sLONG8 value = 0;
  sLONG count = 8;
  if (fStatus == kStreamOK) GetData(&value, &count);
  if (fStatus != kStreamOK) return 0;
  return NeedsSwap() ? SwapStreamInteger(value) : value;
}

sWORD VStream::PutLong8(sLONG8 value) {
  if (NeedsSwap()) value = SwapStreamInteger(value);
  return PutData(&value, 8);
}

double VStream::GetReal() {
  if (fStatus != kStreamOK) return 0.0;
  double value = 0.0;
  if (fFromPlatform == kPlatformMac68K) {
    uBYTE extended[nexa::kExtended80Size];
    sLONG count = sLONG(sizeof extended);
    GetData(extended, &count);
    if (fStatus != kStreamOK) return 0.0;
    value = nexa::Extended80ToDouble(extended);
  } else {
    sLONG count = 8;
    GetData(&value, &count);
    if (fStatus != kStreamOK) return 0.0;
    if (fFromPlatform == kPlatformMacPPC) value = SwapStreamInteger(value);
  }
  return fToPlatform == kPlatformMacPPC ? SwapStreamInteger(value) : value;
}

sWORD VStream::PutReal(double value) {
  if (fFromPlatform == kPlatformMacPPC) value = SwapStreamInteger(value);
  if (fToPlatform == kPlatformMac68K) {
    uBYTE extended[nexa::kExtended80Size];
    nexa::DoubleToExtended80(value, extended);
    return PutData(extended, sLONG(sizeof extended));
  }
  if (fToPlatform == kPlatformMacPPC) value = SwapStreamInteger(value);
  return PutData(&value, 8);
}

sWORD VStream::CheckReadLength(sLONG8 bytes) {
  if (fStatus != kStreamOK) return fStatus;
  constexpr sLONG8 kMostBytesRead = sLONG8(256) * 1024 * 1024;
  sLONG8 left = sLONG8(GetSize()) - sLONG8(GetPos());
  if (bytes < 0 || bytes > kMostBytesRead || bytes > left) fStatus = kStreamNoMemory;
  return fStatus;
}

sWORD VStream::SkipBytes(sLONG count) {
  uBYTE scrap[64];
  while (count > 0 && fStatus == kStreamOK) {
    sLONG part = count < sLONG(sizeof scrap) ? count : sLONG(sizeof scrap);
    GetData(scrap, &part);
    count -= part;
  }
  return fStatus;
}

sWORD VStream::GetReals(double* target, sLONG* inOutCount) {
  if (fStatus != kStreamOK) return fStatus;
  sLONG count = *inOutCount;
  if (fFromPlatform != kPlatformMac68K) {
    sLONG bytes = count * 8;
    GetData(target, &bytes);
    *inOutCount = bytes / 8;
    // Doubles change order only between a PowerPC side and another.
    if ((fFromPlatform == kPlatformMacPPC) != (fToPlatform == kPlatformMacPPC))
      for (sLONG i = 0; i < *inOutCount; ++i) target[i] = SwapStreamInteger(target[i]);
    return fStatus;
  }
  VMemoryMgr* memory = VMemoryMgr::Get();
  sLONG bytes = count * sLONG(nexa::kExtended80Size);
  auto* block = reinterpret_cast<uBYTE*>(memory->NewPointer(bytes > 0 ? bytes : 1));
  if (!block) {
    *inOutCount = 0;
    return fStatus = kStreamNoMemory;
  }
  GetData(block, &bytes);
  *inOutCount = bytes / sLONG(nexa::kExtended80Size);
  for (sLONG i = 0; i < *inOutCount; ++i) {
    double value = nexa::Extended80ToDouble(block + size_t(i) * nexa::kExtended80Size);
    target[i] = fToPlatform == kPlatformMacPPC ? SwapStreamInteger(value) : value;
  }
  memory->DisposePointer(block);
  return fStatus;
}

sWORD VStream::PutReals(const double* source, sLONG count) {
  if (fStatus != kStreamOK || count <= 0) return fStatus;
  bool fromPPC = fFromPlatform == kPlatformMacPPC;
  if (fToPlatform != kPlatformMac68K) {
    if (fromPPC == (fToPlatform == kPlatformMacPPC)) return PutData(source, count * 8);
    return PutSwapped(reinterpret_cast<const sLONG8*>(source), count);
  }
  VMemoryMgr* memory = VMemoryMgr::Get();
  sLONG bytes = count * sLONG(nexa::kExtended80Size);
  auto* block = reinterpret_cast<uBYTE*>(memory->NewPointer(bytes));
  if (!block) return fStatus = kStreamNoMemory;
  for (sLONG i = 0; i < count; ++i)
    nexa::DoubleToExtended80(fromPPC ? SwapStreamInteger(source[i]) : source[i],
                             block + size_t(i) * nexa::kExtended80Size);
  PutData(block, bytes);
  memory->DisposePointer(block);
  return fStatus;
}

VHandle VStream::GetHandle() {
  sLONG length = GetLong();
  if (fStatus != kStreamOK) return nullptr;
  // A length the stream cannot hold, or beyond reason, allocates nothing.
  if (CheckReadLength(length) != kStreamOK || !MayTransfer(length + 4)) return nullptr;
  VMemoryMgr* memory = VMemoryMgr::Get();
  VHandle handle = memory->NewHandle(length, 0);
  if (!handle) {
    fStatus = kStreamNoMemory;
    return nullptr;
  }
  char* data = memory->LockHandle(handle);
  sLONG count = length;
  if (data && length > 0) ReadRaw(data, &count);
  memory->UnlockHandle(handle);
  if (fStatus != kStreamOK || !data) {
    if (!data && fStatus == kStreamOK) fStatus = kStreamCannotLock;
    memory->DisposeHandle(handle);
    return nullptr;
  }
  return handle;
}

sWORD VStream::PutHandle(VHandle handle) {
  if (fStatus != kStreamOK) return fStatus;
  VMemoryMgr* memory = VMemoryMgr::Get();
  sLONG size = handle ? memory->GetHandleSize(handle) : 0;
  if (!MayTransfer(size + 4)) return fStatus;
  sLONG length = NeedsSwap() ? SwapStreamInteger(size) : size;
  WriteRaw(&length, 4);
  if (size > 0) {
    const char* data = memory->LockHandle(handle);
    WriteRaw(data, size);
    memory->UnlockHandle(handle);
  }
  return fStatus;
}

sWORD VStream::GetHandles(VHandle* target, sLONG* inOutCount) {
  sLONG attempted = 0;
  for (sLONG i = 0; i < *inOutCount; ++i) {
    ++attempted;
    target[i] = GetHandle();
    if (!target[i]) break;
  }
  *inOutCount = attempted;
  return fStatus;
}

sWORD VStream::GetChar(UniChar* outCharacter) {
  if (fStatus != kStreamOK || fFromCharSize != fToCharSize) return fStatus;
  if (fFromCharSize == 2) {
    sWORD unit = GetWord();
    if (fStatus == kStreamOK) *outCharacter = UniChar(unit);
  } else {
    uBYTE byte = GetByte();
    if (fStatus == kStreamOK) *outCharacter = byte;
  }
  return fStatus;
}

sWORD VStream::PutChar(UniChar character) {
  if (fStatus != kStreamOK || fFromCharSize != fToCharSize) return fStatus;
  return fFromCharSize == 2 ? PutWord(sWORD(character)) : PutByte(uBYTE(character));
}

sWORD VStream::PutHex(const void* bytes, sLONG count) {
  static const char kDigits[] = "0123456789ABCDEF";
  // Two characters a byte: past 1 GiB the figure given to the progress would not fit.
  if (fStatus != kStreamOK || count <= 0 || !MayTransfer(sLONG(std::min<sLONG8>(sLONG8(count) * 2, 0x7FFFFFFF))))
    return fStatus;
  const auto* in = static_cast<const uBYTE*>(bytes);
  for (sLONG i = 0; i < count && fStatus == kStreamOK; ++i) {
    char pair[2] = {kDigits[in[i] >> 4], kDigits[in[i] & 15]};
    WriteRaw(pair, 2);
  }
  return fStatus;
}

namespace {

uBYTE StreamHexDigit(uBYTE c) {
  if (c >= '0' && c <= '9') return uBYTE(c - '0');
  if (c >= 'A' && c <= 'F') return uBYTE(c - 'A' + 10);
  if (c >= 'a' && c <= 'f') return uBYTE(c - 'a' + 10);
  return 255;
}

}  // namespace

sWORD VStream::GetHexHandle(uBYTE terminator, VHandle* outHandle) {
  VMemoryMgr* memory = VMemoryMgr::Get();
  *outHandle = memory->NewEmptyHandle();
  VHandleStream out(*outHandle);
  out.OpenWriting();
  auto next = [&]() {
    uBYTE c = 0;
    do c = GetByte();
    while (fStatus == kStreamOK && (c == 10 || c == 13));
    return c;
  };
  while (fStatus == kStreamOK) {
    uBYTE high = next();
    if (fStatus != kStreamOK || high == terminator) break;
    uBYTE low = next();
    if (fStatus != kStreamOK) break;
    out.PutByte(uBYTE(StreamHexDigit(high) * 16 + StreamHexDigit(low)));
  }
  out.CloseWriting(true);
  return fStatus;
}

sWORD VStream::PutValue(VValue& value, bool withKind) {
  if (fStatus != kStreamOK) return fStatus;
  value.WriteToStream(this, withKind ? kTagValue : 0);
  return fStatus;
}

VValue* VStream::GetValue() {
  sLONG kind = GetLong();
  if (fStatus != kStreamOK) return nullptr;
  VValue* value = nullptr;
  switch (kind) {
    case kValueEmpty: value = new (std::nothrow) VEmpty; break;
    case kValueBoolean: value = new (std::nothrow) VBoolean(0); break;
    case kValueWord: value = new (std::nothrow) VWord(0); break;
    case kValueLong: value = new (std::nothrow) VLong(0); break;
    case kValueReal: value = new (std::nothrow) VReal(0.0); break;
    case kValueTime: value = new (std::nothrow) VHour(-1); break;
    case kValueDate: value = new (std::nothrow) VDate; break;
    case kValueLong8: value = new (std::nothrow) VLong8(0); break;
    case kValueString:
    case kValuePicture: {
      sLONG subKind = GetLong();
      if (fStatus != kStreamOK) return nullptr;
      value = kind == kValueString ? NewStringOfKind(subKind) : NewPictureData(subKind);
      if (!value) return nullptr;  // a kind it does not make
      break;
    }
    default: return nullptr;  // the value's bytes stay unread
  }
  if (!value) {
    fStatus = kStreamNoMemory;
    return nullptr;
  }
  value->ReadFromStream(this, 0);
  return value;
}

sWORD VStream::PutObject(VObject& object) {
  if (fStatus == kStreamOK) object.WriteToStream(this, 0);
  return fStatus;
}

sWORD VStream::ReadObject(VObject& object) {
  if (fStatus == kStreamOK) object.ReadFromStream(this, 0);
  return fStatus;
}

}  // namespace oldbox
