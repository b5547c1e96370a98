// Method properties in batch: the dialog's popup and defaults, a property set on the methods a
// pattern names, and nothing written again when the flags already hold the value.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "database/VQzDatabase.h"
#include "design/VMethodList.h"
#include "resources/VQzUserLockManager.h"
#include "design/explorer/MethodPropInterface.h"
#include "language/interpreter/VDataSource_variable.h"
#include "language/values/VDataSource_proxy.h"
#include "ui/dialogs/VQzDialog.h"
#include "ui/dialogs/tests/DialogSessionTest.h"

using namespace nexa;

namespace {

const char* kStructure = R"(<base name="Props" uuid="5A1E0C0DE0000000000000000000D1A7">
  <table name="Item"><field name="name" type="10" limiting_length="40"/></table>
</base>)";

class MethodProperties : public DialogSessionTest {
 protected:
  void SetUp() override {
    OpenDialogSession(kStructure, {{"methods/WS_Add.txt", "$0:=1"}, {"methods/WS_Sub.txt", "$0:=2"},
                                   {"methods/Local.txt", "$0:=3"}});
  }
  void TearDown() override { CloseDialogSession(); }
  bool Flag(const char* method, size_t offset) {
    VMethodList* list = db->Database()->GetMethodList();
    const uBYTE* record = list->GetRecordById(list->FindIdByName(VString(method)));
    return record && record[offset] != 0;
  }
};

// The method list's lock as another editor holds it, let go at the first wait of the requester.
VQzUserLock* gOtherEditorsListLock = nullptr;
std::vector<sLONG> gListLockWaits;
void LetTheOtherEditorGo(sLONG milliseconds) {
  gListLockWaits.push_back(milliseconds);
  if (gOtherEditorsListLock) gOtherEditorsListLock->Release();
  gOtherEditorsListLock = nullptr;
}

TEST(MethodPropertyCodes, TheTrashMarkIsNeverOffered) {
  const sLONG codes[] = {1, 2, 3, 4, 5, 7, 8};
  for (sLONG position = 1; position <= 7; ++position)
    EXPECT_EQ(MethodPropertyCodeOfPosition(position), codes[position - 1]) << position;
}

TEST_F(MethodProperties, TheDialogAppliesTheChosenPropertyToTheMatchingMethods) {
  MethodPropInterface delegate(db->Database());
  ASSERT_EQ(delegate.GetNames().size(), 7u);
  EXPECT_EQ(delegate.GetNames()[2].ToUTF8(), "Offered as a Web Service");
  VRefPtr<VQzDialog> dialog =
      VRefPtr<VQzDialog>::Adopt(NewDialogFromForm(GetDialogDatabase(), VString("Proc_Info_All"), &delegate, false));
  ASSERT_TRUE(dialog);
  // The popup's array as the dialog's objects see it: each access its own, as a click makes it.
  auto property = [&](sLONG select, sLONG* count) {
    auto variable = VRefPtr<VDataSource_variable>::Adopt(
        new VDataSource_variable(dialog->GetLanguageContext(), 1, VString("vProperty"), 5));
    VDataSource_array array(variable.Get());
    if (count) *count = array.GetCount();
    if (select) array.SetSelectedElement(sWORD(select));
    return sLONG(array.GetSelectedElement());
  };
  sLONG count = 0;
  EXPECT_EQ(property(0, &count), 1);
  EXPECT_EQ(count, 7);
  EXPECT_EQ(dialog->GetLongVariable(VString("rbFalse")), 1);
  VString pattern;
  dialog->GetTextVariable(VString("vMethNameMatch"), pattern);
  EXPECT_EQ(pattern.ToUTF8(), "@");
  // "Offered as a Web Service" set on the WS_ methods only.
  property(3, nullptr);
  dialog->SetLongVariable(VString("rbTrue"), 1);
  dialog->SetLongVariable(VString("rbFalse"), 0);
  dialog->SetTextVariable(VString("vMethNameMatch"), VString("WS_@"));
  dialog->GetTextVariable(VString("vMethNameMatch"), pattern);
  EXPECT_EQ(pattern.ToUTF8(), "WS_@");
  EXPECT_EQ(dialog->GetLongVariable(VString("rbTrue")), 1);
  EXPECT_EQ(property(0, nullptr), 3);
  delegate.ObjectClicked(dialog.Get(), 0, VString("bApplyAll"));
  EXPECT_TRUE(Flag("WS_Add", kMethodRecordPublishedSOAP));
  EXPECT_TRUE(Flag("WS_Sub", kMethodRecordPublishedSOAP));
  EXPECT_FALSE(Flag("Local", kMethodRecordPublishedSOAP));
  // The sixth position is SQL, the seventh the server.
  property(7, nullptr);
  dialog->SetTextVariable(VString("vMethNameMatch"), VString("@"));
  delegate.ObjectClicked(dialog.Get(), 0, VString("bApplyAll"));
  EXPECT_TRUE(Flag("Local", kMethodRecordExecutedOnServer));
  EXPECT_FALSE(Flag("Local", kMethodRecordTrashed));
  dialog->Close();
}

TEST_F(MethodProperties, AnEmptyPatternOrAFlagAlreadySetChangesNothing) {
  EXPECT_TRUE(ApplyMethodProperty(db->Database(), 2, true, VString()).empty());
  EXPECT_FALSE(Flag("Local", kMethodRecordPublishedWeb));
  EXPECT_EQ(ApplyMethodProperty(db->Database(), 2, true, VString("@")).size(),
            size_t(db->Database()->GetMethodList()->CountMethods()));
  EXPECT_TRUE(ApplyMethodProperty(db->Database(), 2, true, VString("@")).empty());
  EXPECT_TRUE(ApplyMethodProperty(db->Database(), 6, true, VString("@")).empty());
  EXPECT_FALSE(Flag("Local", kMethodRecordTrashed));
}

}  // namespace

// Two editors of one structure, each with its list: a change first reads again what the other
// stored, so that it is not written over, and waits for the list's lock while the other holds it.
TEST_F(MethodProperties, AChangeOfTheListKeepsWhatAnotherEditorStoredAndWaitsForTheListsLock) {
  VQzDatabase& database = *db->Database();
  VMethodList* mine = database.GetMethodList();
  std::unique_ptr<VMethodList> theirs(VMethodList::Open(database));
  ASSERT_TRUE(theirs);
  ASSERT_TRUE(theirs->AddMethod(9001, VString("Theirs")));
  ASSERT_TRUE(mine->AddMethod(9002, VString("Mine")));
  ASSERT_TRUE(mine->SetAvailableThroughSQL(9001, true)) << "a method it did not know yet";
  std::unique_ptr<VMethodList> stored(VMethodList::Open(database));
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->FindIdByName(VString("Theirs")), 9001) << "the other editor's method is kept";
  EXPECT_EQ(stored->FindIdByName(VString("Mine")), 9002);
  EXPECT_EQ(stored->FindIdByName(VString("WS_Add")), mine->FindIdByName(VString("WS_Add")));
  ASSERT_TRUE(stored->GetRecordById(9001));
  EXPECT_EQ(stored->GetRecordById(9001)[kMethodRecordPublishedSQL], 1);

  gOtherEditorsListLock = GetUserLockManager(&database)->LockProjectMethodList(0, 0, nullptr, nullptr);
  ASSERT_TRUE(gOtherEditorsListLock);
  gListLockWaits.clear();
  const LockWaitFunction previous = SetLockWaitFunction(&LetTheOtherEditorGo);
  EXPECT_TRUE(theirs->DeleteMethod(9002));
  SetLockWaitFunction(previous);
  EXPECT_EQ(gListLockWaits, std::vector<sLONG>{500});
  stored.reset(VMethodList::Open(database));
  EXPECT_EQ(stored->FindIdByName(VString("Mine")), 0);
  EXPECT_EQ(stored->FindIdByName(VString("Theirs")), 9001);
}
