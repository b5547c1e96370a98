// A legacy dialog run by legacy code inside a method: the confirm dialog on its form of the
// program's dialogs, answered by the responder as nobody is at the screen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/base/VQzDialogResponder.h"
#include "commands/tests/DatabaseCommandRunner.h"
#include "commands/tests/LegacyToolboxProbe.h"
#include "database/VQzDatabase_dialQz.h"
#include "forms/input/tests/FormSessionFixture.h"
#include "language/interpreter/CommandParameters.h"
#include "legacy/toolbox/engine/VDialQz.h"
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
  StProgramDialogs dialogs;
  ASSERT_TRUE(dialogs.IsReady());
  StLegacyToolboxProbe toolbox(RunConfirmDialog);
  ASSERT_TRUE(toolbox.IsReady());
  gConfirmed.clear();
  Click(72, 283, 94, 368);  // bOK
  Click(72, 188, 94, 273);  // bCancel
  EXPECT_EQ(db->Run("vFirst:=Milliseconds\nvSecond:=Milliseconds"), 0) << db->ParseErrors();
  toolbox.EndProbe();
  EXPECT_EQ(gConfirmed, (std::vector<bool>{true, false}));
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
