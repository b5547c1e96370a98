#include "platform/components/VHTTPServer.h"

#include <algorithm>

#include "platform/components/VHTTPVirtualHost.h"

namespace nexa {

VHTTPServer* VHTTPServer::Get() {
  static VHTTPServer* server = new VHTTPServer();  // lives for the whole run
  return server;
}

VError VHTTPServer::RegisterProject(VHTTPServerProject* project) {
  if (!project) return VE_INVALID_PARAMETER;
  std::lock_guard<std::mutex> guard(fLock);
  for (const auto& p : fProjects)
    if (p.Get() == project) return VE_OK;
  fProjects.emplace_back(project);
  project->SetServerHeader(fServerHeader);
  return VE_OK;
}

void VHTTPServer::UnregisterProject(VHTTPServerProject* project) {
  std::lock_guard<std::mutex> guard(fLock);
  fProjects.erase(std::remove_if(fProjects.begin(), fProjects.end(), [project](const auto& p) { return p.Get() == project; }),
                  fProjects.end());
}

bool VHTTPServer::IsProjectRegistered(VHTTPServerProject* project) const {
  std::lock_guard<std::mutex> guard(fLock);
  for (const auto& p : fProjects)
    if (p.Get() == project) return true;
  return false;
}

void VHTTPServer::SetServerIdentity(const std::string& product, const std::string& version) {
  std::lock_guard<std::mutex> guard(fLock);
  fServerHeader = version.empty() ? product : product + "/" + version;
  for (const auto& p : fProjects) p->SetServerHeader(fServerHeader);
}

std::string VHTTPServer::GetServerHeader() const {
  std::lock_guard<std::mutex> guard(fLock);
  return fServerHeader;
}

void VHTTPServer::ClearCache() {
  std::lock_guard<std::mutex> guard(fLock);
  for (const auto& p : fProjects)
    if (VHTTPVirtualHost* host = p->GetVirtualHost()) host->ClearCache();
}

sLONG VHTTPServer::GetCacheEntryCount() const {
  std::lock_guard<std::mutex> guard(fLock);
  sLONG count = 0;
  for (const auto& p : fProjects)
    if (VHTTPVirtualHost* host = p->GetVirtualHost()) count += host->GetCacheEntryCount();
  return count;
}

std::string VHTTPServer::GetCacheStatistics(const std::string& kind) const {
  std::lock_guard<std::mutex> guard(fLock);
  std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><statistics kind=\"" + kind + "\">";
  for (const auto& p : fProjects) {
    out += "<project hits=\"" + std::to_string(p->GetHitCount()) + "\" start=\"" + std::to_string(p->GetStartTime()) + "\">";
    if (VHTTPVirtualHost* host = p->GetVirtualHost()) out += host->GetCacheStatistics();
    out += "</project>";
  }
  return out + "</statistics>";
}

}  // namespace nexa
