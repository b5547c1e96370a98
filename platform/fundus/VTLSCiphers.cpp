#include "platform/fundus/VTLSCiphers.h"

#include <mutex>

namespace nexa {

namespace {
std::mutex gLock;
std::string& List() {
  static auto* list = new std::string(kDefaultServerTLS12Ciphers);  // lives for the whole run
  return *list;
}
}  // namespace

std::string GetServerTLS12Ciphers() {
  std::lock_guard<std::mutex> lock(gLock);
  return List();
}

void SetServerTLS12Ciphers(const std::string& list) {
  std::lock_guard<std::mutex> lock(gLock);
  List() = list.empty() ? std::string(kDefaultServerTLS12Ciphers) : list;
}

}  // namespace nexa
