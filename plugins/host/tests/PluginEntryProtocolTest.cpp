// The two host entries a plug-in calls: selectors that would make the host follow an address the
// plug-in gives are refused on both, reals travel as doubles, and broadcasts reach nobody when
// there is nobody.
#include <gtest/gtest.h>

#include <memory>

#include "plugins/host/PluginHostCallbacks.h"
#include "plugins/host/tests/PluginHostFixture.h"

TEST(PluginEntries, SelectorsTakingAddressesAreRefusedOnBothEntries) {
  for (int16_t selector : {258, 259, 300, 681, 685, 687, 693}) {
    for (int16_t s : {selector, int16_t(-selector)}) {
      QzHostCallBlock legacy{};
      legacy.handle = &legacy;  // an address the host must not follow
      legacy.long1 = 77;
      PluginHostCallback(s, &legacy);
      EXPECT_EQ(legacy.error, -1) << s;
      EXPECT_EQ(legacy.long1, 77) << s;
      auto uni = std::make_unique<QzHostCallBlockUni>();
      uni->legacy.handle = uni.get();
      uni->objects[0] = uni.get();
      uni->legacy.long1 = 77;
      PluginEntryPoint(s, uni.get());
      EXPECT_EQ(uni->legacy.error, -1) << s;
      EXPECT_EQ(uni->legacy.long1, 77) << s;
    }
  }
}

TEST(PluginEntries, TheHostAnswersRealsAsDoubles) {
  QzHostCallBlock legacy{};
  PluginHostCallback(56, &legacy);
  EXPECT_EQ(legacy.nativeReal, 1);
  EXPECT_EQ(legacy.error, 0);
  auto uni = std::make_unique<QzHostCallBlockUni>();
  PluginEntryPoint(56, uni.get());
  EXPECT_EQ(uni->legacy.nativeReal, 1);
  EXPECT_EQ(uni->legacy.long2, kPluginHostVersion);
}

TEST_F(PluginHost, ABroadcastToAnEmptyListAnswersMinusOne) {
  ASSERT_TRUE(Load({}));
  EXPECT_EQ(fList->CountPlugins(), 0);
  EXPECT_EQ(BroadcastToPlugins(-3, 0, 1), -1);
  EXPECT_EQ(BroadcastToPlugins(-2, 0, 0), -1);
  // An index outside the list calls nobody either.
  EXPECT_EQ(CallPluginEntry(-1, 5, 0), -1);
}
