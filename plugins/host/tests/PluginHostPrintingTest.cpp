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
