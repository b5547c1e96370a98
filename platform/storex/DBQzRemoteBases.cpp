#include "platform/storex/DBQzRemoteBases.h"

#include <mutex>
#include <set>

namespace nexa {

namespace {

std::mutex gLock;
std::set<const CDBQzBase*>& RemoteBases() {
  static std::set<const CDBQzBase*> bases;
  return bases;
}

}  // namespace

void SetBaseRemote(const CDBQzBase* base, bool remote) {
  if (!base) return;
  std::lock_guard<std::mutex> lock(gLock);
  if (remote) RemoteBases().insert(base);
  else RemoteBases().erase(base);
}

bool IsBaseRemote(const CDBQzBase* base) {
  if (!base) return false;
  std::lock_guard<std::mutex> lock(gLock);
  return RemoteBases().count(base) != 0;
}

}  // namespace nexa
