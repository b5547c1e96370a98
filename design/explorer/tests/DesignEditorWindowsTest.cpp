// The registry of editor windows, with stand-in editors: found by method or form, brought
// forward at a line, retitled, saved and closed per process, a window that refuses to close
// asked once.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "design/VCodeDescriptor.h"
#include "design/explorer/DesignEditorWindows.h"
#include "database/VQzDatabase.h"
#include "design/VMethodList.h"
#include "ui/dialogs/tests/DialogSessionTest.h"

using namespace nexa;

namespace {

struct StubEditor : IDesignEditorWindow {
  StubEditor(VCodeDescriptor* code, const void* owner, sLONG key, sLONG process, bool closes = true)
      : code(code), owner(owner), key(key), process(process), closes(closes) {
    RegisterDesignEditorWindow(this);
  }
  ~StubEditor() override { UnregisterDesignEditorWindow(this); }
  VCodeDescriptor* GetCodeDescriptor() const override { return code; }
  const void* GetFormListOwner() const override { return owner; }
  sLONG GetFormKey() const override { return key; }
  sLONG GetProcess() const override { return process; }
  void BringToFront() override { log.push_back("front"); }
  void SetTitle(const VString& text) override { title = text.ToUTF8(); }
  void HandleEditorCommand(uLONG command, sLONG value) override {
    log.push_back(std::string(1, char(command >> 24)) + char(command >> 16) + char(command >> 8) + char(command) +
                  (value ? " " + std::to_string(value) : ""));
    if (command == kEditorCommandClose && closes) UnregisterDesignEditorWindow(this);
  }
  VCodeDescriptor* code;
  const void* owner;
  sLONG key, process;
  bool closes;
  std::string title;
  std::vector<std::string> log;
};

class DesignEditors : public DialogSessionTest {
 protected:
  void SetUp() override {
    OpenDialogSession(R"(<base name="Editors" uuid="5A1E0C0DE0000000000000000000D1A9">
  <table name="Item"><field name="name" type="10" limiting_length="40"/></table></base>)",
                {{"methods/Shown.txt", "$0:=1"}, {"methods/Other.txt", "$0:=2"}});
  }
  void TearDown() override { CloseDialogSession(); }
};

TEST_F(DesignEditors, FoundByWhatTheyShowAndBroughtForwardAtALine) {
  VQzDatabase& database = *db->Database();
  const sLONG shown = database.GetMethodList()->FindIdByName(VString("Shown"));
  const sLONG otherID = database.GetMethodList()->FindIdByName(VString("Other"));
  auto code = VRefPtr<VCodeDescriptor>::Adopt(new VCodeDescriptor(kCodeProjectMethod, shown, &database));
  auto other = VRefPtr<VCodeDescriptor>::Adopt(new VCodeDescriptor(kCodeProjectMethod, otherID, &database));
  const int table = 0;
  StubEditor method(code.Get(), nullptr, 0, 3);
  StubEditor form(nullptr, &table, 12, 3);
  EXPECT_EQ(FindMethodEditorWindow(&database, shown), &method);
  EXPECT_EQ(FindMethodEditorWindow(&database, otherID), nullptr);
  EXPECT_EQ(FindFormEditorWindow(&table, 12), &form);
  EXPECT_EQ(FindFormEditorWindow(&table, 7), nullptr);
  EXPECT_TRUE(OpenMethodEditor(code.Get(), 0));
  EXPECT_TRUE(OpenMethodEditor(code.Get(), 12));
  EXPECT_FALSE(OpenMethodEditor(other.Get(), 5));
  EXPECT_FALSE(OpenMethodEditor(nullptr, 5));
  EXPECT_EQ(method.log, (std::vector<std::string>{"front", "front", "mGTO 12"}));
  ASSERT_TRUE(database.GetMethodList()->RenameMethod(shown, VString("Renamed")));
  RetitleMethodEditor(&database, shown);
  EXPECT_EQ(method.title, "Renamed");
  RetitleFormEditor(&table, 12, VString("Form: [T]F"));
  EXPECT_EQ(form.title, "Form: [T]F");
}

// Opening a method's editor brings the window showing it forward; only a method no window shows
// goes to the program's opener, and without one nothing opens.
TEST_F(DesignEditors, AnEditorIsOpenedByTheProgramsOpenerOnlyWhenNoneShowsTheMethod) {
  VQzDatabase& database = *db->Database();
  const sLONG shown = database.GetMethodList()->FindIdByName(VString("Shown"));
  const sLONG otherID = database.GetMethodList()->FindIdByName(VString("Other"));
  auto code = VRefPtr<VCodeDescriptor>::Adopt(new VProjectMethodDesc(&database, shown));
  auto other = VRefPtr<VCodeDescriptor>::Adopt(new VProjectMethodDesc(&database, otherID));
  StubEditor method(code.Get(), nullptr, 0, 3);
  EXPECT_FALSE(OpenCodeDescriptorEditor(other.Get())) << "no opener";
  std::vector<std::string> opened;
  SetCodeDescriptorEditorOpener([&](const VCodeDescriptor& descriptor) {
    VString name;
    descriptor.GetName(name, 0);
    opened.push_back(name.ToUTF8());
    return true;
  });
  EXPECT_TRUE(OpenCodeDescriptorEditor(code.Get()));
  EXPECT_TRUE(OpenCodeDescriptorEditor(other.Get()));
  EXPECT_FALSE(OpenCodeDescriptorEditor(nullptr));
  SetCodeDescriptorEditorOpener(nullptr);
  EXPECT_EQ(method.log, (std::vector<std::string>{"front"}));
  EXPECT_EQ(opened, (std::vector<std::string>{"Other"}));
}

TEST(DesignEditorWindows, AProcessSavesAndClosesItsOwnEachOnce) {
  const int owner = 0;
  StubEditor first(nullptr, &owner, 1, 4);
  StubEditor stubborn(nullptr, &owner, 2, 4, false);
  StubEditor elsewhere(nullptr, &owner, 3, 5);
  SaveAllDesignWindows(4);
  EXPECT_EQ(first.log, std::vector<std::string>{"SAVE"});
  EXPECT_TRUE(elsewhere.log.empty());
  CloseDesignWindowsOfProcess(4);
  EXPECT_EQ(first.log.back(), "CLOS");
  EXPECT_EQ(stubborn.log, (std::vector<std::string>{"SAVE", "CLOS"}));
  EXPECT_TRUE(elsewhere.log.empty());
  EXPECT_EQ(GetDesignEditorWindows(), (std::vector<IDesignEditorWindow*>{&stubborn, &elsewhere}));
  CloseFormEditorOf(&owner, 3);
  EXPECT_EQ(elsewhere.log, std::vector<std::string>{"CLOS"});
}

}  // namespace
