#include "legacy/toolbox/streams/VStream.h"

#include <cstring>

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

sWORD VStream::GetData(void* target, sLONG* inOutCount) {
  if (fStatus != kStreamOK) {
    *inOutCount = 0;
    return fStatus;
  }
  fStatus = DoGetData(target, inOutCount);
  return fStatus;
}

sWORD VStream::PutData(const void* source, sLONG count) {
  if (fStatus == kStreamOK && count > 0) fStatus = DoPutData(source, count);
  return fStatus;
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

sWORD VStream::PutWords(const sWORD* source, sLONG count) {
  if (!NeedsSwap()) return PutData(source, count * 2);
  for (sLONG i = 0; i < count && fStatus == kStreamOK; ++i) PutWord(source[i]);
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

}  // namespace oldbox
