// A plug-in has the user choose a server in the server connection dialog, headless: a server
// whose address does not open is asked again, and the address of the one that opens is answered.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "app/QzConnectDialog.h"
#include "app/QzPluginAppServices.h"
#include "app/base/VQzDialogResponder.h"
#include "plugins/host/PluginHostAppServices.h"
#include "plugins/host/PluginHostCallbacks.h"

using namespace nexa;

namespace {

// A socket on a loopback port of its own, listening or not.
class LoopbackPort {
 public:
  explicit LoopbackPort(bool listening) {
    fSocket = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (bind(fSocket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        getsockname(fSocket, reinterpret_cast<sockaddr*>(&address), &size) != 0 || (listening && listen(fSocket, 4) != 0))
      ADD_FAILURE() << "no loopback port";
    fPort = ntohs(address.sin_port);
  }
  ~LoopbackPort() { close(fSocket); }
  std::string Address() const { return "127.0.0.1:" + std::to_string(fPort); }

 private:
  int fSocket = -1;
  int fPort = 0;
};

QzDialogAnswer Typed(const std::string& address, const char* name, const char* hit = "bOK") {
  QzDialogAnswer answer;
  answer.hit = hit;
  answer.values = {{"fTab", VString("3")}, {"vAddress", VString(address.c_str())}, {"vBaseName", VString(name)}};
  return answer;
}

class PluginServerChoice : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallPluginAppServices();
    QzConnectDialogSettings settings;
    settings.discoveryInterface = "127.0.0.1";
    settings.discoveryMs = 0;
    SetPluginConnectDialogSettings(settings);
  }
  void TearDown() override {
    SetPluginConnectDialogSettings(QzConnectDialogSettings());
    SetHostApplicationServices(nullptr);
  }
  static std::string NameOf(const QzHostCallBlock& b) { return reinterpret_cast<const char*>(b.name); }
};

TEST_F(PluginServerChoice, AServerWhoseAddressDoesNotOpenIsAskedAgain) {
  LoopbackPort open(true), shut(false);
  VQzScriptedDialogResponder responder;
  StDialogResponderInstaller installer(&responder);
  responder.Push(Typed(shut.Address(), "Nobody"));
  responder.Push(Typed(open.Address(), "Shop"));
  QzHostCallBlock b{};
  PluginHostCallback(-552, &b);
  EXPECT_EQ(b.error, 0);
  EXPECT_EQ(NameOf(b), "Shop");
  ASSERT_NE(b.handle, nullptr);
  EXPECT_EQ(std::string(static_cast<const char*>(b.handle)), open.Address());
  EXPECT_EQ(responder.GetRequests().size(), 2u);
  EXPECT_EQ(responder.GetRequests().front().form, "AssistantOpenClient");
}

TEST_F(PluginServerChoice, ACancelAnswersNoAddressAndTheLastServerPicked) {
  LoopbackPort shut(false);
  VQzScriptedDialogResponder responder;
  StDialogResponderInstaller installer(&responder);
  responder.Push(Typed(shut.Address(), "Nobody"));
  responder.Push(Typed("", "", "bQuit"));
  QzHostCallBlock b{};
  b.handle = &b;
  PluginHostCallback(-552, &b);
  EXPECT_EQ(b.error, 0);
  EXPECT_EQ(b.handle, nullptr);
  EXPECT_EQ(NameOf(b), "Nobody");
}

}  // namespace
