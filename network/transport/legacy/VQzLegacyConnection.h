#pragma once
// A client/server connection carried by a channel of the legacy transport. The request protocol
// reads a byte stream; the channel carries whole messages, which this connection strings
// together: each write is one message, reads take what the messages brought.
#include <string>
#include <vector>

#include "network/protocol/VQzConnection.h"
#include "network/transport/legacy/CommPB.h"

#include <mutex>

namespace legacynet {
class CQzProc;

// The layer is not re-entrant: callers of several threads (clients of a test or a bench) take
// turns through this lock, held for one call at a time and never across a wait.
std::recursive_mutex& LegacyCallLock();
// One call of the layer under that lock.
void CallLegacy(CommPB& pb);

// Waits until the block is no longer pending, polling the layer; fibers of the scheduler let the
// others run meanwhile. timeoutMs 0: no limit. False when the time ran out.
bool WaitForLegacyBlock(CommPB& pb, nexa::sLONG timeoutMs);
// Runs one block, waits for it when it is pending, and releases it from its channel.
nexa::sLONG RunChannelBlock(CommPB& pb, nexa::sLONG timeoutMs);
}  // namespace legacynet

class VQzLegacyConnection : public VQzConnection {
 public:
  explicit VQzLegacyConnection(legacynet::CQzProc* channel);

  void Close() override;
  nexa::VError ReadExactly(void* buffer, nexa::VSize length, nexa::sLONG timeoutMs) override;
  nexa::VError ReadSome(void* buffer, nexa::VSize& ioLength, nexa::sLONG timeoutMs) override;
  nexa::VError Write(const void* buffer, nexa::VSize length, nexa::sLONG timeoutMs) override;
  const std::string& GetIP() override;
  nexa::sLONG GetPort() const override { return 0; }
  bool IsSSL() const override { return false; }
  bool IsClosed() const override { return !fChannel || fBroken; }
  legacynet::CQzProc* GetChannel() const { return fChannel; }

 protected:
  ~VQzLegacyConnection() override;

 private:
  // The next message appended to the input.
  nexa::VError ReceiveMessage(nexa::sLONG timeoutMs);
  // A block of this connection's channel, run while no close can delete the channel under it.
  nexa::sLONG RunBlock(legacynet::CommPB& pb, nexa::sLONG timeoutMs);
  void CloseChannel();

  legacynet::CQzProc* fChannel;
  std::vector<char> fInput;
  size_t fOffset = 0;
  std::string fIP;
  bool fBroken = false;
  // Another fiber's close while a read or write of this one waits: the channel is aborted at
  // once and closed when that wait ends.
  nexa::sLONG fInUse = 0;
  bool fCloseWanted = false;
};
