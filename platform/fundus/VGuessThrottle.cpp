#include "platform/fundus/VGuessThrottle.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "platform/fundus/VCollator.h"
#include "platform/fundus/VIntlMgr.h"
#include "platform/fundus/VString.h"

namespace nexa {

namespace {
// Past this many entries those that delay no one go; while every one still delays, no new one
// is taken and its try is refused: a flood of made-up names or addresses neither grows the
// map without bound nor makes it forget a guesser.
constexpr size_t kMostEntries = 20000;
}  // namespace

std::string VGuessThrottle::UserKey(const std::string& user) {
  if (user.empty()) return user;
  // Logins find a user by the collation that ignores case and accents: every spelling that logs in
  // as one user is counted as that user.
  const VString name(std::string_view{user});
  std::vector<uBYTE> key;
  if (!VIntlMgr::GetCurrentMgr()->GetCollator()->GetSortKey(name.GetCPointer(), name.GetLength(),
                                                            COLLATOR_IGNORE_DIACRITICS_AND_CASE, key) ||
      key.empty())
    return user;
  return std::string(key.begin(), key.end());
}

VGuessThrottle& VGuessThrottle::Shared() {
  static VGuessThrottle* throttle = [] {
    auto* made = new VGuessThrottle();  // lives for the whole run
    // QZ_TEST_GUESS_CLOCK=still stops the clock of a program that a test runs in a process of its
    // own: no delay ever ends, so that what the test counts does not hang on how fast its tries
    // come. It can only refuse more.
    if (const char* clock = std::getenv("QZ_TEST_GUESS_CLOCK"); clock && std::string_view(clock) == "still") {
      const Clock::time_point start = Clock::now();
      made->SetClock([start] { return start; });
    }
    return made;
  }();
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

bool VGuessThrottle::Room(std::unordered_map<std::string, Entry>& map, const std::string& key, Clock::time_point now) {
  if (key.empty() || map.size() < kMostEntries || map.count(key)) return true;
  // Those faded go first, then those that never reached a delay; one that did is kept for its ten
  // minutes, since its next try is delayed again.
  std::erase_if(map, [&](const auto& item) { return now > item.second.last + kFade; });
  if (map.size() >= kMostEntries) std::erase_if(map, [](const auto& item) { return item.second.count < kFree; });
  return map.size() < kMostEntries;
}

void VGuessThrottle::Count(std::unordered_map<std::string, Entry>& map, const std::string& key, Clock::time_point now) {
  if (key.empty()) return;
  Entry& entry = map[key];
  if (now > entry.last + kFade) entry.count = 0;
  ++entry.count;
  entry.last = now;
}

bool VGuessThrottle::Admit(const std::string& address, const std::string& userName, std::chrono::milliseconds* outWait) {
  const std::string user = UserKey(userName);
  std::lock_guard<std::mutex> lock(fLock);
  const Clock::time_point now = fNow();
  auto wait = std::max(Wait(fAddresses, address, now), Wait(fUsers, user, now));
  // A try that could not be counted is not checked.
  if (wait.count() == 0 && (!Room(fAddresses, address, now) || !Room(fUsers, user, now))) wait = Delay(kFree);
  if (outWait) *outWait = wait;
  if (wait.count() > 0) return false;
  Count(fAddresses, address, now);
  Count(fUsers, user, now);
  return true;
}

bool VGuessThrottle::WouldAdmit(const std::string& address, const std::string& userName) const {
  const std::string user = UserKey(userName);
  std::lock_guard<std::mutex> lock(fLock);
  const Clock::time_point now = fNow();
  return Wait(fAddresses, address, now).count() == 0 && Wait(fUsers, user, now).count() == 0;
}

void VGuessThrottle::Passed(const std::string& address, const std::string& userName) {
  const std::string user = UserKey(userName);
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
