// The throttle of password checks, on a clock of the test's own.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/fundus/VGuessThrottle.h"

using namespace nexa;
using namespace std::chrono_literals;

namespace {

struct Throttle {
  VGuessThrottle throttle;
  VGuessThrottle::Clock::time_point now = VGuessThrottle::Clock::now();
  Throttle() {
    throttle.SetClock([this] { return now; });
  }
};

}  // namespace

TEST(GuessThrottle, PastFiveTriesEachWaitsTheDelayOfTheLastOneDoubling) {
  Throttle t;
  for (int i = 0; i < VGuessThrottle::kFree; ++i) EXPECT_TRUE(t.throttle.Admit("10.0.0.1", "ada")) << i;
  std::chrono::milliseconds wait{};
  EXPECT_FALSE(t.throttle.Admit("10.0.0.1", "ada", &wait));
  EXPECT_GT(wait, 900ms);
  EXPECT_LE(wait, 1001ms);
  // Refused tries add nothing: one second later a check runs, then two are waited.
  EXPECT_FALSE(t.throttle.Admit("10.0.0.1", "ada"));
  t.now += 1001ms;
  EXPECT_TRUE(t.throttle.Admit("10.0.0.1", "ada"));
  t.now += 1500ms;
  EXPECT_FALSE(t.throttle.Admit("10.0.0.1", "ada"));
  t.now += 600ms;
  EXPECT_TRUE(t.throttle.Admit("10.0.0.1", "ada"));
  // The delay stops growing at a minute.
  for (int i = 0; i < 20; ++i) {
    t.now += 61s;
    EXPECT_TRUE(t.throttle.Admit("10.0.0.1", "ada")) << i;
  }
  t.throttle.Admit("10.0.0.1", "ada", &wait);
  EXPECT_LE(wait, 60001ms);
}

TEST(GuessThrottle, TheAddressAndTheUserAreCountedApartAndARightPasswordClearsBoth) {
  Throttle t;
  for (int i = 0; i < VGuessThrottle::kFree; ++i) t.throttle.Admit("10.0.0.1", "ada");
  // Another address for the same user waits, and another user from the same address.
  EXPECT_FALSE(t.throttle.Admit("10.0.0.2", "ada"));
  EXPECT_FALSE(t.throttle.Admit("10.0.0.1", "bruno"));
  EXPECT_TRUE(t.throttle.Admit("10.0.0.2", "bruno"));
  EXPECT_FALSE(t.throttle.WouldAdmit("10.0.0.1", ""));
  EXPECT_TRUE(t.throttle.WouldAdmit("10.0.0.3", ""));
  t.throttle.Passed("10.0.0.1", "ada");
  EXPECT_TRUE(t.throttle.WouldAdmit("10.0.0.1", "ada"));
}

TEST(GuessThrottle, CountsFadeTenMinutesAfterTheLastTry) {
  Throttle t;
  for (int i = 0; i < 12; ++i) {
    t.throttle.Admit("10.0.0.1", "ada");
    t.now += 61s;
  }
  t.now += VGuessThrottle::kFade;
  for (int i = 0; i < VGuessThrottle::kFree; ++i) EXPECT_TRUE(t.throttle.Admit("10.0.0.1", "ada")) << i;
  EXPECT_FALSE(t.throttle.Admit("10.0.0.1", "ada"));
}

TEST(GuessThrottle, EverySpellingThatLogsInAsOneUserSharesItsCount) {
  // Logins compare names without case or accents; so does the count, known name or not.
  const std::vector<std::pair<std::string, std::string>> spellings = {
      {"bob", "BOB"}, {"alice", "aLiCe"}, {"nobody7", "NOBODY7"}, {"zoë", "ZOE"}};
  for (const auto& [counted, other] : spellings) {
    Throttle t;
    for (int i = 0; i < VGuessThrottle::kFree; ++i) t.throttle.Admit("10.0.0." + std::to_string(i), counted);
    EXPECT_FALSE(t.throttle.Admit("10.0.0.9", other)) << other;
    EXPECT_FALSE(t.throttle.WouldAdmit("", other)) << other;
    t.throttle.Passed("10.0.0.9", other);
    EXPECT_TRUE(t.throttle.WouldAdmit("", counted)) << counted;
  }
  Throttle t;
  for (int i = 0; i < VGuessThrottle::kFree; ++i) t.throttle.Admit("", "bob");
  EXPECT_TRUE(t.throttle.Admit("", "bobby"));
}

TEST(GuessThrottle, AFloodOfNewNamesAndAddressesForgetsNoOneUnderDelay) {
  Throttle t;
  for (int i = 0; i < VGuessThrottle::kFree; ++i) t.throttle.Admit("10.0.0.1", "alice");
  // Tries from as many addresses as names, each once, more than the table holds.
  for (int i = 0; i < 20500; ++i) t.throttle.Admit("10.1." + std::to_string(i), "nobody" + std::to_string(i));
  EXPECT_FALSE(t.throttle.WouldAdmit("10.0.0.1", ""));
  EXPECT_FALSE(t.throttle.WouldAdmit("", "alice"));
  // Once the table is full of entries that all delay, a new one is refused, not let in uncounted.
  Throttle full;
  for (int n = 0; n < 20000; ++n)
    for (int i = 0; i < VGuessThrottle::kFree; ++i) full.throttle.Admit("", "user" + std::to_string(n));
  EXPECT_FALSE(full.throttle.Admit("", "alice"));
  // Ten minutes on, the faded make room.
  full.now += VGuessThrottle::kFade + 1s;
  EXPECT_TRUE(full.throttle.Admit("", "alice"));
}
