#include "platform/fundus/VStream.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>

#include "platform/fundus/VBlob.h"
#include "platform/fundus/VBoolean.h"
#include "platform/fundus/VByte.h"
#include "platform/fundus/VByteSwap.h"
#include "platform/fundus/VExtended80.h"
#include "platform/fundus/VLong.h"
#include "platform/fundus/VLong8.h"
#include "platform/fundus/VReal.h"
#include "platform/fundus/VString.h"
#include "platform/fundus/VTime.h"
#include "platform/fundus/VUUID.h"
#include "platform/fundus/VValueBag.h"
#include "platform/fundus/VWord.h"

namespace nexa {

namespace {

constexpr size_t kMaxValueKinds = 64;

template <class T>
VValue* New() {
  return new T;
}

using CreatorTable = std::array<std::atomic<VStream::ValueCreator>, kMaxValueKinds>;

CreatorTable& Creators() {
  static CreatorTable* creators = [] {
    auto* table = new CreatorTable{};  // never freed: GetValue may run during exit
    (*table)[VK_EMPTY] = &New<VEmpty>;
    (*table)[VK_BOOLEAN] = &New<VBoolean>;
    (*table)[VK_BYTE] = &New<VByte>;
    (*table)[VK_WORD] = &New<VWord>;
    (*table)[VK_LONG] = &New<VLong>;
    (*table)[VK_LONG8] = &New<VLong8>;
    (*table)[VK_REAL] = &New<VReal>;
    (*table)[VK_FLOAT] = &New<VFloat>;
    (*table)[VK_TIME] = &New<VTime>;
    (*table)[VK_DURATION] = &New<VDuration>;
    (*table)[VK_STRING] = &New<VString>;
    (*table)[VK_BLOB] = &New<VBlobWithPtr>;
    (*table)[VK_UUID] = &New<VUUID>;
    (*table)[VK_BAG] = &New<VValueBag>;
    return table;
  }();
  return *creators;
}

constexpr VSize kBlobChunk = 65536;

// The stream forms of the scalar kinds, for value classes that have no form of their own:
// booleans and bytes one byte, words, longs and 64-bit numbers (times and durations in
// milliseconds) in the stream's byte order, reals as 80-bit extended, UUIDs their 16 bytes, blobs
// a 32-bit count and the bytes, texts the string form.
VError PutKindForm(VStream& s, const VValueSingle& v) {
  switch (v.GetValueKind()) {
    case VK_EMPTY:
      return VE_OK;
    case VK_BOOLEAN:
      return s.PutByte(v.GetBoolean() ? 1 : 0);
    case VK_BYTE:
      return s.PutByte(uBYTE(v.GetWord()));
    case VK_WORD:
      return s.PutWord(v.GetWord());
    case VK_LONG:
    case VK_SUBTABLE_KEY:
      return s.PutLong(v.GetLong());
    case VK_LONG8:
    case VK_TIME:
    case VK_DURATION:
      return s.PutLong8(v.GetLong8());
    case VK_REAL:
    case VK_FLOAT:
      return s.PutReal80(v.GetReal());
    case VK_UUID:
      return s.PutData(static_cast<const VUUID&>(v).GetBuffer().data(), sizeof(VUUIDBuffer));
    case VK_BLOB: {
      const auto& blob = static_cast<const VBlob&>(v);
      VSize size = blob.GetSize();
      if (size > VSize(INT32_MAX)) return VE_INVALID_PARAMETER;
      if (VError err = s.PutLong(sLONG(size)); err != VE_OK) return err;
      uBYTE chunk[kBlobChunk];
      for (VSize done = 0; done < size;) {
        VSize n = std::min(kBlobChunk, size - done);
        if (VError err = blob.GetData(chunk, n, done); err != VE_OK) return err;
        if (VError err = s.PutData(chunk, n); err != VE_OK) return err;
        done += n;
      }
      return VE_OK;
    }
    case VK_TEXT: {
      VString text;
      v.GetString(text);
      return text.WriteToStream(&s);
    }
    default:
      return VE_UNIMPLEMENTED;
  }
}

VError GetKindForm(VStream& s, VValueSingle& v) {
  VError err = VE_OK;
  switch (v.GetValueKind()) {
    case VK_EMPTY:
      return VE_OK;
    case VK_BOOLEAN:
    case VK_BYTE: {
      uBYTE b = 0;
      if ((err = s.GetByte(b)) != VE_OK) return err;
      if (v.GetValueKind() == VK_BOOLEAN) {
        if (b > 1) return VE_STREAM_BAD_DATA;
        v.FromBoolean(b != 0);
      } else {
        v.FromWord(sBYTE(b));
      }
      return VE_OK;
    }
    case VK_WORD: {
      sWORD w = 0;
      if ((err = s.GetWord(w)) == VE_OK) v.FromWord(w);
      return err;
    }
    case VK_LONG:
    case VK_SUBTABLE_KEY: {
      sLONG l = 0;
      if ((err = s.GetLong(l)) == VE_OK) v.FromLong(l);
      return err;
    }
    case VK_LONG8:
    case VK_TIME:
    case VK_DURATION: {
      sLONG8 l = 0;
      if ((err = s.GetLong8(l)) == VE_OK) v.FromLong8(l);
      return err;
    }
    case VK_REAL:
    case VK_FLOAT: {
      Real r = 0;
      if ((err = s.GetReal80(r)) == VE_OK) v.FromReal(r);
      return err;
    }
    case VK_UUID: {
      VUUIDBuffer bytes;
      if ((err = s.GetData(bytes.data(), bytes.size())) == VE_OK) static_cast<VUUID&>(v).FromBuffer(bytes);
      return err;
    }
    case VK_BLOB: {
      auto& blob = static_cast<VBlob&>(v);
      sLONG size = 0;
      if ((err = s.GetLong(size)) != VE_OK) return err;
      if (size < 0) return VE_STREAM_BAD_DATA;
      if ((err = blob.SetSize(0)) != VE_OK) return err;
      // The count comes from the data: the blob grows as the bytes arrive.
      uBYTE chunk[kBlobChunk];
      for (VSize done = 0; done < VSize(size);) {
        VSize n = std::min(kBlobChunk, VSize(size) - done);
        if ((err = s.GetData(chunk, n)) != VE_OK) return err;
        if ((err = blob.PutData(chunk, n, done)) != VE_OK) return err;
        done += n;
      }
      return VE_OK;
    }
    case VK_TEXT: {
      VString text;
      if ((err = text.ReadFromStream(&s)) == VE_OK) v.FromString(text);
      return err;
    }
    default:
      return VE_UNIMPLEMENTED;
  }
}

// Arrays go through a bounded scratch buffer when they must be swapped, so the caller's array
// stays as it is and no large block is needed.
constexpr VSize kSwapChunk = 4096;

}  // namespace

VStream::VStream() = default;
VStream::~VStream() = default;

// --- opening --------------------------------------------------------------------------------

VError VStream::OpenReading() {
  if (fMode != Mode::kClosed) return VE_STREAM_ALREADY_OPENED;
  fError = VE_OK;
  fPos = 0;
  VError err = DoOpenReading();
  if (err == VE_OK) fMode = Mode::kReading;
  return fError = err;
}

VError VStream::OpenWriting() {
  if (fMode != Mode::kClosed) return VE_STREAM_ALREADY_OPENED;
  fError = VE_OK;
  fPos = 0;
  VError err = DoOpenWriting();
  if (err == VE_OK) fMode = Mode::kWriting;
  return fError = err;
}

VError VStream::CloseReading() {
  if (fMode != Mode::kReading) return VE_STREAM_NOT_OPENED;
  fMode = Mode::kClosed;
  VError err = DoCloseReading();
  return fError != VE_OK ? fError : (fError = err);
}

VError VStream::CloseWriting(bool setSize) {
  if (fMode != Mode::kWriting) return VE_STREAM_NOT_OPENED;
  VError flushed = DoFlush();
  fMode = Mode::kClosed;
  VError closed = DoCloseWriting(setSize && fError == VE_OK && flushed == VE_OK);
  if (fError == VE_OK) fError = flushed != VE_OK ? flushed : closed;
  return fError;
}

void VStream::CloseAny() {
  if (fMode == Mode::kWriting) CloseWriting(true);
  if (fMode == Mode::kReading) CloseReading();
}

VError VStream::SetError(VError err) {
  if (fError == VE_OK) fError = err;
  return fError;
}

VError VStream::CanRead() {
  if (fMode != Mode::kReading) return SetError(VE_STREAM_NOT_OPENED);
  return fError;
}

VError VStream::CanWrite() {
  if (fMode != Mode::kWriting) return SetError(VE_STREAM_NOT_OPENED);
  return fError;
}

// --- byte order -----------------------------------------------------------------------------

void VStream::SetBigEndian() { fNeedSwap = kHostIsLittleEndian; }
void VStream::SetLittleEndian() { fNeedSwap = !kHostIsLittleEndian; }
bool VStream::IsBigEndian() const { return fNeedSwap == kHostIsLittleEndian; }

// --- position and size ----------------------------------------------------------------------

VError VStream::SetPos(sLONG8 pos) {
  if (fMode == Mode::kClosed) return SetError(VE_STREAM_NOT_OPENED);
  if (fError != VE_OK) return fError;
  if (pos < 0) return SetError(VE_INVALID_PARAMETER);
  VError err = DoSetPos(pos);
  if (err != VE_OK) return SetError(err);
  fPos = pos;
  return VE_OK;
}

VError VStream::SetPosByOffset(sLONG8 offset) {
  if (offset > 0 && fPos > INT64_MAX - offset) return SetError(VE_INVALID_PARAMETER);
  return SetPos(fPos + offset);
}

sLONG8 VStream::GetSize() { return DoGetSize(); }

VError VStream::SetSize(sLONG8 size) {
  if (fError != VE_OK) return fError;
  if (size < 0) return SetError(VE_INVALID_PARAMETER);
  VError err = DoSetSize(size);
  return err == VE_OK ? VE_OK : SetError(err);
}

sLONG8 VStream::GetRemaining() {
  sLONG8 size = DoGetSize();
  return size > fPos ? size - fPos : 0;
}

VError VStream::Flush() {
  if (fMode != Mode::kWriting) return fError;
  if (fError != VE_OK) return fError;
  VError err = DoFlush();
  return err == VE_OK ? VE_OK : SetError(err);
}

// --- raw bytes ------------------------------------------------------------------------------

VError VStream::PutData(const void* data, VSize count) {
  if (VError err = CanWrite(); err != VE_OK) return err;
  if (count == 0) return VE_OK;
  if (!data || count > VSize(INT64_MAX - fPos)) return SetError(VE_INVALID_PARAMETER);
  VError err = DoPutData(data, count);
  if (err != VE_OK) return SetError(err);
  fPos += sLONG8(count);
  return VE_OK;
}

VError VStream::GetData(void* buffer, VSize count, VSize* outRead) {
  VSize read = count;
  VError err = GetData(buffer, &read);
  if (outRead) *outRead = read;
  return err;
}

VError VStream::GetData(void* buffer, VSize* ioCount) {
  VSize wanted = *ioCount;
  *ioCount = 0;
  VError err = CanRead();
  if (err == VE_OK && wanted > 0) {
    if (!buffer) return SetError(VE_INVALID_PARAMETER);
    VSize read = wanted;
    err = DoGetData(buffer, &read);
    if (read > wanted) read = wanted;
    fPos += sLONG8(read);
    *ioCount = read;
    if (err == VE_OK && read < wanted) err = VE_STREAM_EOF;
    if (err != VE_OK) SetError(err);
  }
  if (buffer && *ioCount < wanted) std::memset(static_cast<char*>(buffer) + *ioCount, 0, wanted - *ioCount);
  return err;
}

VError VStream::Skip(sLONG8 count) {
  if (VError err = CanRead(); err != VE_OK) return err;
  if (count < 0) return SetError(VE_INVALID_PARAMETER);
  sLONG8 remaining = GetRemaining();
  if (count > remaining) {
    SetPos(fPos + remaining);
    return SetError(VE_STREAM_EOF);
  }
  return SetPos(fPos + count);
}

// --- typed writes ---------------------------------------------------------------------------

VError VStream::PutSwapped(const void* in, VSize size) {
  unsigned char bytes[8];
  std::memcpy(bytes, in, size);
  if (fNeedSwap) {
    for (VSize i = 0; i < size / 2; ++i) std::swap(bytes[i], bytes[size - 1 - i]);
  }
  return PutData(bytes, size);
}

VError VStream::PutByte(uBYTE value) { return PutData(&value, 1); }
VError VStream::PutWord(sWORD value) { return PutSwapped(&value, sizeof value); }
VError VStream::PutLong(sLONG value) { return PutSwapped(&value, sizeof value); }
VError VStream::PutLong8(sLONG8 value) { return PutSwapped(&value, sizeof value); }
VError VStream::PutReal(Real value) { return PutSwapped(&value, sizeof value); }

VError VStream::PutReal80(Real value) {
  uBYTE bytes[kExtended80Size];
  DoubleToExtended80(value, bytes);
  return PutData(bytes, sizeof bytes);
}

VError VStream::PutWords(const sWORD* values, VSize count) {
  if (!fNeedSwap) return PutData(values, count * sizeof(sWORD));
  sWORD chunk[kSwapChunk];
  for (VSize done = 0; done < count;) {
    VSize n = std::min(kSwapChunk, count - done);
    std::memcpy(chunk, values + done, n * sizeof(sWORD));
    ByteSwapWords(chunk, n);
    if (VError err = PutData(chunk, n * sizeof(sWORD)); err != VE_OK) return err;
    done += n;
  }
  return CanWrite();
}

VError VStream::PutLongs(const sLONG* values, VSize count) {
  if (!fNeedSwap) return PutData(values, count * sizeof(sLONG));
  sLONG chunk[kSwapChunk];
  for (VSize done = 0; done < count;) {
    VSize n = std::min(kSwapChunk, count - done);
    std::memcpy(chunk, values + done, n * sizeof(sLONG));
    ByteSwapLongs(chunk, n);
    if (VError err = PutData(chunk, n * sizeof(sLONG)); err != VE_OK) return err;
    done += n;
  }
  return CanWrite();
}

VError VStream::PutString(const VString& text) { return text.WriteToStream(this); }

VError VStream::PutHandle(VHandle handle) {
  VSize size = VMemory::GetHandleSize(handle);
  if (size > VSize(INT32_MAX)) return SetError(VE_INVALID_PARAMETER);
  if (VError err = PutLong(sLONG(size)); err != VE_OK) return err;
  if (size == 0) return VE_OK;
  void* data = VMemory::LockHandle(handle);
  VError err = PutData(data, size);
  VMemory::UnlockHandle(handle);
  return err;
}

// --- typed reads ----------------------------------------------------------------------------

VError VStream::GetSwapped(void* out, VSize size) {
  unsigned char bytes[8];
  VError err = GetData(bytes, size);
  if (err != VE_OK) {
    std::memset(out, 0, size);
    return err;
  }
  if (fNeedSwap) {
    for (VSize i = 0; i < size / 2; ++i) std::swap(bytes[i], bytes[size - 1 - i]);
  }
  std::memcpy(out, bytes, size);
  return VE_OK;
}

VError VStream::GetByte(uBYTE& out) { return GetSwapped(&out, 1); }
VError VStream::GetWord(sWORD& out) { return GetSwapped(&out, sizeof out); }
VError VStream::GetLong(sLONG& out) { return GetSwapped(&out, sizeof out); }
VError VStream::GetLong8(sLONG8& out) { return GetSwapped(&out, sizeof out); }
VError VStream::GetReal(Real& out) { return GetSwapped(&out, sizeof out); }

VError VStream::GetReal80(Real& out) {
  uBYTE bytes[kExtended80Size];
  VError err = GetData(bytes, sizeof bytes);
  out = err == VE_OK ? Extended80ToDouble(bytes) : 0.0;
  return err;
}

template <class T>
T VStream::ReadOrZero() {
  T v;
  GetSwapped(&v, sizeof v);  // zero on failure
  return v;
}

uBYTE VStream::GetByte() { return ReadOrZero<uBYTE>(); }
sWORD VStream::GetWord() { return ReadOrZero<sWORD>(); }
sLONG VStream::GetLong() { return ReadOrZero<sLONG>(); }
sLONG8 VStream::GetLong8() { return ReadOrZero<sLONG8>(); }
Real VStream::GetReal() { return ReadOrZero<Real>(); }
Real VStream::GetReal80() {
  Real v;
  GetReal80(v);
  return v;
}

VError VStream::GetWords(sWORD* values, VSize* ioCount) {
  VSize bytes = *ioCount * sizeof(sWORD);
  VError err = GetData(values, &bytes);
  *ioCount = bytes / sizeof(sWORD);
  if (fNeedSwap) ByteSwapWords(values, *ioCount);
  return err;
}

VError VStream::GetLongs(sLONG* values, VSize* ioCount) {
  VSize bytes = *ioCount * sizeof(sLONG);
  VError err = GetData(values, &bytes);
  *ioCount = bytes / sizeof(sLONG);
  if (fNeedSwap) ByteSwapLongs(values, *ioCount);
  return err;
}

VError VStream::GetString(VString& out) { return out.ReadFromStream(this); }

VError VStream::GetHandle(VHandle* outHandle) {
  *outHandle = nullptr;
  sLONG size = 0;
  if (VError err = GetLong(size); err != VE_OK) return err;
  if (size < 0) return SetError(VE_STREAM_BAD_DATA);
  if (size == 0) return VE_OK;
  // The length comes from the data: refuse it before allocating when the stream cannot hold it.
  if (size > GetRemaining()) {
    Skip(GetRemaining());
    return SetError(VE_STREAM_EOF);
  }
  VHandle handle = VMemory::NewHandle(VSize(size));
  if (!handle) return SetError(VE_MEMORY_FULL);
  void* data = VMemory::LockHandle(handle);
  VError err = GetData(data, VSize(size));
  VMemory::UnlockHandle(handle);
  if (err != VE_OK) {
    VMemory::DisposeHandle(handle);
    return err;
  }
  *outHandle = handle;
  return VE_OK;
}

// --- values ---------------------------------------------------------------------------------

void VStream::RegisterValueCreator(ValueKind kind, ValueCreator creator) {
  if (kind >= 0 && size_t(kind) < kMaxValueKinds) Creators()[kind] = creator;
}

VValue* VStream::CreateValue(ValueKind kind) {
  if (kind < 0 || size_t(kind) >= kMaxValueKinds) return nullptr;
  ValueCreator creator = Creators()[kind];
  return creator ? creator() : nullptr;
}

VError VStream::PutValue(const VValue& value) {
  if (VError err = PutWord(value.GetValueKind()); err != VE_OK) return err;
  if (VError err = PutByte(value.IsNull() ? 1 : 0); err != VE_OK) return err;
  if (value.IsNull()) return VE_OK;
  VError err = value.WriteToStream(this);
  if (err == VE_UNIMPLEMENTED) {
    if (auto* single = dynamic_cast<const VValueSingle*>(&value)) err = PutKindForm(*this, *single);
  }
  return err == VE_OK ? CanWrite() : SetError(err);
}

VValue* VStream::GetValue() {
  sWORD kind = 0;
  if (GetWord(kind) != VE_OK) return nullptr;
  std::unique_ptr<VValue> value(CreateValue(ValueKind(kind)));
  if (!value) {
    SetError(VE_STREAM_BAD_DATA);
    return nullptr;
  }
  if (ReadValueBody(*value) != VE_OK) return nullptr;
  return value.release();
}

VError VStream::GetValue(VValue& value) {
  sWORD kind = 0;
  if (VError err = GetWord(kind); err != VE_OK) return err;
  if (kind != value.GetValueKind()) return SetError(VE_STREAM_BAD_DATA);
  return ReadValueBody(value);
}

VError VStream::ReadValueBody(VValue& value) {
  uBYTE null = 0;
  if (VError err = GetByte(null); err != VE_OK) return err;
  if (null > 1) return SetError(VE_STREAM_BAD_DATA);
  if (null == 1) {
    value.SetNull(true);
    return VE_OK;
  }
  VError err = value.ReadFromStream(this);
  if (err == VE_UNIMPLEMENTED) {
    if (auto* single = dynamic_cast<VValueSingle*>(&value)) err = GetKindForm(*this, *single);
  }
  if (err != VE_OK) return SetError(err);
  value.SetNull(false);
  return CanRead();
}

}  // namespace nexa
