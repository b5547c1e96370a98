// The hierarchical list commands run by methods against a real database: lists and sub-lists,
// items by reference and by position, selections kept for lists no view shows, searches, sorts,
// properties, and the database's choice lists.
#include <gtest/gtest.h>

#include "commands/HierarchicalListCommandList.h"
#include "commands/tests/DatabaseCommandRunner.h"
#include "language/interpreter/CommandCall.h"
#include "language/interpreter/calcblock.h"
#include "database/VQzDatabase.h"
#include "lists/VEnumManager.h"
#include "lists/VTree.h"
#include "lists/VTreeCommands.h"
#include "platform/pictor/VPicture.h"

namespace {

constexpr const char* kHierarchicalListCommandsStructure =
    R"(<base name="Lists"><table name="T"><field name="f" type="10"/></table></base>)";

class ListCommandsTest : public ::testing::Test {
 protected:
  nexa::VRefPtr<VTreeCommands> fRegistry = nexa::VRefPtr<VTreeCommands>::Adopt(new VTreeCommands);
  StTreeCommandsInstaller fInstall{fRegistry.Get()};
  DatabaseCommandRunner db{kHierarchicalListCommandsStructure};

  // Cities: Paris (1) holding Marais (11) and Bastille (12), then Lyon (2) and Nice (3).
  void MakeCities() {
    ASSERT_EQ(db.Run(R"(vList:=New list
vSub:=New list
Append list item(vSub;"Marais";11)
Append list item(vSub;"Bastille";12)
Append list item(vList;"Paris";1;vSub;False)
Append list item(vList;"Lyon";2)
Append list item(vList;"Nice";3))"),
              0);
  }
};

}  // namespace

TEST_F(ListCommandsTest, NumbersStartAtOneAndAreNeverGivenAgain) {
  ASSERT_TRUE(db.IsOpen()) << db.Problems();
  ASSERT_EQ(db.Run("v1:=New list\nv2:=New list\nClear list(v1)\nv3:=New list\nvValid:=Is a list(v1)\nvZero:=Is a list(0)"), 0);
  EXPECT_EQ(db.Number("v1"), 1);
  EXPECT_EQ(db.Number("v2"), 2);
  EXPECT_EQ(db.Number("v3"), 3);
  EXPECT_EQ(db.Number("vValid"), 0);
  EXPECT_EQ(db.Number("vZero"), 0);
}

TEST_F(ListCommandsTest, ItemsAreReadByPositionAndCountedVisibleOrAll) {
  ASSERT_TRUE(db.IsOpen()) << db.Problems();
  MakeCities();
  ASSERT_EQ(db.Run(R"(vVisible:=Count list items(vList)
vAll:=Count list items(vList;*)
Get list item(vList;2;vRef;vText;vSubList;vExpanded)
vPosition:=List item position(vList;12)
vAfter:=Count list items(vList)
vParent:=List item parent(vList;12))"),
            0);
  EXPECT_EQ(db.Number("vVisible"), 3);  // Paris was appended collapsed
  EXPECT_EQ(db.Number("vAll"), 5);
  EXPECT_EQ(db.Number("vRef"), 2);
  EXPECT_EQ(db.Text("vText"), "Lyon");
  EXPECT_EQ(db.Number("vSubList"), 0);
  // The position of an item shows it: its ancestors are expanded.
  EXPECT_EQ(db.Number("vPosition"), 3);
  EXPECT_EQ(db.Number("vAfter"), 5);
  EXPECT_EQ(db.Number("vParent"), 1);
}

TEST_F(ListCommandsTest, RefusedSubListsRaiseTheErrorAndKeepTheItem) {
  ASSERT_TRUE(db.IsOpen()) << db.Problems();
  MakeCities();
  // Nothing that names no list can take items.
  EXPECT_NE(db.Run(R"(Append list item(999;"x";1))"), 0);
  // A list cannot go under an item of its own.
  EXPECT_NE(db.Run(R"(Set list item(vSub;11;"Marais";11;vList))"), 0);
  ASSERT_EQ(db.Run(R"(Get list item(vSub;1;vRef;vText;vSubList)
vCount:=Count list items(vSub))"),
            0);
  EXPECT_EQ(db.Text("vText"), "Marais");
  EXPECT_EQ(db.Number("vSubList"), 0);
  EXPECT_EQ(db.Number("vCount"), 2);
}

TEST_F(ListCommandsTest, SetListItemDetachesKeepsOrAttachesTheSubList) {
  ASSERT_TRUE(db.IsOpen()) << db.Problems();
  MakeCities();
  ASSERT_EQ(db.Run(R"(Set list item(vList;1;"Paris";1;-1;True)
Get list item(vList;1;vRef;vText;vKept;vExpanded)
Set list item(vList;1;"Paris";1)
Get list item(vList;1;vRef;vText;vDetached;vCollapsedNow)
vStillThere:=Is a list(vSub))"),
            0);
  EXPECT_EQ(db.Number("vKept"), db.Number("vSub"));
  EXPECT_EQ(db.Number("vExpanded"), 1);
  EXPECT_EQ(db.Number("vDetached"), 0);
  EXPECT_EQ(db.Number("vCollapsedNow"), 0);
  EXPECT_EQ(db.Number("vStillThere"), 1);
}

TEST_F(ListCommandsTest, DeletingAnItemKeepsItsSubListUnlessAsked) {
  ASSERT_TRUE(db.IsOpen()) << db.Problems();
  MakeCities();
  ASSERT_EQ(db.Run(R"(Delete list item(vList;1)
vAlive:=Is a list(vSub)
vSubCount:=Count list items(vSub)
vCount:=Count list items(vList;*)
Clear list(vSub)
vGone:=Is a list(vSub))"),
            0);
  EXPECT_EQ(db.Number("vAlive"), 1);
  EXPECT_EQ(db.Number("vSubCount"), 2);
  EXPECT_EQ(db.Number("vCount"), 2);
  EXPECT_EQ(db.Number("vGone"), 0);
}

TEST_F(ListCommandsTest, InsertingBeforeAnItemAndSortingBothWays) {
  ASSERT_TRUE(db.IsOpen()) << db.Problems();
  MakeCities();
  ASSERT_EQ(db.Run(R"(Insert list item(vList;2;"Brest";7)
Get list item(vList;2;vRef;vText)
Sort list(vList)
Get list item(vList;1;vFirstRef;vFirst)
Sort list(vList;<)
Get list item(vList;1;vLastRef;vLast))"),
            0);
  EXPECT_EQ(db.Text("vText"), "Brest");
  EXPECT_EQ(db.Text("vFirst"), "Brest");
  EXPECT_EQ(db.Text("vLast"), "Paris");
}

TEST_F(ListCommandsTest, SelectionsOfListsWithoutAViewAreKept) {
  ASSERT_TRUE(db.IsOpen()) << db.Problems();
  MakeCities();
  ASSERT_EQ(db.Run(R"(Longint array(aPositions;0)
Select list items by position(vList;3)
vSelected:=Selected list items(vList)
vSelectedRef:=Selected list items(vList;*)
Select list items by reference(vList;2)
vByRef:=Selected list items(vList;*)
Select list items by position(vList;99)
vIgnored:=Selected list items(vList;*)
Set list properties(vList;0;0;0;False;True)
Select list items by position(vList;1;aPositions)
Append to array(aPositions;3)
Select list items by position(vList;1;aPositions)
vFirst:=Selected list items(vList;aPositions;*)
vCount:=Size of array(aPositions))"),
            0);
  EXPECT_EQ(db.Number("vSelected"), 3);
  EXPECT_EQ(db.Number("vSelectedRef"), 3);
  EXPECT_EQ(db.Number("vByRef"), 2);
  EXPECT_EQ(db.Number("vIgnored"), 0);
  EXPECT_EQ(db.Number("vFirst"), 1);
  EXPECT_EQ(db.Number("vCount"), 2);
}

TEST_F(ListCommandsTest, FindingWithWildcardsInTheTopLevelOrEveryLevel) {
  ASSERT_TRUE(db.IsOpen()) << db.Problems();
  MakeCities();
  ASSERT_EQ(db.Run(R"(Longint array(aFound;0)
vTop:=Find in list(vList;"@a@";0;aFound;*)
vTopCount:=Size of array(aFound)
vAll:=Find in list(vList;"@a@";1;aFound;*)
vAllCount:=Size of array(aFound)
vNone:=Find in list(vList;"zz@";1))"),
            0);
  EXPECT_EQ(db.Number("vTop"), 1);
  EXPECT_EQ(db.Number("vTopCount"), 1);  // Paris; Lyon and Nice have no a
  EXPECT_EQ(db.Number("vAll"), 1);
  EXPECT_EQ(db.Number("vAllCount"), 3);  // with Marais and Bastille
  EXPECT_EQ(db.Number("vNone"), 0);
}

TEST_F(ListCommandsTest, PropertiesOfItemsAndLists) {
  ASSERT_TRUE(db.IsOpen()) << db.Problems();
  MakeCities();
  ASSERT_EQ(db.Run(R"(Set list item property(vList;2;"region";"Rhone")
Set list item property(vList;2;"rank";3)
Set list item property(vList;2;"";"nothing")
Get list item property(vList;2;"region";vRegion)
vRank:=0
Get list item property(vList;2;"rank";vRank)
Text array(aNames;0)
Text array(aValues;0)
List item property names(vList;2;aNames;aValues)
vNames:=Size of array(aNames)
Set list item properties(vList;3;True;1;0;255)
Get list item properties(vList;3;vEnterable;vStyle;vIcon;vColour)
Get list properties(999;vAppearance;vIconNone;vHeight;vToggleOff))"),
            0);
  EXPECT_EQ(db.Text("vRegion"), "Rhone");
  EXPECT_EQ(db.Number("vRank"), 3);
  EXPECT_EQ(db.Number("vNames"), 2);
  EXPECT_EQ(db.Number("vEnterable"), 1);
  EXPECT_EQ(db.Number("vStyle"), 1);
  EXPECT_EQ(db.Number("vColour"), 255);
  EXPECT_EQ(db.Number("vAppearance"), 2);
  EXPECT_EQ(db.Number("vToggleOff"), 1);
}

TEST_F(ListCommandsTest, ChoiceListsAreKeptInTheStructureByName) {
  ASSERT_TRUE(db.IsOpen()) << db.Problems();
  MakeCities();
  ASSERT_EQ(db.Run(R"(Save choice list(vList;"Cities")
Text array(aColours;3)
aColours{1}:="Red"
aColours{2}:="Green"
aColours{3}:="Blue"
Array to list(aColours;"Colours")
vLoaded:=Load choice list("Cities")
vCount:=Count list items(vLoaded;*)
vMissing:=Load choice list("Nothing")
Longint array(aNumbers;0)
Text array(aNames;0)
Choice list names(aNumbers;aNames)
vLists:=Size of array(aNames)
Text array(aBack;0)
List to array("Colours";aBack)
vSecond:=aBack{2})"),
            0)
      << db.ParseErrors();
  EXPECT_EQ(db.Number("vCount"), 5);
  EXPECT_EQ(db.Number("vMissing"), 0);
  EXPECT_EQ(db.Number("vLists"), 2);
  EXPECT_EQ(db.Text("vSecond"), "Green");
  EXPECT_NE(db.Number("vLoaded"), db.Number("vList"));

  // A list cannot take the name another list has: a later save would overwrite that one.
  VEnumManager_resource* lists = GetDatabaseEnumManager(db.Database());
  ASSERT_NE(lists, nullptr);
  nexa::sLONG cities = 0, colours = 0;
  ASSERT_TRUE(lists->FindIdByName(nexa::VString("Cities"), &cities));
  ASSERT_TRUE(lists->FindIdByName(nexa::VString("Colours"), &colours));
  EXPECT_FALSE(lists->RenameList(colours, nexa::VString("Cities"), nullptr));
  EXPECT_TRUE(lists->RenameList(colours, nexa::VString("Hues"), nullptr));
  ASSERT_TRUE(lists->Reload());
  EXPECT_TRUE(lists->FindIdByName(nexa::VString("Hues"), nullptr));
  // Saving under a known name rewrites the same list.
  ASSERT_EQ(db.Run(R"(Append list item(vList;"Lille";4)
Save choice list(vList;"Cities")
vAgain:=Load choice list("Cities"))"),
            0);
  nexa::sLONG again = 0;
  ASSERT_TRUE(lists->FindIdByName(nexa::VString("Cities"), &again));
  EXPECT_EQ(again, cities);
  EXPECT_TRUE(lists->DeleteList(colours, nullptr));
  EXPECT_FALSE(lists->FindIdByName(nexa::VString("Hues"), nullptr));
}

TEST_F(ListCommandsTest, TheNativeListLoaderGivesANewListOfTheHostsChoiceList) {
  ASSERT_TRUE(db.IsOpen()) << db.Problems();
  MakeCities();
  ASSERT_EQ(db.Run(R"(Save choice list(vList;"Cities"))"), 0);
  RegisterListNativeMethods(*db.Database());
  VNativeMethodHandler handler = db.Database()->FindNativeMethod(nexa::VString("C_LOAD_LIST"));
  ASSERT_NE(handler, nullptr);
  auto call = [&](const char* name) {
    ValueCell text{};
    StringToTextCell(nexa::VString(name), &text);
    text.marker = kCommandValueMarker;
    ValueCell result{};
    result.type = VT_UNDEFINED;
    void* parameters[] = {&text};
    calcblock block(db.LanguageContext(), nullptr);
    CommandCall record;
    record.block = &block;
    record.parameters = parameters;
    record.parameterCount = 1;
    record.result = &result;
    handler(&record);
    ClearValueCell(&text);
    return result.type == VT_LONGINT ? result.u.longint : -1;
  };
  const nexa::sLONG first = call("Cities"), second = call("Cities");
  ASSERT_GT(first, 0);
  EXPECT_NE(first, second) << "each call makes a new list";
  VTree* loaded = fRegistry->FindList(first);
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->GetItemCount(), 3);
  VTree* paris = loaded->GetItemAt(1)->GetSubList();
  ASSERT_NE(paris, nullptr);
  EXPECT_EQ(paris->GetItemCount(), 2);
  EXPECT_EQ(call("Nothing"), 0);
  // The list is the language's: the list commands delete it.
  db.SetNumber("vLoaded", first);
  ASSERT_EQ(db.Run("Clear list(vLoaded)\nvValid:=Is a list(vLoaded)"), 0);
  EXPECT_EQ(db.Number("vValid"), 0);
}

TEST_F(ListCommandsTest, AnItemsIconComesFromAPictureOrThroughAPointer) {
  MakeCities();
  ASSERT_EQ(db.Run("vNumber:=vList"), 0);
  VTree* list = GetTreeCommands()->FindList(nexa::sLONG(db.Number("vNumber")));
  ASSERT_NE(list, nullptr);
  nexa::VPicture pin;
  const char bytes[] = "an encoding";
  pin.FromData(bytes, sizeof bytes);
  list->GetItemAt(1)->SetIconPicture(&pin);
  // Read into a variable, then given to Lyon through a pointer and to Nice through a pointer
  // kept in a variable.
  ASSERT_EQ(db.Run(R"(Declare picture(vPin)
Get list item icon(vList;1;vPin)
Set list item icon(vList;2;->vPin)
$pointer:=->vPin
Set list item icon(vList;3;$pointer))"),
            0)
      << db.ParseErrors();
  for (nexa::sLONG ref : {2, 3}) {
    const VTreeItem* item = list->FindTreeItemByRef(ref);
    ASSERT_NE(item, nullptr);
    ASSERT_NE(item->GetIconPicture(), nullptr) << "item " << ref;
    EXPECT_FALSE(item->GetIconPicture()->IsEmpty());
  }
  // A pointer to a text gives no picture: the item shows none.
  db.Run("vText:=\"pin\"\rSet list item icon(vList;12;->vText)");
  const nexa::VPicture* none = list->FindTreeItemByRef(12)->GetIconPicture();
  EXPECT_TRUE(!none || none->IsEmpty());
}
