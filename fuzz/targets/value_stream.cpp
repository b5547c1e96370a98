// Value cells and arrays in their byte forms: on a toolbox stream (as documents and the servers
// send them) and in a handle buffer (as variables, parameters and process messages travel). The
// first byte chooses the form and the byte order. A cell read back is written again, and what
// that writes must read back and write to the same bytes.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fuzz/FuzzTarget.h"
#include "language/values/HandleBufferIO.h"
#include "language/values/ValueCellSerializer.h"
#include "language/values/ValueCellStream.h"
#include "platform/fundus/VPtrStream.h"
#include "platform/fundus/VTask.h"
#include "platform/vuzorere/MacMemory.h"

namespace {

ValueCell ValueStreamUndefined() {
  ValueCell cell{};
  cell.type = VT_UNDEFINED;
  return cell;
}

bool ValueStreamRead(bool streamForm, bool swap, const uint8_t* data, size_t size, ValueCell* cell) {
  if (streamForm) {
    nexa::VConstPtrStream stream(data, size);
    stream.OpenReading();
    stream.SetNeedSwap(swap);
    const nexa::VError err = ReadValueCellFromStream(&stream, cell);
    stream.CloseReading();
    return err == nexa::VE_OK;
  }
  Handle handle = vuzorere::NewHandle(vuzorere::Size(size));
  if (!handle) return false;
  if (size) std::memcpy(*handle, data, size);
  HandleBuffer buffer;
  InitHandleBufferOver(&buffer, swap ? 1 : 0, handle);
  const nexa::sWORD err = ReadValueCell(&buffer, cell);
  vuzorere::DisposeHandle(handle);
  return err == 0;
}

bool ValueStreamWrite(bool streamForm, bool swap, const ValueCell* cell, std::vector<uint8_t>& out) {
  out.clear();
  if (streamForm) {
    nexa::VPtrStream stream;
    stream.OpenWriting();
    stream.SetNeedSwap(swap);
    const nexa::VError err = WriteValueCellToStream(&stream, cell);
    stream.CloseWriting();
    const auto* p = static_cast<const uint8_t*>(stream.GetDataPtr());
    if (p) out.assign(p, p + stream.GetDataSize());
    return err == nexa::VE_OK;
  }
  HandleBuffer buffer;
  InitHandleBuffer(&buffer, swap ? 1 : 0, 0);
  const nexa::sWORD err = WriteValueCell(&buffer, cell);
  if (err == 0 && buffer.handle) out.assign(reinterpret_cast<uint8_t*>(*buffer.handle), reinterpret_cast<uint8_t*>(*buffer.handle) + buffer.length);
  DisposeHandleBuffer(&buffer);
  return err == 0;
}

}  // namespace

QZ_FUZZ_TARGET(value_stream) {
  if (size < 1) return 0;
  const bool streamForm = (data[0] & 1) != 0;
  const bool swap = (data[0] & 2) != 0;
  ValueCell cell = ValueStreamUndefined();
  if (ValueStreamRead(streamForm, swap, data + 1, size - 1, &cell)) {
    std::vector<uint8_t> first;
    if (ValueStreamWrite(streamForm, swap, &cell, first)) {
      ValueCell again = ValueStreamUndefined();
      if (!ValueStreamRead(streamForm, swap, first.data(), first.size(), &again)) std::abort();
      std::vector<uint8_t> second;
      if (!ValueStreamWrite(streamForm, swap, &again, second) || second != first) std::abort();
      ClearValueCell(&again);
    }
  }
  ClearValueCell(&cell);
  nexa::VTask::GetCurrent()->FlushErrors();
  return 0;
}
