// The administration monitor's requests as they cross the network. On the server: the body of a
// request 85 (a monitor command or action, its bag) or 84 (the versions of the figures asked
// for), from an administrator's session or none. On a client: the server's replies to the
// commands it sends, read by the remote delegate. The first byte chooses the side, the request
// and the byte order; the rest is the body or the reply.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fuzz/FuzzTarget.h"
#include "platform/fundus/VPtrStream.h"
#include "platform/fundus/VTask.h"
#include "platform/fundus/VValueBag.h"
#include "server/monitor/QzMonitorRequests.h"
#include "server/monitor/VQzMonitor.h"
#include "server/monitor/tests/FakeMonitorDelegate.h"

namespace {

// A served database (the server's side) or one of a server (a client's), whose server answers
// every request with the input's bytes.
class FuzzMonitorHost : public IQzMonitorHost {
 public:
  bool remote = false;
  const uint8_t* answer = nullptr;
  size_t answerSize = 0;
  mutable FakeMonitorDelegate* delegate = nullptr;
  bool IsRemoteDatabase(VQzDatabase*) const override { return remote; }
  nexa::sWORD SendMonitorRequest(VQzDatabase*, nexa::sWORD, nexa::VStream&, nexa::VStream& reply) const override {
    reply.OpenWriting();
    reply.PutData(answer, nexa::VSize(answerSize));
    reply.CloseWriting();
    return 0;
  }
  IQzMonitorDelegate* NewLocalDelegate(VQzMonitor*) const override {
    delegate = new FakeMonitorDelegate();
    return delegate;
  }
};

void ServerSide(uint8_t how, const uint8_t* data, size_t size) {
  using namespace nexa;
  VConstPtrStream body(data, VSize(size));
  body.SetNeedSwap((how & 4) != 0);
  body.OpenReading();
  VPtrStream reply;
  reply.OpenWriting();
  const VUUID client(true);
  const VUUID* session = (how & 8) ? &client : nullptr;
  if (how & 2)
    AnswerMonitorDataRequest(&body, &reply, session);
  else
    HandleMonitorCommandRequest(&body, &reply, session);
  reply.CloseWriting();
  body.CloseReading();
}

void ClientSide(uint8_t how, VQzMonitor& monitor) {
  using namespace nexa;
  IQzMonitorDelegate* delegate = monitor.GetDelegate();
  if (!delegate) return;
  VString path;
  switch ((how >> 1) % 5) {
    case 0: {
      sLONG code = 0;
      delegate->GetRunningMaintenance(&code);
      break;
    }
    case 1: delegate->GetVerifyLogFile(0, nullptr, nullptr, path); break;
    case 2: delegate->GetRequestLog(0, nullptr, nullptr); break;
    case 3: {
      VRefPtr<VValueBag> bag = VRefPtr<VValueBag>::Adopt(new VValueBag());
      bag->SetString(VString("IDs"), VString("1 2"));
      delegate->KillProcesses(bag.Get());
      break;
    }
    default: delegate->GetCompactLogFile(0, nullptr, nullptr, path); break;
  }
  delegate->TakeActionError();
}

}  // namespace

QZ_FUZZ_TARGET(monitor_requests) {
  if (size < 1 || size > 1 << 16) return 0;
  const uint8_t how = data[0];
  FuzzMonitorHost host;
  host.remote = (how & 1) != 0;
  host.answer = data + 1;
  host.answerSize = size - 1;
  VQzMonitor::InstallHost(&host);
  int database = 0;
  AttachMonitorToDatabase(reinterpret_cast<VQzDatabase*>(&database));
  if (VQzMonitor* monitor = VQzMonitor::Get()) {
    monitor->Step();
    if (host.remote)
      ClientSide(how, *monitor);
    else
      ServerSide(how, data + 1, size - 1);
  }
  ReleaseMonitor();
  VQzMonitor::InstallHost(nullptr);
  nexa::VTask::GetCurrent()->FlushErrors();
  return 0;
}
