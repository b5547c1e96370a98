// Pop-up menus, drop-down lists and tab controls whose variable holds the number of a
// hierarchical list: they show its items, follow its changes, take the selection the list
// commands give them and give back the one the user makes.
#include <gtest/gtest.h>

#include <set>

#include "forms/objects/controls/VFormObject_DropDown.h"
#include "forms/objects/controls/VFormObject_PopUpMenu.h"
#include "forms/objects/controls/VFormObject_TabControl.h"
#include "forms/objects/controls/tests/FormControlsFixture.h"
#include "app/base/VQzLocalizationManager.h"
#include "lists/VTree.h"
#include "lists/VTreeCommands.h"
#include "platform/pictor/VDrawSurface.h"
#include "platform/pictor/VGraphicContext.h"
#include "platform/pictor/VRecordingGraphicContext.h"
#include "platform/fenestra/VApplication.h"
#include "platform/fenestra/VWindow.h"
#include "platform/pictor/tests/PictorTestEnvironment.h"
#include "platform/winsys/VHeadlessWindowServer.h"
#include "platform/winsys/WindowServerKeys.h"

using namespace nexa;

namespace {

const char* kListControlsStructure = R"(<base name="Lists" uuid="5A1E0C0DE0000000000000000000F0F5">
  <table name="Person"><field name="name" type="10" limiting_length="40"/></table>
</base>)";

const char* kForm = R"({
  "name": "Shown", "width": 320, "height": 200,
  "pages": [{"objects": [
    {"class": "popupMenu", "name": "pCity", "rect": [10, 10, 30, 150], "variable": "vCities",
     "events": ["clicked", "dataChange"]},
    {"class": "hierarchicalPopup", "name": "hCity", "rect": [40, 10, 60, 150], "variable": "vCities",
     "events": ["clicked", "dataChange", "afterEdit"]},
    {"class": "dropDownList", "name": "dArray", "rect": [70, 10, 90, 150], "variable": "aSizes"},
    {"class": "tabControl", "name": "tSeason", "rect": [100, 10, 190, 310], "variable": "vSeasons",
     "events": ["clicked"]},
    {"class": "hierarchicalPopup", "name": "hSeason", "rect": [40, 160, 60, 300], "variable": "vSeasons",
     "events": ["clicked", "dataChange", "afterEdit"]},
    {"class": "hierarchicalPopup", "name": "hLater", "rect": [70, 160, 90, 300], "variable": "vLater"}
  ]}]
})";

// The cities: Paris (with two districts), Lyon, Nice; the seasons as three tabs.
const char* kMake =
    "vDistricts:=New list\rAppend list item(vDistricts;\"Marais\";11)\rAppend list item(vDistricts;\"Bastille\";12)\r"
    "vCities:=New list\rAppend list item(vCities;\"Paris\";1;vDistricts;True)\rAppend list item(vCities;\"Lyon\";2)\r"
    "Append list item(vCities;\"Nice\";3)\r"
    "vSeasons:=New list\rAppend list item(vSeasons;\"Spring\";21)\rAppend list item(vSeasons;\"Summer\";22)\r"
    "Append list item(vSeasons;\"Autumn\";23)\r"
    "Text array(aSizes;2)\raSizes{1}:=\"S\"\raSizes{2}:=\"L\"\raSizes:=2";

class ListControls : public formtests::FormObjectsFixture {
 protected:
  void SetUp() override {
    Open(kListControlsStructure, std::map<std::string, std::string>{{"forms/Shown.json", kForm}});
    ASSERT_EQ(db->Run(kMake), 0);
  }
  std::string Text(VFormObject_DropDown* popup) {
    VString shown;
    popup->GetCurrentText(shown);
    return shown.ToUTF8();
  }
  VTree* List(const char* variable) {
    EXPECT_EQ(db->Run(std::string("vNumber:=") + variable), 0);
    return GetTreeCommands()->FindList(sLONG(db->Number("vNumber")));
  }
};

TEST_F(ListControls, APopUpMenuShowsTheItemTheCommandsSelectAndTheyReadItBack) {
  // Selected before any view shows the list: the pop-up takes it when linked.
  ASSERT_EQ(db->Run("Select list items by reference(vCities;2)"), 0);
  ASSERT_TRUE(Load("Shown", false));
  auto* popup = Object<VFormObject_DropDown>("pCity");
  auto* array = Object<VFormObject_DropDown>("dArray");
  ASSERT_NE(popup, nullptr);
  ASSERT_NE(array, nullptr);
  EXPECT_TRUE(popup->ShowsList());
  EXPECT_FALSE(array->ShowsList()) << "an array is no list number";
  EXPECT_EQ(Text(popup), "Lyon");
  EXPECT_EQ(Text(array), "L");
  VTree* cities = List("vCities");
  ASSERT_NE(cities, nullptr);
  EXPECT_FALSE(cities->HasPendingReferences()) << "the pop-up took the pending selection";
  // Positions count every item: Nice is the fifth after Paris's two districts.
  ASSERT_EQ(db->Run("Select list items by position(vCities;5)"), 0);
  EXPECT_EQ(Text(popup), "Nice");
  EXPECT_EQ(popup->GetCurrentPosition(), 5);
  ASSERT_EQ(db->Run("$n:=Selected list items(vCities)\rvPos:=$n\r$r:=Selected list items(vCities;*)\rvRef:=$r\r"
                    "Get list item(vCities;*;vItemRef;vItemText)"),
            0);
  EXPECT_EQ(db->Number("vPos"), 5);
  EXPECT_EQ(db->Number("vRef"), 3);
  EXPECT_EQ(db->Text("vItemText"), "Nice");
  // The list changes under it: renamed, then removed.
  ASSERT_EQ(db->Run("Set list item(vCities;3;\"Nizza\";3)"), 0);
  EXPECT_EQ(Text(popup), "Nizza");
  ASSERT_EQ(db->Run("Delete list item(vCities;3)"), 0);
  EXPECT_EQ(Text(popup), "");
  EXPECT_EQ(popup->GetCurrentPosition(), 0);
}

TEST_F(ListControls, AHierarchicalPopUpWhoseListComesAfterTheLoadStartsOnItsFirstItem) {
  ASSERT_TRUE(Load("Shown", false));
  auto* later = Object<VFormObject_PopUpMenu>("hLater");
  ASSERT_NE(later, nullptr);
  later->Attach(0);
  EXPECT_FALSE(later->ShowsList());
  EXPECT_EQ(Text(later), "");
  // A method fills the variable after the form loaded: the next update shows the first item.
  ASSERT_EQ(db->Run("vLater:=New list\rAppend list item(vLater;\"North\";1)\rAppend list item(vLater;\"South\";2)"), 0);
  later->Update(false);
  EXPECT_TRUE(later->ShowsList());
  EXPECT_EQ(Text(later), "North");
  EXPECT_EQ(later->GetCurrentPosition(), 1);
  // Once: the item removed later leaves the box empty, not back on the first.
  ASSERT_EQ(db->Run("Delete list item(vLater;1)"), 0);
  later->Update(false);
  EXPECT_EQ(Text(later), "");
  // The item a method selected before the list was shown wins over the first.
  ASSERT_EQ(db->Run("vLater:=New list\rAppend list item(vLater;\"East\";1)\rAppend list item(vLater;\"West\";2)\r"
                    "Select list items by reference(vLater;2)"),
            0);
  later->Update(false);
  EXPECT_EQ(Text(later), "West");
  // Drawn before any update, a new list shows its first item too.
  ASSERT_EQ(db->Run("vLater:=New list\rAppend list item(vLater;\"Up\";1)"), 0);
  auto surface = VRefPtr<VDrawSurface>::Adopt(VDrawSurface::Create(320, 200));
  auto context = VRefPtr<VGraphicContext>::Adopt(VGraphicContext::Create(surface.Get()));
  later->Draw(context.Get(), 0);
  EXPECT_EQ(Text(later), "Up");
}

TEST_F(ListControls, KeysStepThePopUpOverItemsAUserCanChoose) {
  ASSERT_TRUE(Load("Shown", false));
  RecordEvents();
  auto* popup = Object<VFormObject_DropDown>("pCity");
  auto* hierarchical = Object<VFormObject_DropDown>("hCity");
  ASSERT_NE(hierarchical, nullptr);
  ASSERT_TRUE(hierarchical->ShowsList()) << "hierarchical pop-up menus are drop-downs of lists";
  const VFormKeyEvent down{0, 40, false}, up{0, 38, false};
  // Paris holds a sub-menu: the first choice is Marais, then Bastille, Lyon, Nice.
  const char* expected[] = {"Marais", "Bastille", "Lyon", "Nice", "Nice"};
  for (const char* text : expected) {
    EXPECT_TRUE(popup->KeyDown(down));
    EXPECT_EQ(Text(popup), text);
  }
  EXPECT_TRUE(popup->KeyDown(up));
  EXPECT_EQ(Text(popup), "Lyon");
  EXPECT_EQ(events, (std::vector<std::string>{"pCity:20", "pCity:20", "pCity:20", "pCity:20", "pCity:20"}));
  // A hierarchical pop-up menu leaves its keys to its open list: closed, they change nothing.
  events.clear();
  const std::string before = Text(hierarchical);
  EXPECT_TRUE(hierarchical->KeyDown(down));
  EXPECT_TRUE(hierarchical->KeyDown(up));
  EXPECT_EQ(Text(hierarchical), before);
  EXPECT_TRUE(events.empty());
}

TEST_F(ListControls, AHierarchicalPopUpOfAFlatListOpensAListThatTakesTheKeys) {
  // A window server for the list's window, gone with the test whatever happens.
  struct Headless {
    VHeadlessWindowServer server;
    Headless() { SetWindowServer(&server); }
    ~Headless() {
      VWindowMgr::Get()->CloseAll();
      VApplication::SetEventDispatcher(nullptr);
      SetWindowServer(nullptr);
    }
  } headless;
  VHeadlessWindowServer& server = headless.server;
  ASSERT_TRUE(Load("Shown", false));
  VWindow window = VWindow::Create(EWindowKind::Document, VRect(100, 100, 320, 200), VString("Shown"));
  window.Show();
  while (VApplication::ProcessWindowEvents(0)) {
  }
  controller->SetNativeWindow(sLONG(window.GetNativeWindow()));
  RecordEvents();
  auto* seasons = Object<VFormObject_PopUpMenu>("hSeason");
  ASSERT_NE(seasons, nullptr);
  ASSERT_TRUE(seasons->ShowsList());
  VFormMouseEvent click;
  click.where = {50, 200};
  click.clickCount = 1;
  seasons->MouseDown(click);
  VDropDown* list = seasons->GetFlatList();
  ASSERT_NE(list, nullptr) << "no item has a sub-list: a flat list, not a menu";
  EXPECT_TRUE(list->IsDropped());
  // The box stays pushed in while its list is open.
  EXPECT_TRUE(seasons->IsShownPressed());
  auto drawBox = [&] {
    auto picture = VRefPtr<VDrawSurface>::Adopt(VDrawSurface::Create(320, 200));
    auto gc = VRefPtr<VGraphicContext>::Adopt(VGraphicContext::Create(picture.Get()));
    gc->BeginUsingContext();
    seasons->Draw(gc.Get(), 0);
    gc->EndUsingContext();
    return picture;
  };
  auto pressed = drawBox();
  EXPECT_EQ(list->CountItems(), 3);
  EXPECT_EQ(list->GetCurrentIndex(), seasons->GetCurrentPosition() - 1);
  // Under the box, in the screen's coordinates.
  EXPECT_EQ(list->GetWindow().GetBounds().GetY(), 100 + 60);
  std::set<sLONG> keys{9};
  seasons->GetFocusMoveKeys(keys);
  EXPECT_TRUE(keys.empty()) << "Tab and Return belong to the open list";
  seasons->MouseDown(click);
  EXPECT_EQ(seasons->GetFlatList(), list) << "a second click is the list's";
  // Down to the last season, Return chooses it: the click, the edit's end, the data change.
  const sLONG start = seasons->GetCurrentPosition();
  for (sLONG i = start; i < 3; ++i) server.InjectKey(kKeyDown, 0);
  server.InjectKey(kKeyReturn, 0);
  while (VApplication::ProcessWindowEvents(0)) {
  }
  EXPECT_EQ(Text(seasons), "Autumn");
  EXPECT_EQ(seasons->GetCurrentPosition(), 3);
  EXPECT_EQ(events, (std::vector<std::string>{"hSeason:4", "hSeason:45", "hSeason:20"}));
  // The list goes at the next idle pass; the keys are the form's again.
  seasons->Idle();
  EXPECT_EQ(seasons->GetFlatList(), nullptr);
  EXPECT_FALSE(seasons->IsShownPressed());
  EXPECT_GT(VDrawSurface::CountDifferentPixels(*pressed, *drawBox(), 2, nullptr), 100)
      << "released, it is drawn at rest";
  seasons->GetFocusMoveKeys(keys);
  EXPECT_FALSE(keys.empty());
  // The same item chosen again: no data change.
  events.clear();
  seasons->MouseDown(click);
  ASSERT_NE(seasons->GetFlatList(), nullptr);
  seasons->DropDownItemSelected(2);
  EXPECT_EQ(events, (std::vector<std::string>{"hSeason:4", "hSeason:45"}));
  seasons->Idle();
  EXPECT_EQ(seasons->GetFlatList(), nullptr);
}

TEST_F(ListControls, AnItemThatIsAReferenceToAnApplicationTextShowsTheText) {
  auto texts = VRefPtr<VQzLocalizationManager>::Adopt(new VQzLocalizationManager);
  texts->SetKeyedString(VString("season.winter"), VString("Hiver"));
  VRefPtr<VQzLocalizationManager> before(VQzLocalizationManager::GetApplicationManager());
  VQzLocalizationManager::SetApplicationManager(texts.Get());
  ASSERT_EQ(db->Run("Append list item(vSeasons;\":xliff:season.winter\";24)"), 0);
  ASSERT_TRUE(Load("Shown", false));
  auto* seasons = Object<VFormObject_PopUpMenu>("hSeason");
  ASSERT_NE(seasons, nullptr);
  seasons->DropDownItemSelected(3);
  EXPECT_EQ(seasons->GetCurrentPosition(), 4);
  EXPECT_EQ(Text(seasons), "Hiver");
  // The list keeps the reference: only what is shown is the text.
  ASSERT_EQ(db->Run("Get list item(vSeasons;4;vItemRef;vItemText)"), 0);
  EXPECT_EQ(db->Text("vItemText"), ":xliff:season.winter");
  VQzLocalizationManager::SetApplicationManager(before.Get());
}

TEST_F(ListControls, AHierarchicalPopUpIsItsOwnKindAndEndsAChoiceWithTheEditsEnd) {
  ASSERT_TRUE(Load("Shown", false));
  RecordEvents();
  auto* hierarchical = Object<VFormObject_PopUpMenu>("hCity");
  ASSERT_NE(hierarchical, nullptr);
  EXPECT_EQ(Object<VFormObject_PopUpMenu>("pCity"), nullptr) << "a pop-up menu of kind 26 stays a drop-down";
  EXPECT_EQ(hierarchical->GetObjectType(), 13);
  // It keeps no bevel style of its own.
  hierarchical->GetActiveRecord()->actionCode = 3;
  hierarchical->SetButtonStyle(15);
  EXPECT_EQ(hierarchical->GetActiveRecord()->actionCode, 0);
  // A choice: the click, the edit's end, the data change when the item moved.
  events.clear();
  hierarchical->RaiseChoiceEvents(4, true);
  hierarchical->RaiseChoiceEvents(13, false);
  EXPECT_EQ(events, (std::vector<std::string>{"hCity:4", "hCity:45", "hCity:20", "hCity:13", "hCity:45"}));
  // Under the format "!" it draws nothing.
  auto shown = VRefPtr<VRecordingGraphicContext>::Adopt(new VRecordingGraphicContext());
  auto hidden = VRefPtr<VRecordingGraphicContext>::Adopt(new VRecordingGraphicContext());
  hierarchical->Draw(shown.Get(), 0);
  hierarchical->SetFormat(VString("!"), 0);
  hierarchical->Draw(hidden.Get(), 0);
  EXPECT_FALSE(shown->GetLines().empty());
  EXPECT_TRUE(hidden->GetLines().empty());
}

TEST_F(ListControls, ATabControlShowsTheTopLevelItemsAndItsTabIsTheSelection) {
  ASSERT_EQ(db->Run("Select list items by reference(vSeasons;22)"), 0);
  ASSERT_TRUE(Load("Shown", false));
  RecordEvents();
  auto* tabs = Object<VFormObject_TabControl>("tSeason");
  ASSERT_NE(tabs, nullptr);
  ASSERT_TRUE(tabs->ShowsList());
  EXPECT_EQ(tabs->CountTabs(), 3);
  EXPECT_EQ(tabs->GetArrayElementText(3).ToUTF8(), "Autumn");
  EXPECT_EQ(tabs->GetCurrentTab(), 2) << "the pending reference";
  // A click on the third tab.
  VRect third = tabs->GetTabRect(2);
  VFormMouseEvent click;
  click.where = {sWORD(third.GetCenter().GetY()), sWORD(third.GetCenter().GetX())};
  click.clickCount = 1;
  tabs->MouseDownWithDrag(click, false);
  tabs->MouseUpForward(click);
  EXPECT_EQ(tabs->GetCurrentTab(), 3);
  EXPECT_EQ(events, (std::vector<std::string>{"tSeason:4"}));
  ASSERT_EQ(db->Run("vCount:=Count list items(vSeasons)\r$p:=Selected list items(vSeasons)\rvPos:=$p\r"
                    "$r:=Selected list items(vSeasons;*)\rvRef:=$r"),
            0);
  EXPECT_EQ(db->Number("vPos"), 3);
  EXPECT_EQ(db->Number("vRef"), 23);
  ASSERT_EQ(db->Run("Get list item(vSeasons;*;vItemRef;vItemText)"), 0);
  EXPECT_EQ(db->Text("vItemText"), "Autumn") << "the item of the current tab";
  // The commands choose the tab; a new item adds a tab; removing the last keeps a tab in range.
  ASSERT_EQ(db->Run("Select list items by position(vSeasons;1)"), 0);
  EXPECT_EQ(tabs->GetCurrentTab(), 1);
  ASSERT_EQ(db->Run("Append list item(vSeasons;\"Winter\";24)"), 0);
  EXPECT_EQ(tabs->CountTabs(), 4);
  ASSERT_EQ(db->Run("Select list items by position(vSeasons;4)\rDelete list item(vSeasons;24)"), 0);
  EXPECT_EQ(tabs->CountTabs(), 3);
  EXPECT_EQ(tabs->GetCurrentTab(), 3);
}

TEST_F(ListControls, AViewOnAnotherFormNeverAnswersForTheList) {
  ASSERT_TRUE(Load("Shown", false));
  VTree* cities = List("vCities");
  ASSERT_NE(cities, nullptr);
  IDisplayLink* shown = cities->FindBestDisplay(true, form.get());
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->GetDisplayKind(), ETreeDisplayKind::kPopUpMenu);
  EXPECT_EQ(shown->GetObjectName().ToUTF8(), "pCity") << "the first pop-up in link order";
  VFormContext other(nullptr, nullptr, nullptr, 0);  // a form that shows nothing of it
  EXPECT_EQ(cities->FindBestDisplay(true, &other), nullptr);
  EXPECT_NE(cities->FindBestDisplay(false, &other), nullptr) << "any view when views are not required";
  EXPECT_EQ(cities->CountLinks(), 2) << "both pop-ups";
}

TEST_F(ListControls, AListAttachedToADialogsPopUpFillsItsTextArray) {
  ASSERT_TRUE(Load("Shown", false));
  form->SetDialog(true);
  auto* sizes = Object<VFormObject_DropDown>("dArray");
  ASSERT_NE(sizes, nullptr);
  ASSERT_EQ(db->Run("vNumber:=vSeasons"), 0);
  sizes->SetChoiceListName(sLONG(db->Number("vNumber")));
  ASSERT_EQ(db->Run("vCount:=Size of array(aSizes)\rvFirst:=aSizes{1}\rvLast:=aSizes{3}"), 0);
  EXPECT_EQ(db->Number("vCount"), 3);
  EXPECT_EQ(db->Text("vFirst"), "Spring");
  EXPECT_EQ(db->Text("vLast"), "Autumn");
  EXPECT_EQ(Text(sizes), "Summer") << "the selection stays on the second element";
}

}  // namespace
