// The processes started for the user (New process, a menu item's or a form bar item's new
// process, a form run in a process of its own, the method dialog's) each start whole: named,
// of their kind and options, with the deep stack, and running what they were started for.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "app/base/LanguageProcessTable.h"
#include "app/base/taskuser.h"
#include "app/process/QzLanguageProcess.h"
#include "database/VDBTableContext.h"
#include "database/VQzDatabase.h"
#include "forms/input/FormMenus.h"
#include "forms/input/InputForms.h"
#include "forms/input/VQzEventDispatcher.h"
#include "forms/records/VFormList.h"
#include "forms/saisierec.h"
#include "language/interpreter/QzProcessLanguage.h"
#include "platform/fenestra/VWindow.h"
#include "runtime/QzProcessAPI.h"
#include "runtime/VQzScheduler.h"
#include "ui/ExecuteMenuItem.h"
#include "ui/ApplicationMenuBar.h"
#include "ui/VTreeMenu.h"
#include "ui/VTreeMenuManager.h"
#include "ui/dialogs/ExecuteMethodDialog.h"
#include "ui/dialogs/UserModeActions.h"
#include "ui/dialogs/tests/DialogSessionTest.h"

using namespace nexa;

namespace {

const char* kStartsStructure = R"(<base name="Starts" uuid="5A1E0C0DE0000000000000000000D1B7">
  <table name="Person"><field name="name" type="10" limiting_length="40"/></table>
</base>)";

// Notes, from inside the process, its name, its kind and its stack in MiB.
const char* kProbe = R"(Text array($aL;0)
Real array($aV;0)
Real array($aS;0)
Memory report(1;$aL;$aV;$aS)
Process properties(Current process;$name;$state;$time;$visible;$id;$kind)
<>vProbed:=<>vProbed+$name+"/"+String($kind)+"/"+String($aV{7}\1048576)+" ")";

// A form that runs the probe as it loads.
const char* kProbedForm = R"j({"name": "Probed", "events": ["load"], "method": "If (Form event code=1)\nProbe\nEnd if",
  "pages": [{"objects": [{"class": "field", "name": "fName", "rect": [10, 10, 30, 200], "field": "name"}]}]})j";

// The options of each process as it ends.
std::vector<std::string>& EndedOptions() {
  static std::vector<std::string> ended;
  return ended;
}

void NoteAndRelease(taskuser* record) {
  EndedOptions().push_back(record->GetName().ToUTF8() + ":" + std::to_string(record->GetOptions()));
  ReleaseProcessLanguage(record);
}

class LanguageProcessStarts : public DialogSessionTest {
 protected:
  void SetUp() override {
    OpenSession(kStartsStructure,
                {{"methods/Probe.txt", kProbe},
                 {"methods/AddOne.txt", "Set input form([Person];\"Probed\")\rAdd record([Person])"},
                 {"tables/Person/forms/Probed.json", kProbedForm}});
    InstallScheduler();
    SetLanguageProcessEndHook(NoteAndRelease);
  }
  void TearDown() override {
    SetLanguageProcessEndHook(nullptr);
    UninstallScheduler();
    CloseSession();
  }
  // Runs the processes until none is left, closing the forms' windows as they show.
  void RunUntilEnded() {
    for (int round = 0; round < 200 && LanguageProcessTable::Get().GetCount() > 0; ++round) {
      VWindow front = VWindowMgr::Get()->GetFrontWindow();
      if (!front.IsNull() && GetWindowFormController(front.GetNativeWindow()))
        server.InjectCloseRequest(front.GetNativeWindow());
      VApplication::ProcessWindowEvents(0);
      SchedulerRound(true, true);
    }
  }
  sLONG ProbedFormKey() {
    VFormList* forms = db->Database()->GetTableFormList(db->Table(1)->GetTableProxy());
    sLONG key = 0;
    if (forms) forms->GetFormAt(forms->FindFormByName(VString("Probed")), &key, nullptr);
    return key;
  }
  static VRefPtr<VTreeMenuItem> ProbeItem() {
    auto item = VRefPtr<VTreeMenuItem>::Adopt(new VTreeMenuItem());
    item->SetMethodName(VString("Probe"));
    item->SetStartNewProcess(true);
    return item;
  }
};

TEST_F(LanguageProcessStarts, EachStartNamesSizesAndRunsItsProcess) {
  struct Case {
    const char* what;
    std::function<std::string()> start;  // starts the process; the name it gets
    sLONG kind, options;
  };
  const auto newProcess = [&](const char* name) {
    EXPECT_EQ(db->Run(std::string("vP:=New process(\"Probe\";0;\"") + name + "\")"), 0);
    return std::string(name);
  };
  const auto menuItem = [&](bool fromBar) {
    ResetMenuProcessCounter();
    ExecuteMenuItem(nullptr, ProbeItem().Get(), fromBar);
    return std::string(fromBar ? "M_1" : "ML_1");
  };
  const Case cases[] = {
      {"New process", [&] { return newProcess("Fresh"); }, 15, 79},
      {"a local New process", [&] { return newProcess("$Near"); }, 14, 78},
      {"the application bar's item", [&] { return menuItem(true); }, 2, 15},
      {"a pop-up menu's item", [&] { return menuItem(false); }, 2, 15},
      {"a bar's item over a form",
       [&] {
         // A record entered in a process of its own (its form probes too); the process's bar holds
         // the item, and the choice posted to it reaches the form, which starts the item's process.
         ResetMenuProcessCounter();
         EXPECT_EQ(db->Run("vP:=New process(\"AddOne\";0;\"Adder\")"), 0);
         const sLONG adder = sLONG(db->Number("vP"));
         bool shown = false;
         for (int round = 0; round < 50 && !shown; ++round) {
           SchedulerRound(true, true);
           VWindow front = VWindowMgr::Get()->GetFrontWindow();
           shown = !front.IsNull() && GetWindowFormController(front.GetNativeWindow());
         }
         EXPECT_TRUE(shown);
         auto bar = VRefPtr<VTreeMenu>::Adopt(new VTreeMenu(nullptr));
         auto head = VRefPtr<VTreeMenuItem>::Adopt(bar->NewMenuItemWithText(VString("Main"), 0, true));
         auto menu = VRefPtr<VTreeMenu>::Adopt(new VTreeMenu(nullptr));
         menu->InsertMenuItem(ProbeItem().Get(), 0);
         head->SetSubMenu(menu.Get());
         VTreeMenuManager* manager = GetTreeMenuManager();
         EXPECT_TRUE(manager->SetMenuBar(bar->GetReference(), 1, adder));
         const sLONG item =
             manager->GetProcessMenuBars(adder)->mainShown.GetMenu()->GetMenuItemAt(1)->GetSubMenu()->GetMenuItemAt(1)->GetReference();
         EXPECT_TRUE(PostMenuChoice(adder, item));
         for (int round = 0; round < 50 && LanguageProcessTable::Get().GetCount() < 2; ++round) SchedulerRound(true, true);
         manager->ForgetProcess(adder);
         return std::string("M_1");
       },
       15, 79},
      {"a form in a process of its own",
       [&] {
         EXPECT_TRUE(RunFormInNewProcess(1, ProbedFormKey()));
         return std::string("Probed");
       },
       2, 15},
      {"the method dialog",
       [&] {
         // Numbered by the dialog's own counter, which other tests move on.
         const std::string name = "P_" + std::to_string(NextMethodProcessNumber() + 1);
         EXPECT_TRUE(ExecuteMethodAsChosen(db->Database(), db->Database()->FindProjectMethod(VString("Probe")), false,
                                           true, 0, false, VString()));
         return name;
       },
       3, 15},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(db->Run("<>vProbed:=\"\""), 0);
    EndedOptions().clear();
    const std::string name = c.start();
    RunUntilEnded();
    EXPECT_EQ(LanguageProcessTable::Get().GetCount(), 0) << c.what;
    ASSERT_EQ(db->Run("vProbed:=<>vProbed"), 0);
    // What the process of that name noted and how it ended (the form's own process notes too).
    std::vector<std::string> probed, ended;
    std::istringstream notes(db->Text("vProbed"));
    for (std::string note; notes >> note;)
      if (note.rfind(name + "/", 0) == 0) probed.push_back(note);
    for (const std::string& end : EndedOptions())
      if (end.rfind(name + ":", 0) == 0) ended.push_back(end);
    EXPECT_EQ(probed, std::vector<std::string>{name + "/" + std::to_string(c.kind) + "/64"}) << c.what;
    EXPECT_EQ(ended, std::vector<std::string>{name + ":" + std::to_string(c.options)}) << c.what;
  }
}

}  // namespace
