// One method's properties dialog: what it shows of the method, the names it refuses, and what
// accepting it stores.
#include <gtest/gtest.h>

#include <string>

#include "database/VQzDatabase.h"
#include "database/VQzDatabase_dialQz.h"
#include "design/VMethodList.h"
#include "design/methodeditor/ME_MethodPrefsDelegate.h"
#include "language/interpreter/VDataSource_variable.h"
#include "language/values/VDataSource_proxy.h"
#include "ui/dialogs/VQzDialog.h"
#include "ui/dialogs/tests/DialogSessionTest.h"

using namespace nexa;

namespace {

class MethodPrefsDialog : public DialogSessionTest {
 protected:
  void SetUp() override {
    OpenDialogSession(R"(<base name="Prefs" uuid="5A1E0C0DE0000000000000000000D1AC">
  <table name="Item"><field name="name" type="10" limiting_length="40"/></table>
  <table name="Archive"><field name="note" type="10" limiting_length="40"/></table>
</base>)",
                      {{"methods/Greet.txt", "$0:=1"}, {"methods/Other.txt", "$0:=2"}});
  }
  void TearDown() override { CloseDialogSession(); }
  VMethodList& List() const { return *db->Database()->GetMethodList(); }
  sLONG Id(const char* name) const { return List().FindIdByName(VString(name)); }
  // The selected item of a list of the dialog, and its items.
  sLONG Selected(VQzDialog* dialog, const char* name, sLONG select = 0, sLONG* count = nullptr) {
    auto variable =
        VRefPtr<VDataSource_variable>::Adopt(new VDataSource_variable(dialog->GetLanguageContext(), 1, VString(name), 5));
    VDataSource_array array(variable.Get());
    if (count) *count = array.GetCount();
    if (select) array.SetSelectedElement(sWORD(select));
    return array.GetSelectedElement();
  }
};

TEST_F(MethodPrefsDialog, ANameIsRefusedEmptyOrWhenAnotherMethodHasIt) {
  const sLONG greet = Id("Greet");
  EXPECT_EQ(CheckMethodName(List(), greet, VString("GREET")), 0) << "its own name, in any case";
  EXPECT_EQ(CheckMethodName(List(), greet, VString("Welcome")), 0);
  EXPECT_EQ(CheckMethodName(List(), greet, VString("other")), 1);
  EXPECT_EQ(CheckMethodName(List(), greet, VString()), 3);

  MethodPrefs prefs;
  ASSERT_TRUE(ReadMethodPrefs(List(), greet, prefs));
  prefs.name = VString("Other");
  EXPECT_FALSE(StoreMethodPrefs(List(), greet, prefs)) << "a taken name is never stored";
  prefs.name = VString("Welcome");
  prefs.sql = prefs.onServer = true;
  prefs.restTarget = 2;
  prefs.restTable = 300;
  ASSERT_TRUE(StoreMethodPrefs(List(), greet, prefs));
  MethodPrefs stored;
  ASSERT_TRUE(ReadMethodPrefs(List(), greet, stored));
  EXPECT_EQ(stored.name.ToUTF8(), "Welcome");
  EXPECT_TRUE(stored.sql && stored.onServer && !stored.invisible && !stored.webService);
  EXPECT_EQ(stored.restTarget, 2);
  EXPECT_EQ(stored.restTable, 300);
  EXPECT_EQ(Id("Greet"), 0);
}

TEST_F(MethodPrefsDialog, TheDialogShowsTheMethodAndTakesWhatWasChanged) {
  const sLONG greet = Id("Greet");
  ME_MethodPrefsDelegate delegate(db->Database(), greet);
  VRefPtr<VQzDialog> dialog =
      VRefPtr<VQzDialog>::Adopt(NewDialogFromForm(GetDialogDatabase(), VString("Proc_Info"), &delegate, false));
  ASSERT_TRUE(dialog);
  delegate.DialogOpened(dialog.Get());
  VString name;
  dialog->GetTextVariable(VString("vName101"), name);
  EXPECT_EQ(name.ToUTF8(), "Greet");
  // Not exposed through REST: unchecked, the first target; the tables by name.
  EXPECT_EQ(dialog->GetLongVariable(VString("cbRest")), 0);
  EXPECT_EQ(Selected(dialog.Get(), "Lst_scope"), 1);
  sLONG tables = 0;
  Selected(dialog.Get(), "Lst_tables", 0, &tables);
  EXPECT_EQ(tables, 2);

  // Another method's name: refused, the name put back.
  dialog->SetTextVariable(VString("vName101"), VString("Other"));
  EXPECT_FALSE(delegate.CanAccept(dialog.Get()));
  dialog->GetTextVariable(VString("vName101"), name);
  EXPECT_EQ(name.ToUTF8(), "Greet");

  // Renamed, shared, exposed on the first table by name (Archive, table 2).
  dialog->SetTextVariable(VString("vName101"), VString("Welcome"));
  dialog->SetLongVariable(VString("cbExportComp"), 1);
  dialog->SetLongVariable(VString("cbRest"), 1);
  Selected(dialog.Get(), "Lst_scope", 3);
  Selected(dialog.Get(), "Lst_tables", 1);
  ASSERT_TRUE(delegate.CanAccept(dialog.Get()));
  const MethodPrefs& prefs = delegate.GetPrefs();
  EXPECT_EQ(prefs.name.ToUTF8(), "Welcome");
  EXPECT_TRUE(prefs.shared);
  EXPECT_FALSE(prefs.actionURL);
  EXPECT_EQ(prefs.restTarget, 3);
  EXPECT_EQ(prefs.restTable, 2);
  // Unchecked, the REST choice is dropped.
  dialog->SetLongVariable(VString("cbRest"), 0);
  ASSERT_TRUE(delegate.CanAccept(dialog.Get()));
  EXPECT_EQ(delegate.GetPrefs().restTarget, 0);
  EXPECT_EQ(delegate.GetPrefs().restTable, 0);
  dialog->Close();
}

}  // namespace
