#include "platform/storex/DBQzCacheWatch.h"

#include <atomic>
#include <string>

namespace nexa {

namespace {
// One manager per program, so one watch.
std::atomic<bool> sWatched{false};
std::atomic<sLONG8> sChangesWatched{0};
}  // namespace

void StartCacheWatch(CDBQzManager&) {
  sChangesWatched = 0;
  sWatched = true;
}

void StopCacheWatch(CDBQzManager&) { sWatched = false; }

void NoteCacheBudgetChange() {
  if (sWatched.load()) ++sChangesWatched;
}

VString GetCacheReport(const CDBQzManager& manager) {
  std::string text = "Cache budget: " + std::to_string(manager.GetCacheSize()) + " bytes\r" +
                     "Share floor: " + std::to_string(CDBQzManager::kCacheShareFloor) + " bytes\r";
  if (sWatched.load()) text += "Budget changes watched: " + std::to_string(sChangesWatched.load()) + "\r";
  return VString(text.c_str());
}

}  // namespace nexa
