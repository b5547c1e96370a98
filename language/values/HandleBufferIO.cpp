#include "language/values/HandleBufferIO.h"

#include <cstring>
#include <string>

#include "legacy/compat/VSwapMgr.h"
#include "platform/fundus/VString.h"

using nexa::sLONG;
using nexa::sLONG8;
using nexa::sWORD;
using nexa::uLONG;

namespace {

constexpr sWORD kErrPastEnd = -1;

template <class T>
T Swapped(T value, bool swap) {
  if (!swap) return value;
  if constexpr (sizeof(T) == 2) return T(__builtin_bswap16(uint16_t(value)));
  if constexpr (sizeof(T) == 4) return T(__builtin_bswap32(uint32_t(value)));
  if constexpr (sizeof(T) == 8) return T(__builtin_bswap64(uint64_t(value)));
  return value;
}

template <class T>
sWORD AppendValue(HandleBuffer* buffer, T value) {
  value = Swapped(value, buffer->swap != 0);
  return HandleBufferAppend(buffer, &value, sizeof value);
}

template <class T>
T ReadValue(HandleBuffer* buffer, sWORD* error) {
  T value{};
  sWORD err = HandleBufferRead(buffer, &value, sizeof value);
  if (error) *error = err;
  return err ? T{} : Swapped(value, buffer->swap != 0);
}

}  // namespace

void DisposeHandleBuffer(HandleBuffer* buffer) {
  DisposeHandleChecked(buffer->handle);
  buffer->handle = nullptr;
  buffer->capacity = buffer->length = buffer->readPosition = 0;
}

bool HandleBufferReserve(HandleBuffer* buffer, sLONG count) {
  if (buffer->error) return false;
  if (!buffer->handle || count <= 0) return true;
  if (sLONG8(buffer->capacity) >= sLONG8(buffer->length) + count) return true;
  sLONG8 wanted = (sLONG8(buffer->capacity) + count + kHandleBufferStep - 1) / kHandleBufferStep * kHandleBufferStep;
  sWORD err = vuzorere::memFullErr;
  if (wanted <= vuzorere::kMaxHandleSize) {
    err = buffer->allocator ? SetHandleSizeChecked(buffer->handle, wanted) : ResizeHandleIfNeeded(buffer->handle, wanted);
  }
  if (err != 0) {
    buffer->error = err;
    return false;
  }
  buffer->capacity = sLONG(wanted);
  return true;
}

sWORD HandleBufferAppend(HandleBuffer* buffer, const void* data, sLONG count) {
  if (buffer->error || !buffer->handle || count <= 0) return buffer->error;
  if (!HandleBufferReserve(buffer, count)) return buffer->error;
  std::memcpy(*buffer->handle + buffer->length, data, size_t(count));
  buffer->length += count;
  return 0;
}

sWORD HandleBufferAppendByte(HandleBuffer* buffer, uint8_t value) { return HandleBufferAppend(buffer, &value, 1); }
sWORD HandleBufferAppendWord(HandleBuffer* buffer, sWORD value) { return AppendValue(buffer, value); }
sWORD HandleBufferAppendLong(HandleBuffer* buffer, sLONG value) { return AppendValue(buffer, value); }

sWORD HandleBufferAppendLongLong(HandleBuffer* buffer, uLONG low, uLONG high) {
  return AppendValue(buffer, uint64_t(low) | (uint64_t(high) << 32));
}

sWORD HandleBufferAppendPString(HandleBuffer* buffer, const uint8_t* pstring) {
  return HandleBufferAppend(buffer, pstring, sLONG(pstring[0]) + 1);
}

sWORD HandleBufferAppendCString(HandleBuffer* buffer, const char* text) {
  return HandleBufferAppend(buffer, text, text ? sLONG(std::strlen(text)) : 0);
}

sWORD HandleBufferAppendUTF8(HandleBuffer* buffer, const nexa::VString& text) {
  if (!HandleBufferReserve(buffer, text.GetLength() * 3)) return 0;
  std::string utf8 = text.ToUTF8();
  HandleBufferAppend(buffer, utf8.data(), sLONG(utf8.size()));
  return 0;
}

sWORD HandleBufferRead(HandleBuffer* buffer, void* destination, sLONG count) {
  if (buffer->error) return buffer->error;
  if (count <= 0) return 0;
  if (count > HandleBufferRemaining(buffer)) return buffer->error = kErrPastEnd;
  std::memcpy(destination, *buffer->handle + buffer->readPosition, size_t(count));
  buffer->readPosition += count;
  return 0;
}

uint8_t HandleBufferReadByte(HandleBuffer* buffer, sWORD* error) { return ReadValue<uint8_t>(buffer, error); }
sWORD HandleBufferReadWord(HandleBuffer* buffer, sWORD* error) { return ReadValue<sWORD>(buffer, error); }
sLONG HandleBufferReadLong(HandleBuffer* buffer, sWORD* error) { return ReadValue<sLONG>(buffer, error); }
sLONG8 HandleBufferReadLongLong(HandleBuffer* buffer, sWORD* error) { return ReadValue<sLONG8>(buffer, error); }

sWORD HandleBufferReadPString(HandleBuffer* buffer, uint8_t* destination) {
  sWORD err = HandleBufferRead(buffer, destination, 1);
  if (err == 0) err = HandleBufferRead(buffer, destination + 1, destination[0]);
  if (err != 0) destination[0] = 0;
  return err;
}

sWORD HandleBufferReadSwapped(HandleBuffer* buffer, void* destination, sLONG count, sLONG templateId) {
  sWORD err = HandleBufferRead(buffer, destination, count);
  if (err == 0 && buffer->swap) SwapLegacyStructure(templateId, destination, 1, nullptr, count);
  return err;
}

sLONG HandleBufferRemaining(const HandleBuffer* buffer) {
  return buffer->error || !buffer->handle ? 0 : buffer->length - buffer->readPosition;
}

char* HandleBufferLock(HandleBuffer* buffer) {
  if (!buffer->handle) return nullptr;
  LockHandle(buffer->handle);
  return *buffer->handle;
}

void HandleBufferUnlock(HandleBuffer* buffer) {
  if (buffer->handle) UnlockHandle(buffer->handle);
}

sLONG HandleBufferGetLength(const HandleBuffer* buffer) { return buffer->length; }
sLONG HandleBufferGetReadPosition(const HandleBuffer* buffer) { return buffer->readPosition; }

Handle FinishHandleBuffer(HandleBuffer* buffer) {
  if (buffer->handle && SetHandleSizeChecked(buffer->handle, buffer->length) == 0) buffer->capacity = buffer->length;
  return buffer->handle;
}

Handle HandleBufferDetach(HandleBuffer* buffer) {
  Handle h = FinishHandleBuffer(buffer);
  buffer->handle = nullptr;
  buffer->capacity = buffer->length = buffer->readPosition = 0;
  return h;
}

void ByteToHexPString(uint8_t value, uint8_t* out) {
  static const char kDigits[] = "0123456789ABCDEF";
  out[0] = 2;
  out[1] = uint8_t(kDigits[value >> 4]);
  out[2] = uint8_t(kDigits[value & 15]);
}

// --- owners ----------------------------------------------------------------------------------

CBufferTemp::CBufferTemp(uint8_t swap, uint8_t allocator) { InitHandleBuffer(&fBuffer, swap, allocator); }

CBufferTemp::~CBufferTemp() { DisposeHandleChecked(fBuffer.handle); }

Handle CBufferTemp::Detach() { return HandleBufferDetach(&fBuffer); }

CReadBufferHandle::CReadBufferHandle(Handle handle, uint8_t swap) { InitHandleBufferOver(&fBuffer, swap, handle); }

CReadBufferHandle::~CReadBufferHandle() = default;

sLONG CReadBufferHandle::Read(void* destination, sLONG count) {
  return HandleBufferRead(&fBuffer, destination, count) == 0 ? count : 0;
}

sWORD CReadBufferHandle::ReadWord() { return HandleBufferReadWord(&fBuffer, nullptr); }
sLONG CReadBufferHandle::ReadLong() { return HandleBufferReadLong(&fBuffer, nullptr); }
bool CReadBufferHandle::IsAtEnd() const { return fBuffer.readPosition >= fBuffer.length; }
