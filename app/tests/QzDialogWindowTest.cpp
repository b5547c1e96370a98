#include "app/QzDialogWindow.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "app/base/taskuser.h"
#include "platform/fenestra/VApplication.h"
#include "platform/fenestra/VColorPanel.h"
#include "platform/fenestra/VDialogControls.h"
#include "platform/fenestra/tests/FenestraTestSupport.h"
#include "platform/fenestra/VView.h"
#include "platform/fenestra/VWindow.h"
#include "platform/fundus/VSystem.h"
#include "platform/pictor/tests/PictorTestEnvironment.h"
#include "platform/winsys/VHeadlessWindowServer.h"
#include "platform/winsys/WindowServerKeys.h"

using namespace nexa;

namespace {

// A dialog answered by a user whose actions are played one at a time while it waits.
class QzDialogWindowTest : public ::testing::Test {
 protected:
  QzDialogWindowTest() { SetWindowServer(&fServer); }
  ~QzDialogWindowTest() override {
    VWindowMgr::Get()->CloseAll();
    SetWindowServer(nullptr);
  }
  QzDialogAnswer Run(const QzDialogRequest& request) {
    QzWindowDialogResponder responder([this] { return !fUser.IsEmpty(); });
    return responder.Answer(request);
  }
  WindowID Front() { return VWindowMgr::Get()->GetFrontWindow().GetNativeWindow(); }
  void ClickObject(const char* name) {
    fUser.Then([this, name] {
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
  QueuedUserActions fUser;
};

TEST_F(QzDialogWindowTest, TypedTextAndTheDefaultButtonByReturn) {
  std::string title;
  fUser.Then([&] { title = VWindowMgr::Get()->GetFrontWindow().GetTitle().ToUTF8(); });
  fUser.Then([this] { fServer.InjectText("ice é"); });
  fUser.Then([this] { fServer.InjectKey(kKeyBackspace, 0); });
  fUser.Then([this] { fServer.InjectKey(kKeyReturn, 0); });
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
      [this] { fUser.Then([this] { fServer.InjectKey(kKeyEscape, 0); }); },
      [this] { ClickObject("bCancel"); },
      [this] { fUser.Then([this] { fServer.InjectCloseRequest(Front()); }); },
  };
  for (size_t i = 0; i < ways.size(); ++i) {
    ways[i]();
    QzDialogAnswer answer = Run(AskRequest());
    EXPECT_EQ(answer.hit, "bCancel") << i;
    EXPECT_TRUE(answer.cancelled) << i;
  }
}

TEST_F(QzDialogWindowTest, TabMovesTheFocusToTheButtonsThatSpaceThenPresses) {
  fUser.Then([this] { fServer.InjectKey(kKeyTab, 0); });  // entry -> bOK
  fUser.Then([this] { fServer.InjectKey(kKeyTab, 0); });  // -> bCancel
  fUser.Then([this] { fServer.InjectKey(kKeySpace, 0); });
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

TEST_F(QzDialogWindowTest, AProcessAskedToStopTakesTheCancelChoiceNotTheDefault) {
  taskuser user(false, VString("Deleter"), 1, 0);
  user.SetAbortRequested(true);
  SetCurrentTaskUser(&user);
  QzDialogAnswer confirm = Run(AskRequest());
  QzDialogRequest alert = AskRequest();
  alert.choices = {"bOK"};  // nothing to cancel with: the default
  QzDialogAnswer ok = Run(alert);
  SetCurrentTaskUser(nullptr);
  EXPECT_EQ(confirm.hit, "bCancel");
  EXPECT_TRUE(confirm.cancelled);
  EXPECT_EQ(ok.hit, "");
  EXPECT_FALSE(ok.cancelled);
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

// The runtime error dialog's four buttons all stand inside its window, which says what it is.
TEST_F(QzDialogWindowTest, TheRuntimeErrorDialogHoldsAllItsButtonsUnderItsTitle) {
  QzDialogRequest request;
  request.form = "s_mess";
  request.texts = {{"Mess1", VString("The operator cannot combine these values.")}, {"Mes_C_mess1", VString("$a:=1+\"b\"")}};
  request.choices = {"bAbort", "bTrace", "bEdit", "bContinue"};
  request.defaultChoice = "bAbort";
  std::string title;
  GReal width = 0, left = -1;
  fUser.Then([&] {
    VWindow front = VWindowMgr::Get()->GetFrontWindow();
    title = front.GetTitle().ToUTF8();
    width = front.GetContentView()->GetWindowBounds().GetWidth();
    left = width;
    for (const char* name : {"bAbort", "bTrace", "bEdit", "bContinue"}) {
      VFrame* frame = front.GetContentView()->FindFrameByName(VString(name));
      ASSERT_NE(frame, nullptr) << name;
      left = std::min(left, frame->GetWindowBounds().GetX());
      EXPECT_LE(frame->GetWindowBounds().GetRight(), width) << name;
    }
  });
  ClickObject("bContinue");
  EXPECT_EQ(Run(request).hit, "bContinue");
  EXPECT_EQ(title, "Runtime error");
  EXPECT_GT(left, 0);
}

}  // namespace

namespace {

// The runtime's document and folder requests show the toolkit's file dialogs.
TEST_F(QzDialogWindowTest, FileRequestsAreAnsweredByTheFileDialogs) {
  const std::string root = PictorTempFolder();
  {
    std::ofstream(root + "/a.txt") << "a";
  }
  std::filesystem::create_directory(root + "/sub");
  struct Case {
    const char* form;
    const char* kind;
    const char* typed;  // then Return
    std::string path;   // the answer; empty: cancelled
  } cases[] = {
      {"file_dialog", "open", "a.txt", root + "/a.txt"},
      {"file_dialog", "save", "b.txt", root + "/b.txt"},
      {"file_dialog", "open", nullptr, ""},  // Escape
      {"folder_dialog", "open", "sub", root + "/sub/"},
  };
  for (const Case& c : cases) {
    QzDialogRequest request;
    request.form = c.form;
    request.texts = {{"folder", VString(root.c_str())}, {"name", VString()}, {"types", VString("txt")},
                     {"prompt", VString("Which?")}, {"kind", VString(c.kind)}};
    request.choices = {"ok", "cancel"};
    request.defaultChoice = "cancel";
    std::string title;
    fUser.Then([&] { title = VWindowMgr::Get()->GetFrontWindow().GetTitle().ToUTF8(); });
    if (c.typed) fUser.Then([this, &c] { fServer.InjectText(c.typed); });
    fUser.Then([this, &c] { fServer.InjectKey(c.typed ? kKeyReturn : kKeyEscape, 0); });
    QzDialogAnswer answer = Run(request);
    EXPECT_EQ(title, std::string(c.form) == "folder_dialog" ? "Choose a folder" : std::string(c.kind) == "save" ? "Save" : "Open");
    VString path;
    EXPECT_EQ(answer.Value("path", path) ? path.ToUTF8() : std::string(), c.path) << c.form << " " << c.kind;
    EXPECT_EQ(answer.hit, c.path.empty() ? "cancel" : "ok");
    EXPECT_EQ(answer.cancelled, c.path.empty());
  }
  std::filesystem::remove_all(root);
}

}  // namespace

namespace {

// The colour requests of the language show the colour panel, modally, on the colour given.
TEST_F(QzDialogWindowTest, ColourRequestsAreAnsweredByTheColourPanel) {
  struct Case {
    bool pickFirstSwatch;  // else Escape
    const char* answer;    // empty: cancelled
  } cases[] = {{true, nullptr}, {false, ""}};
  for (const Case& c : cases) {
    QzDialogRequest request;
    request.form = "color_dialog";
    request.texts = {{"color", VString("#FF8000")}, {"title", VString("Pick one")}};
    request.choices = {"ok", "cancel"};
    request.defaultChoice = "cancel";
    std::string title, shownHex;
    fUser.Then([&] {
      VWindow front = VWindowMgr::Get()->GetFrontWindow();
      title = front.GetTitle().ToUTF8();
      auto* hex = dynamic_cast<VDialogEntry*>(front.GetContentView()->FindFrameByName(VString("hex")));
      if (hex) shownHex = hex->GetText().ToUTF8();
    });
    if (c.pickFirstSwatch) {
      ClickObject("swatches");
      fUser.Then([this] { fServer.InjectKey(kKeyReturn, 0); });
    } else {
      fUser.Then([this] { fServer.InjectKey(kKeyEscape, 0); });
    }
    QzDialogAnswer answer = Run(request);
    EXPECT_EQ(title, "Pick one");
    EXPECT_EQ(shownHex, "#FF8000");
    VString color;
    const bool has = answer.Value("color", color);
    if (c.pickFirstSwatch) {
      EXPECT_EQ(answer.hit, "ok");
      ASSERT_TRUE(has);
      EXPECT_EQ(color.ToUTF8(), VColorPanel::FormatHex(VColorPanel::GetSwatchColor(0)).ToUTF8());
    } else {
      EXPECT_EQ(answer.hit, "cancel");
      EXPECT_TRUE(answer.cancelled);
      EXPECT_FALSE(has);
    }
  }
}

}  // namespace
