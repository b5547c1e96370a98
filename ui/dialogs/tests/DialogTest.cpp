// Dialogs driven by code as the program's dialogs are: a form of a real database shown in a window
// of a headless window server, acted on by injected keys, or answered by the scripted responder
// when nobody is at the screen.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/base/VQzDialogResponder.h"
#include "app/base/taskuser.h"
#include "database/VQzDatabase.h"
#include "forms/VFormContext.h"
#include "forms/input/DialQzRec.h"
#include "forms/input/FormMenus.h"
#include "platform/fenestra/VApplication.h"
#include "platform/fenestra/VWindow.h"
#include "forms/input/tests/FormSessionFixture.h"
#include "forms/saisierec.h"
#include "language/interpreter/VDBLanguageContext.h"
#include "language/interpreter/calcblock.h"
#include "platform/pictor/tests/PictorTestEnvironment.h"
#include "platform/winsys/WindowServerKeys.h"
#include "runtime/VQzLegacyGlobals.h"
#include "ui/DesignCommands.h"
#include "ui/DesignMenus.h"
#include "ui/FormMenuBars.h"
#include "ui/dialogs/DataFileDialog.h"
#include "ui/dialogs/UserModeSupport.h"
#include "commands/tests/CommandTestSupport.h"
#include "ui/dialogs/VQzDialog.h"
#include "forms/VPrintingFormContext.h"
#include "forms/objects/controls/VFormObject_Picture.h"
#include "forms/saisierec.h"
#include "platform/pictor/VDrawSurface.h"
#include "forms/objects/controls/VPictureViewer.h"
#include "platform/pictor/VGraphicContext.h"
#include "platform/pictor/VPicture.h"
#include "platform/pictor/VPictureData.h"

using namespace nexa;

namespace {

constexpr uLONG kAboutTag = 0x41424F55;        // ABOU
constexpr uLONG kPreferencesTag = 0x50524546;  // PREF

const char* kDialogStructure = R"(<base name="Dialogs" uuid="5A1E0C0DE0000000000000000000D1A1">
  <table name="Person"><field name="name" type="10" limiting_length="40"/></table>
</base>)";

// Three pages; the name entry and the two buttons show on every page.
const char* kStepsForm = R"({"name": "Steps", "events": ["load"],
  "everyPage": [
    {"class": "variable", "name": "vName", "rect": [10, 10, 30, 200], "variable": "vName", "type": "alpha"},
    {"class": "defaultButton", "name": "bOK", "rect": [150, 10, 170, 90], "variable": "bOK", "title": "OK",
     "action": "accept"},
    {"class": "button", "name": "bCancel", "rect": [150, 100, 170, 190], "variable": "bCancel",
     "title": "Cancel", "action": "cancel"}],
  "pages": [
    {"objects": [{"class": "text", "name": "One", "rect": [50, 10, 70, 200], "text": "One"}]},
    {"objects": [{"class": "text", "name": "Two", "rect": [50, 10, 70, 200], "text": "Two"}]},
    {"objects": [{"class": "text", "name": "Three", "rect": [50, 10, 70, 200], "text": "Three"}]}]})";

// A count raised by a plain button that leaves the form open.
const char* kCounterForm = R"({"name": "Counter",
  "pages": [{"objects": [
    {"class": "variable", "name": "vCount", "rect": [10, 10, 30, 100], "variable": "vCount", "type": "longint"},
    {"class": "variable", "name": "vRate", "rect": [40, 10, 60, 100], "variable": "vRate", "type": "real"},
    {"class": "button", "name": "bMore", "rect": [70, 10, 90, 90], "variable": "bMore", "title": "More"},
    {"class": "defaultButton", "name": "bOK", "rect": [150, 10, 170, 90], "variable": "bOK", "title": "OK",
     "action": "accept"},
    {"class": "button", "name": "bCancel", "rect": [150, 100, 170, 190], "variable": "bCancel",
     "title": "Cancel", "action": "cancel"}]}]})";

// A form whose code counts the outside calls it gets and brings a typed text into its variable.
const char* kOutsideForm = R"({"name": "Outside", "events": ["outsideCall"],
  "pages": [{"objects": [
    {"class": "variable", "name": "vTyped", "rect": [10, 10, 30, 200], "variable": "vTyped", "type": "alpha"}]}]})";
const char* kOutsideMethod = "If (Form event code=10)\n  vCalls:=vCalls+1\n  vKept:=vTyped\nEnd if\n";

// Notes every call it gets; refuses the first accept when asked.
class LoggingDelegate : public IQzDialogDelegate {
 public:
  std::vector<std::string> log;
  int refuseAccepts = 0;
  void DialogCreated(VQzDialog*) override { log.push_back("Created"); }
  void DialogOpened(VQzDialog*) override { log.push_back("Opened"); }
  void DialogClosing(VQzDialog*) override { log.push_back("Closing"); }
  void DialogClosed(VQzDialog*) override { log.push_back("Closed"); }
  void DialogDestroyed(VQzDialog*) override { log.push_back("Destroyed"); }
  void PageShown(VQzDialog*, sLONG page) override { log.push_back("PageShown(" + std::to_string(page) + ")"); }
  void PageHiding(VQzDialog*, sLONG page) override { log.push_back("PageHiding(" + std::to_string(page) + ")"); }
  bool CanAccept(VQzDialog*) override {
    log.push_back("CanAccept");
    return refuseAccepts-- <= 0;
  }
  bool CanCancel(VQzDialog*) override {
    log.push_back("CanCancel");
    return true;
  }
  void DialogAccepted(VQzDialog*) override { log.push_back("Accepted"); }
  void DialogCancelled(VQzDialog*) override { log.push_back("Cancelled"); }
  void ObjectClicked(VQzDialog*, sLONG, const VString& name) override { log.push_back("Clicked " + name.ToUTF8()); }
};

// A picture shown from a variable.
const char* kBadgeForm = R"({"name": "Badge",
  "pages": [{"objects": [
    {"class": "variable", "name": "vBadge", "rect": [10, 10, 110, 210], "variable": "vBadge", "type": "picture"}]}]})";

VPicture Filled(sLONG w, sLONG h) {
  auto gc = VRefPtr<VGraphicContext>::Adopt(VGraphicContext::CreateBitmapGraphicContext(w, h));
  gc->SetFillColor(VColor(0, 0, 255));
  gc->FillRect(VRect(0, 0, w, h));
  gc->Flush();
  auto data = VRefPtr<VPictureData>::Adopt(VPictureData_Bitmap::CreateFromSurface(gc->GetDrawSurface()));
  return VPicture(data.Get());
}

// A form of the program's own dialogs, read from their sources.
std::string ProgramDialogFormSource(const char* name) {
  std::ifstream in(std::string(QzTestSourceFolder()) + "/app/Resources/Dialogs/forms/" + name + ".json");
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class Dialogs : public FormSessionTest {
 protected:
  void SetUp() override {
    OpenSession(kDialogStructure, {{"forms/Steps.json", kStepsForm},
                             {"forms/Counter.json", kCounterForm},
                             {"forms/Badge.json", kBadgeForm},
                             {"forms/Outside.json", kOutsideForm},
                             {"forms/Outside.txt", kOutsideMethod},
                             {"forms/OpenDatabase.json", ProgramDialogFormSource("OpenDatabase")}});
  }
  void TearDown() override { CloseSession(); }
  std::vector<std::string> Without(const std::vector<std::string>& log, const std::string& prefix) {
    std::vector<std::string> kept;
    for (const auto& line : log)
      if (line.rfind(prefix, 0) != 0) kept.push_back(line);
    return kept;
  }
};

TEST_F(Dialogs, TheDelegateHearsTheLifeOfADialogInOrder) {
  LoggingDelegate delegate;
  delegate.refuseAccepts = 1;
  VQzDialog* dialog = NewDialogFromForm(db->Database(), VString("Steps"), &delegate, false);
  ASSERT_NE(dialog, nullptr);
  EXPECT_FALSE(dialog->IsVisible());
  dialog->SetTextVariable(VString("vName"), VString("Ada"));
  ASSERT_TRUE(dialog->OpenWindow(1, 0));
  EXPECT_TRUE(dialog->IsVisible());
  EXPECT_TRUE(dialog->OpenWindow(1, 0));  // a second opening only brings it forward
  dialog->GotoPage(2);
  dialog->GotoPage(3);
  EXPECT_EQ(dialog->GetCurrentPage(), 3);
  // Enter accepts: the first accept is refused and the dialog runs on; the second is taken.
  actions.push_back([&] { server.InjectKey(kKeyEnter, 0); });
  actions.push_back([&] { server.InjectKey(kKeyEnter, 0); });
  dialog->RunModalLoop();
  EXPECT_TRUE(dialog->IsAccepted());
  VString name;
  dialog->GetTextVariable(VString("vName"), name);
  EXPECT_EQ(name.ToUTF8(), "Ada");
  dialog->Close();
  dialog->Release();
  EXPECT_EQ(Without(delegate.log, "Clicked"),
            (std::vector<std::string>{"Created", "PageShown(0)", "Opened", "PageHiding(2)", "PageShown(1)",
                                      "PageHiding(3)", "PageShown(2)", "CanAccept", "CanAccept", "Closing",
                                      "PageHiding(0)", "Accepted", "Closed", "Destroyed"}));
}

TEST_F(Dialogs, AClosedDialogCountsAsAcceptedAndTheCancelButtonCancels) {
  for (bool cancel : {false, true}) {
    LoggingDelegate delegate;
    VQzDialog* dialog = NewDialogFromForm(db->Database(), VString("Steps"), &delegate, false);
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(dialog->OpenWindow(0, 0));
    if (cancel) {
      actions.push_back([&] { server.InjectKey(kKeyEscape, 0); });
      dialog->RunModalLoop();
      EXPECT_TRUE(dialog->IsCancelled());
    }
    VQzDialog::CloseAndReleaseDialog(&dialog);
    EXPECT_EQ(dialog, nullptr);
    const std::vector<std::string> tail(delegate.log.end() - 4, delegate.log.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"PageHiding(0)", cancel ? "Cancelled" : "Accepted", "Closed",
                                              "Destroyed"}))
        << cancel;
  }
}

// A dialog left open (no loop of its own) draws what its window's events change: the text typed
// into its focused entry shows at once, as in a modal dialog.
TEST_F(Dialogs, ADialogLeftOpenDrawsTheTextTypedIntoItsEntry) {
  LoggingDelegate delegate;
  VQzDialog* dialog = NewDialogFromForm(db->Database(), VString("Steps"), &delegate, false);
  ASSERT_NE(dialog, nullptr);
  ASSERT_TRUE(dialog->OpenWindow(0, 0));
  while (VApplication::ProcessWindowEvents(0)) {
  }
  VWindow window = dialog->GetWindow();
  ASSERT_FALSE(window.IsNull());
  // The dark pixels of the entry's box (10..30 down, 10..200 across, within its frame).
  auto inkInEntry = [&window] {
    sLONG dark = 0;
    for (sLONG y = 14; y < 27; ++y)
      for (sLONG x = 14; x < 196; ++x) {
        const VColor c = window.GetBackSurface()->GetPixelColor(x, y);
        if (c.GetRed() < 100 && c.GetGreen() < 100 && c.GetBlue() < 100) ++dark;
      }
    return dark;
  };
  const sLONG before = inkInEntry();
  server.InjectText("Grace Hopper");
  while (VApplication::ProcessWindowEvents(0)) {
  }
  EXPECT_GT(inkInEntry(), before + 40) << "the typed text is not drawn";
  VQzDialog::CloseAndReleaseDialog(&dialog);
}

// The entry that takes the focus as the form loads shows the value its variable was given before
// the window opened (the data file dialog's proposed path showed blank), and one given later;
// once the user has typed, the typing stays.
TEST_F(Dialogs, TheFocusedEntryShowsTheValueGivenToItsVariableUnlessTheUserTyped) {
  VQzDialog* dialog = NewDialogFromForm(db->Database(), VString("Steps"), nullptr, false);
  ASSERT_NE(dialog, nullptr);
  dialog->SetTextVariable(VString("vName"), VString("Ada Lovelace"));
  dialog->MarkVariablesChanged();
  ASSERT_TRUE(dialog->OpenWindow(0, 0));
  while (VApplication::ProcessWindowEvents(0)) {
  }
  VFormObject* entry = dialog->FindObject(VString("vName"));
  ASSERT_NE(entry, nullptr);
  auto shown = [&] {
    VString text;
    entry->GetText(text, false);
    return text.ToUTF8();
  };
  VWindow window = dialog->GetWindow();
  ASSERT_FALSE(window.IsNull());
  sLONG dark = 0;
  for (sLONG y = 14; y < 27; ++y)
    for (sLONG x = 14; x < 196; ++x) {
      const VColor c = window.GetBackSurface()->GetPixelColor(x, y);
      if (c.GetRed() < 100 && c.GetGreen() < 100 && c.GetBlue() < 100) ++dark;
    }
  EXPECT_GT(dark, 40) << "the value is not drawn";
  EXPECT_EQ(shown(), "Ada Lovelace");
  dialog->SetTextVariable(VString("vName"), VString("Grace"));
  dialog->MarkVariablesChanged();
  dialog->RefreshIfChanged();
  EXPECT_EQ(shown(), "Grace");
  server.InjectText("Anita");
  while (VApplication::ProcessWindowEvents(0)) {
  }
  dialog->SetTextVariable(VString("vName"), VString("Lost"));
  dialog->MarkVariablesChanged();
  dialog->RefreshIfChanged();
  EXPECT_EQ(shown(), "Anita") << "what the user typed is kept";
  VQzDialog::CloseAndReleaseDialog(&dialog);
}

TEST_F(Dialogs, NobodyAtTheScreenTheResponderAnswersAndItsRefusedAnswerIsAskedAgain) {
  present = false;
  VQzScriptedDialogResponder responder;
  StDialogResponderInstaller installer(&responder);
  QzDialogAnswer first;
  first.hit = "bOK";
  first.values = {{"vName", VString("Grace")}};
  responder.Push(first);
  responder.PushHit("bOK");
  LoggingDelegate delegate;
  delegate.refuseAccepts = 1;
  VQzDialog* dialog = NewDialogFromForm(db->Database(), VString("Steps"), &delegate, false);
  ASSERT_NE(dialog, nullptr);
  dialog->SetTextVariable(VString("vName"), VString("Ada"));
  dialog->OpenWindow(1, 0);
  dialog->RunModalLoop();
  EXPECT_TRUE(dialog->IsAccepted());
  VString name;
  dialog->GetTextVariable(VString("vName"), name);
  EXPECT_EQ(name.ToUTF8(), "Grace");
  ASSERT_EQ(responder.GetRequests().size(), 2u);
  EXPECT_EQ(responder.GetRequests()[0].form, "Steps");
  EXPECT_EQ(responder.GetRequests()[0].Text("vName").ToUTF8(), "Ada");
  EXPECT_EQ(responder.GetRequests()[0].defaultChoice, "bCancel");
  VQzDialog::CloseAndReleaseDialog(&dialog);
  // With its script used up the responder answers the default: the dialog ends cancelled.
  dialog = NewDialogFromForm(db->Database(), VString("Steps"), nullptr, false);
  ASSERT_NE(dialog, nullptr);
  dialog->RunModalLoop();
  EXPECT_TRUE(dialog->IsCancelled());
  VQzDialog::CloseAndReleaseDialog(&dialog);
}

TEST_F(Dialogs, NobodyAtTheScreenAPlainButtonRunsAndTheFormStaysWithItsNumbersShown) {
  present = false;
  VQzScriptedDialogResponder responder;
  StDialogResponderInstaller installer(&responder);
  // More clicks than the refused ends a headless dialog takes: clicks are no refusals.
  constexpr int kClicks = 20;
  for (int i = 0; i < kClicks; ++i) responder.PushHit("bMore");
  responder.PushHit("bOK");
  struct Raising : LoggingDelegate {
    void ObjectClicked(VQzDialog* d, sLONG number, const VString& name) override {
      LoggingDelegate::ObjectClicked(d, number, name);
      if (name.EqualToString(VString("bMore")))
        d->SetLongVariable(VString("vCount"), d->GetLongVariable(VString("vCount")) + 1);
    }
  } delegate;
  VQzDialog* dialog = NewDialogFromForm(db->Database(), VString("Counter"), &delegate, false);
  ASSERT_NE(dialog, nullptr);
  dialog->SetLongVariable(VString("vCount"), 41);
  dialog->SetRealVariable(VString("vRate"), 2.5);
  dialog->OpenWindow(1, 0);
  dialog->RunModalLoop();
  EXPECT_TRUE(dialog->IsAccepted());
  EXPECT_EQ(dialog->GetLongVariable(VString("vCount")), 41 + kClicks);
  const auto& requests = responder.GetRequests();
  ASSERT_EQ(requests.size(), size_t(kClicks + 1));
  for (size_t i = 0; i < requests.size(); ++i) {
    EXPECT_EQ(requests[i].Text("vCount").ToUTF8(), std::to_string(41 + i));
    EXPECT_EQ(requests[i].Text("vRate").ToUTF8(), "2.5");
  }
  EXPECT_NE(std::find(requests[0].choices.begin(), requests[0].choices.end(), "bMore"), requests[0].choices.end());
  // Only the accepting button asked whether the form may end.
  std::vector<std::string> expected{"Created"};
  expected.insert(expected.end(), kClicks, "Clicked bMore");
  expected.insert(expected.end(), {"Clicked bOK", "CanAccept"});
  EXPECT_EQ(Without(Without(delegate.log, "Page"), "Opened"), expected);
  VQzDialog::CloseAndReleaseDialog(&dialog);
}

// A delegate that ends the dialog on a click of a plain button ends its modal loop there.
TEST_F(Dialogs, ADelegateAcceptingOnAClickEndsTheModalLoop) {
  struct Accepting : LoggingDelegate {
    void ObjectClicked(VQzDialog* d, sLONG number, const VString& name) override {
      LoggingDelegate::ObjectClicked(d, number, name);
      if (name.EqualToString(VString("bMore"))) d->Accept();
    }
  } delegate;
  VQzDialog* dialog = NewDialogFromForm(db->Database(), VString("Counter"), &delegate, false);
  ASSERT_NE(dialog, nullptr);
  ASSERT_TRUE(dialog->OpenWindow(1, 0));
  // bMore lies at [70, 10, 90, 90] (top, left, bottom, right).
  actions.push_back([this] {
    server.InjectMouseButton(Front(), 40, 80, 1, true, 0);
    server.InjectMouseButton(Front(), 40, 80, 1, false, 0);
  });
  // Were the click's answer lost, the loop would wait on: the user then cancels.
  actions.push_back([this] { server.InjectKey(kKeyEscape, 0); });
  dialog->RunModalLoop();
  EXPECT_TRUE(dialog->IsAccepted());
  EXPECT_NE(std::find(delegate.log.begin(), delegate.log.end(), "Clicked bMore"), delegate.log.end());
  VQzDialog::CloseAndReleaseDialog(&dialog);
}

// A delegate refusing an accept with an alert runs events meanwhile: they do not ask it again.
TEST_F(Dialogs, ARefusalShownInAnAlertIsAskedOncePerAccept) {
  struct Alerting : LoggingDelegate {
    bool CanAccept(VQzDialog* d) override {
      const bool answer = LoggingDelegate::CanAccept(d);
      if (!answer) d->AfterModelessEvent(nullptr);  // the alert's events pass by the dialog
      return answer;
    }
  } delegate;
  delegate.refuseAccepts = 1;
  VQzDialog* dialog = NewDialogFromForm(db->Database(), VString("Steps"), &delegate, false);
  ASSERT_NE(dialog, nullptr);
  ASSERT_TRUE(dialog->OpenWindow(1, 0));
  actions.push_back([&] { server.InjectKey(kKeyEnter, 0); });
  actions.push_back([&] { server.InjectKey(kKeyEnter, 0); });
  dialog->RunModalLoop();
  EXPECT_TRUE(dialog->IsAccepted());
  EXPECT_EQ(std::count(delegate.log.begin(), delegate.log.end(), "CanAccept"), 2);
  VQzDialog::CloseAndReleaseDialog(&dialog);
}

TEST_F(Dialogs, AMenuChoiceTheDelegateLeavesRunsTheActionOfItsBuiltInCommand) {
  LoggingDelegate delegate;
  VQzDialog* dialog = NewDialogFromForm(db->Database(), VString("Steps"), &delegate, false);
  ASSERT_NE(dialog, nullptr);
  // Copy (item 5 of the Edit menu) has an action to post; item 27 of a menu that is no built-in
  // one names none (its item number is no standard action), and skipStandard runs nothing.
  EXPECT_TRUE(dialog->HandleMenuSelection(MakeMenuCommand(1500, 5), false));
  EXPECT_FALSE(dialog->HandleMenuSelection(MakeMenuCommand(2, 27), false));
  EXPECT_FALSE(dialog->HandleMenuSelection(MakeMenuCommand(1500, 5), true));
  dialog->Release();
}

// The window's menu choices go through its controller to the dialog's menu handling, and the
// application's commands the focus object leaves to the delegate's command handling.
TEST_F(Dialogs, TheWindowsMenuChoicesAndCommandsReachTheDelegateThroughItsController) {
  struct Routed : LoggingDelegate {
    bool HandleMenuSelection(VQzDialog*, sWORD menu, sWORD item) override {
      log.push_back("Menu " + std::to_string(menu) + "/" + std::to_string(item));
      return menu == 289;
    }
    bool HandleCommand(VQzDialog*, uLONG command, sLONG value1, sLONG) override {
      log.push_back("Command " + std::to_string(command) + " " + std::to_string(value1));
      return command == QzCode("UNDO");
    }
    bool DoCut(VQzDialog*, VFormObject* focus) override {
      log.push_back(focus ? "Cut focus" : "Cut");
      return true;
    }
    bool DoClear(VQzDialog*, VFormObject*) override {
      log.push_back("Clear");
      return false;
    }
  } delegate;
  InstallFormMenus();  // the program's menus, as at start-up
  struct Uninstall {
    ~Uninstall() { SetFormMenuServices(FormMenuServices()); }
  } uninstall;
  VQzDialog* dialog = NewDialogFromForm(db->Database(), VString("Steps"), &delegate, false);
  ASSERT_NE(dialog, nullptr);
  ASSERT_TRUE(dialog->OpenWindow(0, 8));
  saisierec* controller = dialog->GetFormController();
  ASSERT_NE(controller, nullptr);
  auto logged = [&](const std::string& line) {
    return std::find(delegate.log.begin(), delegate.log.end(), line) != delegate.log.end();
  };
  EXPECT_TRUE(controller->HandleFormMenuChoice(MakeMenuCommand(289, 11), true));
  EXPECT_TRUE(logged("Menu 289/11"));
  // Left by the delegate, a choice whose item the process's bars do not hold is not taken.
  EXPECT_FALSE(controller->HandleFormMenuChoice(MakeMenuCommand(288, 2), true));
  EXPECT_TRUE(logged("Menu 288/2"));
  // The focus object takes the edit commands first; without one, Undo is the delegate's and Redo
  // is taken by none.
  VObjectRecord* focus = controller->GetCurrentObject();
  ASSERT_NE(focus, nullptr);
  EXPECT_TRUE(controller->HandleCommandEvent(QzCode("UNDO"), 7, 0));
  EXPECT_FALSE(logged("Command " + std::to_string(QzCode("UNDO")) + " 7"));
  controller->SetCurrentObject(nullptr);
  EXPECT_TRUE(controller->HandleCommandEvent(QzCode("UNDO"), 7, 0));
  EXPECT_TRUE(logged("Command " + std::to_string(QzCode("UNDO")) + " 7"));
  EXPECT_FALSE(controller->HandleCommandEvent(QzCode("REDO"), 0, 0));
  // A cut or clear nobody else took is the delegate's own cut or clear.
  EXPECT_TRUE(controller->HandleCommandEvent(QzCode("CUT "), 0, 0));
  EXPECT_TRUE(logged("Cut"));
  EXPECT_FALSE(controller->HandleCommandEvent(QzCode("CLER"), 0, 0));
  EXPECT_TRUE(logged("Clear"));
  EXPECT_FALSE(controller->HandleCommandEvent(QzCode("PAST"), 0, 0)) << "the delegate does not paste";
  // Its key equivalent without a menu bar is the same command.
  delegate.log.clear();
  ASSERT_TRUE(server.InjectKey('Z', kWSModControl));
  for (int i = 0; i < 4 && VApplication::ProcessWindowEvents(0); ++i) {
  }
  EXPECT_TRUE(logged("Command " + std::to_string(QzCode("UNDO")) + " 0"));
  dialog->Cancel();
  VQzDialog::CloseAndReleaseDialog(&dialog);
}

TEST_F(Dialogs, ObjectsAreReachedByNameAndUnknownFormsGiveNoDialog) {
  EXPECT_EQ(NewDialogFromForm(db->Database(), VString("Nothing"), nullptr, false), nullptr);
  // skipHost looks only in the sub-databases.
  EXPECT_EQ(NewDialogFromForm(db->Database(), VString("Steps"), nullptr, true), nullptr);
  VQzDialog* dialog = NewDialogFromForm(db->Database(), VString("Steps"), nullptr, false);
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(dialog->IsObjectVisible(VString("bCancel"), false));
  dialog->SetObjectVisible(VString("bCancel"), false, false);
  EXPECT_FALSE(dialog->IsObjectVisible(VString("bCancel"), false));
  dialog->SetObjectEnabled(VString("bOK"), true, false);  // by the variable it shows
  EXPECT_FALSE(dialog->IsObjectEnabled(VString("bOK"), false));
  dialog->SetObjectTitle(VString("b@"), false, VString("Go"));
  VString title;
  dialog->GetObjectTitle(VString("bCancel"), false, title);
  EXPECT_EQ(title.ToUTF8(), "Go");
  EXPECT_EQ(dialog->FindObject(VString("Nothing")), nullptr);
  VQzDialog::CloseAndReleaseDialog(&dialog);
}

// The delegate of a window whose idle turn lets the dialog go, as a page switch does.
class ReleasingIdleDelegate : public IQzDialogDelegate {
 public:
  void Idle(VQzDialog*) override { VQzDialog::CloseAndReleaseDialog(&held); }
  VQzDialog* held = nullptr;
};

TEST_F(Dialogs, AnIdleTurnWhoseDelegateLetsTheDialogGoEndsOnAWholeDialog) {
  ReleasingIdleDelegate delegate;
  delegate.held = NewDialogFromForm(db->Database(), VString("Steps"), &delegate, false);
  ASSERT_NE(delegate.held, nullptr);
  delegate.held->SetTickPeriod(-1);
  EXPECT_TRUE(delegate.held->RunIdleTick());
  EXPECT_EQ(delegate.held, nullptr);
}

TEST_F(Dialogs, AFormEventRunsItsMethodsAtOnceAndNotOnceTheDialogHasEnded) {
  VQzDialog* dialog = NewDialogFromForm(db->Database(), VString("Outside"), nullptr, false);
  ASSERT_NE(dialog, nullptr);
  dialog->OpenWindow(1, 0);
  dialog->SetTextVariable(VString("vTyped"), VString("Spring"));
  dialog->SetLongVariable(VString("vCalls"), 0);
  // No idle turn between: the form's code has run when the call returns.
  EXPECT_TRUE(dialog->RunFormEventMethods(10));
  EXPECT_EQ(dialog->GetLongVariable(VString("vCalls")), 1);
  VString kept;
  dialog->GetTextVariable(VString("vKept"), kept);
  EXPECT_EQ(kept.ToUTF8(), "Spring");
  // An event the form does not take runs nothing.
  EXPECT_TRUE(dialog->RunFormEventMethods(12));
  EXPECT_EQ(dialog->GetLongVariable(VString("vCalls")), 1);
  dialog->Retain();
  dialog->Close();
  EXPECT_FALSE(dialog->RunFormEventMethods(10));
  dialog->Release();
  dialog->Release();
  // A form without methods for it: nothing runs, the call still answers.
  VQzDialog* steps = NewDialogFromForm(db->Database(), VString("Steps"), nullptr, false);
  ASSERT_NE(steps, nullptr);
  steps->OpenWindow(1, 0);
  EXPECT_TRUE(steps->RunFormEventMethods(10));
  VQzDialog::CloseAndReleaseDialog(&steps);
}

TEST_F(Dialogs, AModelessDialogStaysWhileItsWindowIsOpenAndIsFoundByItsTag) {
  LoggingDelegate delegate;
  VQzDialog* dialog = NewDialogFromForm(db->Database(), VString("Steps"), &delegate, false);
  ASSERT_NE(dialog, nullptr);
  dialog->OpenWindow(0, 8);
  dialog->SetWindowTag(kAboutTag);
  dialog->Release();  // the open window keeps it
  VQzDialog* found = VQzDialog::FindDialogByWindowTag(kAboutTag);
  ASSERT_EQ(found, dialog);
  EXPECT_EQ(VQzDialog::FindDialogByWindowTag(kPreferencesTag), nullptr);
  VQzDialog* byWindow = VQzDialog::GetDialogOfWindow(found->GetWindow());
  EXPECT_EQ(byWindow, found);
  byWindow->Release();
  // Its end is seen after the next event: confirmed, closed and released.
  found->Cancel();
  found->Release();
  NotifyProcessDialogRecords();
  EXPECT_EQ(VQzDialog::FindDialogByWindowTag(kAboutTag), nullptr);
  EXPECT_EQ(delegate.log.back(), "Destroyed");
}

}  // namespace

// The user mode's placeholder: neither Enter nor Escape ends it, and it goes with its dialog (the
// sanitizer sees a delegate left behind).
TEST_F(Dialogs, TheUserModePlaceholderRefusesToEndAndGoesWithItsDialog) {
  VQzDialog* dialog = NewDialogFromForm(db->Database(), VString("Steps"), new VUserModeDialogDelegate, false);
  ASSERT_NE(dialog, nullptr);
  ASSERT_TRUE(dialog->OpenWindow(0, 0));
  for (bool cancel : {false, true}) {
    cancel ? dialog->Cancel() : dialog->Accept();
    EXPECT_FALSE(dialog->ConfirmClose()) << cancel;
    EXPECT_FALSE(dialog->IsFinished()) << cancel;
  }
  EXPECT_TRUE(dialog->AllowsFormCloseBox());
  dialog->Accept();
  dialog->GetDelegate()->CloseBoxClicked(dialog);
  EXPECT_FALSE(dialog->IsFinished());
  VQzDialog::CloseAndReleaseDialog(&dialog);
}

// Shown inside another window: the host window stays the only one shown, the delegate hears the
// opening, and closing the host's dialog ends it.
TEST_F(Dialogs, ADialogShownInsideAWindowEndsWithThatWindowsDialog) {
  LoggingDelegate delegate;
  VQzDialog* dialog = NewDialogFromForm(db->Database(), VString("Steps"), &delegate, false);
  ASSERT_NE(dialog, nullptr);
  VWindow host = VWindow::Create(EWindowKind::Document, VRect(10, 10, 300, 200), VString("Host"));
  ASSERT_FALSE(host.IsNull());
  host.Show();
  dialog->SetTextVariable(VString("vName"), VString("Note"));
  dialog->MarkVariablesChanged();
  ASSERT_TRUE(dialog->OpenInWindow(host));
  EXPECT_FALSE(dialog->OpenInWindow(host));
  EXPECT_EQ(dialog->GetHostWindow(), host);
  EXPECT_FALSE(dialog->IsVisible());
  EXPECT_EQ(dialog->ShownText(VString("vName")).ToUTF8(), "Note");
  // Only the host keeps it now.
  dialog->Release();
  EXPECT_EQ(delegate.log, (std::vector<std::string>{"Created", "PageShown(0)", "Opened"}));
  VQzDialog::CloseDialogOfWindow(VWindow());
  VQzDialog::CloseDialogOfWindow(host);
  EXPECT_EQ(Without(delegate.log, "Page"),
            (std::vector<std::string>{"Created", "Opened", "Closing", "Accepted", "Closed", "Destroyed"}));
  // Nothing left to close.
  VQzDialog::CloseDialogOfWindow(host);
  host.Close();
}

// Values set while the dialog shows reach its objects at the next refresh: a picture object shows
// the new picture, not the one it had.
TEST_F(Dialogs, ARefreshShowsTheValuesTheVariablesHoldNow) {
  VQzDialog* dialog = NewDialogFromForm(db->Database(), VString("Badge"), nullptr, false);
  ASSERT_NE(dialog, nullptr);
  dialog->SetPictureVariable(VString("vBadge"), Filled(20, 10));
  ASSERT_TRUE(dialog->OpenWindow(0, 8));
  auto* badge = dynamic_cast<VFormObject_Picture*>(dialog->FindObject(VString("vBadge")));
  ASSERT_NE(badge, nullptr);
  auto shownWidth = [&] {
    auto drawn = VRefPtr<VDrawSurface>::Adopt(DrawFormPicture(*dialog->GetFormController()->GetFormContext()));
    return badge->GetViewer() ? badge->GetViewer()->GetArea()->GetPicture().GetWidth() : -1;
  };
  EXPECT_EQ(shownWidth(), 20);
  dialog->SetPictureVariable(VString("vBadge"), Filled(60, 10));
  dialog->RefreshIfChanged();
  EXPECT_EQ(shownWidth(), 60);
  dialog->Cancel();
  dialog->Release();
  NotifyProcessDialogRecords();
}

// A user action sees its form as the running one and leaves no error behind; the block that ran
// before is back afterwards, also when setters nest.
TEST_F(Dialogs, AUserActionRunsWithItsFormAsTheCurrentOne) {
  VQzDialog* dialog = NewDialogFromForm(db->Database(), VString("Steps"), nullptr, false);
  ASSERT_NE(dialog, nullptr);
  VFormContext* form = dialog->GetRecord()->GetController()->GetFormContext();
  ASSERT_NE(form, nullptr);
  ASSERT_TRUE(GetCurrentTaskUser() && GetCurrentTaskUser()->GetLanguageContext());
  VDBLanguageContext* process = GetCurrentTaskUser()->GetLanguageContext();
  auto current = [&] { return process->GetCurrentCalcblock(); };
  calcblock* before = current();
  {
    VUserModeCalcBlockSetter outer(form);
    ASSERT_NE(outer.GetBlock(), nullptr);
    EXPECT_EQ(current(), outer.GetBlock());
    EXPECT_EQ(GetBlockFormContext(current()), form);
    {
      VUserModeCalcBlockSetter inner(nullptr);
      EXPECT_EQ(current(), inner.GetBlock());
      SetPendingLanguageErrorCode(-10);
    }
    EXPECT_EQ(current(), outer.GetBlock());
    EXPECT_EQ(qz_legacy::gPendingLanguageErrorCode, 0);
  }
  EXPECT_EQ(current(), before);
  VQzDialog::CloseAndReleaseDialog(&dialog);
}

TEST(DialogTicks, ZeroNeverMinusOneAlwaysElseMoreThanThePeriod) {
  VVirtualClock clock;
  StClockInstaller installer(&clock);
  // A dialog is only needed for its tick fields: the free functions below are what is tested.
  struct Case {
    sLONG period;
    uLONG now;
    bool due;
  };
  const uLONG start = VSystem::GetCurrentTicks();
  for (const Case& c : {Case{0, start + 1000, false}, Case{-1, start, true}, Case{10, start + 10, false},
                        Case{10, start + 11, true}, Case{10, start - 11, true}, Case{10, start - 10, false}}) {
    EXPECT_EQ(QzIsTickDue(c.period, start, c.now), c.due) << c.period << " " << sLONG(c.now - start);
  }
}

TEST(DialogWindowTypes, EachTypeGivesItsWindowClassKindAndOptions) {
  struct Case {
    sLONG type;
    bool resizable;
    sLONG pending;
    sLONG windowClass, kind, options;
  };
  for (const Case& c : {Case{0, true, 0, 0, 8, 5}, Case{0, true, 4, 0, 0, 1}, Case{1, true, 0, 1, 0, 1},
                        Case{1, false, 0, 1, 5, 1}, Case{2, true, 0, 2, 1990, 5}, Case{2, false, 0, 2, 1984, 5},
                        Case{3, true, 0, 0, 4, 5}, Case{4, true, 0, 2, 1984, 1}, Case{5, false, 0, 3, 2, 1}}) {
    const QzDialogWindowPlacement p = MapDialogType(c.type, c.resizable, c.pending, 1);
    EXPECT_EQ(p.windowClass, c.windowClass) << c.type;
    EXPECT_EQ(p.kindCode, c.kind) << c.type << " " << c.resizable;
    EXPECT_EQ(p.options, c.options) << c.type;
  }
}

namespace {
class CountingHandler : public IQzDialogAreaHandler {
 public:
  explicit CountingHandler(std::vector<sWORD>* calls) : fCalls(calls) {}
  ~CountingHandler() override { fCalls->push_back(-1); }
  void AreaEvent(QzDialogAreaCall& call) override { fCalls->push_back(call.code); }

 private:
  std::vector<sWORD>* fCalls;
};

class AreaDelegate : public IQzDialogDelegate {
 public:
  bool accept = true;
  std::vector<sWORD> calls;
  bool CreateAreaHandler(VQzDialog*, const VString&, void* call) override {
    if (!accept) return false;
    static_cast<QzDialogAreaCall*>(call)->handler = new CountingHandler(&calls);
    return true;
  }
};
}  // namespace

TEST_F(Dialogs, AreaIdentifiersCountFromTheBaseWrapPast4095AndHandlersLiveInTheMap) {
  AreaDelegate delegate;
  VQzDialog* dialog = NewDialogFromForm(db->Database(), VString("Steps"), &delegate, false);
  ASSERT_NE(dialog, nullptr);
  sLONG data = 0;
  DialogAreaCallback(dialog, &data, VString("area"), 0, 16);
  EXPECT_EQ(data & 0xFFFFF000, 0x18000000);
  const sLONG first = data;
  DialogAreaCallback(dialog, &data, VString("area"), 0, 4);
  DialogAreaCallback(dialog, &data, VString("area"), 0, 17);
  EXPECT_EQ(delegate.calls, (std::vector<sWORD>{16, 4, 17, -1}));
  EXPECT_EQ(CountDialogAreaHandlers(), 0u);
  // The counter runs on and wraps from 4095 to 1, never giving the base itself.
  std::vector<sLONG> seen;
  for (int i = 0; i < 4096; ++i) seen.push_back(NextDialogAreaIdentifier());
  EXPECT_EQ(std::count(seen.begin(), seen.end(), 0x18000000), 0);
  EXPECT_EQ(seen[4095 - (first - 0x18000000)], 0x18000001);
  // A refused area gets -2 and nothing after.
  delegate.accept = false;
  delegate.calls.clear();
  DialogAreaCallback(dialog, &data, VString("area"), 0, 602);
  EXPECT_EQ(data, -2);
  DialogAreaCallback(dialog, &data, VString("area"), 0, 4);
  EXPECT_TRUE(delegate.calls.empty());
  // With every identifier in use the search gives up instead of looping.
  delegate.accept = true;
  std::vector<sLONG> datas(4095, 0);
  for (sLONG& d : datas) DialogAreaCallback(dialog, &d, VString("area"), 0, 16);
  EXPECT_EQ(CountDialogAreaHandlers(), 4095u);
  EXPECT_EQ(NextDialogAreaIdentifier(), -2);
  sLONG more = 0;
  DialogAreaCallback(dialog, &more, VString("area"), 0, 16);
  EXPECT_EQ(more, -2);
  for (sLONG& d : datas) DialogAreaCallback(dialog, &d, VString("area"), 0, 17);
  EXPECT_EQ(CountDialogAreaHandlers(), 0u);
  VQzDialog::CloseAndReleaseDialog(&dialog);
}

// The database to open at start: a path that is not a full one, a structure file not there and a
// data file in a folder not there are refused in the dialog, which says why; the data file may be
// left empty.
TEST_F(Dialogs, TheOpenDatabaseDialogTakesOnlyAStructureFileThatIsThere) {
  namespace fs = std::filesystem;
  const fs::path folder = fs::temp_directory_path() / ("open-database-" + std::to_string(::getpid()));
  fs::create_directories(folder);
  std::ofstream(folder / "Shop.QZB") << "x";
  const VString shop = VString((folder / "Shop.QZB").string().c_str());
  present = false;
  VQzScriptedDialogResponder responder;
  StDialogResponderInstaller installer(&responder);
  auto answer = [&](const std::string& structure, const std::string& data) {
    QzDialogAnswer open;
    open.hit = "bOpen";
    open.values = {{"vStructurePath", VString(structure.c_str())}, {"vDataPath", VString(data.c_str())}};
    responder.Push(open);
  };
  answer("Shop.QZB", "");
  answer((folder / "Gone.QZB").string(), "");
  answer(shop.ToUTF8(), (folder / "nowhere" / "Shop.QZD").string());
  answer(shop.ToUTF8(), "");
  OpenDatabaseDelegate delegate(VString((folder / "Last.QZB").string().c_str()), VString());
  VQzDialog* dialog = NewDialogFromForm(db->Database(), VString("OpenDatabase"), &delegate, false);
  ASSERT_NE(dialog, nullptr);
  dialog->OpenWindow(1, 0);
  dialog->RunModalLoop();
  EXPECT_TRUE(dialog->IsAccepted());
  VQzDialog::CloseAndReleaseDialog(&dialog);
  EXPECT_EQ(delegate.GetStructure().ToUTF8(), shop.ToUTF8());
  EXPECT_TRUE(delegate.GetData().IsEmpty());
  const auto& requests = responder.GetRequests();
  ASSERT_EQ(requests.size(), 4u);
  // The path proposed first, then each refusal's reason in the message.
  EXPECT_EQ(requests[0].Text("vStructurePath").ToUTF8(), (folder / "Last.QZB").string());
  EXPECT_NE(requests[1].Text("vMessage").ToUTF8().find("full path of the structure"), std::string::npos);
  EXPECT_NE(requests[2].Text("vMessage").ToUTF8().find("No structure file"), std::string::npos);
  EXPECT_NE(requests[3].Text("vMessage").ToUTF8().find("folder that exists"), std::string::npos);
  fs::remove_all(folder);
}
