// The connect dialog and the network failure dialog headless: the servers that answer on loopback
// are offered as rows, and the answer (a row, or an address typed on the custom page) becomes the
// address the client opens; a failed connection is reopened only when the user asks.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <thread>

#include "app/QzConnectDialog.h"
#include "app/QzNetworkFailureDialog.h"
#include "network/protocol/QzRequestIDs.h"
#include "app/base/VQzDialogResponder.h"
#include "network/transport/VQzServerDiscoveryService.h"
#include "network/transport/tests/AnsweringDiscoveryServer.h"

using namespace nexa;

namespace {

// A server publishing "Shop" over TLS.
class AnsweringServer : public AnsweringDiscoveryServer {
 public:
  AnsweringServer() : AnsweringDiscoveryServer("Shop", true, 45000, true) {}
};

QzDialogAnswer Answer(std::initializer_list<std::pair<const char*, const char*>> values, const char* hit = "bOK") {
  QzDialogAnswer answer;
  answer.hit = hit;
  for (const auto& [name, value] : values) answer.values.emplace_back(name, VString(value));
  return answer;
}

}  // namespace

TEST(ConnectDialog, TheChosenServerOrTheTypedAddressIsOpened) {
  AnsweringServer server;
  QzConnectDialogSettings settings;
  settings.discoveryPort = server.GetPort();
  settings.serviceName = server.GetServiceName();
  settings.discoveryInterface = "127.0.0.1";
  settings.discoveryMs = 60000;
  VQzScriptedDialogResponder responder;
  StDialogResponderInstaller installer(&responder);
  responder.Push(Answer({{"fTab", "2"}, {"tIPList", "1"}}));
  responder.Push(Answer({{"fTab", "2"}, {"tIPList", "1"}}));
  responder.Push(Answer({{"fTab", "3"}, {"vAddress", "10.0.0.7:19900"}, {"vBaseName", "Stock"}}));
  // The form shows both pages at once: no page named, an address typed wins over the row.
  responder.Push(Answer({{"tIPList", "1"}, {"vAddress", "10.0.0.8"}, {"vBaseName", "Depot"}, {"cTLS", "1"}}));
  responder.Push(Answer({{"fTab", "3"}, {"vAddress", "10.0.0.7"}}));  // no name: nothing chosen
  responder.Push(Answer({{"tIPList", "1"}}, "bQuit"));

  QzConnectChoice choice;
  // The record found carries no port: the server is met on the service port, not the one it
  // answered on.
  settings.servicePort = 19950;
  ASSERT_TRUE(RunConnectDialog(settings, choice));
  EXPECT_EQ(choice.publishedName, "^Shop");
  EXPECT_EQ(choice.address, "^127.0.0.1:19950");
  const QzDialogRequest& shown = responder.GetRequests().at(0);
  EXPECT_EQ(shown.form, "AssistantOpenClient");
  EXPECT_EQ(shown.Text("tIPList").ToUTF8(), "^Shop");
  EXPECT_EQ(shown.Text("tIPList3").ToUTF8(), "127.0.0.1");
  settings.servicePort = 0;  // the standard one
  ASSERT_TRUE(RunConnectDialog(settings, choice));
  EXPECT_EQ(choice.address, "^127.0.0.1:19813");

  settings.discoveryMs = 0;
  ASSERT_TRUE(RunConnectDialog(settings, choice));
  EXPECT_EQ(choice.address, "10.0.0.7:19900");
  EXPECT_EQ(choice.publishedName, "Stock");
  ASSERT_TRUE(RunConnectDialog(settings, choice));
  EXPECT_EQ(choice.address, "^10.0.0.8");
  EXPECT_EQ(choice.publishedName, "Depot");
  EXPECT_FALSE(RunConnectDialog(settings, choice));
  EXPECT_FALSE(RunConnectDialog(settings, choice));
  EXPECT_TRUE(choice.address.empty());
}

TEST(NetworkFailureDialog, NamesTheErrorAndReconnectsOnlyWhenAsked) {
  VQzScriptedDialogResponder responder;
  StDialogResponderInstaller installer(&responder);
  responder.PushHit("bretry");
  responder.PushHit("bquit");
  VError failure = MakeVError(MakeOsType('n', 'o', 'n', 'e'), 7);  // a component without texts
  EXPECT_TRUE(ShowNetworkFatalError(failure));
  EXPECT_FALSE(ShowNetworkFatalError(failure));
  EXPECT_FALSE(ShowNetworkFatalError(failure));  // nobody answers: the client quits
  const QzDialogRequest& shown = responder.GetRequests().at(0);
  EXPECT_EQ(shown.form, "alertrequest");
  EXPECT_EQ(shown.Text("mess0").ToUTF8(), NetworkFailureMessage(MakeQZRTError(-10002)));
  EXPECT_FALSE(shown.Text("mess0").IsEmpty());
}
