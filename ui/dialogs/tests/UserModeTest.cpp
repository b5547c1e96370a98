// The user mode's pieces that stand on their own: the title and its counts, the size of
// 'USMD', the end of a record left, the forms the table chooser offers, and the standard actions
// that do not need a window (the rest plays in examples/usermode).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/dialogs/TableChooser.h"
#include "ui/dialogs/UserMode.h"
#include "ui/dialogs/UserModeActions.h"
#include "platform/tagwork/VPreferences.h"
#include "app/base/VQzDialogResponder.h"

using namespace nexa;

namespace {

TEST(UserModeTitle, CountsAreGroupedByThousands) {
  const std::pair<sLONG, const char*> cases[] = {
      {0, "0"}, {7, "7"}, {999, "999"}, {1000, "1 000"}, {1234567, "1 234 567"}, {-4200, "-4 200"},
      {2147483647, "2 147 483 647"}};
  for (const auto& [count, text] : cases) EXPECT_EQ(FormatUserModeCount(count).ToUTF8(), text) << count;
}

TEST(UserModeTitle, FollowsTheState) {
  const VString person("Person");
  EXPECT_EQ(BuildUserModeTitle(2, person, 1200, 34567).ToUTF8(), "Person: 1 200 of 34 567");
  EXPECT_EQ(BuildUserModeTitle(3, person, 1, 2).ToUTF8(), "Record of Person");
  EXPECT_EQ(BuildUserModeTitle(1, person, 0, 0).ToUTF8(), "Person");
  EXPECT_EQ(BuildUserModeTitle(1, VString(), 0, 0).ToUTF8(), "User Mode");
}

TEST(UserModeSize, SmallContentBecomesTheLeastSize) {
  struct Case {
    sLONG width, height, wantWidth, wantHeight;
  } cases[] = {{100, 60, 110, 70}, {200, 60, 110, 70}, {100, 200, 110, 70}, {110, 70, 110, 70}, {300, 200, 300, 200}};
  for (const Case& c : cases) {
    sLONG w = c.width, h = c.height;
    FitUserModeContent(w, h);
    EXPECT_EQ(w, c.wantWidth) << c.width << "x" << c.height;
    EXPECT_EQ(h, c.wantHeight) << c.width << "x" << c.height;
  }
}

TEST(UserModeTableWindows, StaggeredFromTenAndKeptOnTheScreen) {
  struct Case {
    sLONG opened, width, height;
    VRect screen, want;
  } cases[] = {
      {0, 0, 0, VRect(0, 0, 1024, 768), VRect(10, 10, 350, 220)},       // the default size
      {3, 0, 0, VRect(0, 0, 1024, 768), VRect(70, 70, 350, 220)},       // 20 further per window
      {1, 400, 300, VRect(0, 0, 1024, 768), VRect(30, 30, 400, 300)},   // the size asked for
      {0, 400, 0, VRect(0, 0, 1024, 768), VRect(10, 10, 350, 220)},     // half a size is none
      {30, 0, 0, VRect(0, 0, 1024, 768), VRect(610, 0, 350, 220)},      // 610 + 220 > 768, 610 + 350 <= 1024
      {20, 0, 0, VRect(0, 0, 1024, 768), VRect(410, 410, 350, 220)},
      {26, 0, 0, VRect(0, 0, 1024, 768), VRect(530, 530, 350, 220)},    // both axes just fit
      {27, 0, 0, VRect(0, 0, 1024, 768), VRect(550, 0, 350, 220)},      // 550 + 220 > 768
      {0, 0, 0, VRect(100, 50, 1024, 768), VRect(110, 60, 350, 220)},   // from the screen's corner
      {0, 2000, 100, VRect(0, 0, 1024, 768), VRect(0, 10, 2000, 100)},  // wider than the screen
  };
  for (const Case& c : cases) {
    const VRect r = PlaceTableWindow(c.opened, c.width, c.height, c.screen);
    EXPECT_EQ(r, c.want) << c.opened << " " << c.width << "x" << c.height << ": " << r.GetX() << "," << r.GetY() << " "
                         << r.GetWidth() << "x" << r.GetHeight();
  }
}

TEST(UserModeWithoutDatabase, TheStartupSettingChoosesTheOpeningUnlessAltIsDown) {
  struct Case {
    sLONG mode;
    bool alt;
    sLONG want;
  } cases[] = {{1, false, 1}, {2, false, 2}, {3, false, 3}, {4, false, 0}, {0, false, 0}, {5, false, 0},
               {-1, false, 0}, {1, true, 0}, {2, true, 0}, {3, true, 0}};
  for (const Case& c : cases) EXPECT_EQ(StartupActionFor(c.mode, c.alt), c.want) << c.mode << " " << c.alt;
}

TEST(UserModeRecord, EndCodeFromTheRecordAndTheAnswer) {
  struct Case {
    bool cancelled, modified, silently;
    sLONG answer, want;
    bool asked;
  } cases[] = {
      {false, true, true, 0, 1, false},   // saved without asking
      {true, true, true, 0, 5, false},    // already cancelled: not saved
      {false, false, true, 0, 5, false},  // nothing to save
      {false, false, false, 0, 5, false}, // nothing to ask about
      {false, true, false, 1, 1, true},   // "bSave"
      {false, true, false, 5, 5, true},   // "bDontSave"
      {false, true, false, 3, 0, true},   // "bCancel": the record stays, the action is dropped
      {false, true, false, 0, 0, true},   // the question could not be shown
  };
  for (const Case& c : cases) {
    bool asked = false;
    const sLONG code = DecideRecordEnd(c.cancelled, c.modified, c.silently, [&] {
      asked = true;
      return c.answer;
    });
    EXPECT_EQ(code, c.want) << c.cancelled << c.modified << c.silently << c.answer;
    EXPECT_EQ(asked, c.asked);
  }
}

TEST(TableChooserForms, KindsAndTheCurrentFormSortedByName) {
  const std::vector<ChooserForm> forms = {
      {VString("Zeta"), 0}, {VString("Entry"), 1}, {VString("List"), 2}, {VString("Print"), 4},
      {VString("Card"), 3}, {VString("Alpha"), 0}, {VString("Big"), 1}};
  std::vector<VString> names;
  sLONG selected = -1;
  auto joined = [&] {
    std::string out;
    for (const VString& n : names) out += n.ToUTF8() + ",";
    return out;
  };
  SelectChooserForms(forms, VString("List"), true, names, selected);
  EXPECT_EQ(joined(), "Alpha,List,Print,Zeta,");
  EXPECT_EQ(selected, 2);
  // A current output form of an input kind is offered among the output forms too.
  SelectChooserForms(forms, VString("Big"), true, names, selected);
  EXPECT_EQ(joined(), "Alpha,Big,List,Print,Zeta,");
  EXPECT_EQ(selected, 2);
  SelectChooserForms(forms, VString("Entry"), false, names, selected);
  EXPECT_EQ(joined(), "Alpha,Big,Card,Entry,Zeta,");
  EXPECT_EQ(selected, 4);
  // A current form that is not in the list selects nothing.
  SelectChooserForms(forms, VString("Gone"), false, names, selected);
  EXPECT_EQ(selected, 0);
}

class StandardActions : public ::testing::Test {
 protected:
  void SetUp() override {
    SetUserModeApplicationHandler([this](uLONG code, sLONG argument, sLONG window) {
      calls.push_back({code, argument, window});
      return answer;
    });
  }
  void TearDown() override { SetUserModeApplicationHandler(nullptr); }
  struct Call {
    uLONG code;
    sLONG argument, window;
  };
  std::vector<Call> calls;
  bool answer = true;
  uBYTE flags[2] = {0, 0};
};

TEST_F(StandardActions, CodesItDoesNotCarryOutGoToTheApplication) {
  answer = false;
  EXPECT_FALSE(RunStandardAction(7, FourCharCode("WEBS"), flags, -3));
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].code, FourCharCode("WEBS"));
  EXPECT_EQ(calls[0].argument, -3);
  EXPECT_EQ(calls[0].window, 7);
}

TEST_F(StandardActions, CloseOfAnotherWindowGoesToTheApplication) {
  // No user-mode window is shown: the window aimed at is another one.
  EXPECT_TRUE(RunStandardAction(0, FourCharCode("CLOS"), flags, 0));
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].code, FourCharCode("CLOS"));
}

TEST_F(StandardActions, QuitValidatesThenGoesToTheApplication) {
  EXPECT_TRUE(RunStandardAction(0, FourCharCode("QUIT"), flags, 0));
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].code, FourCharCode("QUIT"));
}

TEST_F(StandardActions, OwnCodesNeedNoApplication) {
  // Without a list, a table or a valid table argument they do nothing, handled.
  const uLONG codes[] = {FourCharCode("DSMD"), FourCharCode("SALL"), FourCharCode("SUBT"), FourCharCode("RCMR"),
                         FourCharCode("NRIP"), FourCharCode("DRiS"), FourCharCode("dFRM"), FourCharCode("rFRM"),
                         FourCharCode("iFRM"), FourCharCode("oFRM"), FourCharCode("AFOR"), FourCharCode("QYBF"),
                         FourCharCode("QYBE"), FourCharCode("QYMD"), FourCharCode("RUNF")};
  for (const uLONG code : codes) EXPECT_TRUE(RunStandardAction(0, code, flags, 0)) << code;
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(flags[0], 0);
}

// The editors, imports and exports are the user mode's own: without a table the editors open
// nothing; the import asks for its file first, and with that choice cancelled shows no dialog;
// the ODBC ones ask for a login first and, refused it, show no dialog either.
TEST_F(StandardActions, EditorsAndImportsAreTheUserModesOwn) {
  VQzScriptedDialogResponder responder;
  StDialogResponderInstaller installed(&responder);
  const uLONG codes[] = {FourCharCode("ORDR"), FourCharCode("QURY"), FourCharCode("ExDA"),
                         FourCharCode("ImDA"), FourCharCode("ExOD"), FourCharCode("ImOD")};
  for (const uLONG code : codes) EXPECT_TRUE(RunStandardAction(0, code, flags, 0)) << code;
  EXPECT_TRUE(calls.empty());
  int told = 0, files = 0, imports = 0, logins = 0;
  for (const QzDialogRequest& request : responder.GetRequests()) {
    files += request.form == "file_dialog";
    imports += request.form == "Import" || request.form == "Export";
    logins += request.form == "ODBC Login";
    for (const auto& [name, text] : request.texts) told += text.ToUTF8().find("not available yet") != std::string::npos;
  }
  EXPECT_EQ(files, 1);
  EXPECT_EQ(imports, 0);
  EXPECT_EQ(logins, 2);
  EXPECT_EQ(told, 0);
}

TEST_F(StandardActions, TestApplicationLeavesTheLoopForTheApplication) {
  EXPECT_TRUE(RunStandardAction(0, FourCharCode("TSAP"), flags, 0));
  EXPECT_EQ(flags[0], 1);
  EXPECT_EQ(flags[1], 1);
  EXPECT_TRUE(calls.empty());
}

TEST(UserModeState, InactiveWithoutTheLoop) {
  EXPECT_FALSE(IsUserModeActive());
  EXPECT_EQ(GetUserModeState(), 5);
  EXPECT_EQ(GetCurrentUserTable(), 0);
  EXPECT_EQ(SetChooserCurrentTable(3), 0);  // no chooser
  // No database: no table window, whatever the index.
  for (const sLONG index : {0, 1, -1}) EXPECT_FALSE(OpenTableWindow(index)) << index;
  EXPECT_EQ(CountTableWindows(), 0);
  // Nor a placeholder without the window.
  EXPECT_FALSE(ShowNoLayout(0));
  EXPECT_EQ(GetUserModePlaceholder(), nullptr);
}

// The window's place comes back from the preferences as it was saved, written out and read in
// again; what no window could be is not a place.
TEST(UserModePlacement, SavedUnderItsNameAndReadBackThroughTheFile) {
  auto owned = VRefPtr<VPreferences>::Adopt(new VPreferences);
  VPreferences& preferences = *owned;
  VRect bounds;
  EXPECT_FALSE(ReadWindowPlacement(preferences, "main", bounds));
  WriteWindowPlacement(preferences, "main", VRect(-20, 35, 640, 410));
  VString xml;
  ASSERT_EQ(preferences.SaveToXML(xml), VE_OK);
  auto again = VRefPtr<VPreferences>::Adopt(new VPreferences);
  VPreferences& reloaded = *again;
  ASSERT_EQ(reloaded.LoadFromXML(xml), VE_OK);
  ASSERT_TRUE(ReadWindowPlacement(reloaded, "main", bounds));
  EXPECT_EQ(bounds, VRect(-20, 35, 640, 410));
  EXPECT_FALSE(ReadWindowPlacement(reloaded, "other", bounds));
  for (const VRect& bad : {VRect(0, 0, 10, 300), VRect(0, 0, 300, 0), VRect(0, 0, 40000, 300)}) {
    WriteWindowPlacement(preferences, "main", bad);
    EXPECT_FALSE(ReadWindowPlacement(preferences, "main", bounds)) << bad.GetWidth() << "x" << bad.GetHeight();
  }
}

}  // namespace
