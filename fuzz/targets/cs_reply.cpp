// What a server sends a client on loopback in answer to a request: reply frames (a status and a
// length, in either byte order, then the body), server message boxes ahead of the reply, and the
// further replies of a request answered in several. The first byte chooses the byte order.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <vector>

#include "fuzz/FuzzTarget.h"
#include "network/protocol/VQzConnection.h"
#include "network/protocol/VQzRequest.h"
#include "network/protocol/VServerMessageBox.h"
#include "platform/fundus/VPtrStream.h"
#include "platform/fundus/VTask.h"
#include "platform/linkwire/VTCPEndPoint.h"

namespace {

class ReplyFuzzDatabase : public IQzRequestDatabase {
 public:
  void ReceiveServerMessageBox(VServerMessageBox*) override {}
  void ConnectionFailed(nexa::VError) override {}
};

int ReplyFuzzListener(int* port) {
  static int listener = -1, listenPort = 0;
  if (listener < 0) {
    listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listener, 4);
    socklen_t length = sizeof address;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    listenPort = ntohs(address.sin_port);
  }
  *port = listenPort;
  return listener;
}

}  // namespace

QZ_FUZZ_TARGET(cs_reply) {
  using namespace nexa;
  // The loopback buffers take the whole answer at once: the peer never waits for the client.
  if (size < 1 || size > 256 * 1024) return 0;
  const bool swap = (data[0] & 1) != 0;
  int port = 0;
  const int listener = ReplyFuzzListener(&port);
  VError err = VE_OK;
  VRefPtr<VTCPEndPoint> endPoint = VTCPEndPointFactory::CreateClientConnection("127.0.0.1", port, false, "", 10000, err);
  if (!endPoint) std::abort();
  const int server = ::accept(listener, nullptr, nullptr);
  if (server < 0) std::abort();
  int buffer = 1 << 20;
  ::setsockopt(server, SOL_SOCKET, SO_SNDBUF, &buffer, sizeof buffer);
  for (size_t at = 1; at < size;) {
    const ssize_t sent = ::send(server, data + at, size - at, MSG_NOSIGNAL);
    if (sent <= 0) break;
    at += size_t(sent);
  }
  ::shutdown(server, SHUT_WR);
  {
    ReplyFuzzDatabase database;
    VRefPtr<VQzConnection> connection = VRefPtr<VQzConnection>::Adopt(new VQzConnection(endPoint.Get()));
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
  ::close(server);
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
