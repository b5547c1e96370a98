#include "platform/fundus_ipc/VComponentManager.h"

#include <map>
#include <mutex>

namespace nexa {

namespace {

std::mutex& RegistryMutex() {
  static std::mutex mutex;
  return mutex;
}

std::map<OsType, VComponentManager::Creator>& Registry() {
  static std::map<OsType, VComponentManager::Creator> registry;
  return registry;
}

}  // namespace

void VComponentManager::RegisterComponentCreator(OsType type, Creator creator) {
  std::lock_guard<std::mutex> lock(RegistryMutex());
  if (creator)
    Registry()[type] = creator;
  else
    Registry().erase(type);
}

CComponent* VComponentManager::RetainComponent(OsType type) {
  Creator creator = nullptr;
  {
    std::lock_guard<std::mutex> lock(RegistryMutex());
    auto it = Registry().find(type);
    if (it != Registry().end()) creator = it->second;
  }
  return creator ? creator() : nullptr;
}

}  // namespace nexa
