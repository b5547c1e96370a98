#pragma once
// A toolbox stream that appends what is written to a HandleBuffer it does not own. It is open
// for writing from its construction; a failed append becomes toolbox error 216.
#include "platform/fundus/VStream.h"
#include "runtime/HandleBuffer.h"

class BufferTempOutputStream : public nexa::VStream {
 public:
  explicit BufferTempOutputStream(HandleBuffer* buffer);
  ~BufferTempOutputStream() override;

 protected:
  nexa::VError DoPutData(const void* data, nexa::VSize count) override;
  nexa::VError DoGetData(void* buffer, nexa::VSize* ioCount) override;
  nexa::sLONG8 DoGetSize() override;
  nexa::VError DoSetSize(nexa::sLONG8 size) override;
  nexa::VError DoFlush() override;

 private:
  HandleBuffer* fBuffer;
};
