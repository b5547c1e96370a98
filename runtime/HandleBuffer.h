#pragma once
// A byte buffer over one relocatable handle, for serialised values. Its error is sticky: once
// set, every append and read does nothing and returns it, until the buffer is set up again.
#include "runtime/LegacyHandles.h"

struct HandleBuffer {
  Handle handle = nullptr;
  nexa::sLONG capacity = 0;
  nexa::sLONG length = 0;
  nexa::sLONG readPosition = 0;
  uint8_t swap = 0;       // non-zero: integers are big-endian in the buffer
  uint8_t allocator = 0;  // which allocator entry makes and resizes the handle
  nexa::sWORD error = 0;  // 0, -1 read past the data, or the memory manager's code
};

constexpr nexa::sLONG kHandleBufferStep = 4096;

// For writing: a new 4096-byte handle that the buffer owns.
void InitHandleBuffer(HandleBuffer* buffer, uint8_t swap, uint8_t allocator);
// For reading the bytes of a handle that the buffer does not own.
void InitHandleBufferOver(HandleBuffer* buffer, uint8_t swap, Handle handle);
