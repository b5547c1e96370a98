#include "platform/fundus/IWatchable.h"

#include <mutex>
#include <unordered_map>

namespace nexa {

namespace {

// Objects are made and deleted on every thread; the panes ask on the GUI thread.
struct WatchableRegistry {
  std::mutex lock;
  std::unordered_map<const IWatchable_Base*, const char*> kinds;
};

WatchableRegistry& Registry() {
  static WatchableRegistry* registry = new WatchableRegistry;  // outlives every static object
  return *registry;
}

void Register(const IWatchable_Base* object, const char* kind) {
  WatchableRegistry& registry = Registry();
  std::lock_guard<std::mutex> hold(registry.lock);
  registry.kinds[object] = kind ? kind : "";
}

}  // namespace

IWatchable_Base::IWatchable_Base(const char* kind) : fKind(kind ? kind : "") { Register(this, fKind); }

IWatchable_Base::IWatchable_Base(const IWatchable_Base& other) : fKind(other.fKind) { Register(this, fKind); }

IWatchable_Base::~IWatchable_Base() {
  WatchableRegistry& registry = Registry();
  std::lock_guard<std::mutex> hold(registry.lock);
  registry.kinds.erase(this);
}

bool IWatchable_Reg_Base::IsValide(const IWatchable_Base* object) {
  if (!object) return false;
  WatchableRegistry& registry = Registry();
  std::lock_guard<std::mutex> hold(registry.lock);
  return registry.kinds.count(object) != 0;
}

sLONG IWatchable_Reg_Base::Count(const VString& kind) {
  const std::string wanted = kind.ToUTF8();
  WatchableRegistry& registry = Registry();
  std::lock_guard<std::mutex> hold(registry.lock);
  if (wanted.empty()) return sLONG(registry.kinds.size());
  sLONG count = 0;
  for (const auto& entry : registry.kinds)
    if (wanted == entry.second) ++count;
  return count;
}

}  // namespace nexa
