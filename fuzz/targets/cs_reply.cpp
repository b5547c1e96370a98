// What a server sends a client on loopback in answer to a request: reply frames (a status and a
// length, in either byte order, then the body), server message boxes ahead of the reply, and the
// further replies of a request answered in several. The first byte chooses the byte order.
#include <vector>

#include "fuzz/FuzzLoopback.h"
#include "fuzz/FuzzTarget.h"
#include "network/protocol/VQzConnection.h"
#include "network/protocol/VQzRequest.h"
#include "network/protocol/VServerMessageBox.h"
#include "platform/fundus/VPtrStream.h"
#include "platform/fundus/VTask.h"

QZ_FUZZ_TARGET(cs_reply) {
  using namespace nexa;
  if (size < 1 || size > 256 * 1024) return 0;
  const bool swap = (data[0] & 1) != 0;
  QzFuzzLoopbackPeer peer(data + 1, size - 1);
  {
    QzFuzzRequestDatabase database;
    VRefPtr<VQzConnection> connection = VRefPtr<VQzConnection>::Adopt(new VQzConnection(peer.GetEndPoint()));
    VRefPtr<VQzRequest> request = VRefPtr<VQzRequest>::Adopt(VQzRequest::NewConnectionRequest(&database, connection.Get(), 40, swap));
    request->GetRequestStream()->PutLong(7);
    if (request->SendRequestAndWait() == VE_OK) {
      request->ReadLong();
      for (int further = 0; further < 4; ++further) {
        VPtrStream more;
        if (request->ReadFurtherReply(&more) != VE_OK) break;
      }
    }
    request->CloseStreams();
    connection->Close();
  }
  // The body of a reply may hold a message box on its own, as the service connection reads it.
  {
    VConstPtrStream stream(data + 1, size - 1);
    stream.SetNeedSwap(swap);
    stream.OpenReading();
    VRefPtr<VServerMessageBox> box = VRefPtr<VServerMessageBox>::Adopt(ReadServerMessageBox(&stream));
    stream.CloseReading();
  }
  VTask::GetCurrent()->FlushErrors();
  return 0;
}
