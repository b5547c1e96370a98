#pragma once
// A server that answers the discovery on loopback while a test runs, from a thread of its own.
// Its port is the base plus a share of the process number, so that test programs running at
// once use other ports.
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "network/transport/VQzServerDiscoveryService.h"

class AnsweringDiscoveryServer {
 public:
  AnsweringDiscoveryServer(const std::string& publishedName, bool tls, int basePort)
      : fPort(basePort + int(::getpid() % 5000)) {
    fServer = std::make_unique<VQzServerDiscoveryServiceServer>("", publishedName, tls, fPort, "127.0.0.1");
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

 private:
  int fPort;
  std::unique_ptr<VQzServerDiscoveryServiceServer> fServer;
  std::atomic<bool> fStop{false};
  std::thread fThread;
};
