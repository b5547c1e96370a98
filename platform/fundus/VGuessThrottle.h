#pragma once
// Password guessing slowed to a crawl, across connections and across the servers of a program
// (web, SQL, application server): every check of a password is counted against the address it
// came from and against the user it names. Past a few, a try that comes before the delay of the
// last one passed (1 s, doubling with each further one, up to a minute) is refused unchecked.
// A try is counted as it is admitted, so that tries racing in at once wait for each other; a
// right password clears its address and its user. Counts fade ten minutes after their last try.
// A user is counted under its name folded as logins compare names, so that every spelling which
// logs in as one user (and every spelling of one unknown name) shares one count.
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>

namespace nexa {

class VGuessThrottle {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr int kFree = 5;
  static constexpr std::chrono::minutes kFade{10};

  // The program's one throttle, which every login path shares.
  static VGuessThrottle& Shared();

  // Whether a check may run now for that address and user (either may be empty: not counted);
  // when it may, it is counted as a failed try until Passed. When it may not, outWait is the time
  // left.
  bool Admit(const std::string& address, const std::string& user, std::chrono::milliseconds* outWait = nullptr);
  // The check found the password right.
  void Passed(const std::string& address, const std::string& user);
  // Whether a check would be admitted now, without counting one.
  bool WouldAdmit(const std::string& address, const std::string& user) const;
  // Tests set the clock.
  void SetClock(std::function<Clock::time_point()> now) { fNow = std::move(now); }
  void Clear();

 private:
  struct Entry {
    int count = 0;
    Clock::time_point last;
  };
  static std::chrono::milliseconds Delay(int count);
  std::chrono::milliseconds Wait(const std::unordered_map<std::string, Entry>& map, const std::string& key,
                                 Clock::time_point now) const;
  static std::string UserKey(const std::string& user);
  // Whether the key is in the map or, once faded entries are dropped, there is room for it.
  static bool Room(std::unordered_map<std::string, Entry>& map, const std::string& key, Clock::time_point now);
  void Count(std::unordered_map<std::string, Entry>& map, const std::string& key, Clock::time_point now);

  mutable std::mutex fLock;
  std::unordered_map<std::string, Entry> fAddresses, fUsers;
  std::function<Clock::time_point()> fNow = [] { return Clock::now(); };
};

}  // namespace nexa
