// The rules of the mover dialog's rows: the actions each kind offers and what they mean, the
// defaults of a paste from elsewhere, the checks of alternate names, the handled check boxes.
#include <gtest/gtest.h>

#include "commands/tests/DatabaseCommandRunner.h"
#include "database/VQzDatabase.h"
#include "design/mover/VDBMover.h"
#include "design/mover/VAbstractQzMethod.h"
#include "design/mover/VDBMoverDelegate.h"
#include "design/mover/VQzList.h"
#include "design/mover/VQzTable.h"
#include "forms/VFormList.h"
#include "lists/VEnumManager.h"
#include "lists/VTree.h"
#include "platform/fundus/VValueBag.h"
#include "ui/VMenuList.h"

using namespace nexa;

namespace {

const char* kDialogTarget = R"(<base name="Target" uuid="5A1E0C0DE000000000000000000A0117">
  <table name="Customers"><field name="Name" type="10" limiting_length="40"/></table>
</base>)";

class MoverDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallFormListServices();
    InstallMenuServices();
    runner = std::make_unique<DatabaseCommandRunner>(kDialogTarget);
    ASSERT_TRUE(runner->IsOpen()) << runner->Problems();
    InitMover(Db());
    for (const char* name : {"Colors", "Sizes"}) {
      auto tree = VRefPtr<VTree>::Adopt(new VTree(Db()));
      tree->AppendItem(VString("x"), 1);
      sLONG id = 0;
      GetDatabaseEnumManager(Db())->SaveList(tree.Get(), VString(name), nullptr, &id);
    }
    // A paste from another database.
    header.SetString(VString("source_database_uuid"), VString("0123456789ABCDEF0123456789ABCDEF"));
  }
  void TearDown() override {
    flat.DeleteAll();
    ReleaseMover();
  }
  VQzDatabase* Db() const { return reinterpret_cast<VQzDatabase*>(runner->Database()); }
  VQzObject* List(const char* name) {
    auto* list = new VQzList(nullptr, 0);
    list->fName = VString(name);
    list->fDatabase = nullptr;
    flat.Append(list);
    return list;
  }
  std::unique_ptr<VDBMoverDelegate> Delegate() {
    auto d = std::make_unique<VDBMoverDelegate>(Db(), &flat, &header);
    d->CollectTargetNames();
    return d;
  }
  std::unique_ptr<DatabaseCommandRunner> runner;
  VValueBag header;
  VQzObjectList flat;
};

TEST_F(MoverDialog, AListPresentInTheTargetOffersUseCopyReplaceAndAnother) {
  VQzObject* colors = List("Colors");
  VQzObject* shapes = List("Shapes");
  auto d = Delegate();
  EXPECT_EQ(d->GetActionList(*colors), (std::vector<sLONG>{0, 3, 2, 4}));
  EXPECT_EQ(d->ShownToAction(*colors, 2), kMoverCopy);
  EXPECT_EQ(d->ShownToAction(*colors, 3), kMoverReplace);
  EXPECT_EQ(d->ShownToAction(*colors, 4), kMoverUseOther);
  EXPECT_EQ(d->ActionToShown(*colors, kMoverUseOther), 4);
  // Absent, while the target has lists: use, copy, another; the third means another.
  EXPECT_EQ(d->GetActionList(*shapes), (std::vector<sLONG>{0, 1, 4}));
  EXPECT_EQ(d->ShownToAction(*shapes, 3), kMoverUseOther);
  EXPECT_EQ(d->ActionToShown(*shapes, kMoverUseOther), 3);
}

TEST_F(MoverDialog, APasteFromElsewhereCopiesEveryKindButTables) {
  VQzObject* list = List("Colors");
  auto* table = new VQzTable(nullptr, 0);
  table->fName = VString("Customers");
  flat.Append(table);
  auto d = Delegate();
  EXPECT_EQ(d->DialogDefaultAction(*list, true, false), kMoverCopy);
  EXPECT_EQ(d->DialogDefaultAction(*table, true, false), kMoverUseExisting);
  EXPECT_EQ(d->DialogDefaultAction(*list, true, true), kMoverUseExisting);  // inside one database
  d->ShowPage(1);
  ASSERT_EQ(d->GetRows().size(), 2u);
  EXPECT_EQ(d->GetRows()[0].alternate.ToUTF8(), "Colors1");  // a copy of a taken name
  EXPECT_EQ(d->GetRows()[0].style & 1, 1);                   // bold: it exists in the target
  EXPECT_TRUE(d->GetRows()[1].alternate.IsEmpty());          // a table used as it is
}

TEST_F(MoverDialog, AlternateNamesAreCheckedAgainstEachOtherAndTheTarget) {
  VQzObject* a = List("Reds");
  VQzObject* b = List("Blues");
  auto d = Delegate();
  d->ShowPage(2);
  auto& rows = d->GetRows();
  ASSERT_EQ(rows.size(), 2u);
  rows[0].alternate = VString("Warm");
  rows[1].alternate = VString("Warm");
  EXPECT_EQ(d->Check(), 1);
  EXPECT_EQ(rows[0].colour, 0);
  EXPECT_EQ(rows[1].colour, 0xFF0000);
  EXPECT_EQ(rows[1].style, 1);
  // Copying under a name the target has is refused; using that existing list is accepted.
  rows[1].alternate = VString("Sizes");
  EXPECT_EQ(d->Check(), 1);
  rows[1].shown = d->ActionToShown(*b, kMoverUseOther);
  EXPECT_EQ(d->Check(), 0);
  d->Accept();
  EXPECT_EQ(a->fAction, kMoverCopy);
  EXPECT_EQ(a->fName.ToUTF8(), "Warm");
  EXPECT_EQ(b->fAction, kMoverUseOther);
  EXPECT_EQ(b->fName.ToUTF8(), "Sizes");
}

TEST_F(MoverDialog, AltClickUnchecksEveryRowAndUncheckedObjectsAreUsedAsTheyAre) {
  VQzObject* a = List("Colors");
  VQzObject* b = List("Shapes");
  auto d = Delegate();
  d->ShowPage(1);
  ASSERT_TRUE(d->GetRows()[0].handled && d->GetRows()[1].handled);
  d->ClickHandled(0, true);
  EXPECT_FALSE(d->GetRows()[0].handled);
  EXPECT_FALSE(d->GetRows()[1].handled);
  d->ShowPage(2);
  EXPECT_TRUE(d->GetRows().empty());
  d->Accept();
  EXPECT_EQ(a->fAction, kMoverUseExisting);
  EXPECT_EQ(b->fAction, kMoverUseExisting);
}

TEST_F(MoverDialog, ChangingOneRowsActionChangesTheSelectedRowsOfItsKind) {
  List("Reds");
  List("Blues");
  auto d = Delegate();
  d->ShowPage(2);
  d->ApplyAction(0, 1, {0, 1});
  EXPECT_EQ(d->GetRows()[0].object->fAction, kMoverUseExisting);
  EXPECT_EQ(d->GetRows()[1].object->fAction, kMoverUseExisting);
}

TEST_F(MoverDialog, AProposedTableNameStaysWithinThirtyOneCharacters) {
  auto* table = new VQzTable(nullptr, 0);
  const std::string name(31, 'C');
  table->fName = VString(name.c_str());
  flat.Append(table);
  auto d = Delegate();
  d->ShowPage(1);
  VString proposed = VString("Customers");
  d->MakeAlternateName(*table, 0, proposed);
  EXPECT_EQ(proposed.ToUTF8(), "Customers1");
  VString longName(name.c_str());
  d->MakeAlternateName(*table, 0, longName);
  EXPECT_LE(longName.GetLength(), 31);
}

// A method copied without a method it calls, which the target lacks, is named in the message of
// both pages: that call would fail in the target. Called methods that come along, or that the
// target has, are not.
TEST(MoverDialogCalls, TheMethodsCalledThatNeitherComeNorAreInTheTargetAreNamed) {
  InstallFormListServices();
  InstallMenuServices();
  DatabaseCommandRunner runner(kDialogTarget, {{"methods/Caller.txt", "Helper\nShared\nLater\nHelper"},
                                               {"methods/Helper.txt", "vX:=1"},
                                               {"methods/Later.txt", "vX:=2"},
                                               {"methods/Shared.txt", "vY:=1"}});
  ASSERT_TRUE(runner.IsOpen()) << runner.Problems();
  auto* db = reinterpret_cast<VQzDatabase*>(runner.Database());
  InitMover(db);
  const sLONG caller = db->FindProjectMethod(VString("Caller"));
  ASSERT_GT(caller, 0);
  auto* method = new VQzProjectMethod(db, caller);
  method->fName = VString("Caller");
  EXPECT_EQ(method->GetCalledMethodNames().size(), 3u) << "each method once";
  // The target (the same database here) without Helper and Later: Shared is there.
  ASSERT_TRUE(db->LockAndDeleteMethod(db->FindProjectMethod(VString("Helper"))));
  ASSERT_TRUE(db->LockAndDeleteMethod(db->FindProjectMethod(VString("Later"))));
  VQzObjectList flat;
  flat.Append(method);
  VValueBag header;
  {
    VDBMoverDelegate d(db, &flat, &header);
    d.CollectTargetNames();
    for (sLONG page : {1, 2}) {
      d.ShowPage(page);
      const std::string message = d.GetMessage().ToUTF8();
      EXPECT_NE(message.find("\nMethods called and not copied (the target has none of these): Helper, Later."),
                std::string::npos)
          << message;
      EXPECT_EQ(message.find("Shared"), std::string::npos) << message;
    }
  }
  // Helper comes along: Later alone is left.
  auto* helper = new VQzProjectMethod(nullptr, 0);
  helper->fName = VString("helper");
  flat.Append(helper);
  {
    VDBMoverDelegate d(db, &flat, &header);
    d.CollectTargetNames();
    d.ShowPage(1);
    const std::string message = d.GetMessage().ToUTF8();
    EXPECT_NE(message.find("these): Later."), std::string::npos) << message;
  }
  flat.DeleteAll();
  ReleaseMover();
}

}  // namespace
