#include "language/values/ValueCellStream.h"

#include "language/values/HandleBufferIO.h"
#include "language/values/ValueCellCodec.h"
#include "platform/fundus/VErrorBase.h"
#include "platform/fundus/VStream.h"
#include "platform/fundus/VTask.h"

using nexa::sLONG8;
using nexa::VError;

namespace {

VError Throw(VError err) {
  nexa::VTask::GetCurrent()->PushRetainedError(new nexa::VErrorBase(err));
  return err;
}

class StreamSource final : public CellSource {
 public:
  explicit StreamSource(nexa::VStream* stream) : fStream(stream) {
    if (stream->GetLastError() != nexa::VE_OK) fFailure = Failure::kSource;
  }

  bool Read(void* destination, sLONG8 count) override {
    if (Failed()) return false;
    if (count > 0 && fStream->GetData(destination, nexa::VSize(count)) != nexa::VE_OK) {
      Fail(Failure::kSource);
      return false;
    }
    return true;
  }
  sLONG8 Remaining() override { return fStream->GetRemaining(); }
  bool Swap() const override { return fStream->NeedSwap(); }

 private:
  nexa::VStream* fStream;
};

}  // namespace

VError WriteValueCellToStream(nexa::VStream* stream, const ValueCell* cell, const VDBLanguageContext* context) {
  // The cell is encoded in the stream's byte order, then whatever was encoded goes out at once.
  HandleBuffer buffer;
  InitHandleBuffer(&buffer, stream->NeedSwap() ? 1 : 0, 1);
  if (buffer.error) return Throw(nexa::VE_MEMORY_FULL);
  nexa::sWORD err = EncodeValueCell(&buffer, cell, context, kStreamCellForm);
  if (buffer.length > 0) stream->PutData(*buffer.handle, nexa::VSize(buffer.length));
  nexa::sWORD bufferError = buffer.error;
  DisposeHandleBuffer(&buffer);
  if (stream->GetLastError() != nexa::VE_OK) return stream->GetLastError();
  if (err == 0) return nexa::VE_OK;
  if (err == kErrNotSerialisable) return Throw(nexa::VE_UNIMPLEMENTED);
  if (err == kErrNotStored && bufferError == 0) return nexa::VE_STREAM_CANNOT_WRITE;  // an object without text
  return Throw(nexa::VE_MEMORY_FULL);
}

VError ReadValueCellFromStream(nexa::VStream* stream, ValueCell* cell) {
  StreamSource source(stream);
  if (DecodeValueCell(source, cell, kStreamCellForm)) return nexa::VE_OK;
  cell->type = VT_UNDEFINED;
  switch (source.GetFailure()) {
    case CellSource::Failure::kMemory:
      return Throw(nexa::VE_MEMORY_FULL);
    case CellSource::Failure::kPastEnd:
      return nexa::VE_STREAM_EOF;
    default:
      return stream->GetLastError() != nexa::VE_OK ? stream->GetLastError() : nexa::VE_STREAM_EOF;
  }
}
