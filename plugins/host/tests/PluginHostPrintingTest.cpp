// The print selectors a plug-in's legacy toolbox calls for its print job.
#include <gtest/gtest.h>

#include "plugins/host/PluginHostPrinting.h"

namespace {

// The toolbox takes the answer this way: exclusive granted on the mark or on a holder that is
// another process, shared granted only when nobody holds the job.
bool Granted(bool exclusive, const QzHostCallBlock& b) {
  const bool marked = uint32_t(b.longValue) == 0x504A4F42u;  // 'PJOB'
  const bool holder = b.long1 != 0, caller = b.flag != 0;
  if (exclusive) return marked || (holder && !caller);
  return !marked && !holder;
}

}  // namespace

TEST(HostPrintSelectors, WithoutTheProgramsPrintJobNeitherRequestIsGranted) {
  SetHostLegacyPrintJob(nullptr);
  for (const int16_t selector : {int16_t(556), int16_t(558)}) {
    QzHostCallBlock b{};
    b.longValue = 0x504A4F42;  // whatever the caller left there is not an answer
    ASSERT_TRUE(DispatchPrintSelector(selector, &b, nullptr));
    EXPECT_FALSE(Granted(selector == 556, b)) << selector;
    EXPECT_NE(b.long1, 0) << selector;
  }
}

TEST(HostPrintSelectors, TheProgramsPrintJobAnswers) {
  static int calls = 0;
  static const HostLegacyPrintJob job = {[](bool exclusive, QzHostCallBlock& b) {
                                           ++calls;
                                           if (exclusive) b.longValue = int32_t(0x504A4F42);
                                         },
                                         nullptr};
  SetHostLegacyPrintJob(&job);
  QzHostCallBlock b{};
  ASSERT_TRUE(DispatchPrintSelector(556, &b, nullptr));
  EXPECT_TRUE(Granted(true, b));
  QzHostCallBlock shared{};
  ASSERT_TRUE(DispatchPrintSelector(558, &shared, nullptr));
  EXPECT_TRUE(Granted(false, shared));
  EXPECT_EQ(calls, 2);
  SetHostLegacyPrintJob(nullptr);
}

// A plug-in's claim answered by printing: the legacy toolbox is granted only what printing opened
// for it, never a refusal, even when another process holds the session.
TEST(HostPrintSelectors, AClaimIsGrantedOnlyWhenPrintingWasOpenedForTheCaller) {
  static int32_t answer = 0;
  static HostPrintServices services;
  services.openSession = [](int32_t* holder) {
    *holder = answer == 1 ? 0 : 7;
    return answer;
  };
  SetHostPrintServices(&services);
  struct Case {
    int32_t opened;
    bool granted;
    int32_t openedField, jobField;
    int16_t error;
  };
  for (const Case c : {Case{1, true, 1, 0, 0}, Case{0, false, 0, 0, 0}, Case{2, false, 0, 0x504A4F42, 0},
                       Case{-1, false, 0, 0, -1}}) {
    answer = c.opened;
    QzHostCallBlock b{};
    ASSERT_TRUE(DispatchPrintSelector(556, &b, nullptr));
    EXPECT_EQ(Granted(true, b), c.granted) << c.opened;
    EXPECT_EQ(b.long2, c.openedField) << c.opened;
    EXPECT_EQ(b.long4, c.jobField) << c.opened;
    EXPECT_EQ(b.error, c.error) << c.opened;
    if (c.opened != 1) {
      EXPECT_EQ(b.long1, 7) << c.opened;
    }
  }
  SetHostPrintServices(nullptr);
}
