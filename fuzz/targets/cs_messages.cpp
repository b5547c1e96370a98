// What a server pushes on a client's message connection: reply headers in either byte order,
// server message boxes among other frames, boxes out of order that wait for their predecessor.
// The first byte chooses the byte order.
#include "fuzz/FuzzLoopback.h"
#include "fuzz/FuzzTarget.h"
#include "network/protocol/VQzConnection.h"
#include "network/transport/VQzServiceConnectionHandler.h"
#include "platform/fundus/VTask.h"
#include "platform/fundus/VValueBag.h"

QZ_FUZZ_TARGET(cs_messages) {
  using namespace nexa;
  if (size < 1 || size > 256 * 1024) return 0;
  const bool swap = (data[0] & 1) != 0;
  QzFuzzLoopbackPeer peer(data + 1, size - 1);
  {
    // The client executes a box by reading its messages' bags.
    VQzServiceConnectionHandler handler(new VQzConnection(peer.GetEndPoint()), swap, [](VServerMessageBox* box) {
      for (sLONG i = 0; i < box->GetCount(); ++i)
        if (VValueBag* bag = box->GetMessage(i).GetBag()) bag->GetAttributesCount();
    });
    for (int polls = 0; polls < 256 && handler.PollMessageConnection(0); ++polls) {
    }
  }
  VTask::GetCurrent()->FlushErrors();
  return 0;
}
