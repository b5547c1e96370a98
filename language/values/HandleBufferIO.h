#pragma once
// Appending to and reading from a HandleBuffer. Every operation returns the buffer's sticky
// error (0 = success) unless said otherwise; once it is set nothing more happens.
#include "platform/fundus/VObject.h"
#include "runtime/HandleBuffer.h"

namespace nexa {
class VString;
}

// Disposes the handle and forgets it.
void DisposeHandleBuffer(HandleBuffer* buffer);
bool HandleBufferReserve(HandleBuffer* buffer, nexa::sLONG count);
nexa::sWORD HandleBufferAppend(HandleBuffer* buffer, const void* data, nexa::sLONG count);
nexa::sWORD HandleBufferAppendByte(HandleBuffer* buffer, uint8_t value);
nexa::sWORD HandleBufferAppendWord(HandleBuffer* buffer, nexa::sWORD value);
nexa::sWORD HandleBufferAppendLong(HandleBuffer* buffer, nexa::sLONG value);
// The whole 64-bit value in the buffer's byte order.
nexa::sWORD HandleBufferAppendLongLong(HandleBuffer* buffer, nexa::uLONG low, nexa::uLONG high);
nexa::sWORD HandleBufferAppendPString(HandleBuffer* buffer, const uint8_t* pstring);
nexa::sWORD HandleBufferAppendCString(HandleBuffer* buffer, const char* text);
// The UTF-8 bytes, no length, no terminator; always 0.
nexa::sWORD HandleBufferAppendUTF8(HandleBuffer* buffer, const nexa::VString& text);

// -1 (and the buffer fails) when fewer than count bytes remain.
nexa::sWORD HandleBufferRead(HandleBuffer* buffer, void* destination, nexa::sLONG count);
uint8_t HandleBufferReadByte(HandleBuffer* buffer, nexa::sWORD* error);
nexa::sWORD HandleBufferReadWord(HandleBuffer* buffer, nexa::sWORD* error);
nexa::sLONG HandleBufferReadLong(HandleBuffer* buffer, nexa::sWORD* error);
nexa::sLONG8 HandleBufferReadLongLong(HandleBuffer* buffer, nexa::sWORD* error);
// Into 256 bytes: the length byte, then that many characters.
nexa::sWORD HandleBufferReadPString(HandleBuffer* buffer, uint8_t* destination);
// Reads, then swaps by the legacy structure template when the buffer swaps.
nexa::sWORD HandleBufferReadSwapped(HandleBuffer* buffer, void* destination, nexa::sLONG count,
                                    nexa::sLONG templateId);
// Bytes left to read (0 once failed).
nexa::sLONG HandleBufferRemaining(const HandleBuffer* buffer);

char* HandleBufferLock(HandleBuffer* buffer);
void HandleBufferUnlock(HandleBuffer* buffer);
nexa::sLONG HandleBufferGetLength(const HandleBuffer* buffer);
nexa::sLONG HandleBufferGetReadPosition(const HandleBuffer* buffer);
// Trims the handle to the data and returns it; Finish keeps it in the buffer, Detach hands it
// to the caller.
Handle FinishHandleBuffer(HandleBuffer* buffer);
Handle HandleBufferDetach(HandleBuffer* buffer);

// A 2-character length-prefixed string of upper-case hexadecimal digits.
void ByteToHexPString(uint8_t value, uint8_t* out);

// Owns one buffer for writing.
class CBufferTemp : public nexa::VObject {
 public:
  CBufferTemp(uint8_t swap, uint8_t allocator);
  ~CBufferTemp() override;
  HandleBuffer* GetBuffer() { return &fBuffer; }
  // Trims the handle to the data and hands it over.
  Handle Detach();

 private:
  HandleBuffer fBuffer;
};

// Reads a handle it does not own.
class CReadBufferHandle : public nexa::VObject {
 public:
  CReadBufferHandle(Handle handle, uint8_t swap);
  ~CReadBufferHandle() override;
  HandleBuffer* GetBuffer() { return &fBuffer; }
  // The count, or 0 when fewer bytes remain (the buffer then fails).
  nexa::sLONG Read(void* destination, nexa::sLONG count);
  nexa::sWORD ReadWord();
  nexa::sLONG ReadLong();
  bool IsAtEnd() const;
  void SetSwap(uint8_t swap) { fBuffer.swap = swap; }

 private:
  HandleBuffer fBuffer;
};
