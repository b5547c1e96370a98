// The throttle of password checks, on a clock of the test's own.
#include <gtest/gtest.h>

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
