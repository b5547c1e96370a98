#include <gtest/gtest.h>

#include <thread>

#include "platform/fundus/VString.h"
#include "platform/fundus_ipc/VSignal.h"

using namespace nexa;

TEST(Signal, ReceiverOnTheTriggeringTaskIsCalledAtOnce) {
  VSignalT_2<sLONG, VString> signal;
  std::vector<std::string> heard;
  signal.Connect(&heard, nullptr, [&](sLONG id, VString title) { heard.push_back(std::to_string(id) + " " + title.ToUTF8()); });
  signal.Trigger(3, VString("Verify"));
  EXPECT_EQ(heard, std::vector<std::string>{"3 Verify"});
  signal.Disconnect(&heard);
  signal.Trigger(4, VString("gone"));
  EXPECT_EQ(heard.size(), 1u);
  EXPECT_EQ(signal.CountConnections(), 0u);
}

TEST(Signal, ListenerOnAnotherTaskGetsAPostedMessage) {
  VSignalT_1<sLONG> signal(kSignalPostToReceivers);
  sLONG received = 0;
  VTask* listener = VTask::GetCurrent();
  signal.Connect(&received, listener, [&](sLONG value) { received = value; });
  std::thread([&] { signal.Trigger(42); }).join();
  EXPECT_EQ(received, 0);  // not before the listener's task runs its messages
  listener->ExecuteMessages();
  EXPECT_EQ(received, 42);
}
