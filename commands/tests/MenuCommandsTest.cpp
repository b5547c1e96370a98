// The pop-up menu commands used from methods of a real database: the items a text gives, and
// where the menu opens, seen by the user who is at the keyboard while it is shown.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "forms/input/tests/FormSessionFixture.h"
#include "platform/fenestra/VMenu.h"
#include "platform/fenestra/VMenuTracker.h"
#include "platform/winsys/WindowServerKeys.h"

using namespace nexa;

namespace {

const char* kMenuStructure = R"(<base name="Menus" uuid="5A1E0C0DE0000000000000000000F3F3">
  <table name="Item"><field name="name" type="10" limiting_length="40"/></table>
</base>)";

// A 3D button with a pop-up part whose method shows a menu twice: without a point, then at the
// button's bottom-left corner given in the window's coordinates.
const char* kPickForm = R"j({"name": "Pick", "width": 300, "height": 200, "events": ["load"],
  "method": "If (Form event code=1)\r  vMenu:=Create menu\r  Append menu item(vMenu;\"One;Two\")\rEnd if",
  "pages": [{"objects": [
    {"class": "button3D", "name": "bPick", "rect": [60, 40, 82, 140], "variable": "bPick",
     "format": "Pick;;;;1;0;0;0;0;0;1;0;0", "events": ["clicked", 38],
     "method": "If (Form event code=38)\r  vFirst:=Dynamic pop up menu(vMenu)\r  vSecond:=Dynamic pop up menu(vMenu;\"\";40;82)\r  Cancel\rEnd if"}]}]})j";

class MenuCommands : public FormSessionTest {
 protected:
  void SetUp() override {
    OpenSession(kMenuStructure, std::map<std::string, std::string>{
                                    {"forms/Pick.json", kPickForm},
                                    {"methods/Chosen.txt", "vRan:=vRan+\"<\"+Menu item parameter(vMenu;vItem)+\">\""},
                                    {"methods/Refuse.txt", "vRan:=vRan+\"<refused>\"\rOK:=0"}});
  }
  void TearDown() override { CloseSession(); }

  // While the next pop-up is shown: its items as "title" (or "(title" when it cannot be chosen)
  // joined by "|", and where its window is; then the keys.
  void WhenShown(std::vector<uLONG> keys) {
    actions.push_back([this, keys] {
      VMenuTracker* tracker = VMenuTracker::GetCurrent();
      ASSERT_NE(tracker, nullptr) << "no pop-up shown";
      std::string items;
      const VMenu* menu = tracker->GetMenu(0);
      for (sLONG i = 0; i < menu->CountItems(); ++i) {
        if (i > 0) items += '|';
        if (!menu->GetItem(i)->IsSelectable()) items += '(';
        items += menu->GetItem(i)->GetTitle().ToUTF8();
      }
      shown.push_back(items);
      const VRect at = tracker->GetWindow(0).GetBounds();
      places.push_back({at.GetX(), at.GetY()});
      for (uLONG key : keys) server.InjectKey(key, 0);
    });
  }
  std::vector<std::string> shown;
  std::vector<std::pair<GReal, GReal>> places;
};

// Cut at ";" and carriage returns, marks read; or, when the character 1 cuts the text in more
// parts, cut there and each part as it is. The last item that can be chosen is taken.
TEST_F(MenuCommands, APopUpMenusItemsComeFromItsTextOrTheMenuItNames) {
  ASSERT_EQ(db->Run("vWin:=Open window(50;60;350;260;8;\"Front\")"), 0);
  const struct {
    const char* text;
    const char* items;
    double chosen;
  } cases[] = {
      {R"("Red;Green"+Character(13)+"(Blue")", "Red|Green|(Blue", 2},
      {R"(Character(1)+"(Ann;Bo"+Character(1)+"Cy")", "(Ann;Bo|Cy", 2},
      {R"(Character(1)+"(Only")", "(Only", 1},
      {R"("A;B"+Character(1)+"C"+Character(1)+"D")", "A;B|C|D", 3},
      // As many parts either way: cut at ";", a part that starts with the character 1 as it is.
      {R"(Character(1)+"(A;(B")", "(A|(B", 1},
      {R"(vNamed)", "One|Two|Three", 3},
  };
  ASSERT_EQ(db->Run("vNamed:=Create menu\rAppend menu item(vNamed;\"One;Two;Three\")"), 0);
  for (const auto& c : cases) {
    shown.clear();
    WhenShown({kKeyUp, kKeyReturn});
    ASSERT_EQ(db->Run(std::string("vChosen:=Pop up menu(") + c.text + ")"), 0) << c.text;
    ASSERT_EQ(shown.size(), 1u) << c.text;
    EXPECT_EQ(shown[0], c.items) << c.text;
    EXPECT_EQ(db->Number("vChosen"), c.chosen) << c.text;
  }
}

// Without a point, a menu its 3D button's method shows opens under the button, as at the
// button's bottom-left corner given by the method.
TEST_F(MenuCommands, ADynamicPopUpMenuOfA3DButtonOpensUnderTheButton) {
  actions.push_back([this] { server.InjectClick(Front(), 132, 70); });
  WhenShown({kKeyDown, kKeyReturn});
  WhenShown({kKeyEscape});
  ASSERT_EQ(db->Run("Form dialog(\"Pick\")"), 0);
  ASSERT_EQ(places.size(), 2u);
  EXPECT_EQ(places[0], places[1]);
  EXPECT_EQ(shown[0], "One|Two");
  EXPECT_EQ(db->Text("vFirst"), "") << "the items have no parameter";
}

// The item with the parameter asked for (the last of several) opens under the point; any other
// parameter leaves the first item there.
TEST_F(MenuCommands, ADynamicPopUpMenuOpensWithTheItemOfTheParameterUnderThePoint) {
  ASSERT_EQ(db->Run("vWin:=Open window(50;60;350;260;8;\"Front\")\rvMenu:=Create menu\r"
                    "Append menu item(vMenu;\"One;Two;Three\")\rSet menu item parameter(vMenu;1;\"a\")\r"
                    "Set menu item parameter(vMenu;2;\"b\")\rSet menu item parameter(vMenu;3;\"b\")"),
            0);
  const std::vector<std::pair<const char*, int>> cases = {{"", 0}, {"a", 0}, {"b", 2}, {"z", 0}};
  GReal first = 0;
  for (const auto& [parameter, above] : cases) {
    places.clear();
    WhenShown({kKeyEscape});
    ASSERT_EQ(db->Run(std::string("vChosen:=Dynamic pop up menu(vMenu;\"") + parameter + "\";100;150)"), 0);
    ASSERT_EQ(places.size(), 1u) << parameter;
    if (parameter[0] == 0) {
      first = places[0].second;
      continue;
    }
    EXPECT_EQ(places[0].second, first - above * VMenuTracker::kItemHeight) << parameter;
  }
}

// An item chosen from a menu a method made runs its method, as from a menu bar, in both pop-up
// commands; an item without one, or no choice, runs nothing. The answer is the choice, and the
// dynamic one's OK is 1 even when the item's method leaves it at 0 (-1: the command sets none).
TEST_F(MenuCommands, AnItemChosenFromAPopUpMenuRunsItsMethod) {
  ASSERT_EQ(db->Run("vWin:=Open window(50;60;350;260;8;\"Front\")\rvMenu:=Create menu\r"
                    "Append menu item(vMenu;\"One;Two;Three;Four\")\rSet menu item parameter(vMenu;1;\"a\")\r"
                    "Set menu item parameter(vMenu;2;\"b\")\rSet menu item method(vMenu;1;\"Chosen\")\r"
                    "Set menu item method(vMenu;2;\"Chosen\")\rSet menu item parameter(vMenu;4;\"d\")\r"
                    "Set menu item method(vMenu;4;\"Refuse\")\rvRan:=\"\""),
            0);
  const struct {
    const char* command;
    std::vector<uLONG> keys;
    const char* ran;
    const char* answer;
    double ok;
  } cases[] = {
      {"vItem:=1\rvAnswer:=String(Pop up menu(vMenu))", {kKeyDown, kKeyReturn}, "<a>", "1", -1},
      {"vItem:=2\rvAnswer:=Dynamic pop up menu(vMenu;\"\";100;150)", {kKeyDown, kKeyDown, kKeyReturn}, "<b>", "b", 1},
      {"vAnswer:=String(Pop up menu(vMenu))", {kKeyUp, kKeyUp, kKeyReturn}, "", "3", -1},
      {"vAnswer:=Dynamic pop up menu(vMenu)", {kKeyEscape}, "", "", 1},
      {"vAnswer:=Dynamic pop up menu(vMenu)", {kKeyUp, kKeyReturn}, "<refused>", "d", 1},
      {"vAnswer:=String(Pop up menu(vMenu))", {kKeyUp, kKeyReturn}, "<refused>", "4", -1},
  };
  for (const auto& c : cases) {
    WhenShown(c.keys);
    ASSERT_EQ(db->Run(std::string("vRan:=\"\"\rOK:=0\r") + c.command + "\rvOK:=OK"), 0) << c.command;
    EXPECT_EQ(db->Text("vRan"), c.ran) << c.command;
    EXPECT_EQ(db->Text("vAnswer"), c.answer) << c.command;
    if (c.ok >= 0) {
      EXPECT_EQ(db->Number("vOK"), c.ok) << c.command;
    }
  }
}

}  // namespace
