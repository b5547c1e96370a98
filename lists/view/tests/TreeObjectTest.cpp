// The hierarchical list object on a form: the list its variable or a choice list gives it, the
// text an item is edited with, the keys that leave it and its duplicates.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "forms/objects/VDuplicateFromObjectParam.h"
#include "forms/objects/controls/tests/FormControlsFixture.h"
#include "lists/VEnumManager.h"
#include "lists/VTree.h"
#include "lists/VTreeCommands.h"
#include "lists/view/VTreeView.h"
#include "platform/pictor/VDrawSurface.h"
#include "platform/pictor/VGraphicContext.h"
#include "platform/pictor/tests/PictorTestEnvironment.h"

using nexa::sLONG;
using nexa::VRefPtr;
using nexa::VString;

// The fonts come from the pictor environment that the view tests of this executable install.
namespace {

const char* kTreeObjectStructure = R"(<base name="Trees" uuid="5A1E0C0DE0000000000000000000F0F7">
  <table name="Person"><field name="name" type="10"/></table>
</base>)";

const char* kTreeObjectForm = R"({
  "name": "Cities", "width": 320, "height": 200,
  "pages": [{"objects": [
    {"class": "hierarchicalList", "name": "lCities", "rect": [10, 10, 170, 150], "variable": "vCities",
     "events": ["clicked", "selectionChange", "dataChange"]},
    {"class": "hierarchicalList", "name": "lMany", "rect": [10, 160, 170, 310], "variable": "vMany",
     "multipleSelection": true, "enterable": true}
  ]}]
})";

class TreeObject : public formtests::FormObjectsFixture {
 protected:
  VRefPtr<VTreeCommands> fRegistry = VRefPtr<VTreeCommands>::Adopt(new VTreeCommands);
  StTreeCommandsInstaller fInstall{fRegistry.Get()};
  VFormObject_Tree* tree = nullptr;

  void SetUp() override {
    Open(kTreeObjectStructure, std::map<std::string, std::string>{{"forms/Cities.json", kTreeObjectForm}});
    InstallTreeViewServices();
    ASSERT_EQ(db->Run("vDistricts:=New list\rAppend list item(vDistricts;\"Marais\";11)\r"
                      "vCities:=New list\rAppend list item(vCities;\"Paris\";1;vDistricts;True)\r"
                      "Append list item(vCities;\"Lyon\";2)\rAppend list item(vCities;\"Nice\";3)\r"
                      "vColours:=New list\rAppend list item(vColours;\"Red\";1)\rAppend list item(vColours;\"Blue\";2)\r"
                      "Save choice list(vColours;\"Colours\")"),
              0);
    ASSERT_NE(Load("Cities", false), nullptr);
    RecordEvents();
    VObjectRecord* record = form->FindObjectRecordByName(VString("lCities"));
    ASSERT_NE(record, nullptr);
    tree = dynamic_cast<VFormObject_Tree*>(GetRecordFormObject(record));
    ASSERT_NE(tree, nullptr);
    tree->Attach(0);
    tree->Update(false);
  }
  sLONG Variable(const char* name) {
    EXPECT_EQ(db->Run(std::string("vNumber:=") + name), 0);
    return sLONG(db->Number("vNumber"));
  }
  std::string Shown() {
    VTree* list = tree->GetArea()->GetList();
    std::string out;
    for (sLONG i = 1; list && i <= list->GetItemCount(); ++i)
      out += (out.empty() ? "" : " ") + list->GetItemAt(i)->GetTextRef().ToUTF8();
    return out;
  }
};

}  // namespace

TEST_F(TreeObject, TheVariableOrAChoiceListGivesTheList) {
  EXPECT_EQ(tree->GetObjectType(), 6);
  EXPECT_EQ(Shown(), "Paris Lyon Nice");
  EXPECT_EQ(tree->GetChoiceList(0), Variable("vCities"));
  EXPECT_EQ(tree->GetChoiceListId(0), 0) << "a list of the language, made from no choice list";
  // A choice list shows as a new list, whose number the variable takes.
  VEnumManager_resource* lists = GetDatabaseEnumManager(reinterpret_cast<VQzDatabase*>(db->Database()));
  sLONG colours = 0;
  ASSERT_TRUE(lists && lists->FindIdByName(VString("Colours"), &colours));
  tree->SetChoiceListRef(colours, 0);
  EXPECT_EQ(Shown(), "Red Blue");
  EXPECT_EQ(tree->GetChoiceListId(0), colours);
  const sLONG loaded = Variable("vCities");
  EXPECT_NE(loaded, 0);
  EXPECT_EQ(tree->GetChoiceList(0), loaded);
  // None: 0 in the variable, no choice list.
  tree->SetChoiceListRef(-1, 0);
  EXPECT_EQ(Variable("vCities"), 0);
  EXPECT_EQ(tree->GetChoiceListId(0), -1);
  // A list by its number, written into the variable.
  tree->SetChoiceListName(Variable("vDistricts"), 0);
  EXPECT_EQ(Shown(), "Marais");
  EXPECT_EQ(Variable("vCities"), Variable("vDistricts"));
}

TEST_F(TreeObject, TheTextBeingEditedIsTheObjectsTextUntilTheFocusLeaves) {
  VString text;
  EXPECT_FALSE(tree->GetText(text, false));
  VTreeItem* lyon = tree->GetArea()->GetList()->GetItemAt(2);
  EXPECT_FALSE(tree->IsEditingListItem());
  tree->GetArea()->BeginEditing(lyon);
  EXPECT_TRUE(tree->IsEditingListItem());
  ASSERT_TRUE(tree->GetText(text, false));
  EXPECT_EQ(text.ToUTF8(), "Lyon");
  tree->SetText(VString("Lyons"), false, true);
  EXPECT_EQ(lyon->GetTextRef().ToUTF8(), "Lyon") << "not stored before the edit ends";
  // An edit in progress keeps the keys that end it; Return leaves the list otherwise.
  EXPECT_TRUE(tree->KeepsKey(13));
  EXPECT_FALSE(tree->KeepsKey('a'));
  events.clear();
  EXPECT_TRUE(tree->CanLoseFocus(false));
  EXPECT_FALSE(tree->GetArea()->IsEditing());
  EXPECT_FALSE(tree->IsEditingListItem());
  EXPECT_EQ(lyon->GetTextRef().ToUTF8(), "Lyons");
  EXPECT_EQ(events, (std::vector<std::string>{"lCities:20"}));
  EXPECT_FALSE(tree->KeepsKey(13));
  std::set<sLONG> keys;
  tree->GetFocusMoveKeys(keys);
  EXPECT_EQ(keys, (std::set<sLONG>{9, 13}));
  tree->GetArea()->SetEnterKeyMode(2);
  tree->GetFocusMoveKeys(keys);
  EXPECT_EQ(keys, (std::set<sLONG>{9})) << "Return double-clicks the current item";
}

TEST_F(TreeObject, ADuplicateShowsTheSameListAsTheOriginalShowsIt) {
  VTreeViewArea* area = tree->GetArea();
  VTree* cities = area->GetList();
  area->SetItemCollapsed(cities->GetItemAt(1), false);
  area->SelectItem(cities->GetItemAt(3), false);
  VDuplicateFromObjectParam parameters;
  VFormObject* copy = tree->DuplicateObject(parameters);
  ASSERT_NE(copy, nullptr);
  auto* copied = dynamic_cast<VFormObject_Tree*>(copy);
  ASSERT_NE(copied, nullptr) << "a copy of a hierarchical list is one";
  ASSERT_NE(copied->GetArea(), nullptr);
  EXPECT_EQ(copied->GetArea()->GetList(), cities);
  EXPECT_FALSE(copied->GetArea()->IsItemCollapsed(cities->GetItemAt(1)));
  VRefPtr<VTreeItem> selected = VRefPtr<VTreeItem>::Adopt(copied->GetArea()->RetainLastSelectedItem());
  EXPECT_EQ(selected.Get(), cities->GetItemAt(3));
  // Each view keeps its own state from now on.
  copied->GetArea()->SetItemCollapsed(cities->GetItemAt(1), true);
  EXPECT_FALSE(area->IsItemCollapsed(cities->GetItemAt(1)));
  EXPECT_EQ(cities->CountLinks(), 2);
}

TEST_F(TreeObject, TheScrollPositionIsTheFirstRowShownInFull) {
  ASSERT_EQ(db->Run("For ($i;4;30)\rAppend list item(vCities;\"City \"+String($i);$i)\rEnd for"), 0);
  VTreeViewArea* area = tree->GetArea();
  area->SetRowHeight(20);
  tree->Update(false);
  EXPECT_EQ(tree->GetOptions().scrollPosition, 1);
  // Asked for by the language: row 5 at the top.
  tree->GetOptions().scrollPosition = 5;
  tree->Update(false);
  EXPECT_EQ(area->GetVirtualY(), 80);
  EXPECT_EQ(tree->GetOptions().scrollPosition, 5);
  // Scrolled by the user half a row further: the first row shown in full is the next.
  area->SetVirtualPosition(0, 90);
  tree->Update(false);
  EXPECT_EQ(tree->GetOptions().scrollPosition, 6) << "row 5 is cut, row 6 the first in full";
}

TEST_F(TreeObject, TheObjectsColoursPaintTheRowsAndAutomaticOnesAreBlackOnWhite) {
  VTreeViewArea* area = tree->GetArea();
  auto draw = [&]() {
    auto surface = VRefPtr<nexa::VDrawSurface>::Adopt(nexa::VDrawSurface::Create(320, 200));
    auto context = VRefPtr<nexa::VGraphicContext>::Adopt(nexa::VGraphicContext::Create(surface.Get()));
    tree->Draw(context.Get(), 0);
    context->Flush();
    return surface;
  };
  draw();
  EXPECT_EQ(area->GetBackgroundColor(), nexa::VColor(255, 255, 255));
  EXPECT_EQ(area->GetTextColor(), nexa::VColor(0, 0, 0));
  auto* record = dynamic_cast<VActiveObjectRecord*>(form->FindObjectRecordByName(VString("lCities")));
  ASSERT_NE(record, nullptr);
  record->drawing.fillColor = VQzColor(255, 255, 200);
  record->drawing.lineColor = VQzColor(0, 0, 160);
  auto surface = draw();
  EXPECT_EQ(area->GetTextColor(), nexa::VColor(0, 0, 160));
  // Below the last row, the background of the object.
  EXPECT_PIXEL(*surface, 60, 160, nexa::VColor(255, 255, 200));
}

TEST_F(TreeObject, TheDefinitionSaysWhetherItemsAreManyAndEnterableUnlessTheListSays) {
  VObjectRecord* record = form->FindObjectRecordByName(VString("lMany"));
  auto* many = record ? dynamic_cast<VFormObject_Tree*>(GetRecordFormObject(record)) : nullptr;
  ASSERT_NE(many, nullptr);
  // The list of lCities was shown by a form that asked for one item, not entered.
  VTree* cities = tree->GetArea()->GetList();
  ASSERT_NE(cities, nullptr);
  EXPECT_FALSE(tree->GetArea()->GetSelection().IsMultiple());
  EXPECT_FALSE(cities->GetEditableByUser());
  // The other form object asks for both, on a list of its own.
  ASSERT_EQ(db->Run("vMany:=New list\rAppend list item(vMany;\"A\";1)\rAppend list item(vMany;\"B\";2)"), 0);
  many->Attach(0);
  many->Update(false);
  VTree* list = many->GetArea()->GetList();
  ASSERT_NE(list, nullptr);
  EXPECT_TRUE(many->GetArea()->GetSelection().IsMultiple());
  EXPECT_TRUE(list->GetEditableByUser());
  // What a method set on the list first stays.
  ASSERT_EQ(db->Run("vOwn:=New list\rAppend list item(vOwn;\"C\";3)\rSet list properties(vOwn;0;0;0;False;False;False)"), 0);
  many->BindList(Variable("vOwn"), true);
  list = many->GetArea()->GetList();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->GetItemAt(1)->GetTextRef().ToUTF8(), "C");
  EXPECT_FALSE(many->GetArea()->GetSelection().IsMultiple());
  EXPECT_FALSE(list->GetEditableByUser());
}

// The line a standard action reads from the list: the row of the item chosen last, counting the
// rows of expanded items above it.
TEST_F(TreeObject, TheListLineIsTheRowOfTheItemChosenLast) {
  VTreeViewArea* area = tree->GetArea();
  area->GetSelection().Clear();
  EXPECT_EQ(tree->GetListLine(), 0);
  area->GetSelection().Select(area->GetList()->GetItemAt(3), true);  // Nice, below Paris' Marais
  EXPECT_EQ(tree->GetListLine(), 4);
  area->GetSelection().Clear();
  area->GetSelection().Select(area->GetList()->GetItemAt(1), true);
  EXPECT_EQ(tree->GetListLine(), 1);
}
