// The administration window on the program's own page forms, in a headless window server: its
// lists' filters, the actions that move between pages, and the messages of failed actions.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>
#include <tuple>
#include <string>
#include <vector>

#include "app/base/VQzDialogResponder.h"
#include "app/base/VQzLocalizationManager.h"
#include "language/interpreter/VDBLanguageContext.h"
#include "language/interpreter/VDataSource_variable.h"
#include "language/values/VDataSource_proxy.h"
#include "language/values/ValueCell.h"
#include "platform/tagwork/VPreferences.h"
#include "resources/CPseudoResManager.h"
#include "resources/QzResourceTypes.h"
#include "forms/input/VSaisierecContentView.h"
#include "forms/objects/controls/VFormObject_MonitorGraph.h"
#include "forms/objects/controls/VFormObject_TextEdit.h"
#include "listbox/VFormGrid_Array.h"
#include "listbox/VFormObject_ListBox.h"
#include "listbox/VGridView.h"
#include "network/server/VRequestLogger.h"
#include "server/monitor/VQzMonitor.h"
#include "server/monitor/data/IQzMonitorSources.h"
#include "server/monitor/data/VQzServerDataController.h"
#include "server/monitor/tests/FakeMonitorDelegate.h"
#include "server/monitor/window/VQzMonitorDialog.h"
#include "ui/dialogs/VQzDialog.h"
#include "ui/dialogs/tests/DialogSessionTest.h"

using namespace nexa;

namespace {

const char* kMonitorStructure = R"(<base name="Watched" uuid="5A1E0C0DE0000000000000000000D1B1">
  <table name="Item"><field name="name" type="10" limiting_length="40"/></table>
</base>)";

// The window's variables as the page forms name them.
class FormArrays {
 public:
  explicit FormArrays(VQzDialog* form) : fContext(form ? form->GetLanguageContext() : nullptr) {}
  template <class Fill>
  void Set(const char* name, uint8_t type, sLONG count, Fill fill) {
    auto source = VRefPtr<VDataSource>::Adopt(new VDataSource_variable(fContext, uint8_t(kScopeProcess), VString(name), 5));
    VDataSource_array array(source.Get());
    ASSERT_EQ(array.EnsureArrayKind(type, 0), 0) << name;
    if (array.GetCount() > 0) array.DeleteElements(1, array.GetCount());
    for (sLONG i = 1; i <= count; ++i) fill(array, i);
  }
  void Texts(const char* name, const std::vector<std::string>& texts) {
    Set(name, VT_ARRAY_UNITEXT, sLONG(texts.size()), [&](VDataSource_array& a, sLONG i) { a.AppendText(VString(texts[i - 1])); });
  }
  void Longs(const char* name, const std::vector<sLONG>& values) {
    Set(name, VT_ARRAY_LONGINT, sLONG(values.size()), [&](VDataSource_array& a, sLONG i) { a.AppendLong(values[i - 1]); });
  }
  void Booleans(const char* name, const std::vector<bool>& values) {
    Set(name, VT_ARRAY_BOOLEAN, sLONG(values.size()), [&](VDataSource_array& a, sLONG i) {
      a.InsertElements(i, 1);
      ValueCell cell{};
      cell.type = VT_BOOLEAN;
      cell.u.boolean = values[i - 1] ? 1 : 0;
      a.SetElementCell(i, &cell, 0);
    });
  }
  std::vector<std::string> TextsOf(const char* name) {
    auto source = VRefPtr<VDataSource>::Adopt(new VDataSource_variable(fContext, uint8_t(kScopeProcess), VString(name), 5));
    VDataSource_array array(source.Get());
    std::vector<std::string> out;
    for (sLONG i = 1; i <= array.GetCount(); ++i) {
      VString text;
      array.GetTextElement(i, text);
      out.push_back(text.ToUTF8());
    }
    return out;
  }
  std::vector<bool> BooleansOf(const char* name) {
    auto source = VRefPtr<VDataSource>::Adopt(new VDataSource_variable(fContext, uint8_t(kScopeProcess), VString(name), 5));
    VDataSource_array array(source.Get());
    std::vector<bool> out;
    for (sLONG i = 1; i <= array.GetCount(); ++i) {
      bool value = false;
      array.GetBooleanElement(i, &value);
      out.push_back(value);
    }
    return out;
  }

 private:
  VDBLanguageContext* fContext;
};

// The window's actions reach this delegate.
class WindowHost : public IQzMonitorHost {
 public:
  mutable FakeMonitorDelegate* delegate = nullptr;
  IQzMonitorDelegate* NewLocalDelegate(VQzMonitor*) const override {
    delegate = new FakeMonitorDelegate();
    delegate->Retain();  // the test keeps one
    return delegate;
  }
};

class MonitorWindow : public DialogSessionTest {
 protected:
  void SetUp() override {
    texts = VRefPtr<VQzLocalizationManager>::Adopt(new VQzLocalizationManager());
    texts->LoadLocalizationFolder(QZ_SOURCE_DIR "/app/Resources");
    VQzLocalizationManager::SetApplicationManager(texts.Get());
    OpenDialogSession(kMonitorStructure);
    InstallListBoxServices();
    VQzMonitor::InstallHost(&host);
    AttachMonitorToDatabase(db->Database());
    monitor = VQzMonitor::Get();
    monitor->Step();
    dialog = new VQzMonitorDialog(monitor);
  }
  void TearDown() override {
    dialog->CloseForm();
    dialog->Release();
    ReleaseMonitor();
    if (host.delegate) host.delegate->Release();
    VQzMonitor::InstallHost(nullptr);
    CloseDialogSession();
    VQzLocalizationManager::SetApplicationManager(nullptr);
  }
  VString Text(const char* name) {
    VString text;
    dialog->GetFormDialog()->GetTextVariable(VString(name), text);
    return text;
  }

  // The array list box of the current page.
  VFormGrid_Array* ListBox(const char* name) {
    VFormObject* object = dialog->GetFormDialog()->FindObject(VString(name));
    auto* box = dynamic_cast<VFormObject_ListBox*>(object);
    return box ? dynamic_cast<VFormGrid_Array*>(box->GetGrid()) : nullptr;
  }
  // The users' page listing Ada (3) and Bruno (5), neither hidden: its form.
  VQzDialog* ShowUsersAdaAndBruno() {
    dialog->ShowPage(2);
    VQzDialog* form = dialog->GetFormDialog();
    if (!form) return nullptr;
    FormArrays arrays(form);
    arrays.Longs("_Moni_US_User_ID", {3, 5});
    arrays.Texts("_Moni_US_User_Name", {"Ada", "Bruno"});
    for (const char* column : {"_Moni_US_User_MachineName", "_Moni_US_User_IPAdress", "_Moni_US_User_SessionName"})
      arrays.Texts(column, {"a", "b"});
    arrays.Booleans("_Moni_US_User_Hidden", {false, false});
    return form;
  }
  // The rows the list box shows, by their first column.
  std::string ShownRows(const char* name) {
    VFormGrid_Array* list = ListBox(name);
    if (!list) return "no list box";
    list->SynchronizeWithArrays(nullptr);
    std::string rows;
    for (sLONG r = 1; r <= list->GetGridView()->GetCellRowCount(); ++r) {
      if (!list->GetGridView()->IsRowVisible(r)) continue;
      std::unique_ptr<VValueSingle> value(list->GetCellValue(1, r, nullptr));
      VString text;
      if (value) value->GetString(text);
      rows += text.ToUTF8() + " ";
    }
    return rows;
  }

  VRefPtr<VQzLocalizationManager> texts;
  WindowHost host;
  VQzMonitor* monitor = nullptr;
  VQzMonitorDialog* dialog = nullptr;
};

}  // namespace

TEST(MonitorSearch, ItemsAreTrimmedAndEmptyOnesDropped) {
  std::vector<VString> items = SplitMonitorSearchItems(VString(" alpha ; ;beta "));
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].ToUTF8(), "alpha");
  EXPECT_EQ(items[1].ToUTF8(), "beta");
  EXPECT_TRUE(SplitMonitorSearchItems(VString(" ; ")).empty());
}

TEST_F(MonitorWindow, PagesOutsideTheTenDoNothing) {
  dialog->ShowPage(0);
  dialog->ShowPage(11);
  EXPECT_EQ(dialog->GetFormDialog(), nullptr);
  dialog->ShowPage(4);
  ASSERT_NE(dialog->GetFormDialog(), nullptr);
  EXPECT_EQ(dialog->GetFormDialog()->GetFormName().ToUTF8(), "Server_Window_4");
  // The toolbar's button of page 2, clicked.
  dialog->ObjectClicked(dialog->GetFormDialog(), 0, VString("Moni_UIAction_Toolbar_2"));
  EXPECT_EQ(dialog->GetCurrentPage(), 4) << "the page changes once the click is over";
  dialog->RunPendingActions();
  EXPECT_EQ(dialog->GetCurrentPage(), 2);
  EXPECT_EQ(dialog->GetFormDialog()->GetFormName().ToUTF8(), "Server_Window_2");
}

TEST_F(MonitorWindow, UsersSearchedByEveryItemOfTheText) {
  dialog->ShowPage(2);
  ASSERT_NE(dialog->GetFormDialog(), nullptr);
  FormArrays arrays(dialog->GetFormDialog());
  arrays.Longs("_Moni_US_User_ID", {900001, 900002, 900003});
  arrays.Texts("_Moni_US_User_Name", {"Alpha Smith", "Carol", "Dan"});
  arrays.Texts("_Moni_US_User_MachineName", {"desk-1", "beta-box", "desk-3"});
  arrays.Texts("_Moni_US_User_SessionName", {"s1", "s2", "s3"});
  arrays.Booleans("_Moni_US_User_Hidden", {false, false, false});
  dialog->FilterList(VString(" alpha ; ;beta "), kMonitorListUsers, true);
  EXPECT_EQ(arrays.BooleansOf("_Moni_US_User_Hidden"), (std::vector<bool>{false, false, true}));
  // An empty text shows every user.
  dialog->FilterList(VString(), kMonitorListUsers, true);
  EXPECT_EQ(arrays.BooleansOf("_Moni_US_User_Hidden"), (std::vector<bool>{false, false, false}));
}

TEST_F(MonitorWindow, OnlySpareProcessesWithTheSpareBoxAlone) {
  dialog->ShowPage(3);
  VQzDialog* form = dialog->GetFormDialog();
  ASSERT_NE(form, nullptr);
  FormArrays arrays(form);
  arrays.Longs("_Moni_PS_Process_ID", {900011, 900012, 900013, 900014});
  arrays.Longs("_Moni_PS_Process_Type_L", {9, 21, 3, 9});
  arrays.Texts("_Moni_PS_Process_Name", {"Spare", "Web", "Cache", "Spare"});
  arrays.Texts("_Moni_PS_Process_SessionName", {"-", "Ada", "-", "-"});
  arrays.Booleans("_Moni_PS_Process_Hidden", {false, false, false, false});
  form->SetLongVariable(VString("Moni_UIAction_ProcessSearch11"), 0);
  form->SetLongVariable(VString("Moni_UIAction_ProcessSearch12"), 0);
  form->SetLongVariable(VString("Moni_UIAction_ProcessSearch13"), 1);
  dialog->FilterList(VString(), kMonitorListProcesses, true);
  EXPECT_EQ(arrays.BooleansOf("_Moni_PS_Process_Hidden"), (std::vector<bool>{false, true, true, false}));
  // Users and system processes, no spare one.
  form->SetLongVariable(VString("Moni_UIAction_ProcessSearch11"), 1);
  form->SetLongVariable(VString("Moni_UIAction_ProcessSearch12"), 1);
  form->SetLongVariable(VString("Moni_UIAction_ProcessSearch13"), 0);
  dialog->FilterList(VString(), kMonitorListProcesses, true);
  EXPECT_EQ(arrays.BooleansOf("_Moni_PS_Process_Hidden"), (std::vector<bool>{true, false, false, true}));
}

TEST_F(MonitorWindow, TheProcessesOfTheSelectedUsers) {
  dialog->ShowPage(2);
  VQzDialog* form = dialog->GetFormDialog();
  ASSERT_NE(form, nullptr);
  FormArrays arrays(form);
  arrays.Longs("_Moni_US_User_ID", {900021, 900022, 900023});
  arrays.Texts("_Moni_US_User_SessionName", {"a", "c", "b"});
  arrays.Booleans("_Moni_US_User_Hidden", {false, false, false});
  arrays.Booleans("_Moni_Users_LB", {true, false, true});
  dialog->HandleAction(VString("UsersProcesses"));
  EXPECT_EQ(dialog->GetCurrentPage(), 3);
  EXPECT_EQ(Text("Moni_Process_SearchValue").ToUTF8(), "a;b;");
  form = dialog->GetFormDialog();
  EXPECT_EQ(form->GetLongVariable(VString("Moni_UIAction_ProcessSearch11")), 1);
  EXPECT_EQ(form->GetLongVariable(VString("Moni_UIAction_ProcessSearch12")), 1);
  EXPECT_EQ(form->GetLongVariable(VString("Moni_UIAction_ProcessSearch13")), 0);
}

TEST_F(MonitorWindow, SelectedVisibleUsersAsIDs) {
  dialog->ShowPage(2);
  FormArrays arrays(dialog->GetFormDialog());
  arrays.Longs("_Moni_US_User_ID", {3, 5, 7, 0});
  arrays.Booleans("_Moni_US_User_Hidden", {false, true, false, false});
  arrays.Booleans("_Moni_Users_LB", {true, true, true, true});
  EXPECT_EQ(dialog->SelectedIDsText(VString("_Moni_Users_LB"), VString("_Moni_US_User_ID"), VString("_Moni_US_User_Hidden"))
                .ToUTF8(),
            "3 7 ");
  EXPECT_TRUE(dialog->IsRowSelected(VString("_Moni_Users_LB"), 4));
  EXPECT_FALSE(dialog->IsRowSelected(VString("_Moni_Users_LB"), 5));
}

TEST_F(MonitorWindow, ErrorsShowTheirMessage) {
  EXPECT_TRUE(MonitorErrorMessage(VE_OK).IsEmpty());
  VString expected;
  GetLocalizedStringByKeyString(VString("MONI_ERR_MonitorError"), expected);
  ASSERT_NE(expected.ToUTF8(), "MONI_ERR_MonitorError") << "the monitor's texts are loaded";
  const std::string shown = MonitorErrorMessage(MakeVError(MakeOsType('n', 'e', 'x', 'a'), 600)).ToUTF8();
  EXPECT_NE(shown.find("600"), std::string::npos) << shown;
  EXPECT_NE(shown.find("nexa"), std::string::npos) << shown;
  EXPECT_EQ(shown.find("{"), std::string::npos) << shown;
  VString backup;
  GetLocalizedStringByKeyString(VString("MONI_ERR_BackupRunning"), backup);
  EXPECT_EQ(MonitorErrorMessage(kMonitorBackupRunning), backup);
  // The monitor's own errors say no component.
  const std::string own = MonitorErrorMessage(MakeVError(kCOMPONENT_MONI, 9)).ToUTF8();
  EXPECT_NE(own.find("9"), std::string::npos);
  EXPECT_EQ(own.find("MONI"), std::string::npos) << own;
}

TEST_F(MonitorWindow, TheFiguresGoToTheirVariables) {
  // The window watches from its first page on.
  ASSERT_TRUE(dialog->Activate(true));
  EXPECT_EQ(dialog->GetCurrentPage(), 1);
  ASSERT_NE(dialog->GetFormDialog(), nullptr);
  monitor->RequestSample(true);
  dialog->Refresh(true);
  EXPECT_FALSE(Text("Moni_C_Info_Version").IsEmpty());
  EXPECT_FALSE(Text("Moni_C_Machine").IsEmpty());
  // As the page shows them.
  EXPECT_EQ(dialog->GetFormDialog()->ShownText(VString("Moni_C_Info_Version")), Text("Moni_C_Info_Version"));
}

// The lists show the server's figures: a click on a row selects it, never edits its text.
TEST_F(MonitorWindow, TheListsCannotBeEdited) {
  ASSERT_TRUE(dialog->Activate(true));
  struct Case {
    sLONG page;
    const char* list;
    const char* text;  // an array of text shown
    sLONG columns;
  } cases[] = {{2, "Moni_Users_LB", "_Moni_US_User_Name", 5},
               {3, "Moni_Process_LB", "_Moni_PS_Process_Name", 6},
               {4, "Moni_Console_LB", "_Moni_CO_Console_Message", 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.list);
    dialog->ShowPage(c.page);
    FormArrays(dialog->GetFormDialog()).Texts(c.text, {"one"});
    VFormGrid_Array* list = ListBox(c.list);
    ASSERT_NE(list, nullptr);
    list->SynchronizeWithArrays(nullptr);
    for (sLONG col = 1; col <= c.columns; ++col) EXPECT_FALSE(list->IsCellEnterable(col, 1)) << col;
  }
}

// A figure that changes alone, with no list changing (the graph's next point, the port), is drawn
// again: the window shows what it holds.
TEST_F(MonitorWindow, AFigureThatChangesAloneIsDrawnAgain) {
  class Port : public IQzMonitorSources {
   public:
    sLONG port = 1000;
    sLONG GetServerPort() const override { return port; }
  } sources;
  IQzMonitorSources::Install(&sources);
  ASSERT_TRUE(dialog->Activate(true));
  monitor->RequestSample(true);
  dialog->Refresh(true);
  auto* view = dynamic_cast<VSaisierecContentView*>(dialog->GetFormDialog()->GetWindow().GetContentView());
  ASSERT_NE(view, nullptr);
  const VString port("Moni_C_SQzInfo_Port");
  ASSERT_EQ(dialog->GetFormDialog()->GetLongVariable(port), 1000);
  // Nothing else changes from here on: no list, no other figure.
  monitor->RequestSample(true);
  dialog->Refresh(true);
  const sLONG drawn = view->GetDrawCount();
  sources.port = 2000;
  monitor->RequestSample(true);
  dialog->Refresh(true);
  EXPECT_EQ(dialog->GetFormDialog()->GetLongVariable(port), 2000);
  EXPECT_GT(view->GetDrawCount(), drawn);
  IQzMonitorSources::Install(nullptr);
}

// A figure's update flag is written when its name fits the language's 31 characters; a 32-character
// one is never written.
TEST_F(MonitorWindow, AnUpdateFlagNameOf32CharactersIsNeverWritten) {
  class Port : public IQzMonitorSources {
   public:
    mutable sLONG port = 1000;
    sLONG GetServerPort() const override { return ++port; }
  } sources;
  IQzMonitorSources::Install(&sources);
  ASSERT_TRUE(dialog->Activate(true));
  VValueController* value = monitor->GetDataController()->FindValueByKind(44);
  ASSERT_NE(value, nullptr);
  value->SetHasUpdateFlag(true);
  for (auto [name, written] : {std::pair{"Moni_C_SQzInfo_Port0123456789", true}, std::pair{"Moni_C_SQzInfo_Port0123456789A", false}}) {
    SCOPED_TRACE(name);
    value->SetName(VString(name));
    const VString flag = value->GetUpdateFlagName();
    ASSERT_EQ(flag.GetLength(), written ? 31 : 32);
    monitor->RequestSample(true);
    dialog->Refresh(true);
    EXPECT_EQ(dialog->GetFormDialog()->GetLongVariable(VString(name)), sources.port);
    EXPECT_EQ(dialog->GetFormDialog()->GetBooleanVariable(flag), written);
  }
  value->Release();
  IQzMonitorSources::Install(nullptr);
}

// The pages share one language: a list read on one page is there on the next.
TEST_F(MonitorWindow, TheListsOutliveAPageSwitch) {
  dialog->ShowPage(3);
  FormArrays arrays(dialog->GetFormDialog());
  arrays.Longs("_Moni_PS_Process_ID", {900031, 900032});
  arrays.Longs("_Moni_PS_Process_Num", {4, 5});
  dialog->ShowPage(2);
  dialog->ShowPage(3);
  EXPECT_EQ(dialog->FindRow(VString("_Moni_PS_Process_ID"), 900032), 2);
}

// The filter's result is what the list box shows, and the rows the administrator selects among
// those shown are the ones acted on.
TEST_F(MonitorWindow, TheListBoxShowsWhatTheFilterLeaves) {
  dialog->ShowPage(2);
  ASSERT_NE(dialog->GetFormDialog(), nullptr);
  FormArrays arrays(dialog->GetFormDialog());
  arrays.Longs("_Moni_US_User_ID", {3, 5, 7});
  arrays.Texts("_Moni_US_User_Name", {"Ada", "Bruno", "Carla"});
  arrays.Texts("_Moni_US_User_MachineName", {"desk-1", "desk-2", "desk-3"});
  arrays.Texts("_Moni_US_User_IPAdress", {"127.0.0.1", "127.0.0.1", "127.0.0.1"});
  arrays.Texts("_Moni_US_User_SessionName", {"a", "b", "c"});
  arrays.Booleans("_Moni_US_User_Hidden", {true, true, true});
  // Every new row is hidden until the list is filtered.
  EXPECT_EQ(ShownRows("Moni_Users_LB"), "");
  dialog->FilterList(VString("bruno;carla"), kMonitorListUsers, true);
  EXPECT_EQ(ShownRows("Moni_Users_LB"), "Bruno Carla ");
  dialog->FilterList(VString(), kMonitorListUsers, true);
  EXPECT_EQ(ShownRows("Moni_Users_LB"), "Ada Bruno Carla ");
  // The filter holds on another visit of the page.
  dialog->FilterList(VString("ada"), kMonitorListUsers, true);
  dialog->ShowPage(3);
  dialog->ShowPage(2);
  dialog->GetFormDialog()->SetTextVariable(VString("Moni_Users_SearchValue"), VString("ada"));
  dialog->RefilterPage(kMonitorListUsers, true);
  EXPECT_EQ(ShownRows("Moni_Users_LB"), "Ada ");
}

namespace {

struct WindowActionCase {
  const char* action;
  sLONG page;
  const char* answer;  // the confirmation's button; null: no confirmation asked
  const char* call;    // what the delegate heard; null: nothing
};

}  // namespace

// The user actions: selected in the list box, confirmed where they cannot be undone, and the
// delegate gets them with the selected rows' ids.
TEST_F(MonitorWindow, UserAndProcessActionsActOnTheSelectedRowsOnceConfirmed) {
  const WindowActionCase cases[] = {
      {"UsersDeconnect", 2, "bOK", "disconnect 5 "},
      {"UsersDeconnect", 2, "bCancel", nullptr},
      {"UsersMessage", 2, "bOK", "message 5 "},
      {"UsersMessage", 2, "bCancel", nullptr},
      {"ProcessKill", 3, "bOK", "kill 12 "},
      {"ProcessKill", 3, "bCancel", nullptr},
      {"ProcessDebug", 3, "bOK", "debug 12 "},
      {"ProcessPause", 3, nullptr, "pause 12 "},
      {"ProcessRun", 3, nullptr, "resume 12 "},
  };
  for (const WindowActionCase& c : cases) {
    SCOPED_TRACE(std::string(c.action) + " " + (c.answer ? c.answer : "-"));
    dialog->ShowPage(c.page);
    ASSERT_NE(dialog->GetFormDialog(), nullptr);
    FormArrays arrays(dialog->GetFormDialog());
    const bool users = c.page == 2;
    if (users) {
      arrays.Longs("_Moni_US_User_ID", {3, 5, 7});
      arrays.Texts("_Moni_US_User_Name", {"Ada", "Bruno", "Carla"});
      for (const char* column : {"_Moni_US_User_MachineName", "_Moni_US_User_IPAdress", "_Moni_US_User_SessionName"})
        arrays.Texts(column, {"a", "b", "c"});
      arrays.Booleans("_Moni_US_User_Hidden", {false, false, false});
    } else {
      arrays.Longs("_Moni_PS_Process_ID", {11, 12});
      arrays.Texts("_Moni_PS_Process_Name", {"Web", "Cache"});
      arrays.Texts("_Moni_PS_Process_SessionName", {"a", "-"});
      for (const char* column : {"_Moni_PS_Process_Num", "_Moni_PS_Process_Type_L", "_Moni_PS_Process_State_L"})
        arrays.Longs(column, {4, 5});
      arrays.Booleans("_Moni_PS_Process_Hidden", {false, false});
    }
    dialog->GetFormDialog()->SetTextVariable(VString("Moni_R_Users_SendMessage"), VString("Back in five"));
    VFormGrid_Array* list = ListBox(users ? "Moni_Users_LB" : "Moni_Process_LB");
    ASSERT_NE(list, nullptr);
    list->SynchronizeWithArrays(nullptr);
    ASSERT_TRUE(list->SelectRows(2, 1, 0, true));
    host.delegate->calls.clear();
    VQzScriptedDialogResponder responder;
    if (c.answer) responder.PushHit(c.answer);
    StDialogResponderInstaller installed(&responder);
    dialog->ObjectClicked(dialog->GetFormDialog(), 0, VString((std::string("Moni_UIAction_") + c.action).c_str()));
    dialog->RunPendingActions();
    ASSERT_EQ(responder.GetRequests().size(), c.answer ? 1u : 0u);
    if (c.answer) {
      // The question is the window's own, in the administrator's language.
      const std::string question = responder.GetRequests()[0].Text("mess0").ToUTF8();
      EXPECT_FALSE(question.empty());
      EXPECT_EQ(question.find("MONI_"), std::string::npos) << question;
    }
    EXPECT_EQ(host.delegate->calls, c.call ? std::vector<std::string>{c.call} : std::vector<std::string>{});
    if (c.call && std::string(c.action) == "UsersMessage") {
      EXPECT_EQ(host.delegate->messages.back(), "Back in five");
    }
  }
}

// Nothing selected: nothing asked, nothing sent.
TEST_F(MonitorWindow, AnActionWithoutSelectedRowsAsksNothing) {
  dialog->ShowPage(2);
  FormArrays arrays(dialog->GetFormDialog());
  arrays.Longs("_Moni_US_User_ID", {3, 5});
  arrays.Booleans("_Moni_US_User_Hidden", {false, false});
  arrays.Booleans("_Moni_Users_LB", {false, false});
  VQzScriptedDialogResponder responder;
  StDialogResponderInstaller installed(&responder);
  dialog->HandleAction(VString("UsersDeconnect"));
  EXPECT_TRUE(responder.GetRequests().empty());
  EXPECT_TRUE(host.delegate->calls.empty());
}

// Closed by its close box, the window lets go of its form at the next idle turn, stops watching
// and remembers it was closed; opened again, it shows its first page and remembers that too.
TEST_F(MonitorWindow, ClosedByTheAdministratorThenOpenedAgain) {
  VPreferences* preferences = db->Database()->GetPreferences();
  ASSERT_NE(preferences, nullptr);
  auto openAtStartup = [&] { return preferences->GetBooleanPref("server/misc", "open_admin_window_at_startup", true); };
  ASSERT_TRUE(dialog->Activate(true));
  EXPECT_TRUE(openAtStartup());
  // Closed by the program (it quits, the monitor stops): left open for the next start.
  dialog->CloseForm();
  EXPECT_EQ(monitor->GetState(), VQzMonitor::kPaused);
  EXPECT_TRUE(openAtStartup());
  ASSERT_TRUE(dialog->Activate(true));
  EXPECT_EQ(monitor->GetState(), VQzMonitor::kActive);
  dialog->ShowPage(3);
  VQzDialog* form = dialog->GetFormDialog();
  ASSERT_NE(form, nullptr);
  form->Close();
  dialog->Idle();
  EXPECT_EQ(dialog->GetFormDialog(), nullptr);
  EXPECT_EQ(monitor->GetState(), VQzMonitor::kPaused) << "nobody watches any more";
  EXPECT_FALSE(openAtStartup());
  ASSERT_TRUE(dialog->Activate(true));
  ASSERT_NE(dialog->GetFormDialog(), nullptr);
  EXPECT_EQ(dialog->GetCurrentPage(), 1);
  EXPECT_TRUE(dialog->IsVisible());
  EXPECT_EQ(monitor->GetState(), VQzMonitor::kActive);
  EXPECT_TRUE(openAtStartup());
}

// The window shown again finds its setting as it was: the structure's settings are not written
// again.
TEST_F(MonitorWindow, ShownAgainItLeavesAnUnchangedSettingUnwritten) {
  CPseudoResManager* resources = db->Database()->GetPseudoResourceManager();
  ASSERT_NE(resources, nullptr);
  auto stamp = [&] { return resources->GetResourceStamp(kResType_Settings, 0); };
  const sLONG8 before = stamp();
  ASSERT_TRUE(dialog->Activate(true));
  const sLONG8 written = stamp();
  EXPECT_NE(written, before) << "the first showing stores the setting";
  dialog->CloseForm();
  ASSERT_TRUE(dialog->Activate(true));
  EXPECT_EQ(stamp(), written);
}

// Page 1 shows the chosen figure's graph, page 3 the selected processes' one.
TEST_F(MonitorWindow, ThePagesHaveTheirGraphs) {
  ASSERT_TRUE(dialog->Activate(true));
  for (auto [page, name, kind] : {std::tuple{1, "Moni_MainGraph", 1}, std::tuple{3, "Moni_MultiGraph", 2}}) {
    SCOPED_TRACE(name);
    dialog->ShowPage(page);
    auto* graph = dynamic_cast<VFormObject_MonitorGraph*>(dialog->GetFormDialog()->FindObject(VString(name)));
    ASSERT_NE(graph, nullptr);
    EXPECT_EQ(graph->GetGraphKind(), kind);
  }
}

// The overview names what it shows: each share of the processor's use beside its percentage,
// and the graph's figure, unit and scale above it; the choice field shows the graph chosen.
TEST_F(MonitorWindow, TheOverviewNamesItsFiguresAndItsGraph) {
  ASSERT_TRUE(dialog->Activate(true));
  monitor->RequestSample(true);
  dialog->Refresh(true);
  FormArrays arrays(dialog->GetFormDialog());
  const std::vector<std::string> labels = arrays.TextsOf("Moni_CPU_Labels");
  EXPECT_EQ(labels, (std::vector<std::string>{"This application", "Other programs"}));
  const std::vector<std::string> shares = arrays.TextsOf("Moni_CPU_Percents");
  ASSERT_EQ(shares.size(), 2u);
  for (const std::string& share : shares) EXPECT_TRUE(share.size() > 2 && share.substr(share.size() - 2) == " %") << share;
  EXPECT_EQ(Text("Moni_MainGraphTitle").ToUTF8(), "Processor use (%), 0 to 100");
  EXPECT_EQ(dialog->GetFormDialog()->GetLongVariable(VString("Moni_R_SetDisplay")), 1);
  auto* list = ListBox("Moni_CPU_LB");
  ASSERT_NE(list, nullptr);
  // The memory graph chosen: its title follows.
  dialog->GetFormDialog()->SetLongVariable(VString("Moni_R_SetDisplay"), 3);
  dialog->HandleAction(VString("SetDisplay"));
  EXPECT_EQ(dialog->GetGraphValueKind(), 15);
  EXPECT_EQ(Text("Moni_MainGraphTitle").ToUTF8().rfind("Memory", 0), 0u) << Text("Moni_MainGraphTitle").ToUTF8();
}

// Switching pages is no closing: the window goes on watching, its first page's settings stay.
TEST_F(MonitorWindow, APageSwitchKeepsTheWindowWatching) {
  ASSERT_TRUE(dialog->Activate(true));
  for (sLONG page : {2, 3, 4, 1, 10}) {
    SCOPED_TRACE(page);
    dialog->ShowPage(page);
    dialog->Idle();
    ASSERT_NE(dialog->GetFormDialog(), nullptr);
    EXPECT_EQ(dialog->GetCurrentPage(), page);
    EXPECT_TRUE(monitor->IsViewer(monitor->GetMonitorUUID()));
    EXPECT_EQ(monitor->GetState(), VQzMonitor::kActive);
  }
}

// The pages follow one another in one window: the window the administrator sees stays.
TEST_F(MonitorWindow, ThePagesSwitchInTheSameWindow) {
  ASSERT_TRUE(dialog->Activate(true));
  const WindowID shown = dialog->GetFormDialog()->GetWindow().GetNativeWindow();
  ASSERT_NE(shown, WindowID(0));
  for (sLONG page : {2, 3, 10, 1}) {
    SCOPED_TRACE(page);
    dialog->ShowPage(page);
    ASSERT_NE(dialog->GetFormDialog(), nullptr);
    EXPECT_EQ(dialog->GetFormDialog()->GetWindow().GetNativeWindow(), shown);
    EXPECT_TRUE(dialog->IsVisible());
    EXPECT_EQ(dialog->GetFormDialog()->GetFormName().ToUTF8(), "Server_Window_" + std::to_string(page));
  }
  // Closed at the end, the window goes with its last page.
  VWindow window = dialog->GetFormDialog()->GetWindow();
  dialog->CloseForm();
  EXPECT_TRUE(window.IsNull());
}

// A page switch keeps the window where the administrator put it, at its size.
TEST_F(MonitorWindow, APageSwitchKeepsThePlaceOfTheWindow) {
  ASSERT_TRUE(dialog->Activate(true));
  VWindow window = dialog->GetFormDialog()->GetWindow();
  ASSERT_FALSE(window.IsNull());
  const VRect moved(37, 45, window.GetBounds().GetWidth() + 20, window.GetBounds().GetHeight() + 10);
  window.SetBounds(moved);
  dialog->ShowPage(2);
  EXPECT_EQ(dialog->GetFormDialog()->GetWindow().GetBounds(), moved);
}

// The search field filters its list with its text as it stands, before the variable takes it.
TEST_F(MonitorWindow, TheSearchFieldFiltersAsTheAdministratorTypes) {
  VQzDialog* form = ShowUsersAdaAndBruno();
  ASSERT_NE(form, nullptr);
  VFormObject* field = form->FindObject(VString("Moni_Users_SearchValue"));
  ASSERT_NE(field, nullptr);
  form->SetTextVariable(VString("Moni_Users_SearchValue"), VString("bru"));
  form->MarkVariablesChanged();
  form->RefreshIfChanged();
  EXPECT_EQ(ShownRows("Moni_Users_LB"), "Ada Bruno ");
  dialog->ObjectEvent45(form, field);
  EXPECT_EQ(ShownRows("Moni_Users_LB"), "Bruno ");
  form->SetTextVariable(VString("Moni_Users_SearchValue"), VString("ad"));
  form->MarkVariablesChanged();
  form->RefreshIfChanged();
  dialog->ObjectDataChanged(form, field);
  EXPECT_EQ(ShownRows("Moni_Users_LB"), "Ada ");
}

// A refresh while a search is being typed (the users' figures change every second) keeps the
// list filtered by what is typed; once the variable changes, it filters by the variable.
TEST_F(MonitorWindow, ARefreshKeepsTheSearchBeingTyped) {
  VQzDialog* form = ShowUsersAdaAndBruno();
  ASSERT_NE(form, nullptr);
  VFormObject* field = form->FindObject(VString("Moni_Users_SearchValue"));
  ASSERT_NE(field, nullptr);
  // "bru" typed in the field; its variable has not taken it.
  auto* edit = dynamic_cast<VFormObject_TextEdit*>(field);
  ASSERT_NE(edit, nullptr);
  edit->GotFocus(0);
  ASSERT_TRUE(edit->TypeText(VString("bru")));
  dialog->ObjectEvent45(form, field);
  EXPECT_EQ(ShownRows("Moni_Users_LB"), "Bruno ");
  dialog->RefilterPage(kMonitorListUsers, true);
  EXPECT_EQ(ShownRows("Moni_Users_LB"), "Bruno ");
  // Clear shows every row, and the refreshes after it too.
  dialog->HandleAction(VString("SearchClear"));
  dialog->RefilterPage(kMonitorListUsers, true);
  EXPECT_EQ(ShownRows("Moni_Users_LB"), "Ada Bruno ");
  // Set by other means, the variable is what counts.
  form->SetTextVariable(VString("Moni_Users_SearchValue"), VString("ad"));
  dialog->RefilterPage(kMonitorListUsers, true);
  EXPECT_EQ(ShownRows("Moni_Users_LB"), "Ada ");
}

// Console lines that came while another page showed are there once the console page shows.
TEST_F(MonitorWindow, TheConsolePageFiltersWhatCameMeanwhile) {
  dialog->ShowPage(1);
  FormArrays arrays(dialog->GetFormDialog());
  arrays.Longs("_Moni_CO_Console_ID", {21, 22});
  arrays.Texts("_Moni_CO_Console_Message", {"Ada connected", "Bruno connected"});
  arrays.Longs("_Moni_CO_Console_Source_L", {1, 1});
  arrays.Booleans("_Moni_CO_Console_Hidden", {true, true});
  dialog->ShowPage(4);
  EXPECT_EQ(ShownRows("Moni_Console_LB"), "Ada connected Bruno connected ");
}

// Compacting and restarting go through the server quit dialog: the administrator's delay and
// message reach the delegate; cancelled, nothing starts; refused, the dialog never shows.
TEST_F(MonitorWindow, CompactAndRestartAskTheServerQuitDialog) {
  dialog->ShowPage(10);
  ASSERT_NE(dialog->GetFormDialog(), nullptr);
  for (const char* action : {"CompactRecords", "RestartServer"}) {
    SCOPED_TRACE(action);
    const bool compact = std::string(action) == "CompactRecords";
    VQzScriptedDialogResponder responder;
    QzDialogAnswer accepted;
    accepted.hit = "bOK";
    accepted.values = {{"vTime", VString("5")}, {"vMessage", VString("Back at noon")}};
    responder.Push(accepted);
    responder.PushHit("bCancel");
    StDialogResponderInstaller installed(&responder);
    host.delegate->calls.clear();
    dialog->HandleAction(VString(action));
    ASSERT_EQ(responder.GetRequests().size(), 1u);
    const QzDialogRequest& asked = responder.GetRequests()[0];
    EXPECT_EQ(asked.form, "ServerQuit");
    EXPECT_EQ(asked.Text("vTime").ToUTF8(), "2");
    VString expected;
    GetLocalizedStringByKeyString(VString(compact ? "MONI_MSG_Compact" : "MONI_MSG_Restart"), expected);
    EXPECT_EQ(asked.Text("vMessage"), expected);
    ASSERT_EQ(host.delegate->calls, std::vector<std::string>{compact ? "compact" : "restart"});
    ASSERT_TRUE(host.delegate->lastBag);
    sLONG timeout = 0;
    VString message;
    EXPECT_TRUE(host.delegate->lastBag->GetLong(VString("timeout"), timeout));
    EXPECT_EQ(timeout, 300);
    host.delegate->lastBag->GetString(VString("message"), message);
    EXPECT_EQ(message.ToUTF8(), "Back at noon");
    // Cancelled: nothing starts.
    host.delegate->calls.clear();
    dialog->HandleAction(VString(action));
    EXPECT_EQ(responder.GetRequests().size(), 2u);
    EXPECT_TRUE(host.delegate->calls.empty());
  }
  // While a backup runs: its message, and no quit dialog.
  host.delegate->busy = true;
  host.delegate->code = 10;
  host.delegate->calls.clear();
  VQzScriptedDialogResponder responder;
  StDialogResponderInstaller installed(&responder);
  dialog->HandleAction(VString("CompactRecords"));
  ASSERT_EQ(responder.GetRequests().size(), 1u);
  EXPECT_NE(responder.GetRequests()[0].form, "ServerQuit");
  VString backup;
  GetLocalizedStringByKeyString(VString("MONI_ERR_BackupRunning"), backup);
  EXPECT_EQ(responder.GetRequests()[0].Text("mess0"), backup);
  EXPECT_TRUE(host.delegate->calls.empty());
}

// The server quit form carries the objects its reader fills and reads back.
TEST_F(MonitorWindow, TheServerQuitFormHasWhatItsReaderUses) {
  VQzDialog* quit = NewDialogFromForm(dialogs.Get(), VString("ServerQuit"), nullptr, false);
  ASSERT_NE(quit, nullptr);
  ASSERT_TRUE(quit->OpenWindow(1, 0));
  for (const char* name : {"vTime", "vMessage", "rWaitForDisc", "rDisconnectNow", "rDisconnect", "bOK", "bCancel"})
    EXPECT_TRUE(quit->HasObject(VString(name))) << name;
  VQzDialog::CloseAndReleaseDialog(&quit);
}

// A user read from the monitor's live figures: a row in every array of the list, its login time
// as a date element and the seconds since midnight.
TEST_F(MonitorWindow, AUserOfTheLiveFiguresIsListedWithItsLoginDate) {
  class OneUser : public IQzMonitorSources {
   public:
    VUUID uuid{true};
    bool HasUserManager() const override { return true; }
    sLONG GetNextUserID() const override { return 1; }
    void GetUsersAfter(sLONG id, std::vector<VUUID>& out) const override {
      if (id < 1) out.push_back(uuid);
    }
    bool GetUser(const VUUID& user, UserInfo& out) const override {
      out.uuid = user;
      out.connectionKind = 1;
      out.name = VString("Ada");
      out.hostIP = VString("127.0.0.1");
      out.loginTime.FromLocalTime(2026, 3, 1, 10, 20, 30);
      return true;
    }
  } sources;
  IQzMonitorSources::Install(&sources);
  ASSERT_TRUE(dialog->Activate(true));
  dialog->ShowPage(2);
  monitor->RequestSample(true);
  dialog->Refresh(true);
  VDBLanguageContext* context = dialog->GetFormDialog()->GetLanguageContext();
  auto array = [&](const char* name) {
    return VRefPtr<VDataSource>::Adopt(new VDataSource_variable(context, uint8_t(kScopeProcess), VString(name), 5));
  };
  auto names = array("_Moni_US_User_Name");
  VDataSource_array nameArray(names.Get());
  ASSERT_EQ(nameArray.GetCount(), 1);
  VString name;
  nameArray.GetTextElement(1, name);
  EXPECT_EQ(name.ToUTF8(), "Ada");
  auto dates = array("_Moni_US_User_LoginDate_D");
  VDataSource_array dateArray(dates.Get());
  ASSERT_EQ(dateArray.GetCount(), 1);
  ValueCell date{};
  bool owned = false;
  ASSERT_EQ(dateArray.GetElementCell(1, &date, &owned), 0);
  EXPECT_EQ(date.type, VT_DATE);
  EXPECT_EQ(date.u.date.year, 2026);
  EXPECT_EQ(date.u.date.month, 3);
  EXPECT_EQ(date.u.date.day, 1);
  if (owned) ClearValueCell(&date);
  auto times = array("_Moni_US_User_LoginDate_H");
  VDataSource_array timeArray(times.Get());
  sLONG seconds = 0;
  timeArray.GetLongElement(1, &seconds);
  EXPECT_EQ(seconds, 10 * 3600 + 20 * 60 + 30);
  EXPECT_EQ(ShownRows("Moni_Users_LB"), "Ada ");
  IQzMonitorSources::Install(nullptr);
}

// The processes the administrator selects become the multi graph's series as the selection
// changes, not only when the page is entered.
TEST_F(MonitorWindow, TheSelectedProcessesFollowTheSelection) {
  dialog->ShowPage(3);
  VQzDialog* form = dialog->GetFormDialog();
  ASSERT_NE(form, nullptr);
  FormArrays arrays(form);
  arrays.Longs("_Moni_PS_Process_ID", {11, 12, 13});
  arrays.Texts("_Moni_PS_Process_Name", {"Web", "Cache", "Spare"});
  arrays.Texts("_Moni_PS_Process_SessionName", {"a", "-", "-"});
  for (const char* column : {"_Moni_PS_Process_Num", "_Moni_PS_Process_Type_L", "_Moni_PS_Process_State_L"})
    arrays.Longs(column, {4, 5, 6});
  arrays.Booleans("_Moni_PS_Process_Hidden", {false, false, false});
  VFormGrid_Array* list = ListBox("Moni_Process_LB");
  ASSERT_NE(list, nullptr);
  list->SynchronizeWithArrays(nullptr);
  ASSERT_TRUE(list->SelectRows(1, 1, 0, true));
  ASSERT_TRUE(list->SelectRows(3, 1, 1, true));
  dialog->ObjectSelectionChanged(form, form->FindObject(VString("Moni_Process_LB")));
  EXPECT_EQ(dialog->GetSelectedProcesses(), (std::vector<sLONG>{11, 13}));
  // Another list's selection changes nothing here.
  ASSERT_TRUE(list->SelectRows(2, 1, 0, true));
  dialog->ObjectSelectionChanged(form, form->FindObject(VString("Moni_Process_SearchValue")));
  EXPECT_EQ(dialog->GetSelectedProcesses(), (std::vector<sLONG>{11, 13}));
}

// The page forms' native methods: the update intervals, by kind.
TEST_F(MonitorWindow, TheNativeMethodsOfThePages) {
  dialog->ShowPage(1);
  ASSERT_EQ(db->Run("C_PROCESS_SET_UPDATE_INTERVALL(1;3000)\r"
                    "vLocal:=C_PROCESS_GET_UPDATE_INTERVALL(1)\rvOther:=C_PROCESS_GET_UPDATE_INTERVALL(7)"),
            0)
      << db->ParseErrors();
  EXPECT_EQ(db->Number("vLocal"), 3000);
  EXPECT_EQ(db->Number("vOther"), -1);
  EXPECT_EQ(monitor->GetUpdateInterval(), 3000);
  ASSERT_EQ(db->Run("C_PROCESS_SET_UPDATE_INTERVALL(2;5000)\rvRemote:=C_PROCESS_GET_UPDATE_INTERVALL(2)"), 0);
  EXPECT_EQ(db->Number("vRemote"), 5000);
}

// The maintenance page shows the log a verify left; the request log's folder opens in the
// desktop's file browser.
TEST_F(MonitorWindow, TheMaintenanceLogsShowFromTheWindow) {
  ASSERT_TRUE(dialog->Activate(true));
  dialog->ShowPage(10);
  host.delegate->verifyLog = VString("/tmp/Shop_Verify_Log.xml");
  dialog->HandleAction(VString("GetVerifyLog"));
  dialog->Idle();
  EXPECT_EQ(Text("Moni_C_MNTCE_LogPath").ToUTF8(), "/tmp/Shop_Verify_Log.xml");
  EXPECT_TRUE(dialog->GetFormDialog()->GetBooleanVariable(VString("Moni_X_MNTCE_LogPath_U")));
  // The opener is a script that notes what it was given.
  namespace fs = std::filesystem;
  const fs::path folder = fs::temp_directory_path() / ("qz-monitor-opener-" + std::to_string(::getpid()));
  fs::create_directories(folder);
  const fs::path opener = folder / "opener.sh", noted = folder / "opened.txt";
  // Written whole under another name, so that the file the test waits for is never seen empty.
  std::ofstream(opener) << "#!/bin/sh\necho \"$1\" > '" << noted.string() << ".part' && mv '" << noted.string()
                        << ".part' '" << noted.string() << "'\n";
  fs::permissions(opener, fs::perms::owner_all);
  ::setenv("QZ_URL_OPENER", opener.c_str(), 1);
  // At the server itself: the folder, and no error (an alert would be a request of its own).
  VQzScriptedDialogResponder responder;
  StDialogResponderInstaller installed(&responder);
  dialog->HandleAction(VString("GetRequestLog"));
  dialog->Idle();
  EXPECT_TRUE(responder.GetRequests().empty());
  for (int i = 0; i < 100 && !fs::exists(noted); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  ::unsetenv("QZ_URL_OPENER");
  std::string shown;
  std::getline(std::ifstream(noted), shown);
  fs::remove_all(folder);
  const std::string structure = db->Database()->GetStructureFile().ToUTF8();
  ASSERT_FALSE(structure.empty());
  EXPECT_EQ(shown, VRequestLogger::LogsFolderOf(structure));
}

// An action that the window hands over to the monitor task (qzserver's window runs in a process of
// its own) shows its failure once it ran there.
TEST_F(MonitorWindow, AFailureOnTheMonitorTaskIsShownAtTheNextIdleTurn) {
  dialog->ShowPage(10);
  ASSERT_NE(dialog->GetFormDialog(), nullptr);
  host.delegate->failWith = MakeVError(MakeOsType('n', 'e', 'x', 'a'), 600);
  VQzScriptedDialogResponder responder;
  StDialogResponderInstaller installed(&responder);
  // Asked from another task: carried over, nothing to show yet.
  std::thread([&] { dialog->HandleAction(VString("SQZ_Publish")); }).join();
  EXPECT_TRUE(host.delegate->calls.empty());
  dialog->Idle();
  EXPECT_TRUE(responder.GetRequests().empty());
  monitor->Step();
  EXPECT_EQ(host.delegate->calls, std::vector<std::string>{"publish"});
  dialog->Idle();
  ASSERT_EQ(responder.GetRequests().size(), 1u);
  EXPECT_EQ(responder.GetRequests()[0].Text("mess0"), MonitorErrorMessage(host.delegate->failWith));
  // Shown once.
  dialog->Idle();
  EXPECT_EQ(responder.GetRequests().size(), 1u);
}

// The maintenance a server accepted and that ended there in failure is shown once; one that
// went well shows nothing. An action the monitor task never takes is forgotten after its time.
TEST_F(MonitorWindow, AnAcceptedMaintenanceThatFailedIsShownAndAnActionNeverRunIsForgotten) {
  dialog->ShowPage(10);
  ASSERT_NE(dialog->GetFormDialog(), nullptr);
  VQzScriptedDialogResponder responder;
  StDialogResponderInstaller installed(&responder);
  const VError failure = MakeVError(MakeOsType('n', 'e', 'x', 'a'), 600);
  monitor->NoteEndedActions({{7, VE_OK}, {10, failure}});
  dialog->Idle();
  ASSERT_EQ(responder.GetRequests().size(), 1u);
  EXPECT_EQ(responder.GetRequests()[0].Text("mess0"), MonitorErrorMessage(failure));
  dialog->Idle();
  EXPECT_EQ(responder.GetRequests().size(), 1u);
  // Carried over, then never run within its time: dropped, and its failure never shown.
  dialog->SetActionTicketLifetime(0);
  host.delegate->failWith = failure;
  std::thread([&] { dialog->HandleAction(VString("SQZ_Publish")); }).join();
  EXPECT_EQ(dialog->CountAwaitedActions(), 1u);
  dialog->Idle();
  EXPECT_EQ(dialog->CountAwaitedActions(), 0u);
  monitor->Step();
  dialog->Idle();
  EXPECT_EQ(responder.GetRequests().size(), 1u);
}

// The window's plain buttons reach the delegate's matching operation, with nothing asked.
TEST_F(MonitorWindow, PlainButtonsReachTheirOperation) {
  const std::pair<const char*, const char*> cases[] = {
      {"SQZ_Publish", "publish"}, {"HTTP_StartStop", "http"}, {"SQL_StartStop", "sql"},
      {"VerifyRecords", "verify"}, {"BackupRecords", "backup"}};
  dialog->ShowPage(10);
  for (const auto& [action, call] : cases) {
    SCOPED_TRACE(action);
    host.delegate->calls.clear();
    VQzScriptedDialogResponder responder;
    StDialogResponderInstaller installed(&responder);
    dialog->ObjectClicked(dialog->GetFormDialog(), 0, VString((std::string("Moni_UIAction_") + action).c_str()));
    dialog->RunPendingActions();
    EXPECT_EQ(host.delegate->calls, std::vector<std::string>{call});
    EXPECT_TRUE(responder.GetRequests().empty());
  }
  // An unknown name does nothing.
  host.delegate->calls.clear();
  dialog->HandleAction(VString("NoSuchAction"));
  EXPECT_TRUE(host.delegate->calls.empty());
}
