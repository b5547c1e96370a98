#pragma once
// The HTTP engine component ('HTTP'): one per program. It knows the web projects it serves, the
// server identity they announce, and their page caches.
#include <mutex>
#include <string>
#include <vector>

#include "platform/components/VHTTPServerProject.h"

namespace nexa {

class VHTTPServer : public VRefCountable {
 public:
  // The program's engine, made on first use.
  static VHTTPServer* Get();

  VError RegisterProject(VHTTPServerProject* project);
  void UnregisterProject(VHTTPServerProject* project);
  bool IsProjectRegistered(VHTTPServerProject* project) const;

  // "Product/version", sent as the Server header by every project.
  void SetServerIdentity(const std::string& product, const std::string& version);
  std::string GetServerHeader() const;

  // The page caches of the registered projects.
  void ClearCache();
  sLONG GetCacheEntryCount() const;
  std::string GetCacheStatistics(const std::string& kind) const;

 private:
  VHTTPServer() = default;
  ~VHTTPServer() override = default;

  mutable std::mutex fLock;
  std::vector<VRefPtr<VHTTPServerProject>> fProjects;
  std::string fServerHeader = "Qz";
};

}  // namespace nexa
