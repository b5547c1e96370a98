#pragma once
// A server that answers the discovery on loopback while a test runs, from a thread of its own.
// Its port is the base plus a share of the process number, so that test programs running at
// once use other ports (each test's base 5000 apart from the others'). Every member of the group
// on a port hears its queries, so a test whose client can name the service gives it one of this
// program's own, which no other server answers.
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "network/transport/VQzServerDiscoveryService.h"

class AnsweringDiscoveryServer {
 public:
  AnsweringDiscoveryServer(const std::string& publishedName, bool tls, int basePort, bool ownServiceName = false)
      : fPort(basePort + int(::getpid() % 5000)),
        fServiceName(ownServiceName ? "Qz test " + std::to_string(::getpid()) : std::string()) {
    fServer = std::make_unique<VQzServerDiscoveryServiceServer>(fServiceName, publishedName, tls, fPort, "127.0.0.1");
    fThread = std::thread([this] {
      while (!fStop) {
        fServer->AnswerDiscoveryQueries();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
    });
  }
  ~AnsweringDiscoveryServer() {
    fStop = true;
    fThread.join();
  }
  AnsweringDiscoveryServer(const AnsweringDiscoveryServer&) = delete;
  AnsweringDiscoveryServer& operator=(const AnsweringDiscoveryServer&) = delete;
  int GetPort() const { return fPort; }
  // Empty: the default service.
  const std::string& GetServiceName() const { return fServiceName; }

 private:
  int fPort;
  std::string fServiceName;
  std::unique_ptr<VQzServerDiscoveryServiceServer> fServer;
  std::atomic<bool> fStop{false};
  std::thread fThread;
};
