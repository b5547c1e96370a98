#include "app/QzDialogWindow.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>

#include "platform/fenestra/VApplication.h"
#include "platform/fenestra/VView.h"
#include "platform/fenestra/VWindow.h"
#include "platform/fundus/VSystem.h"
#include "platform/pictor/tests/PictorTestEnvironment.h"
#include "platform/winsys/VHeadlessWindowServer.h"
#include "platform/winsys/WindowServerKeys.h"

using namespace nexa;

namespace {

static auto* const gPictor = ::testing::AddGlobalTestEnvironment(new PictorTestEnvironment);

// A dialog answered by a user whose actions are played one at a time while it waits.
class QzDialogWindowTest : public ::testing::Test {
 protected:
  QzDialogWindowTest() {
    SetWindowServer(&fServer);
    VApplication::SetIdleHook([this]() -> sLONG {
      if (fActions.empty()) return -1;
      auto action = fActions.front();
      fActions.pop_front();
      action();
      return 0;
    });
  }
  ~QzDialogWindowTest() override {
    VApplication::SetIdleHook(nullptr);
    VWindowMgr::Get()->CloseAll();
    SetWindowServer(nullptr);
  }
  QzDialogAnswer Run(const QzDialogRequest& request) {
    QzWindowDialogResponder responder([this] { return !fActions.empty(); });
    return responder.Answer(request);
  }
  WindowID Front() { return VWindowMgr::Get()->GetFrontWindow().GetNativeWindow(); }
  void ClickObject(const char* name) {
    fActions.push_back([this, name] {
      VWindow front = VWindowMgr::Get()->GetFrontWindow();
      VFrame* frame = front.GetContentView()->FindFrameByName(VString(name));
      ASSERT_NE(frame, nullptr) << name;
      const VRect r = frame->GetWindowBounds();
      fServer.InjectClick(front.GetNativeWindow(), sLONG(r.GetX() + 3), sLONG(r.GetY() + 3));
    });
  }
  static QzDialogRequest AskRequest() {
    QzDialogRequest request;
    request.form = "Ask2";
    request.texts = {{"mess0", VString("Your name?")}, {"Ent0", VString("Al")}};
    request.choices = {"bOK", "bCancel"};
    request.defaultChoice = "bOK";
    return request;
  }

  VVirtualClock fClock;
  StClockInstaller fClockInstaller{&fClock};
  VHeadlessWindowServer fServer;
  std::deque<std::function<void()>> fActions;
};

TEST_F(QzDialogWindowTest, TypedTextAndTheDefaultButtonByReturn) {
  std::string title;
  fActions.push_back([&] { title = VWindowMgr::Get()->GetFrontWindow().GetTitle().ToUTF8(); });
  fActions.push_back([this] { fServer.InjectText("ice é"); });
  fActions.push_back([this] { fServer.InjectKey(kKeyBackspace, 0); });
  fActions.push_back([this] { fServer.InjectKey(kKeyReturn, 0); });
  QzDialogAnswer answer = Run(AskRequest());
  EXPECT_EQ(title, "Request");
  EXPECT_EQ(answer.hit, "bOK");
  EXPECT_FALSE(answer.cancelled);
  VString entered;
  ASSERT_TRUE(answer.Value("Ent0", entered));
  EXPECT_EQ(entered.ToUTF8(), "Alice ");
  EXPECT_FALSE(fServer.IsWindow(1));  // the dialog is gone
}

TEST_F(QzDialogWindowTest, EscapeTheCancelButtonAndTheCloseBoxCancel) {
  const std::vector<std::function<void()>> ways = {
      [this] { fActions.push_back([this] { fServer.InjectKey(kKeyEscape, 0); }); },
      [this] { ClickObject("bCancel"); },
      [this] { fActions.push_back([this] { fServer.InjectCloseRequest(Front()); }); },
  };
  for (size_t i = 0; i < ways.size(); ++i) {
    ways[i]();
    QzDialogAnswer answer = Run(AskRequest());
    EXPECT_EQ(answer.hit, "bCancel") << i;
    EXPECT_TRUE(answer.cancelled) << i;
  }
}

TEST_F(QzDialogWindowTest, TabMovesTheFocusToTheButtonsThatSpaceThenPresses) {
  fActions.push_back([this] { fServer.InjectKey(kKeyTab, 0); });  // entry -> bOK
  fActions.push_back([this] { fServer.InjectKey(kKeyTab, 0); });  // -> bCancel
  fActions.push_back([this] { fServer.InjectKey(kKeySpace, 0); });
  EXPECT_EQ(Run(AskRequest()).hit, "bCancel");
}

TEST_F(QzDialogWindowTest, WithNobodyToAskTheDefaultAnswersAtOnce) {
  QzDialogRequest alert;
  alert.form = "attention";
  alert.texts = {{"mess0", VString("Saved.")}, {"mess1", VString()}};
  alert.choices = {"bOK"};
  alert.defaultChoice = "bOK";
  std::vector<std::string> shown;
  VWindowMgr::Get()->SetWindowListeners([&shown](VWindow& w) { shown.push_back(w.GetTitle().ToUTF8()); }, nullptr);
  QzDialogAnswer answer = Run(alert);
  VWindowMgr::Get()->SetWindowListeners(nullptr, nullptr);
  EXPECT_EQ(answer.hit, "");  // the default choice
  EXPECT_FALSE(answer.cancelled);
  EXPECT_EQ(shown, (std::vector<std::string>{"Alert"}));  // shown all the same, for snapshots
}

TEST_F(QzDialogWindowTest, AButtonClickedByNameAnswersItsChoice) {
  QzDialogRequest request;
  request.form = "ChooseDataFile";
  request.texts = {{"structure_file", VString("/a/b.QZB")}, {"path", VString("/a/b.QZD")}};
  request.choices = {"bOpen", "bCreate", "bCancel"};
  request.defaultChoice = "bCreate";
  ClickObject("bOpen");
  EXPECT_EQ(Run(request).hit, "bOpen");
}

}  // namespace
