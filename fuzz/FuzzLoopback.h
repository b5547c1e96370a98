#pragma once
// A peer on loopback that has said everything it will say: the targets of the client/server
// readers connect the program's own end point to it and read what it sent, as from a real peer.
#include <cstddef>
#include <cstdint>

#include "network/protocol/VQzRequest.h"
#include "platform/linkwire/VTCPEndPoint.h"

class QzFuzzLoopbackPeer {
 public:
  // A client end point connected to a peer on 127.0.0.1 that has already sent the bytes and
  // closed its sending side; aborts when loopback itself fails (the target would test nothing).
  QzFuzzLoopbackPeer(const uint8_t* data, size_t size);
  // Closes the peer's socket.
  ~QzFuzzLoopbackPeer();
  QzFuzzLoopbackPeer(const QzFuzzLoopbackPeer&) = delete;
  QzFuzzLoopbackPeer& operator=(const QzFuzzLoopbackPeer&) = delete;
  nexa::VTCPEndPoint* GetEndPoint() const { return fEndPoint.Get(); }

 private:
  nexa::VRefPtr<nexa::VTCPEndPoint> fEndPoint;
  int fPeer = -1;
};

// A client database that hears what the protocol tells it and does nothing with it.
class QzFuzzRequestDatabase : public IQzRequestDatabase {
 public:
  void ReceiveServerMessageBox(VServerMessageBox*) override {}
  void ConnectionFailed(nexa::VError) override {}
};
