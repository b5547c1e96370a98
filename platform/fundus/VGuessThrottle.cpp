#include "platform/fundus/VGuessThrottle.h"

#include <algorithm>

namespace nexa {

namespace {
// Past this many entries the faded ones go, and, if that is not enough, the map starts afresh: a
// flood of made-up names or addresses cannot grow it without bound.
constexpr size_t kMostEntries = 20000;
}  // namespace

VGuessThrottle& VGuessThrottle::Shared() {
  static VGuessThrottle* throttle = new VGuessThrottle();  // lives for the whole run
  return *throttle;
}

std::chrono::milliseconds VGuessThrottle::Delay(int count) {
  if (count < kFree) return std::chrono::milliseconds(0);
  return std::chrono::milliseconds(std::min<long>(60000, 1000L << std::min(count - kFree, 6)));
}

std::chrono::milliseconds VGuessThrottle::Wait(const std::unordered_map<std::string, Entry>& map,
                                               const std::string& key, Clock::time_point now) const {
  if (key.empty()) return std::chrono::milliseconds(0);
  const auto it = map.find(key);
  if (it == map.end() || now > it->second.last + kFade) return std::chrono::milliseconds(0);
  const auto until = it->second.last + Delay(it->second.count);
  return now < until ? std::chrono::duration_cast<std::chrono::milliseconds>(until - now) + std::chrono::milliseconds(1)
                     : std::chrono::milliseconds(0);
}

void VGuessThrottle::Count(std::unordered_map<std::string, Entry>& map, const std::string& key, Clock::time_point now) {
  if (key.empty()) return;
  if (map.size() >= kMostEntries) {
    std::erase_if(map, [&](const auto& item) { return now > item.second.last + kFade; });
    if (map.size() >= kMostEntries) map.clear();
  }
  Entry& entry = map[key];
  if (now > entry.last + kFade) entry.count = 0;
  ++entry.count;
  entry.last = now;
}

bool VGuessThrottle::Admit(const std::string& address, const std::string& user, std::chrono::milliseconds* outWait) {
  std::lock_guard<std::mutex> lock(fLock);
  const Clock::time_point now = fNow();
  const auto wait = std::max(Wait(fAddresses, address, now), Wait(fUsers, user, now));
  if (outWait) *outWait = wait;
  if (wait.count() > 0) return false;
  Count(fAddresses, address, now);
  Count(fUsers, user, now);
  return true;
}

bool VGuessThrottle::WouldAdmit(const std::string& address, const std::string& user) const {
  std::lock_guard<std::mutex> lock(fLock);
  const Clock::time_point now = fNow();
  return Wait(fAddresses, address, now).count() == 0 && Wait(fUsers, user, now).count() == 0;
}

void VGuessThrottle::Passed(const std::string& address, const std::string& user) {
  std::lock_guard<std::mutex> lock(fLock);
  if (!address.empty()) fAddresses.erase(address);
  if (!user.empty()) fUsers.erase(user);
}

void VGuessThrottle::Clear() {
  std::lock_guard<std::mutex> lock(fLock);
  fAddresses.clear();
  fUsers.clear();
}

}  // namespace nexa
