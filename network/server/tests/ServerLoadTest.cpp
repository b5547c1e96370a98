// Many clients at once against qzserver in another process. Run on its own (CTest label "load"):
// its suite is disabled in the ordinary runs. Prints the requests per second and the 99th
// percentile of the latency; with QZ_LOAD_FIGURES set, appends them to that file.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

#include "network/protocol/QzEngineRequests.h"
#include "network/server/tests/ServerProcess.h"
#include "network/transport/QzTransportSwitch.h"
#include "network/transport/VQzRemoteClient.h"
#include "security/VSecurityItem.h"

using namespace nexa;

namespace {

// QZ_LOAD_CLIENTS and QZ_LOAD_REQUESTS change the run's size.
int Setting(const char* name, int byDefault) {
  const char* text = std::getenv(name);
  return text && std::atoi(text) > 0 ? std::atoi(text) : byDefault;
}
const int kClients = Setting("QZ_LOAD_CLIENTS", 32);
const int kRequestsPerClient = Setting("QZ_LOAD_REQUESTS", 2000);
// Logged-in clients that stay silent during the run: their sessions wait without costing the
// working ones anything (QZ_LOAD_IDLE; "0" for none).
const int kIdleClients = std::getenv("QZ_LOAD_IDLE") ? std::atoi(std::getenv("QZ_LOAD_IDLE")) : 50;
// QZ_LOAD_TRANSPORT=legacy runs the load over the legacy transport (server and clients).
const std::string kTransport = std::getenv("QZ_LOAD_TRANSPORT") ? std::getenv("QZ_LOAD_TRANSPORT") : "endpoint";
constexpr sLONG kDocumentSize = 65536;

long ResidentKilobytes(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  return -1;
}

// What the descriptors are, for the message of a failure.
std::string DescribeDescriptors(pid_t pid) {
  std::string out;
  std::error_code ec;
  for (auto it = std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec);
       !ec && it != std::filesystem::directory_iterator(); it.increment(ec))
    out += std::filesystem::read_symlink(it->path(), ec).string() + "\n";
  return out;
}

// One client's run: mostly small requests, one in a hundred the 64 KB document.
void RunClient(const std::string& address, std::vector<double>& latencies, std::atomic<int>& errors) {
  VQzRemoteClient client;
  std::string error;
  if (client.Open(address, "", "Bruno", QzLoginSecret("keller"), "load", error) != 0) {
    errors += kRequestsPerClient;
    return;
  }
  sLONG invoices = client.FindTable("Invoice"), documents = client.FindTable("Document");
  sLONG data = client.FindField(documents, "data");
  client.Request(kQzEngine_AllRecords, [&](VStream* s) { s->PutLong(documents); }, nullptr);
  client.Request(kQzEngine_Load,
                 [&](VStream* s) {
                   s->PutLong(documents);
                   s->PutLong(0);
                   s->PutLong(1);
                 },
                 nullptr);
  for (int i = 0; i < kRequestsPerClient; ++i) {
    auto start = std::chrono::steady_clock::now();
    sLONG answer = -1;
    VError err;
    if (i % 100 == 99) {
      err = client.Request(
          kQzEngine_ReadBlob,
          [&](VStream* s) {
            s->PutLong(documents);
            s->PutLong(data);
          },
          [&](VStream* s) { answer = s->GetLong(); });
      if (answer != kDocumentSize) ++errors;
    } else {
      err = client.Request(kQzEngine_RecordsInTable, [&](VStream* s) { s->PutLong(invoices); },
                           [&](VStream* s) { answer = s->GetLong(); });
      if (answer != 6) ++errors;
    }
    if (err != VE_OK) ++errors;
    latencies.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
  }
}

}  // namespace

TEST(DISABLED_ServerLoad, ThirtyTwoClientsOfTwoThousandRequests) {
  ServerProcess server;
  // Memory the sanitizer keeps aside after it was freed is not the server's: keep that aside small.
  const char* sanitizer = std::getenv("ASAN_OPTIONS");
  server.AddEnvironment(std::string("ASAN_OPTIONS=") + (sanitizer ? std::string(sanitizer) + ":" : "") +
                        "quarantine_size_mb=1:thread_local_quarantine_size_kb=64");
  ASSERT_TRUE(UseLegacyTransport(kTransport == "legacy"));
  ASSERT_TRUE(server.Start("load", {"--no-tls", "--transport", kTransport})) << server.GetLog();
  long sockets = ProcessOpenSockets(server.GetPid());  // the listener's, before any client
  std::string address = server.GetAddress(false);
  {
    // One client first, so that the measure starts from a server that served.
    std::vector<double> warm;
    std::atomic<int> errors{0};
    RunClient(address, warm, errors);
    ASSERT_EQ(errors.load(), 0);
  }
  long before = ResidentKilobytes(server.GetPid());
  std::vector<std::unique_ptr<VQzRemoteClient>> idle;
  for (int i = 0; i < kIdleClients; ++i) {
    idle.push_back(std::make_unique<VQzRemoteClient>());
    std::string error;
    ASSERT_EQ(idle.back()->Open(address, "", "Ada", QzLoginSecret("lovelace"), "idle", error), 0)
        << error;
  }

  std::vector<std::vector<double>> latencies(kClients);
  std::atomic<int> errors{0};
  auto start = std::chrono::steady_clock::now();
  std::vector<std::thread> clients;
  for (int c = 0; c < kClients; ++c) clients.emplace_back([&, c] { RunClient(address, latencies[c], errors); });
  for (auto& t : clients) t.join();
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_EQ(errors.load(), 0);

  std::vector<double> all;
  for (auto& l : latencies) all.insert(all.end(), l.begin(), l.end());
  ASSERT_EQ(all.size(), size_t(kClients) * kRequestsPerClient);
  std::sort(all.begin(), all.end());
  double p99 = all[all.size() * 99 / 100];
  double rate = double(all.size()) / seconds;
  char line[200];
  std::snprintf(line, sizeof line, "%s: %d clients x %d requests, %d idle: %.0f requests/s, p99 %.2f ms",
                kTransport.c_str(), kClients, kRequestsPerClient, kIdleClients, rate, p99 / 1000.0);
  std::printf("server load: %s\n", line);
  if (const char* figures = std::getenv("QZ_LOAD_FIGURES")) std::ofstream(figures, std::ios::app) << line << "\n";
  idle.clear();

  // The sessions end once their clients went: every connection is closed.
  long after = -1;
  for (int i = 0; i < 600 && (after = ProcessOpenSockets(server.GetPid())) > sockets; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(after, sockets) << DescribeDescriptors(server.GetPid());
  long resident = ResidentKilobytes(server.GetPid());
  EXPECT_LT(resident - before, 20 * 1024) << before << " KB before, " << resident << " KB after";
  EXPECT_EQ(server.Stop(), 0);
  UseLegacyTransport(false);
}
