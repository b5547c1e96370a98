#include "platform/fundus/VStream.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>

#include "platform/fundus/VByteSwap.h"
#include "platform/fundus/VExtended80.h"
#include "platform/fundus/VString.h"
#include "platform/fundus/VValueBag.h"

namespace nexa {

namespace {

constexpr size_t kMaxValueKinds = 64;

VValue* NewString() { return new VString; }
VValue* NewBag() { return new VValueBag; }

using CreatorTable = std::array<std::atomic<VStream::ValueCreator>, kMaxValueKinds>;

CreatorTable& Creators() {
  static CreatorTable* creators = [] {
    auto* table = new CreatorTable{};  // never freed: GetValue may run during exit
    (*table)[VK_STRING] = &NewString;
    (*table)[VK_BAG] = &NewBag;
    return table;
  }();
  return *creators;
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
  value.SetNull(null == 1);
  if (null == 1) return VE_OK;
  VError err = value.ReadFromStream(this);
  return err == VE_OK ? CanRead() : SetError(err);
}

}  // namespace nexa
