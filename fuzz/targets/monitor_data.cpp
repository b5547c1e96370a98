// What a server sends a client's administration monitor: the replies of request 84, read one
// after the other into the client's copy of the figures (a snapshot, then changes since it). The
// first byte chooses the byte order. A copy that read its replies writes them back as a snapshot
// that other copies must read and write again to the same bytes.
#include <vector>

#include "fuzz/FuzzTarget.h"
#include "platform/fundus/VPtrStream.h"
#include "platform/fundus/VTask.h"
#include "server/monitor/data/VQzServerDataController.h"

namespace {

std::vector<nexa::uBYTE> Snapshot(VQzServerDataController& copy, bool swap) {
  nexa::VPtrStream out;
  out.SetNeedSwap(swap);
  out.OpenWriting();
  copy.WriteChanges(&out, 0, 0);
  out.CloseWriting();
  const auto* p = static_cast<const nexa::uBYTE*>(out.GetDataPtr());
  return p ? std::vector<nexa::uBYTE>(p, p + out.GetDataSize()) : std::vector<nexa::uBYTE>();
}

// The snapshot a fresh copy writes after reading that one; empty when it cannot read it.
std::vector<nexa::uBYTE> SnapshotReadBack(const std::vector<nexa::uBYTE>& snapshot, bool swap) {
  auto copy = nexa::VRefPtr<VQzServerDataController>::Adopt(new VQzServerDataController(true));
  copy->Start();
  nexa::VConstPtrStream in(snapshot.data(), snapshot.size());
  in.SetNeedSwap(swap);
  in.OpenReading();
  const bool read = copy->ReadChanges(&in) == nexa::VE_OK;
  in.CloseReading();
  return read ? Snapshot(*copy, swap) : std::vector<nexa::uBYTE>();
}

}  // namespace

QZ_FUZZ_TARGET(monitor_data) {
  using namespace nexa;
  if (size < 1 || size > 256 * 1024) return 0;
  const bool swap = (data[0] & 1) != 0;
  auto copy = VRefPtr<VQzServerDataController>::Adopt(new VQzServerDataController(true));
  copy->Start();
  VConstPtrStream replies(data + 1, size - 1);
  replies.SetNeedSwap(swap);
  replies.OpenReading();
  bool placed = false;
  for (int n = 0; n < 16 && replies.GetRemaining() > 0 && replies.GetLastError() == VE_OK; ++n) {
    placed = copy->ReadChanges(&replies) == VE_OK;
    copy->RefreshRows(true);
  }
  replies.CloseReading();
  if (placed && copy->GetDataVersion() != 0) {
    // What the client holds is a snapshot it could have been sent, and reading that snapshot
    // gives a copy that writes it again unchanged. (History points at time 0 are never sent, so
    // the first rewrite may leave out the room they took.)
    const std::vector<uBYTE> first = SnapshotReadBack(Snapshot(*copy, swap), swap);
    if (first.empty() || SnapshotReadBack(first, swap) != first) __builtin_trap();
  }
  VTask::GetCurrent()->FlushErrors();
  return 0;
}
