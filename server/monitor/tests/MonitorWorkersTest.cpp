// The processes page and the program's real worker pools, on loopback: a pooled worker between
// two jobs is a spare process, and the next job it takes is a new row.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/components/IHTTPHandlers.h"
#include "platform/components/VHTTPMessage.h"
#include "platform/components/VHTTPServerProject.h"
#include "platform/fundus/VRefCountedImpl.h"
#include "platform/fundus/VTask.h"
#include "platform/fundus/VWorkerJob.h"
#include "platform/linkwire/VTCPEndPoint.h"
#include "server/monitor/VQzMonitorLocalDelegate.h"
#include "server/monitor/data/IQzMonitorSources.h"
#include "server/monitor/data/VMonitorLists.h"
#include "server/monitor/data/VQzServerDataController.h"

using namespace nexa;

namespace {

// Holds each job that passes while `hold` is set.
struct Gate {
  std::atomic<bool> hold{false};
  std::atomic<int> entered{0};
  void Pass() {
    ++entered;
    for (int i = 0; i < 6000 && hold.load(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
};

class HeldPage : public VRefCountedImpl<IHTTPRequestHandler> {
 public:
  explicit HeldPage(Gate& gate) : fGate(gate) {}
  VError GetPatterns(std::vector<std::string>* patterns) const override {
    patterns->push_back("^/w");
    return VE_OK;
  }
  VError HandleRequest(VHTTPResponse* response) override {
    fGate.Pass();
    response->SetBody("done");
    response->SetContentTypeHeader("text/plain", "UTF-8");
    return VE_OK;
  }

 private:
  Gate& fGate;
};

class HeldConnection : public VConnectionHandler {
 public:
  explicit HeldConnection(Gate& gate) : fGate(gate) {}
  VError AttachEndPoint(VTCPEndPoint* endPoint) override {
    fEndPoint.Set(endPoint);
    return VE_OK;
  }
  sLONG HandleConnection(VError& outError) override {
    char byte = 0;
    outError = fEndPoint->ReadExactly(&byte, 1, 20000);
    fGate.Pass();
    if (outError == VE_OK) outError = fEndPoint->Write("done", 4, 20000);
    fEndPoint->Close();
    return 0;
  }
  OsType GetHandlerType() const override { return MakeOsType('t', 'e', 's', 't'); }
  VError StopConnection() override { return VE_OK; }

 private:
  Gate& fGate;
  VRefPtr<VTCPEndPoint> fEndPoint;
};

class HeldConnections : public VTCPConnectionHandlerFactory {
 public:
  explicit HeldConnections(Gate& gate) : fGate(gate) {}
  VRefPtr<VConnectionHandler> CreateConnectionHandler(VError& outError) override {
    outError = VE_OK;
    return VRefPtr<VConnectionHandler>::Adopt(new HeldConnection(fGate));
  }
  OsType GetHandlerFactoryType() const override { return MakeOsType('t', 'e', 's', 't'); }

 private:
  Gate& fGate;
};

// Sends the bytes and reads the answer until the server closes.
std::string Exchange(uint16_t port, const std::string& bytes) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return {};
  timeval wait{60, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  std::string answer;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == ssize_t(bytes.size())) {
    char buffer[4096];
    for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;) answer.append(buffer, size_t(n));
  }
  ::close(fd);
  return answer;
}

// A pool of one worker, serving on loopback.
struct Pool {
  const char* name;
  OsType kind;
  sLONG busyType;
  std::function<uint16_t(Gate&)> start;  // the port
  std::function<void()> stop;
  std::string request;
};

// The processes list on a virtual clock, over the program's real tasks.
class ProcessesPage {
 public:
  ProcessesPage() {
    IQzMonitorSources::Install(&fSources);
    fData = VRefPtr<VQzServerDataController>::Adopt(new VQzServerDataController(false));
    fData->Start();
    fData->SetProcessDetails(true);
    VQzServerDataController::SetLocalController(fData.Get());
  }
  ~ProcessesPage() {
    VQzServerDataController::SetLocalController(nullptr);
    IQzMonitorSources::Install(nullptr);
  }
  void Step() {
    VValueList changed;
    fClock += 1000;
    fData->GetProcessesList()->Update(fClock, changed, ++fVersion);
    for (VValueController* value : changed) value->Release();
  }
  // The row of the worker of that kind still listed; null for none.
  VRefPtr<VObjectController_Process> Worker(OsType kind) {
    std::vector<VObjectController*> rows;
    fData->GetProcessesList()->GetObjects(rows);
    VRefPtr<VObjectController_Process> found;
    for (VObjectController* row : rows) {
      auto* process = static_cast<VObjectController_Process*>(row);
      if (!found && !process->IsMarkedForRemoval() && process->GetTask() && process->GetTask()->GetKind() == kind)
        found.Set(process);
      row->Release();
    }
    return found;
  }
  // Steps until the worker's row has that type; null when it never does.
  VRefPtr<VObjectController_Process> WaitForWorker(OsType kind, sLONG type, const VObjectController_Process* notThis) {
    for (int i = 0; i < 3000; ++i) {
      Step();
      VRefPtr<VObjectController_Process> row = Worker(kind);
      if (row && row.Get() != notThis && Type(row.Get()) == type) return row;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return {};
  }
  static sLONG Type(VObjectController_Process* row) { return row->GetValueOfKind(19)->GetLong(); }

 private:
  VQzMonitorLocalSources fSources;
  VRefPtr<VQzServerDataController> fData;
  uLONG fClock = 0;
  sLONG8 fVersion = 1;
};

}  // namespace

TEST(MonitorWorkers, APooledWorkerBetweenJobsIsSpareAndItsNextJobIsANewRow) {
  VRefPtr<VHTTPServerProject> project;
  VRefPtr<VTCPConnectionListener> listener;
  const Pool pools[] = {
      {"HTTP worker", MakeOsType('H', 'T', 'T', 'P'), 13,
       [&](Gate& gate) -> uint16_t {
         project = VRefPtr<VHTTPServerProject>::Adopt(new VHTTPServerProject());
         VHTTPServerProjectSettings& s = project->GetSettings();
         s.listeningAddress = "127.0.0.1";
         s.port = 0;
         s.handlerThreads = 1;
         auto page = VRefPtr<HeldPage>::Adopt(new HeldPage(gate));
         EXPECT_EQ(project->AddRequestHandler(page.Get()), VE_OK);
         EXPECT_EQ(project->StartListening(), VE_OK);
         return project->GetListeningPort();
       },
       [&] { project->StopListening(); }, "GET /w HTTP/1.1\r\nHost: here\r\nConnection: close\r\n\r\n"},
      {"connection worker", MakeOsType('S', 'N', 'S', 'M'), 27,
       [&](Gate& gate) -> uint16_t {
         listener = VRefPtr<VTCPConnectionListener>::Adopt(new VTCPConnectionListener());
         auto factory = VRefPtr<HeldConnections>::Adopt(new HeldConnections(gate));
         EXPECT_EQ(listener->Start(factory.Get(), "127.0.0.1", 0, 1), VE_OK);
         return uint16_t(listener->GetBoundPort());
       },
       [&] { listener->Stop(); }, "x"},
  };
  for (const Pool& pool : pools) {
    SCOPED_TRACE(pool.name);
    Gate gate;
    ProcessesPage page;
    uint16_t port = pool.start(gate);
    ASSERT_NE(port, 0);

    // Its first job answered, the worker waits: a spare process, with no figures of that job.
    EXPECT_NE(Exchange(port, pool.request).find("done"), std::string::npos);
    VRefPtr<VObjectController_Process> spare = page.WaitForWorker(pool.kind, 9, nullptr);
    ASSERT_TRUE(spare);
    EXPECT_EQ(spare->GetValueOfKind(20)->GetLong(), 4);
    VString name;
    spare->GetValueOfKind(22)->GetString(name);
    EXPECT_EQ(name.ToUTF8(), "Spare");
    uLONG jobs = 0;
    bool busy = true;
    ASSERT_TRUE(StWorkerJob::Get(spare->GetTask(), jobs, busy));
    EXPECT_EQ(jobs, 1u);
    EXPECT_FALSE(busy);

    // It takes the next job: the spare row goes, and the same task comes back as a new row, at work.
    gate.hold = true;
    std::string answer;
    std::thread client([&] { answer = Exchange(port, pool.request); });
    for (int i = 0; i < 6000 && gate.entered.load() < 2; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(gate.entered.load(), 2);
    VRefPtr<VObjectController_Process> working = page.WaitForWorker(pool.kind, pool.busyType, spare.Get());
    gate.hold = false;
    client.join();
    ASSERT_TRUE(working);
    EXPECT_TRUE(spare->IsMarkedForRemoval());
    EXPECT_EQ(working->GetTask(), spare->GetTask());
    EXPECT_NE(answer.find("done"), std::string::npos);

    // Done again: the same row turns spare.
    VRefPtr<VObjectController_Process> again = page.WaitForWorker(pool.kind, 9, nullptr);
    EXPECT_EQ(again.Get(), working.Get());
    pool.stop();
  }
}
