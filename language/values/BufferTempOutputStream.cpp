#include "language/values/BufferTempOutputStream.h"

#include <limits>

#include "language/values/HandleBufferIO.h"

BufferTempOutputStream::BufferTempOutputStream(HandleBuffer* buffer) : fBuffer(buffer) { OpenWriting(); }

BufferTempOutputStream::~BufferTempOutputStream() = default;

nexa::VError BufferTempOutputStream::DoPutData(const void* data, nexa::VSize count) {
  if (count > nexa::VSize(std::numeric_limits<nexa::sLONG>::max())) return nexa::VE_STREAM_CANNOT_WRITE;
  return HandleBufferAppend(fBuffer, data, nexa::sLONG(count)) == 0 ? nexa::VE_OK : nexa::VE_STREAM_CANNOT_WRITE;
}

nexa::VError BufferTempOutputStream::DoGetData(void*, nexa::VSize* ioCount) {
  *ioCount = 0;
  return nexa::VE_OK;
}

nexa::sLONG8 BufferTempOutputStream::DoGetSize() { return std::numeric_limits<nexa::sLONG8>::max(); }
nexa::VError BufferTempOutputStream::DoSetSize(nexa::sLONG8) { return nexa::VE_OK; }
nexa::VError BufferTempOutputStream::DoFlush() { return nexa::VE_OK; }
