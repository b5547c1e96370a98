// The PDF printer automation's small operations against a printer server played by the test.
#include <gtest/gtest.h>

#include <vector>

#include "ui/dialogs/PDFPrinterAutomation.h"

using namespace nexa;

namespace {

class FakeServer : public IPDFPrinterServer {
 public:
  bool alive = true;
  bool connectionPoints = true;
  std::vector<std::pair<std::string, bool>> sent;
  bool IsAlive() override { return alive; }
  sLONG SetBooleanProperty(const VString& name, bool value) override {
    sent.emplace_back(name.ToUTF8(), value);
    return 0;
  }
  bool HasConnectionPoints() override { return connectionPoints; }
  sLONG FindConnectionPoint(const QzInterfaceID& id, std::unique_ptr<IPDFConnectionPoint>& out) override {
    if (id[0] != 7) return -1;
    out = std::make_unique<IPDFConnectionPoint>();
    return 0;
  }
};

}  // namespace

TEST(PDFPrinterAutomation, StopIsSentOnlyToARunningServer) {
  PDFCreatorMgr manager;
  EXPECT_EQ(manager.SetPrinterStop(1), 1);  // never started: nothing sent
  FakeServer server;
  PDFCreatorInvoker invoker(&server);
  manager.SetInvoker(&invoker);
  for (uBYTE stop : {uBYTE(1), uBYTE(0), uBYTE(2)}) EXPECT_EQ(manager.SetPrinterStop(stop), 0);
  EXPECT_EQ(server.sent, (std::vector<std::pair<std::string, bool>>{{"cPrinterStop", true}, {"cPrinterStop", false},
                                                                   {"cPrinterStop", false}}));
  server.alive = false;
  EXPECT_EQ(manager.SetPrinterStop(1), 1);
  EXPECT_EQ(server.sent.size(), 3u);
  manager.RequestPrinterSwitch();
  EXPECT_TRUE(manager.IsPrinterSwitchRequested());
  manager.Reset();
  EXPECT_FALSE(manager.IsPrinterSwitchRequested());
}

TEST(PDFPrinterAutomation, EventInterfaceAndConnectionPoint) {
  FakeServer server;
  PDFCreatorInvoker invoker(&server);
  PDFCreatorMgr manager;
  manager.SetInvoker(&invoker);
  QzInterfaceID events{};
  events[0] = 7;
  EXPECT_FALSE(manager.IsEventInterface(events));  // not ready, whatever the identifier
  invoker.SetReady(events);
  EXPECT_TRUE(manager.IsEventInterface(events));
  EXPECT_FALSE(manager.IsEventInterface(QzInterfaceID{}));
  std::unique_ptr<IPDFConnectionPoint> point;
  EXPECT_EQ(FindEventConnectionPoint(&server, events, point), 0);
  EXPECT_NE(point, nullptr);
  // Without connection points: the failure, the out value as it was.
  server.connectionPoints = false;
  IPDFConnectionPoint* before = point.get();
  EXPECT_EQ(FindEventConnectionPoint(&server, events, point), kAutomationNoInterface);
  EXPECT_EQ(point.get(), before);
  server.connectionPoints = true;
  EXPECT_EQ(FindEventConnectionPoint(&server, QzInterfaceID{}, point), -1);
  EXPECT_EQ(point.get(), before);
}
