#include "runtime/HandleBuffer.h"

void InitHandleBuffer(HandleBuffer* buffer, uint8_t swap, uint8_t allocator) {
  buffer->handle = allocator ? NewHandleChecked(kHandleBufferStep) : NewHandleCheckedAlt(kHandleBufferStep);
  buffer->error = buffer->handle ? 0 : GetLastMemoryError();
  if (!buffer->handle && buffer->error == 0) buffer->error = vuzorere::memFullErr;
  buffer->capacity = buffer->handle ? kHandleBufferStep : 0;
  buffer->length = 0;
  buffer->readPosition = 0;
  buffer->swap = swap;
  buffer->allocator = allocator;
}

void InitHandleBufferOver(HandleBuffer* buffer, uint8_t swap, Handle handle) {
  buffer->handle = handle;
  buffer->capacity = buffer->length = nexa::sLONG(GetHandleSizeOrZero(handle));
  buffer->readPosition = 0;
  buffer->swap = swap;
  buffer->allocator = 1;
  buffer->error = 0;
}
