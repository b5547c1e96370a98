// The object property commands as methods use them on a form shown in a window of a headless
// window server: objects designated by name (with wildcards) or by the variable they show, their
// properties set, read back and seen by the window.
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "commands/tests/DatabaseCommandRunner.h"
#include "forms/input/tests/FormSessionFixture.h"
#include "forms/VFormContext.h"
#include "forms/VFormList.h"
#include "forms/input/InputForms.h"
#include "forms/input/VQzEventDispatcher.h"
#include "forms/objects/VFormObject.h"
#include "forms/objects/controls/VFormObject_Control.h"
#include "forms/records/VFormRecords.h"
#include "forms/saisierec.h"
#include "forms/themes/VQzColor.h"
#include "platform/fenestra/VApplication.h"
#include "platform/fenestra/VFrame.h"
#include "platform/fenestra/VView.h"
#include "platform/fenestra/VWindow.h"
#include "platform/fundus/VSystem.h"
#include "platform/pictor/tests/PictorTestEnvironment.h"
#include "platform/winsys/VHeadlessWindowServer.h"
#include "tools/MethodSourceTokens.h"

using namespace nexa;

namespace {

const char* kFormObjectCommandsStructure = R"(<base name="Objects" uuid="5A1E0C0DE0000000000000000000F2F2">
  <table name="Person"><field name="name" type="10" limiting_length="40"/></table>
</base>)";

// A form with objects of most kinds, and a second page.
const char* kPropsForm = R"j({"name": "Props", "width": 400, "height": 300,
  "pages": [{"objects": [
    {"class": "text", "name": "Label", "rect": [10, 10, 30, 200], "text": "Hello"},
    {"class": "variable", "name": "vName", "rect": [40, 10, 60, 200], "variable": "vName", "type": "text"},
    {"class": "variable", "name": "vAge", "rect": [70, 10, 90, 100], "variable": "vAge", "type": "longint"},
    {"class": "variable", "name": "vBorn", "rect": [70, 110, 90, 200], "variable": "vBorn", "type": "date"},
    {"class": "button", "name": "btnA", "rect": [100, 10, 120, 90], "variable": "btnA", "title": "A"},
    {"class": "button", "name": "btnB", "rect": [100, 100, 120, 190], "variable": "btnB", "title": "B"},
    {"class": "button", "name": "other", "rect": [130, 10, 150, 300], "variable": "other", "title": "C"},
    {"class": "rectangle", "name": "Box", "rect": [160, 10, 200, 100], "fillColor": "#00FF00"},
    {"class": "line", "name": "Rule", "rect": [210, 10, 210, 200]},
    {"class": "thermometer", "name": "Level", "rect": [220, 10, 240, 200], "variable": "vLevel",
     "format": "0;100;;1"},
    {"class": "checkBox", "name": "chk", "rect": [250, 10, 270, 100], "variable": "chk", "title": "Check"}]},
   {"objects": [{"class": "variable", "name": "vPage2", "rect": [40, 10, 60, 200], "variable": "vPage2",
                 "type": "text"}]}]})j";

class FormObjectCommands : public FormSessionTest {
 protected:
  static void SetUpTestSuite() {
    FormSessionTest::SetUpTestSuite();
    ASSERT_EQ(PictorSetup(VString(QZ_SOURCE_DIR "/platform/pictor/fonts/fonts.conf")), VE_OK);
  }
  static void TearDownTestSuite() { PictorShutdown(); }

  void SetUp() override {
    OpenSession(kFormObjectCommandsStructure, std::map<std::string, std::string>{{"forms/Props.json", kPropsForm}});
  }

  void TearDown() override {
    if (saisierec* controller = Controller()) {
      EndFormWindow(controller);
      RunFormWindowsLoop();
    }
    CloseSession();
  }

  // Shows the form beside the method: the next methods' commands act on it.
  void ShowProps() {
    // The rectangle of the objects a pattern names, as "left top right bottom".
    ASSERT_TRUE(db->Define("BoundsOf", "Object bounds(*;$1;$l;$t;$r;$b)\r"
                                       "$0:=String($l)+\" \"+String($t)+\" \"+String($r)+\" \"+String($b)"));
    ASSERT_EQ(db->Run("Form dialog(\"Props\";*)"), 0);
    ASSERT_NE(Controller(), nullptr);
  }
  static saisierec* Controller() {
    VWindow front = VWindowMgr::Get()->GetFrontWindow();
    return front.IsNull() ? nullptr : GetWindowFormController(front.GetNativeWindow());
  }
  static VFormObject* Object(const char* name) {
    VFormContext* form = Controller()->GetFormContext();
    return GetRecordFormObject(form->FindObjectRecordByName(VString(name)));
  }
  // The frame of the object in the window's view (where event scripts and clicks find it); null
  // when the object shows none.
  static VFrame* Frame(const char* name) {
    VView* content = VWindowMgr::Get()->GetFrontWindow().GetContentView();
    for (sLONG i = 0; content && i < content->CountChildren(); ++i)
      if (content->GetChild(i)->GetName().EqualToString(VString(name), true)) return content->GetChild(i);
    return nullptr;
  }
};

struct ReadBack {
  const char* what;
  const char* code;      // sets, then reads into vOut
  const char* expected;  // vOut
};

}  // namespace

TEST_F(FormObjectCommands, WhatIsSetByNameReadsBack) {
  ShowProps();
  const ReadBack cases[] = {
      {"button title", "Set object text(*;\"btnA\";\"Go\")\rvOut:=Object title(*;\"btnA\")", "Go"},
      {"text title", "Set object text(*;\"Label\";\"Bye\")\rvOut:=Object title(*;\"Label\")", "Bye"},
      {"entry areas keep their format as no title", "Set object text(*;\"vName\";\"x\")\rvOut:=Object title(*;\"vName\")", ""},
      {"font", "Set font(*;\"vName\";\"Courier\")\rvOut:=Object font(*;\"vName\")", "Courier"},
      {"font size", "Set font size(*;\"vName\";14)\rvOut:=String(Object font size(*;\"vName\"))", "14"},
      {"negative font size", "Set font size(*;\"vAge\";-3)\rvOut:=String(Object font size(*;\"vAge\"))", "0"},
      {"font style", "Set font style(*;\"Label\";3)\rvOut:=String(Object font style(*;\"Label\"))", "3"},
      {"RGB colours", "Set RGB colours(*;\"Box\";16711680;255)\rObject colours(*;\"Box\";$f;$b;$a)\r"
                      "vOut:=String($f)+\" \"+String($b)+\" \"+String($a)",
       "16711680 255 255"},
      {"legacy colour of the base colours", "Set colour(*;\"Box\";34)\rObject colours(*;\"Box\";$f;$b)\r"
                                             "vOut:=String($f)+\" \"+String($b)",
       "14485510 212"},
      {"legacy colour of the palette", "Set colour(*;\"Box\";-1541)\rObject colours(*;\"Box\";$f;$b)\r"
                                        "vOut:=String($f)+\" \"+String($b)",
       "153 255"},
      {"hidden", "Set visible(*;\"vName\";False)\rvOut:=String(Num(Is object visible(*;\"vName\")))", "0"},
      {"shown again", "Set visible(*;\"vName\";True)\rvOut:=String(Num(Is object visible(*;\"vName\")))", "1"},
      {"not enterable", "Set enterable(*;\"vName\";False)\rvOut:=String(Num(Is object enterable(*;\"vName\")))",
       "0"},
      {"enterable again", "Set enterable(*;\"vName\";True)\rvOut:=String(Num(Is object enterable(*;\"vName\")))",
       "1"},
      {"moved", "Move object(*;\"Box\";10;20)\rvOut:=BoundsOf(\"Box\")",
       "20 180 110 220"},
      {"moved and resized", "Move object(*;\"Box\";-10;-20;5;10)\rvOut:=BoundsOf(\"Box\")",
       "10 160 105 210"},
      {"placed", "Move object(*;\"Box\";5;6;105;56;*)\rvOut:=BoundsOf(\"Box\")",
       "5 6 105 56"},
      {"placed keeping its size", "Set object coordinates(*;\"Box\";30;40)\rvOut:=BoundsOf(\"Box\")",
       "30 40 130 90"},
      {"placed with its corners", "Set object coordinates(*;\"Box\";1;2;3;4)\rvOut:=BoundsOf(\"Box\")",
       "1 2 3 4"},
      {"alignment", "Set alignment(*;\"Label\";3)\rvOut:=String(Alignment(*;\"Label\"))+String(OK)", "30"},
      {"alignment out of range", "Set alignment(*;\"Label\";5)\rvOut:=String(Alignment(*;\"Label\"))", "3"},
      {"vertical alignment", "Set vertical alignment(*;\"Label\";4)\rvOut:=String(Vertical alignment(*;\"Label\"))",
       "4"},
      {"display format", "Set display format(*;\"vAge\";\"###0.00\")\rvOut:=Object format(*;\"vAge\")+\"|\"+"
                         "Display format(*;\"vAge\")",
       "###0.00|###0.00"},
      {"built-in format", "Set display format(*;\"vBorn\";Character(104))\r"
                          "vOut:=String(Character code(Display format(*;\"vBorn\")))",
       "104"},
      {"help tip cut", "$t:=\"\"\rFor ($i;1;600)\r$t:=$t+\"a\"\rEnd for\rSet object help tip(*;\"btnA\";$t)\r"
                       "vOut:=String(Length(Object help tip(*;\"btnA\")))",
       "512"},
      {"style code refused", "Set object style code(*;\"btnB\";\"25\")\rvOut:=Object style code(*;\"btnB\")", "0"},
      {"style code", "Set object style code(*;\"btnB\";\"2\")\rvOut:=Object style code(*;\"btnB\")", "2"},
      {"style code modulo 256 refused", "Set object style code(*;\"btnB\";\"300\")\rvOut:=Object style code(*;\"btnB\")",
       "2"},
      {"orientation", "Set object orientation(*;\"Label\";90)\rvOut:=String(Object orientation(*;\"Label\"))", "90"},
      {"orientation refused", "Set object orientation(*;\"Label\";45)\rvOut:=String(Object orientation(*;\"Label\"))",
       "90"},
      {"placeholder", "Set object placeholder(*;\"vName\";\"Your name\")\rvOut:=Object placeholder(*;\"vName\")",
       "Your name"},
      {"resizing", "Set object resizing(*;\"other\";3;1)\rObject resizing(*;\"other\";$h;$v)\rvOut:=String($h)+String($v)",
       "01"},
      {"drag options", "Set object drag options(*;\"btnA\";True;False;False;True)\r"
                       "Object drag options(*;\"btnA\";$a;$b;$c;$d)\r"
                       "vOut:=String(Num($a))+String(Num($b))+String(Num($c))+String(Num($d))",
       "0110"},
      {"shortcut by key name", "Set object shortcut(*;\"btnA\";\"[F5]\";512)\rObject shortcut(*;\"btnA\";$k;$m)\r"
                               "vOut:=$k+\" \"+String($m)",
       "[F5] 512"},
      {"shortcut by character", "Set object shortcut(*;\"btnA\";\"k\";256)\rObject shortcut(*;\"btnA\";$k;$m)\r"
                                "vOut:=$k+\" \"+String($m)",
       "k 4352"},
      {"keyboard layout", "Set object keyboard layout(*;\"vName\";\"fr-CA\")\rvOut:=Object keyboard layout(*;\"vName\")",
       "fr-CA"},
      {"no keyboard layout", "Set object keyboard layout(*;\"vName\";\"\")\rvOut:=Object keyboard layout(*;\"vName\")",
       ""},
      {"minimum of a number", "Set object minimum(*;\"vAge\";5)\rGet object minimum(*;\"vAge\";$m)\rvOut:=String($m)",
       "5"},
      {"maximum of a date", "$d0:=Add to date(Current date;1;2;3)\rSet object maximum(*;\"vBorn\";$d0)\r"
                            "Get object maximum(*;\"vBorn\";$d)\rvOut:=String(Num($d=$d0))+String(Num(Year of($d)>2000))",
       "11"},
      {"maximum of a thermometer", "Set object maximum(*;\"Level\";50)\rGet object maximum(*;\"Level\";$m)\r"
                                   "vOut:=String($m)",
       "50"},
      {"multi-line", "Set object multiline(*;\"vName\";1)\rvOut:=String(Object multiline(*;\"vName\"))+"
                     "String(Object multiline(*;\"btnA\"))",
       "10"},
      {"indicator mode", "Set indicator mode(*;\"Level\";2)\rvOut:=String(Indicator mode(*;\"Level\"))", "2"},
      {"automatic style sheet", "Set object style sheet(*;\"Label\";\"__automatic__\")\r"
                                "vOut:=Object style sheet(*;\"Label\")",
       "__automatic__"},
      {"no style sheet", "Set object style sheet(*;\"Label\";\"\")\rvOut:=Object style sheet(*;\"Label\")", ""},
      {"focus ring", "Set object focus ring hidden(*;\"vName\";True)\r"
                     "vOut:=String(Num(Object focus ring hidden(*;\"vName\")))",
       "1"},
      {"spell checking", "Set object spellcheck(*;\"vName\";True)\rvOut:=String(Num(Object spellcheck(*;\"vName\")))+"
                         "String(Num(Object spellcheck(*;\"btnA\")))",
       "10"},
      {"entry option", "Set object auxiliary option(*;\"vName\";False)\rObject auxiliary option(*;\"vName\";$b)\r"
                       "vOut:=String(Num($b))",
       "0"},
      {"type of a button", "vOut:=String(Object type(*;\"btnA\"))+\" \"+String(Object type(*;\"chk\"))", "15 25"},
  };
  for (const ReadBack& c : cases) {
    db->SetText("vOut", "(not set)");
    EXPECT_EQ(db->Run(c.code), 0) << c.what << ": " << db->ParseErrors();
    EXPECT_EQ(db->Text("vOut"), c.expected) << c.what;
  }
}

TEST_F(FormObjectCommands, AWildcardChangesEveryMatchingObjectAndNoOther) {
  ShowProps();
  ASSERT_EQ(db->Run("Set font size(*;\"btn@\";20)\rSet RGB colours(*;\"btn@\";255;65280)\r"
                    "vOut:=BoundsOf(\"btn@\")"),
            0);
  for (const char* name : {"btnA", "btnB"}) {
    EXPECT_EQ(Object(name)->GetFontSpec()->size, 20) << name;
    VQzColor fore, back;
    Object(name)->GetColors(fore, back);
    EXPECT_EQ(fore.ToLong(), 255) << name;
    EXPECT_EQ(back.ToLong(), 65280) << name;
  }
  EXPECT_NE(Object("other")->GetFontSpec()->size, 20);
  EXPECT_EQ(db->Text("vOut"), "10 100 190 120");
  // Hiding them all by the pattern leaves them without frames in the window.
  ASSERT_EQ(db->Run("Set visible(*;\"btn@\";False)"), 0);
  EXPECT_TRUE(Object("btnA")->IsHidden());
  EXPECT_TRUE(Object("btnB")->IsHidden());
  EXPECT_FALSE(Object("other")->IsHidden());
  EXPECT_EQ(Frame("btnA"), nullptr);
  EXPECT_EQ(Frame("btnB"), nullptr);
  EXPECT_NE(Frame("other"), nullptr);
}

TEST_F(FormObjectCommands, AVariableDesignatesTheObjectsThatShowIt) {
  ShowProps();
  ASSERT_EQ(db->Run("Set visible(vAge;False)\rSet font(vName;\"Courier\")\r"
                    "vOut:=String(Num(Is object visible(vAge)))+Object font(vName)"),
            0);
  EXPECT_EQ(db->Text("vOut"), "0Courier");
  EXPECT_TRUE(Object("vAge")->IsHidden());
  EXPECT_FALSE(Object("vBorn")->IsHidden());
  // A pointer to the variable designates the same objects.
  ASSERT_EQ(db->Run("$p:=->vAge\rSet visible($p->;True)\rvOut:=String(Num(Is object visible(*;\"vAge\")))"), 0);
  EXPECT_EQ(db->Text("vOut"), "1");
}

TEST_F(FormObjectCommands, MovedObjectsAreWhereTheWindowFindsThem) {
  ShowProps();
  ASSERT_NE(Frame("Box"), nullptr);
  ASSERT_EQ(db->Run("Move object(*;\"Box\";100;5;20;0)"), 0);
  const LegacyRect bounds = Object("Box")->GetDefinitionRect();
  EXPECT_EQ(bounds, (LegacyRect{165, 110, 205, 220}));
  VRect window;
  Object("Box")->GetWindowBounds(window);
  EXPECT_EQ(Frame("Box")->GetBounds(), window);
  // A line given upside down keeps the direction of its end points.
  const bool rising = dynamic_cast<VShapeRecord*>(Object("Rule")->GetRecord())->IsRisingLine();
  ASSERT_EQ(db->Run("Move object(*;\"Rule\";10;230;200;210;*)"), 0);
  EXPECT_EQ(Object("Rule")->GetDefinitionRect(), (LegacyRect{210, 10, 230, 200}));
  EXPECT_NE(dynamic_cast<VShapeRecord*>(Object("Rule")->GetRecord())->IsRisingLine(), rising);
}

TEST_F(FormObjectCommands, ANotEnterableAreaTakesNoFocusAndADisabledButtonNoClick) {
  ShowProps();
  ASSERT_TRUE(Object("vName")->CanTakeFocusAt(2, -1));
  ASSERT_EQ(db->Run("Set enterable(*;\"vName\";False)\rDisable button(btnA)"), 0);
  EXPECT_FALSE(Object("vName")->CanTakeFocusAt(2, -1));
  EXPECT_TRUE(Object("btnA")->IsReadOnly());
  ASSERT_EQ(db->Run("Set enterable(*;\"vName\";True)\rEnable button(btnA)"), 0);
  EXPECT_TRUE(Object("vName")->CanTakeFocusAt(2, -1));
  EXPECT_FALSE(Object("btnA")->IsReadOnly());
}

TEST_F(FormObjectCommands, NothingMatchedChangesNothingAndGettersAnswerNeutrally) {
  ShowProps();
  ASSERT_EQ(db->Run("Set visible(*;\"nothing@\";False)\rMove object(*;\"zz\";10;10)\r"
                    "vOut:=String(Alignment(*;\"zz\"))+String(OK)+Object title(*;\"zz\")+"
                    "String(Object font size(*;\"zz\"))+String(Object type(*;\"zz\"))\r"
                    "Object bounds(*;\"zz\";$l;$t;$r;$b)\rvOut:=vOut+String($l+$t+$r+$b)\r"
                    "vFont:=Object font(*;\"zz\")"),
            0);
  EXPECT_EQ(db->Text("vOut"), "01000");
  EXPECT_FALSE(db->Text("vFont").empty());
  for (const char* name : {"Label", "vName", "btnA", "Box"}) EXPECT_FALSE(Object(name)->IsHidden()) << name;
}

TEST_F(FormObjectCommands, OutsideAFormSettersDoNothingAndGettersAnswerNeutrally) {
  EXPECT_EQ(db->Run("Set visible(*;\"vName\";False)\rSet font(*;\"vName\";\"Courier\")\r"
                    "vOut:=String(Num(Is object visible(*;\"vName\")))+Object font(*;\"vName\")+"
                    "String(Object type(*;\"vName\"))"),
            0);
  EXPECT_EQ(db->Text("vOut").substr(0, 1), "0");
  EXPECT_EQ(db->Text("vOut").back(), '0');
}

TEST_F(FormObjectCommands, ErrorsStopTheMethodAtTheCommand) {
  ShowProps();
  struct Case {
    const char* code;
    double error;
  } cases[] = {
      {"Set object minimum(*;\"vAge\";\"abc\")", 18},
      {"Set object maximum(*;\"vBorn\";12)", 18},
      {"Set object minimum(*;\"Level\";\"x\")", 18},
      {"Set object style sheet(*;\"Label\";\"No such sheet\")", 82},
  };
  for (const Case& c : cases) EXPECT_EQ(db->Run(c.code), c.error) << c.code;
}

TEST_F(FormObjectCommands, ACopyTakesItsPlaceNameAndVariable) {
  ShowProps();
  ASSERT_EQ(db->Run("vOther:=\"copied\"\r"
                    "Duplicate object(*;\"vName\";\"vCopy\";->vOther;\"\";10;20;110;70;*)\rvOK1:=OK\r"
                    "vOut:=BoundsOf(\"vCopy\")\r"
                    "Duplicate object(*;\"vName\";\"vCopy\")\rvOK2:=OK\r"
                    "Duplicate object(*;\"Box\";\"\";->vUnused;\"\";5;5)\rvOK3:=OK\r"
                    "Duplicate object(*;\"Box\";\"First\";->vUnused;\";FirstObject\")\rvOK4:=OK"),
            0);
  EXPECT_EQ(db->Number("vOK1"), 1);
  EXPECT_EQ(db->Text("vOut"), "10 20 110 70");
  EXPECT_EQ(db->Number("vOK2"), 0);  // the name is taken
  EXPECT_EQ(db->Number("vOK3"), 1);
  EXPECT_EQ(db->Number("vOK4"), 1);
  VFormObject* copy = Object("vCopy");
  ASSERT_NE(copy, nullptr);
  VString shown;
  dynamic_cast<VFormObject_Control*>(copy)->GetValueAsText(shown);
  EXPECT_EQ(shown.ToUTF8(), "copied");
  // The second copy of the box is moved by (5, 5) and named after it; the third heads the page.
  VFormObject* moved = Object("Box1");
  ASSERT_NE(moved, nullptr);
  EXPECT_EQ(moved->GetDefinitionRect(), (LegacyRect{165, 15, 205, 105}));
  VFormContext* form = Controller()->GetFormContext();
  EXPECT_EQ(form->GetFormDefinition()->pages[1].first->name.ToUTF8(), "First");
  sLONG count = 0;
  for (VFormObjectIterator it(form); it.GetCurrent(); it.Next()) ++count;
  EXPECT_EQ(count, 12 + 3);  // the page's eleven, the second page's one and three copies
}

TEST_F(FormObjectCommands, TheBestSizeOfAWideButtonKeepsWithinTheMaximum) {
  ShowProps();
  ASSERT_EQ(db->Run("Best object size(*;\"other\";$w;$h)\rBest object size(*;\"other\";$w2;$h2;50)\r"
                    "vOut:=String($w)+\" \"+String($w2)+\" \"+String($h2)"),
            0);
  EXPECT_EQ(db->Text("vOut"), "290 50 20");
}

TEST_F(FormObjectCommands, TheShownValueFollowsTheDataSourceGiven) {
  ShowProps();
  ASSERT_EQ(db->Run("vOther:=\"elsewhere\"\rSet object data source(*;\"vName\";->vOther)\r"
                    "$p:=Object data source(*;\"vName\")\rvOut:=$p->"),
            0);
  EXPECT_EQ(db->Text("vOut"), "elsewhere");
  VString shown;
  dynamic_cast<VFormObject_Control*>(Object("vName"))->GetValueAsText(shown);
  EXPECT_EQ(shown.ToUTF8(), "elsewhere");
}
