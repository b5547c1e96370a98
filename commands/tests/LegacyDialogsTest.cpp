// A legacy dialog run by legacy code inside a method: the confirm dialog on its form of the
// program's dialogs, answered by the responder as nobody is at the screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/base/VQzDialogResponder.h"
#include "commands/tests/DatabaseCommandRunner.h"
#include "commands/tests/LegacyToolboxProbe.h"
#include "database/VQzDatabase_dialQz.h"
#include "forms/input/tests/FormSessionFixture.h"
#include "language/interpreter/CommandParameters.h"
#include "legacy/toolbox/engine/VDialQz.h"
#include "platform/winsys/WindowServer.h"
#include "plugins/host/IQzPluginDialogService.h"
#include "ui/dialogs/PluginDialogService.h"

namespace {

std::vector<bool> gConfirmed;

void RunConfirmDialog(CommandCall& call) {
  oldbox::VConfirmDialog dialog(0);
  gConfirmed.push_back(dialog.RunModal());
  SetLongResult(call, 1);
}

void RunMissingDialog(CommandCall& call) {
  struct Missing : oldbox::VDialQz {
    Missing() : VDialQz(0, "NoSuchLegacyForm") {}
  } dialog;
  gConfirmed.push_back(dialog.RunModal());
  SetLongResult(call, 1);
}

// The program's dialogs as the program installs them, for the length of a test.
class StProgramDialogs {
 public:
  StProgramDialogs()
      : fDialogs(CreateDialogDatabase(QZ_BINARY_DIR "/bin/dialQz.QZB")),
        fBefore(SetPluginDialogService(GetProgramPluginDialogService())) {
    SetDialogDatabase(fDialogs.Get());
  }
  ~StProgramDialogs() {
    SetDialogDatabase(nullptr);
    SetPluginDialogService(fBefore);
  }
  bool IsReady() const { return fDialogs.Get() != nullptr; }

 private:
  nexa::VRefPtr<VQzDatabase_dialQz> fDialogs;
  IQzPluginDialogService* fBefore;
};

// The two confirmations a method asks of legacy code, with the program's dialogs: what each
// answered (the clicks were queued by the caller).
std::vector<bool> RunTwoConfirmations(DatabaseCommandRunner& db) {
  StProgramDialogs dialogs;
  StLegacyToolboxProbe toolbox(RunConfirmDialog);
  gConfirmed.clear();
  if (!dialogs.IsReady() || !toolbox.IsReady()) return {};
  EXPECT_EQ(db.Run("vFirst:=Milliseconds\nvSecond:=Milliseconds"), 0) << db.ParseErrors();
  toolbox.EndProbe();
  return gConfirmed;
}

const char* kLegacyDialogsStructure =
    R"(<base name="LegacyDialogs"><table name="T"><field name="f" type="9"/></table></base>)";

class LegacyDialogs : public FormSessionTest {
 protected:
  void SetUp() override { OpenSession(kLegacyDialogsStructure, {}); }
  void TearDown() override { CloseSession(); }
  // A click in the middle of a rectangle of the form (top, left, bottom, right).
  void Click(nexa::sLONG top, nexa::sLONG left, nexa::sLONG bottom, nexa::sLONG right) {
    actions.push_back([=, this] { server.InjectClick(Front(), (left + right) / 2, (top + bottom) / 2); });
  }
};

}  // namespace

TEST_F(LegacyDialogs, TheConfirmDialogIsAcceptedByOKAndNotByCancel) {
  Click(72, 283, 94, 368);  // bOK
  Click(72, 188, 94, 273);  // bCancel
  EXPECT_EQ(RunTwoConfirmations(*db), (std::vector<bool>{true, false}));
  EXPECT_TRUE(actions.empty());
  EXPECT_TRUE(oldbox::VDialQz::GetRegistry().empty());
}

TEST_F(LegacyDialogs, AFormTheProgramDoesNotHaveRunsNothing) {
  StProgramDialogs dialogs;
  StLegacyToolboxProbe toolbox(RunMissingDialog);
  ASSERT_TRUE(toolbox.IsReady());
  gConfirmed.clear();
  std::vector<nexa::VWindow> before, after;
  nexa::VWindowMgr::Get()->GetWindows(before);
  EXPECT_EQ(db->Run("vFirst:=Milliseconds"), 0) << db->ParseErrors();
  toolbox.EndProbe();
  EXPECT_EQ(gConfirmed, std::vector<bool>{false});
  nexa::VWindowMgr::Get()->GetWindows(after);
  EXPECT_EQ(after.size(), before.size()) << "no window is left";
  EXPECT_TRUE(oldbox::VDialQz::GetRegistry().empty());
}

#include "legacy/toolbox/engine/VEngineObject.h"
#include "legacy/toolbox/engine/VEngineObjectDialog.h"

namespace {

// What the engine-object editor left in its object: accepted or not, table, field and format.
std::vector<std::string> gEdited;

void RunEngineObjectEditor(CommandCall& call) {
  oldbox::VEngineObject object(1, 1);
  oldbox::VStr<255> format;
  format.SetCString("###,##0.00", oldbox::kCharSetAnsi);
  object.SetFormatText(format);
  object.SetFormatIndexes(0, 0);
  bool accepted = false;
  {
    oldbox::VEngineObjectDialog editor(0, &object);
    accepted = editor.RunModal();
  }
  char text[256];
  object.GetFormatText().ToCString(text, sizeof text, oldbox::kCharSetAnsi);
  gEdited = {accepted ? "accepted" : "cancelled", std::to_string(object.GetTable()), std::to_string(object.GetField()),
             text, object.IsFormula() ? "formula" : "field"};
  SetLongResult(call, 1);
}

}  // namespace

// The editor on its form of the program's dialogs: Cancel leaves the object as it was, OK keeps
// the field and format shown.
TEST_F(LegacyDialogs, TheEngineObjectEditorLeavesItsObjectWhenCancelledAndAcceptsAFieldOnItsTab) {
  StProgramDialogs dialogs;
  StLegacyToolboxProbe toolbox(RunEngineObjectEditor);
  ASSERT_TRUE(dialogs.IsReady() && toolbox.IsReady());
  const struct {
    const char* button;
    std::vector<nexa::sLONG> rect;
    const char* outcome;
  } cases[] = {{"bCancel", {276, 310, 298, 395}, "cancelled"}, {"bOK", {276, 405, 298, 490}, "accepted"}};
  for (const auto& c : cases) {
    gEdited.clear();
    Click(c.rect[0], c.rect[1], c.rect[2], c.rect[3]);
    EXPECT_EQ(db->Run("vFirst:=Milliseconds"), 0) << db->ParseErrors();
    EXPECT_EQ(gEdited, (std::vector<std::string>{c.outcome, "1", "1", "###,##0.00", "field"})) << c.button;
    EXPECT_TRUE(actions.empty()) << c.button << " was clicked";
  }
  toolbox.EndProbe();
  EXPECT_TRUE(oldbox::VDialQz::GetRegistry().empty());
}

#include "platform/winsys/WindowServerKeys.h"
#include "runtime/QzProcessAPI.h"

namespace {

// The objects the editor heard, each with whether it heard it in the method's own process.
std::vector<std::string> gHeard;

void RunListeningEditor(CommandCall& call) {
  struct Listening : oldbox::VEngineObjectDialog {
    using VEngineObjectDialog::VEngineObjectDialog;
    void ObjectHit(const oldbox::VString& object, oldbox::sLONG page) override {
      char name[82];
      object.ToCString(name, sizeof name, oldbox::kCharSetAnsi);
      gHeard.push_back(std::string(name) + (CurrentProcessNumber() == fProcess ? "" : " elsewhere") + " chose " +
                       std::to_string(GetLong(name)));
      VEngineObjectDialog::ObjectHit(object, page);
    }
    nexa::sLONG fProcess = CurrentProcessNumber();
  };
  oldbox::VEngineObject object(1, 1);
  Listening editor(0, &object);
  gHeard.push_back(editor.RunModal() ? "accepted" : "cancelled");
  SetLongResult(call, 1);
}

}  // namespace

// The tabs are a pop-up menu: what is chosen in it reaches the editor in the method's process,
// inside its run, as the other objects' hits do.
TEST_F(LegacyDialogs, TheEditorsTabsAreHeardInItsOwnRun) {
  StProgramDialogs dialogs;
  StLegacyToolboxProbe toolbox(RunListeningEditor);
  ASSERT_TRUE(dialogs.IsReady() && toolbox.IsReady());
  gHeard.clear();
  Click(10, 10, 30, 200);  // vTab
  // The list opens on no item: the second item is two steps down.
  for (int i = 0; i < 2; ++i) actions.push_back([this] { server.InjectKey(nexa::kKeyDown, 0); });
  actions.push_back([this] { server.InjectKey(nexa::kKeyReturn, 0); });
  Click(276, 310, 298, 395);  // bCancel
  EXPECT_EQ(db->Run("vFirst:=Milliseconds"), 0) << db->ParseErrors();
  toolbox.EndProbe();
  ASSERT_FALSE(gHeard.empty());
  EXPECT_NE(std::find(gHeard.begin(), gHeard.end(), "vTab chose 2"), gHeard.end());
  EXPECT_EQ(gHeard.back(), "cancelled");
  EXPECT_EQ(gHeard[gHeard.size() - 2], "bCancel chose 1");
  for (const std::string& heard : gHeard) EXPECT_EQ(heard.find("elsewhere"), std::string::npos) << heard;
  EXPECT_TRUE(actions.empty());
}

#include "legacy/toolbox/docking/VToolbarsUserDialog.h"
#include "platform/pictor/VDrawSurface.h"

namespace {

// What the tool bars' chooser answered, and what its area showed of the check list.
std::vector<std::string> gBars;
nexa::sLONG gAreaInk = 0, gAreaPaper = 0;

void RunToolbarsChooser(CommandCall& call) {
  std::vector<bool> shown{true, true};
  oldbox::VStr<31> edit, format;
  edit.SetCString("Edit", oldbox::kCharSetAnsi);
  format.SetCString("Format", oldbox::kCharSetAnsi);
  const bool confirmed = oldbox::VToolbarsUserDialog::Run(shown, {&edit, &format});
  gBars = {confirmed ? "confirmed" : "cancelled", shown[0] ? "Edit shown" : "Edit hidden",
           shown[1] ? "Format shown" : "Format hidden"};
  SetLongResult(call, 1);
}

}  // namespace

// The chooser's check list is the dialog's own view in the form's plug-in area: it draws there,
// a click on a bar's box unticks it, and OK gives the ticks back while Cancel keeps them.
TEST_F(LegacyDialogs, TheToolBarsChooserShowsItsCheckListInTheFormsAreaAndTakesItsClicks) {
  StProgramDialogs dialogs;
  StLegacyToolboxProbe toolbox(RunToolbarsChooser);
  ASSERT_TRUE(dialogs.IsReady() && toolbox.IsReady());
  const struct {
    const char* button;
    std::vector<nexa::sLONG> rect;
    std::vector<std::string> outcome;
  } cases[] = {{"bOK", {194, 180, 216, 260}, {"confirmed", "Edit hidden", "Format shown"}},
               {"bCancel", {194, 90, 216, 170}, {"cancelled", "Edit shown", "Format shown"}}};
  for (const auto& c : cases) {
    gBars.clear();
    gAreaInk = gAreaPaper = 0;
    // The text of the bars' names: dark pixels in the area, right of the boxes.
    actions.push_back([] {
      nexa::VDrawSurface* pixels = nexa::VWindowMgr::Get()->GetFrontWindow().GetBackSurface();
      for (nexa::sLONG y = 32; pixels && y < 60; ++y)
        for (nexa::sLONG x = 32; x < 120; ++x) {
          const nexa::uBYTE red = pixels->GetPixelColor(x, y).GetRed();
          if (red < 128) ++gAreaInk;
          if (red > 200) ++gAreaPaper;
        }
    });
    Click(32, 10, 46, 30);  // the first bar's box
    Click(c.rect[0], c.rect[1], c.rect[2], c.rect[3]);
    EXPECT_EQ(db->Run("vFirst:=Milliseconds"), 0) << db->ParseErrors();
    EXPECT_EQ(gBars, c.outcome) << c.button;
    EXPECT_GT(gAreaInk, 20) << "the names are drawn in the area";
    EXPECT_GT(gAreaPaper, 1000) << "on the list's light ground";
    EXPECT_TRUE(actions.empty()) << c.button << " was clicked";
  }
  toolbox.EndProbe();
  EXPECT_TRUE(oldbox::VDialQz::GetRegistry().empty());
}

namespace {

// What a dialog on the editor's form learnt of its window, pages, objects and arrays.
std::vector<std::string> gFormAnswers;

void RunFormServicesDialog(CommandCall& call) {
  struct Asking : oldbox::VDialQz {
    Asking() : VDialQz(0, "EditEngineObject") {}
    std::string Text(const char* array, oldbox::sLONG index) {
      oldbox::VStr<255> text;
      GetArrayText(array, index, text);
      char out[256];
      text.ToCString(out, sizeof out, oldbox::kCharSetAnsi);
      return out;
    }
    bool Opened() override {
      gFormAnswers.push_back(GetNativeWindow() ? "a window" : "no window");
      GotoPage(2);
      gFormAnswers.push_back("page " + std::to_string(GetCurrentPage()));
      GotoPage(1);
      oldbox::sLONG left = 0, top = 0, width = 0, height = 0;
      GetObjectRect("bOK", &left, &top, &width, &height);
      gFormAnswers.push_back(std::to_string(left) + "," + std::to_string(top) + " " + std::to_string(width) + "x" +
                             std::to_string(height));
      GetObjectRect("noSuchObject", &left, &top, &width, &height);
      gFormAnswers.push_back(std::to_string(left + top + width + height));
      for (const char* array : {"aKey", "aOther"}) ClearTextArray(array);
      const char* keys[] = {"pear", "apple", "fig"};
      const char* others[] = {"2", "1", "3"};
      for (oldbox::sLONG i = 0; i < 3; ++i) {
        oldbox::VStr<31> text;
        text.SetCString(keys[i], oldbox::kCharSetAnsi);
        SetTextElement("aKey", i + 1, text);
        text.SetCString(others[i], oldbox::kCharSetAnsi);
        SetTextElement("aOther", i + 1, text);
      }
      SortFormArrays(false, "aKey", "aOther", nullptr);
      gFormAnswers.push_back(Text("aKey", 1) + Text("aOther", 1) + Text("aKey", 2) + Text("aOther", 2) +
                             Text("aKey", 3) + Text("aOther", 3));
      SortFormArrays(true, "aOther", "aKey", nullptr);
      gFormAnswers.push_back(Text("aKey", 1) + Text("aKey", 2) + Text("aKey", 3));
      const auto window = nexa::WindowID(reinterpret_cast<uintptr_t>(GetNativeWindow()));
      const nexa::sLONG before = nexa::sLONG(nexa::GetWindowServer()->GetWindowBounds(window).GetHeight());
      ResizeWindow(640, -1);
      const auto after = nexa::GetWindowServer()->GetWindowBounds(window);
      gFormAnswers.push_back(std::to_string(nexa::sLONG(after.GetWidth())) +
                             (nexa::sLONG(after.GetHeight()) == before ? " wide, as high" : " wide, another height"));
      return true;
    }
  } dialog;
  gFormAnswers.push_back(dialog.RunModal() ? "accepted" : "cancelled");
  SetLongResult(call, 1);
}

}  // namespace

// A legacy dialog's window, pages, object rectangles, window size and arrays sorted together,
// through the program's host services on the program's dialog form.
TEST_F(LegacyDialogs, ADialogReachesItsWindowPagesObjectsAndArraysThroughTheHost) {
  StProgramDialogs dialogs;
  StLegacyToolboxProbe toolbox(RunFormServicesDialog);
  ASSERT_TRUE(dialogs.IsReady() && toolbox.IsReady());
  gFormAnswers.clear();
  Click(276, 310, 298, 395);  // bCancel
  EXPECT_EQ(db->Run("vFirst:=Milliseconds"), 0) << db->ParseErrors();
  toolbox.EndProbe();
  EXPECT_EQ(gFormAnswers, (std::vector<std::string>{"a window", "page 2", "405,276 85x22", "0", "apple1fig3pear2",
                                                    "figpearapple", "640 wide, as high", "cancelled"}));
}

namespace {

// What the modeless confirmation heard, in order, and whether it still runs.
std::vector<std::string> gModeless;

// A confirmation left open: it hears its objects and refuses the first cancel.
struct ModelessConfirm : oldbox::VConfirmDialog {
  ModelessConfirm() : VConfirmDialog(0) {}
  void ObjectHit(const oldbox::VString& object, oldbox::sLONG) override {
    char name[82];
    object.ToCString(name, sizeof name, oldbox::kCharSetAnsi);
    gModeless.push_back(name);
  }
  bool CanCancel(const oldbox::VString&, oldbox::sLONG) override {
    gModeless.push_back("may cancel?");
    return ++fCancels > 1;
  }
  void Closed() override { gModeless.push_back(IsAccepted() ? "closed" : "closed, not accepted"); }
  int fCancels = 0;
};

void OpenModelessConfirm(CommandCall& call) {
  auto* dialog = new ModelessConfirm;
  // Running, it deletes itself when it closes; else it is the caller's.
  const bool running = dialog->RunModeless(0, false);
  gModeless.push_back(running ? "open" : "not open");
  if (!running) delete dialog;
  SetLongResult(call, 1);
}

}  // namespace

// A legacy dialog left open by its method: the program's event loop runs its window, the dialog
// hears each object hit, a cancel it refuses keeps it open, and the one it takes closes and
// deletes it with its window.
TEST_F(LegacyDialogs, AModelessDialogHearsEachHitUntilItLetsItselfClose) {
  StProgramDialogs dialogs;
  StLegacyToolboxProbe toolbox(OpenModelessConfirm);
  ASSERT_TRUE(dialogs.IsReady() && toolbox.IsReady());
  gModeless.clear();
  std::vector<nexa::VWindow> before;
  nexa::VWindowMgr::Get()->GetWindows(before);
  EXPECT_EQ(db->Run("vFirst:=Milliseconds"), 0) << db->ParseErrors();
  toolbox.EndProbe();
  ASSERT_EQ(gModeless, std::vector<std::string>{"open"});
  ASSERT_EQ(oldbox::VDialQz::GetRegistry().size(), 1u);
  auto click = [this](nexa::sLONG top, nexa::sLONG left, nexa::sLONG bottom, nexa::sLONG right) {
    server.InjectClick(Front(), (left + right) / 2, (top + bottom) / 2);
    while (nexa::VApplication::ProcessWindowEvents(0)) {
    }
  };
  click(72, 188, 94, 273);  // bCancel, refused
  click(72, 188, 94, 273);  // bCancel, taken
  EXPECT_EQ(gModeless, (std::vector<std::string>{"open", "bCancel", "may cancel?", "bCancel", "may cancel?",
                                                 "closed"}));
  EXPECT_TRUE(oldbox::VDialQz::GetRegistry().empty());
  std::vector<nexa::VWindow> after;
  nexa::VWindowMgr::Get()->GetWindows(after);
  EXPECT_EQ(after.size(), before.size()) << "its window went with it";
}

// ---- The same on a private X server (scripts/with-xvfb), skipped without one

#include <cstdlib>
#include <filesystem>

#include "platform/fundus/VFilePath.h"
#include "platform/pictor/VDrawSurface.h"
#include "platform/winsys/VX11WindowServer.h"

namespace {

class LegacyDialogsX11 : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    UseFixedInternationalSettings();
    InstallFormListServices();
  }
  void SetUp() override {
    const char* enabled = std::getenv("QZ_X11_TESTS");
    if (!enabled || std::string(enabled) != "1") GTEST_SKIP() << "no private X server";
    std::string problem;
    fDisplay = nexa::VX11WindowServer::Open(std::string(), &problem);
    ASSERT_TRUE(fDisplay) << problem;
    InstallInputForms();
    nexa::SetWindowServer(fDisplay.get());
    SetFormUserPresence([] { return true; });
    nexa::VApplication::SetIdleHook([this]() -> nexa::sLONG {
      if (fActions.empty()) return -1;
      auto action = fActions.front();
      fActions.pop_front();
      action();
      return 0;
    });
    fDb = std::make_unique<DatabaseCommandRunner>(kLegacyDialogsStructure);
    ASSERT_TRUE(fDb->IsOpen()) << fDb->Problems();
    fSnapshots = std::filesystem::path(testing::TempDir()) / ("legacy-dialogs-x11-" + std::to_string(::getpid()));
    std::filesystem::create_directories(fSnapshots);
  }
  void TearDown() override {
    if (!fDisplay) return;
    fDb.reset();
    nexa::VApplication::SetIdleHook(nullptr);
    SetFormUserPresence(nullptr);
    nexa::VWindowMgr::Get()->CloseAll();
    nexa::SetWindowServer(nullptr);
    fDisplay.reset();
    if (!std::getenv("QZ_KEEP_SNAPSHOTS")) std::filesystem::remove_all(fSnapshots);
  }
  // A snapshot of the front window, then a click in the middle of the rectangle of its form.
  void SnapshotAndClick(const std::string& name, nexa::sLONG top, nexa::sLONG left, nexa::sLONG bottom,
                        nexa::sLONG right) {
    fActions.push_back([=, this] {
      nexa::VWindow front = nexa::VWindowMgr::Get()->GetFrontWindow();
      if (nexa::VDrawSurface* pixels = front.GetBackSurface()) {
        const std::string path = (fSnapshots / (name + ".png")).string();
        if (pixels->WritePNG(nexa::VFilePath(nexa::VString(path.c_str()))) == 0) fShots.push_back(path);
      }
      fDisplay->InjectClick(front.GetNativeWindow(), (left + right) / 2, (top + bottom) / 2);
    });
  }

  std::unique_ptr<nexa::VX11WindowServer> fDisplay;
  std::unique_ptr<DatabaseCommandRunner> fDb;
  std::deque<std::function<void()>> fActions;
  std::filesystem::path fSnapshots;
  std::vector<std::string> fShots;
};

}  // namespace

TEST_F(LegacyDialogsX11, X11TheConfirmDialogIsAcceptedByOKAndNotByCancel) {
  SnapshotAndClick("confirm-ok", 72, 283, 94, 368);
  SnapshotAndClick("confirm-cancel", 72, 188, 94, 273);
  EXPECT_EQ(RunTwoConfirmations(*fDb), (std::vector<bool>{true, false}));
  ASSERT_EQ(fShots.size(), 2u);
  for (const std::string& shot : fShots) {
    nexa::VRefPtr<nexa::VDrawSurface> read =
        nexa::VRefPtr<nexa::VDrawSurface>::Adopt(nexa::VDrawSurface::ReadPNG(nexa::VFilePath(nexa::VString(shot.c_str()))));
    ASSERT_TRUE(read) << shot;
    EXPECT_GE(read->GetWidth(), 368) << "the whole form is in the snapshot";
  }
}

// ---- Methods of the application called by legacy code

#include "legacy/toolbox/core/VScalarValues.h"
#include "legacy/toolbox/engine/VEngineCallback.h"

namespace {

std::vector<bool> gCalled;

void CallTheApplicationsMethod(CommandCall& call) {
  oldbox::VStr<31> name;
  name.SetCString("AddToTotal", oldbox::kCharSetAnsi);
  oldbox::VEngineCallback callback(name);
  oldbox::VLong seven(7);
  oldbox::VStr<31> label;
  label.SetCString("seven", oldbox::kCharSetAnsi);
  gCalled.push_back(callback.CallProcedure({&seven, &label}));
  oldbox::VStr<31> unknown;
  unknown.SetCString("NoSuchMethod", oldbox::kCharSetAnsi);
  callback.SetMethodName(unknown);
  gCalled.push_back(callback.CallProcedure({}));
  SetLongResult(call, 1);
}

}  // namespace

TEST(LegacyMethodCalls, LegacyCodeCallsAnApplicationMethodWithItsValues) {
  DatabaseCommandRunner db(kLegacyDialogsStructure);
  ASSERT_TRUE(db.IsOpen()) << db.Problems();
  ASSERT_TRUE(db.Define("AddToTotal", "vTotal:=vTotal+$1\nvLabel:=$2"));
  StLegacyToolboxProbe toolbox(CallTheApplicationsMethod);
  ASSERT_TRUE(toolbox.IsReady());
  gCalled.clear();
  EXPECT_EQ(db.Run("vTotal:=5\nvDone:=Milliseconds"), 0) << db.ParseErrors();
  toolbox.EndProbe();
  EXPECT_EQ(gCalled, (std::vector<bool>{true, false}));
  EXPECT_EQ(db.Number("vTotal"), 12);
  EXPECT_EQ(db.Text("vLabel"), "seven");
}

#include "language/values/ValueCell.h"
#include "legacy/toolbox/collections/VTypedArrays.h"
#include "legacy/toolbox/core/VDateValues.h"
#include "legacy/toolbox/engine/VEngine.h"

static_assert(sizeof(oldbox::VHostValueRecord) == sizeof(ValueCell), "the toolbox's cells are the host's");

namespace {

// What the application's methods answered to legacy code, as text.
std::vector<std::string> gResults;

std::string Describe(oldbox::VValue* value) {
  if (!value) return "null";
  std::string out;
  switch (value->GetValueKind()) {
    case oldbox::kValueReal: out = "real " + std::to_string(value->GetReal()); break;
    case oldbox::kValueLong: out = "long " + std::to_string(value->GetLong()); break;
    case oldbox::kValueBoolean: out = value->GetBoolean() ? "boolean true" : "boolean false"; break;
    case oldbox::kValueString: {
      oldbox::VText text;
      value->GetString(text);
      out = "text";
      for (oldbox::sLONG i = 1; i <= text.GetLength(); ++i) out += " " + std::to_string(int(text.GetCharAt(i)));
      break;
    }
    default: out = "kind " + std::to_string(int(value->GetValueKind())); break;
  }
  delete value;
  return out;
}

void CallMethodsWithEveryKind(CommandCall& call) {
  const auto named = [](const char* text) {
    oldbox::VStr<31> name;
    name.SetCString(text, oldbox::kCharSetAnsi);
    return oldbox::VEngineCallback(name);
  };
  oldbox::VEngineCallback kindOf = named("KindOf"), twice = named("Twice"), shout = named("Shout");
  oldbox::VReal real(3.75);
  oldbox::VBoolean boolean(1);
  oldbox::VDateRecord day{};
  day.fYear = 2024, day.fMonth = 2, day.fDay = 29;
  oldbox::VDate date(day);
  oldbox::VHour time(3600);
  oldbox::VLong number(-4);
  for (const oldbox::VValue* value : std::initializer_list<const oldbox::VValue*>{&real, &boolean, &date, &time, &number})
    gResults.push_back(Describe(kindOf.CallFunction({value})));
  gResults.push_back(Describe(twice.CallFunction({&real})));
  // Beyond the Mac set: a Greek omega stays, and so does a CJK character.
  oldbox::VText wide;
  const oldbox::UniChar units[] = {0x3A9, 0x65E5};
  wide.FromUniBlock(units, 0, 2);
  gResults.push_back(Describe(shout.CallFunction({&wide})));
  // A value the host's cells have no kind for: nothing is called.
  oldbox::VArrayLong array;
  gResults.push_back(kindOf.CallProcedure({&array}) ? "called" : "refused");
  // A method that ran and gave a BLOB: called, with no value carried back.
  oldbox::VEngineCallback blob = named("GiveBlob");
  gResults.push_back(blob.CallProcedure({}) ? "called" : "refused");
  gResults.push_back(Describe(blob.CallFunction({})));
  // By name, looked up at every call: the method's result; a name no method has calls nothing.
  oldbox::VEngineCallback byName = named("Twice");
  byName.SetCallByName(true);
  gResults.push_back(Describe(byName.CallFunction({&real})));
  gResults.push_back(Describe(byName.CallFunction({&number})));
  oldbox::VEngineCallback unknownByName = named("NoSuchMethod");
  unknownByName.SetCallByName(true);
  gResults.push_back(unknownByName.CallProcedure({}) ? "called" : "refused");
  SetLongResult(call, 1);
}

}  // namespace

TEST(LegacyMethodCalls, ValuesKeepTheirKindsAndResultsComeBack) {
  DatabaseCommandRunner db(kLegacyDialogsStructure);
  ASSERT_TRUE(db.IsOpen()) << db.Problems();
  ASSERT_TRUE(db.Define("KindOf", "$0:=Type of($1)\nvCalls:=vCalls+1"));
  ASSERT_TRUE(db.Define("Twice", "$0:=$1*2"));
  ASSERT_TRUE(db.Define("Shout", "$0:=$1+\"!\""));
  ASSERT_TRUE(db.Define("GiveBlob", "Declare BLOB($0)\nText to BLOB(\"ab\";$0)\nvCalls:=vCalls+1"));
  StLegacyToolboxProbe toolbox(CallMethodsWithEveryKind);
  ASSERT_TRUE(toolbox.IsReady());
  gResults.clear();
  EXPECT_EQ(db.Run("vCalls:=0\nvDone:=Milliseconds"), 0) << db.ParseErrors();
  toolbox.EndProbe();
  EXPECT_EQ(gResults, (std::vector<std::string>{"long 1", "long 6", "long 4", "long 11", "long 9", "real 7.500000",
                                                "text 937 26085 33", "refused", "called", "null", "real 7.500000",
                                                "real -8.000000", "refused"}));
  EXPECT_EQ(db.Number("vCalls"), 7) << "the refused call ran nothing, the BLOB method ran twice";
}
