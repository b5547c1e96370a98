// Controls as an application meets them: forms built from their sources by the structure
// builder, loaded into a form context of a real database and process, each object made by the
// factory, bound to its variable or field, drawn, clicked, typed into and left.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/base/VQzLocalizationManager.h"
#include "commands/tests/DatabaseCommandRunner.h"
#include "database/VDBTableContext.h"
#include "database/VQzDatabase.h"
#include "forms/EntryValidation.h"
#include "forms/VFilterManager_resource.h"
#include "forms/VFormContext.h"
#include "forms/VFormListContext.h"
#include "forms/VFormList.h"
#include "forms/VScriptRef.h"
#include "forms/objects/FormObjectPasses.h"
#include "forms/objects/VDuplicateFromObjectParam.h"
#include "forms/objects/VFormObjectRef.h"
#include "forms/objects/VFormObject_ContextMenu.h"
#include "forms/objects/controls/ControlFactory.h"
#include "forms/objects/controls/tests/FormControlsFixture.h"
#include "forms/objects/controls/VFormObject_Control.h"
#include "forms/objects/controls/VFormObject_BooleanField.h"
#include "forms/objects/controls/VFormObject_ComboBox.h"
#include "forms/objects/controls/VFormObject_DropDown.h"
#include "forms/objects/controls/VFormObject_ScrollBar.h"
#include "forms/objects/controls/VFormObject_TabControl.h"
#include "forms/objects/controls/VFormObject_Picture.h"
#include "forms/objects/controls/VFormObject_TextEdit.h"
#include "forms/objects/controls/VFormObject_TextEdit_MultiStyle.h"
#include "forms/objects/controls/VFormObject_ThermoRuler.h"
#include "forms/objects/static/VFormObject_GroupBox.h"
#include "forms/objects/static/VFormObject_ObjectGroup.h"
#include "forms/objects/static/VFormObject_Shape.h"
#include "forms/objects/static/VFormObject_StaticText.h"
#include "forms/records/VFormList.h"
#include "forms/render/VIObj.h"
#include "forms/records/VFormRecords.h"
#include "forms/saisierec.h"
#include "language/values/VDataSource.h"
#include "lists/VTree.h"
#include "platform/fenestra/VScrap.h"
#include "platform/fundus/VJSONImporter.h"
#include "platform/fundus/VJSONValue.h"
#include "platform/pictor/VGraphicContext.h"
#include "platform/pictor/VRecordingGraphicContext.h"
#include "platform/pictor/tests/PictorTestEnvironment.h"
#include "tools/MethodSourceTokens.h"

using namespace nexa;

namespace {

const char* kStructure = R"(<base name="Forms" uuid="5A1E0C0DE0000000000000000000F0F0">
  <table name="Person"><field name="name" type="10" limiting_length="40"/><field name="age" type="4"/>
    <field name="active" type="1"/><field name="code" type="4" unique="true"/></table>
</base>)";

// One object of every control kind that draws with the base painter, a variable and a field.
const char* kEveryForm = R"({
  "name": "Every", "width": 320, "height": 200,
  "everyPage": [
    {"class": "text", "name": "Title", "rect": [184, 10, 198, 200], "text": "Every kind",
     "font": {"name": "Helvetica", "size": 11, "bold": true}},
    {"class": "rectangle", "name": "Box", "rect": [184, 210, 198, 240], "lineColor": "#FF0000"},
    {"class": "oval", "name": "Ring", "rect": [184, 250, 198, 280]},
    {"class": "line", "name": "Rule", "rect": [191, 285, 191, 315]}
  ],
  "pages": [{"objects": [
    {"class": "button", "name": "Button1", "rect": [10, 10, 32, 90], "variable": "bPush", "title": "Push"},
    {"class": "defaultButton", "name": "bDefault", "rect": [10, 100, 32, 180], "variable": "bDefault", "title": "OK"},
    {"class": "invisibleButton", "name": "bInvisible", "rect": [10, 190, 32, 230], "variable": "bInvisible"},
    {"class": "highlightButton", "name": "bHighlight", "rect": [10, 240, 32, 310], "variable": "bHighlight", "title": "Hi"},
    {"class": "radioButton", "name": "rOne", "rect": [40, 10, 60, 90], "variable": "rOne", "title": "One"},
    {"class": "radioButton", "name": "rTwo", "rect": [40, 100, 60, 180], "variable": "rTwo", "title": "Two"},
    {"class": "radioPicture", "name": "pRadio", "rect": [40, 190, 60, 230], "variable": "pRadio"},
    {"class": "checkBox", "name": "cCheck", "rect": [70, 10, 90, 120], "variable": "cCheck", "title": "Check"},
    {"class": "buttonGrid", "name": "gGrid", "rect": [70, 130, 110, 230], "variable": "gGrid", "format": "2;2"},
    {"class": "splitter", "name": "sSplit", "rect": [116, 10, 120, 310], "variable": "sSplit"},
    {"class": "variable", "name": "Field12", "rect": [130, 10, 150, 200], "variable": "vName", "type": "text"},
    {"class": "variable", "name": "vAmount", "rect": [130, 210, 150, 310], "variable": "vAmount", "type": "real",
     "format": "###,##0.00"},
    {"class": "field", "name": "fName", "rect": [160, 10, 180, 200], "field": "name"}
  ]}]
})";

// Entries with bounds and a field with its declared length; the amount shows a format, so that
// typing is not cut at the field's length.
const char* kLimitsForm = R"({
  "name": "Limits",
  "pages": [{"objects": [
    {"class": "variable", "name": "vAmount", "rect": [10, 10, 30, 200], "variable": "vAmount", "type": "real",
     "minimum": 1, "maximum": 100},
    {"class": "variable", "name": "vWhen", "rect": [40, 10, 60, 200], "variable": "vWhen", "type": "date",
     "maximum": "2024-12-31"},
    {"class": "variable", "name": "vAt", "rect": [70, 10, 90, 200], "variable": "vAt", "type": "time",
     "minimum": "8:30", "maximum": "12:00:00"},
    {"class": "field", "name": "fName", "rect": [100, 10, 120, 200], "field": "name"}
  ]}]
})";

// Two variables whose methods note the events they get, for drags between them.
const char* kDragForm = R"({
  "name": "Drag",
  "pages": [{"objects": [
    {"class": "variable", "name": "vSource", "rect": [10, 10, 30, 200], "variable": "vSource", "type": "text",
     "events": [46, 21, 16, 20]},
    {"class": "variable", "name": "vTarget", "rect": [40, 10, 60, 200], "variable": "vTarget", "type": "text",
     "events": [46, 21, 16, 20]}
  ]}]
})";

// The unique number of a person.
const char* kUniqueForm = R"({
  "name": "Unique",
  "pages": [{"objects": [{"class": "field", "name": "fCode", "rect": [10, 10, 30, 200], "field": "code"}]}]
})";

// Labels and a group box that show values, and a group around a box.
const char* kLabelsForm = R"({
  "name": "Labels",
  "pages": [{"objects": [
    {"class": "text", "name": "tCount", "rect": [10, 10, 30, 300], "text": "Count: <vCount>, name: <[Person]name>"},
    {"class": "text", "name": "tPlain", "rect": [40, 10, 60, 300], "text": "a < b"},
    {"class": "text", "name": "tFormat", "rect": [70, 10, 90, 300], "text": "<vAmount;###,##0.00> <age>"},
    {"class": "text", "name": "tNames", "rect": [100, 10, 120, 300],
     "text": "[<vCount+1>][<Current date>][<<>vShared>][<vMissing>]"},
    {"class": "groupBox", "name": "gBox", "rect": [130, 10, 190, 300], "text": "Box <vCount>"},
    {"class": "text", "name": "tListed", "rect": [230, 10, 250, 100], "text": ":20000,1"},
    {"class": "text", "name": "tKeyed", "rect": [230, 110, 250, 200], "text": ":xliff:LabelGreeting"},
    {"class": "text", "name": "tUnknown", "rect": [230, 210, 250, 300], "text": ":xliff:LabelMissing"},
    {"class": "group", "name": "gGroup", "rect": [200, 10, 220, 300], "objects": [
      {"class": "rectangle", "name": "rInside", "rect": [200, 10, 220, 300]}
    ]}
  ]}]
})";

// Lines as thick as their pen or thinner, a matrix of three columns, a filled box, a hollow ring.
const char* kShapesForm = R"({
  "name": "Shapes",
  "pages": [{"objects": [
    {"class": "line", "name": "lThick", "rect": [10, 10, 13, 50], "lineWidth": 3},
    {"class": "line", "name": "lThin", "rect": [20, 10, 23, 50]},
    {"class": "matrix", "name": "mGrid", "rect": [30, 10, 60, 110], "rows": 1, "columns": 3},
    {"class": "rectangle", "name": "rBox", "rect": [70, 10, 90, 110], "fillColor": "#00FF00"},
    {"class": "oval", "name": "oRing", "rect": [70, 120, 90, 220], "fillColor": "none"}
  ]}]
})";

// Entry areas whose value's type and styled flag choose their class.
const char* kKindsForm = R"({
  "name": "Kinds",
  "pages": [{"objects": [
    {"class": "variable", "name": "vDoc", "rect": [10, 10, 30, 200], "variable": "vDoc", "multiStyle": true},
    {"class": "variable", "name": "vRaw", "rect": [40, 10, 60, 200], "variable": "vRaw"},
    {"class": "variable", "name": "vPic", "rect": [70, 10, 110, 200], "variable": "vPic", "multiStyle": true},
    {"class": "variable", "name": "vFlag", "rect": [120, 10, 140, 200], "variable": "vFlag"},
    {"class": "variable", "name": "vNote", "rect": [150, 10, 170, 200], "variable": "vNote", "type": "text",
     "multiStyle": true}
  ]}]
})";

// A tab control on every page going with the pages, and one that only selects its element.
const char* kTabsForm = R"({
  "name": "Tabs", "width": 320, "height": 120,
  "everyPage": [
    {"class": "tabControl", "name": "tPages", "rect": [10, 10, 100, 310], "variable": "aTabs", "action": "gotoPage"}
  ],
  "pages": [
    {"objects": [{"class": "text", "name": "One", "rect": [40, 20, 60, 100], "text": "One"},
                 {"class": "tabControl", "name": "tPlain", "rect": [104, 10, 118, 310], "variable": "aPlain"}]},
    {"objects": [{"class": "text", "name": "Two", "rect": [40, 20, 60, 100], "text": "Two"}]},
    {"objects": [{"class": "text", "name": "Three", "rect": [40, 20, 60, 100], "text": "Three"}]}
  ]
})";

// A boolean field with its own words and one with the platform's, and a three-state check box.
const char* kFlagsForm = R"({
  "name": "Flags",
  "pages": [{"objects": [
    {"class": "field", "name": "fActive", "rect": [10, 10, 30, 200], "field": "active", "format": "Yes;No"},
    {"class": "field", "name": "fPlain", "rect": [40, 10, 60, 200], "field": "active"},
    {"class": "checkBox", "name": "cThree", "rect": [70, 10, 90, 120], "variable": "cThree", "title": "Maybe",
     "threeState": true}
  ]}]
})";

// A scroll bar that does not start at 0, and a vertical one that reports every step of a drag.
const char* kBarsForm = R"({
  "name": "Bars",
  "pages": [{"objects": [
    {"class": "scrollBar", "name": "sAcross", "rect": [10, 10, 26, 210], "variable": "vAcross", "type": "longint",
     "format": "10;110;1;10;10;0"},
    {"class": "scrollBar", "name": "sDown", "rect": [40, 10, 240, 26], "variable": "vDown", "type": "longint",
     "format": "0;100;1;10;20;1", "events": ["clicked", "dataChange"]},
    {"class": "ruler", "name": "gRuler", "rect": [250, 10, 270, 110], "variable": "vRuler", "type": "real",
     "format": "10;110;;10"},
    {"class": "thermometer", "name": "gThermo", "rect": [280, 10, 300, 110], "variable": "vThermo", "type": "real",
     "format": "0;50;;5"},
    {"class": "dial", "name": "gDial", "rect": [310, 10, 350, 50], "variable": "vDial", "type": "real"}
  ]}]
})";

// Combo boxes on a text array: one that keeps to its list, one that adds what is typed to it.
const char* kComboForm = R"({
  "name": "Combo",
  "pages": [{"objects": [
    {"class": "comboBox", "name": "cKept", "rect": [10, 10, 30, 200], "variable": "aKept"},
    {"class": "comboBox", "name": "cGrowing", "rect": [40, 10, 60, 200], "variable": "aGrowing",
     "automaticInsertion": true, "events": ["beforeKeystroke", "afterEdit", "dataChange"]}
  ]}]
})";

// A pop-up menu and a drop-down list on the same array ("-" a separator line).
const char* kListsForm = R"({
  "name": "Lists",
  "pages": [{"objects": [
    {"class": "popupMenu", "name": "dSize", "rect": [10, 10, 30, 150], "variable": "aSize",
     "events": ["clicked", "dataChange"]},
    {"class": "dropDownList", "name": "dKind", "rect": [40, 10, 60, 150], "variable": "aSize",
     "events": ["clicked", "dataChange"]}
  ]}]
})";

// A list form's bands: header above 20, rows to 40, break to 50, footer to 70.
const char* kRowsForm = R"({
  "name": "Rows",
  "bands": {"header": 20, "detail": 40, "break": 50, "footer": 70},
  "pages": [{"objects": [
    {"class": "rectangle", "name": "Header", "rect": [5, 10, 15, 100]},
    {"class": "rectangle", "name": "Row", "rect": [22, 10, 38, 100]},
    {"class": "line", "name": "OnMarker", "rect": [20, 10, 20, 100]},
    {"class": "rectangle", "name": "Break", "rect": [42, 10, 48, 100]},
    {"class": "rectangle", "name": "Footer", "rect": [55, 10, 65, 100]},
    {"class": "rectangle", "name": "Across", "rect": [10, 10, 45, 100]}
  ]}]
})";

const char* kNoteEvent = "vLog:=vLog+OBJECT_NAME+String(Form event code)+\" \"\n";

std::string Note(const char* name) {
  std::string text = kNoteEvent;
  text.replace(text.find("OBJECT_NAME"), 11, std::string("\"") + name + "\"");
  return text;
}

using namespace formtests;

class FormControls : public FormObjectsFixture {
 protected:
  void SetUp() override {
    Open(kStructure, std::map<std::string, std::string>{{"tables/Person/forms/Every.json", kEveryForm},
                                                       {"tables/Person/forms/Rows.json", kRowsForm},
                                                       {"tables/Person/forms/Flags.json", kFlagsForm},
                                                       {"tables/Person/forms/Unique.json", kUniqueForm},
                                                       {"tables/Person/forms/Limits.json", kLimitsForm},
                                                       {"tables/Person/forms/Labels.json", kLabelsForm},
                                                       {"forms/Shapes.json", kShapesForm},
                                                       {"forms/Kinds.json", kKindsForm},
                                                       {"forms/Drag.json", kDragForm},
                                                       {"forms/Tabs.json", kTabsForm},
                                                       {"forms/Bars.json", kBarsForm},
                                                       {"forms/Combo.json", kComboForm},
                                                       {"forms/Lists.json", kListsForm},
                                                       {"forms/Drag.vSource.txt", Note("src")},
                                                       {"forms/Drag.vTarget.txt", Note("dst")}});
  }
};

}  // namespace

TEST_F(FormControls, EveryBuiltInKindIsMadeAsItsClassAndBound) {
  ASSERT_TRUE(Load("Every", true));
  struct Case {
    const char* name;
    sLONG kind, type;
    bool textEntry;
  } cases[] = {
      {"Button1", 2, 15, false},   {"bDefault", 28, 15, false}, {"bInvisible", 7, 18, false},
      {"bHighlight", 8, 17, false}, {"rOne", 3, 22, false},     {"pRadio", 9, 24, false},
      {"cCheck", 4, 25, false},     {"gGrid", 22, 20, false},   {"sSplit", 29, 36, false},
      {"Field12", 0, 3, true},      {"vAmount", 0, 3, true},    {"fName", 0, 3, true},
  };
  // Texts and shapes are made by the form's factory too.
  ASSERT_NE(Object<VFormObject_StaticText>("Title"), nullptr);
  EXPECT_EQ(Object<VFormObject_StaticText>("Title")->GetObjectType(), 1);
  ASSERT_NE(Object<VFormObject_Shape>("Box"), nullptr);
  EXPECT_EQ(Object<VFormObject_Shape>("Box")->GetObjectType(), 31);
  EXPECT_EQ(Object<VFormObject_Shape>("Ring")->GetObjectType(), 34);
  EXPECT_EQ(Object<VFormObject_Shape>("Rule")->GetObjectType(), 32);
  for (const Case& c : cases) {
    VFormObject_Control* object = Object(c.name);
    ASSERT_NE(object, nullptr) << c.name;
    EXPECT_EQ(object->GetControlKind(), c.kind) << c.name;
    EXPECT_EQ(object->GetObjectType(), c.type) << c.name;
    EXPECT_EQ(dynamic_cast<VFormObject_TextEdit*>(object) != nullptr, c.textEntry) << c.name;
  }
  // Variables by name, the field through the table's current record.
  VariableReference reference{};
  ASSERT_TRUE(Object("Field12")->GetVariableReference(&reference));
  EXPECT_EQ(reference.isVariable, 1);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(reference.u.variable.name + 1), reference.u.variable.name[0]),
            "vName");
  ASSERT_TRUE(Object("fName")->GetVariableReference(&reference));
  EXPECT_EQ(reference.isVariable, 0);
  EXPECT_EQ(reference.u.field.table, db->TableNumber("Person"));
  EXPECT_EQ(reference.u.field.field, 1);

  db->SetText("vName", "Ada");
  ASSERT_EQ(db->Run("CREATE RECORD([Person])\r[Person]name:=\"Bob\""), 0);
  VString text;
  Object("Field12")->GetValueAsText(text);
  EXPECT_EQ(text.ToUTF8(), "Ada");
  Object("fName")->GetValueAsText(text);
  EXPECT_EQ(text.ToUTF8(), "Bob");
  // Writing through the object writes the variable and the field.
  Object("Field12")->SetTextValue(VString("Zoe"));
  EXPECT_EQ(db->Text("vName"), "Zoe");
  Object("fName")->SetTextValue(VString("Carl"));
  ASSERT_EQ(db->Run("vField:=[Person]name"), 0);
  EXPECT_EQ(db->Text("vField"), "Carl");
}

TEST_F(FormControls, ButtonsStartAtZeroOutsideDialogs) {
  db->SetNumber("bPush", 7);
  db->SetNumber("cCheck", 1);
  ASSERT_TRUE(Load("Every", true));
  EXPECT_EQ(Object("Button1")->GetValueAsLong(), 0);
  EXPECT_EQ(Object("cCheck")->GetValueAsLong(), 0);
  EXPECT_EQ(db->Number("bPush"), 0);
}

TEST_F(FormControls, EveryKindDrawsAsTheGolden) {
  db->SetText("vName", "Ada");
  db->SetNumber("vAmount", 1234.5);
  ASSERT_EQ(db->Run("CREATE RECORD([Person])\r[Person]name:=\"Bob\""), 0);
  ASSERT_TRUE(Load("Every", true));
  Object("cCheck")->SetLongValue(1);
  Object("rTwo")->SetLongValue(1);
  Object("gGrid")->SetLongValue(3);

  VRefPtr<VDrawSurface> surface = VRefPtr<VDrawSurface>::Adopt(VDrawSurface::Create(320, 200));
  {
    VRefPtr<VGraphicContext> gc = VRefPtr<VGraphicContext>::Adopt(VGraphicContext::Create(surface.Get()));
    gc->BeginUsingContext();
    gc->SetFillColor(VColor(255, 255, 255));
    gc->FillRect(VRect(0, 0, 320, 200));
    DrawFormObjects(*form, gc.Get());
    gc->EndUsingContext();
  }
  // Probes: the push button's grey face, the default button's black outline, the check box's
  // white box, the entry areas' white inside.
  EXPECT_PIXEL(*surface, 20, 12, VColor(221, 221, 221), 2);
  EXPECT_PIXEL(*surface, 100, 20, VColor(0, 0, 0), 2);
  EXPECT_PIXEL(*surface, 13, 76, VColor(255, 255, 255), 2);
  EXPECT_PIXEL(*surface, 190, 140, VColor(255, 255, 255), 2);
  EXPECT_PIXEL(*surface, 210, 190, VColor(255, 0, 0), 2);  // the rectangle's red pen
  ExpectMatchesGolden(*surface, QZ_TEST_DATA_DIR, "every_control_kind", 24, 60);
}

TEST_F(FormControls, ClicksSetTheValueAndRaiseTheClickEvent) {
  ASSERT_TRUE(Load("Every", true));
  RecordEvents();
  VFormObject_Control* push = Object("Button1");
  // A push button is 1 while its click runs, 0 afterwards; released outside it still clicks.
  Click(push);
  EXPECT_EQ(push->GetValueAsLong(), 0);
  Click(push, false);
  VFormObject_Control* one = Object("rOne");
  VFormObject_Control* two = Object("rTwo");
  Click(one);
  Click(two);
  EXPECT_EQ(one->GetValueAsLong(), 0);
  EXPECT_EQ(two->GetValueAsLong(), 1);
  VFormObject_Control* grid = Object("gGrid");
  Click(grid);
  sLONG cell = grid->GetValueAsLong();
  Click(grid);  // the same cell: nothing without a double click the method asks for
  EXPECT_EQ(grid->GetValueAsLong(), cell);
  std::vector<std::string> expected = {"Button1:15", "Button1:4", "Button1:4", "Button1:14", "rOne:15",
                                       "rOne:4",     "rOne:14",   "rTwo:15",   "rTwo:4",     "gGrid:4"};
  EXPECT_EQ(events, expected);
}

TEST_F(FormControls, KeysActivateTheKindsTheyBelongTo) {
  ASSERT_TRUE(Load("Every", true));
  RecordEvents();
  struct Case {
    const char* name;
    sLONG keyCode;
    UniChar character;
    bool taken;
    sLONG valueAfter;
  } cases[] = {
      {"Button1", 13, 0, true, 0}, {"bDefault", 13, 0, true, 0},  {"cCheck", 13, 0, false, 0},
      {"cCheck", 32, u' ', true, 1}, {"cCheck", 32, u' ', true, 0}, {"Button1", 32, u' ', true, 0},
      {"rTwo", 32, u' ', true, 1},
  };
  for (const Case& c : cases) {
    events.clear();
    VFormKeyEvent key;
    key.keyCode = c.keyCode;
    key.character = c.character;
    EXPECT_EQ(Object(c.name)->HandleKeyDown(key), c.taken) << c.name << " " << c.keyCode;
    EXPECT_EQ(Object(c.name)->GetValueAsLong(), c.valueAfter) << c.name << " " << c.keyCode;
    EXPECT_EQ(events.size(), c.taken ? 1u : 0u) << c.name << " " << c.keyCode;
  }
}

TEST_F(FormControls, FormatsShowValuesAsTheirFormatsSay) {
  struct Case {
    uint8_t type;
    double number;
    const char* text;
    const char* format;
    const char* shown;
    sLONG justification;
  } cases[] = {
      {VT_REAL, 1234.5, "", "###,##0.00", "1,234.50", 9},
      {VT_REAL, 0.5, "", "", "0.5", 9},
      {VT_LONGINT, 42, "", "###0", "42", 9},
      {VT_LONGINT, -7, "", "", "-7", 9},
      {VT_UNITEXT, 0, "5551234567", "(###) ###-####", "(555) 123-4567", 0},
      {VT_BOOLEAN, 1, "", "Yes;No", "Yes", 0},
      {VT_BOOLEAN, 0, "", "Yes;No", "No", 0},
  };
  for (const Case& c : cases) {
    ValueCell cell{};
    if (c.type == VT_UNITEXT)
      StringToTextCell(VString(c.text), &cell);
    else if (c.type == VT_REAL)
      InitValueCell(VT_REAL, 0, &cell)->u.real = c.number;
    else if (c.type == VT_LONGINT)
      InitValueCell(VT_LONGINT, 0, &cell)->u.longint = sLONG(c.number);
    else
      InitValueCell(VT_BOOLEAN, 0, &cell)->u.boolean = c.number != 0;
    VString shown;
    sLONG justification = -1;
    EXPECT_TRUE(VFormObject::FormatValueForDisplay(&cell, VString(c.format), shown, &justification)) << c.format;
    EXPECT_EQ(shown.ToUTF8(), c.shown) << c.format;
    EXPECT_EQ(justification, c.justification) << c.format;
    DisposeValueCellContent(&cell);
  }
}

TEST_F(FormControls, ADateShowsAndReadsInTheSystemsOrder) {
  db->SetText("vName", "");
  ASSERT_EQ(db->Run("vBorn:=!2024-03-05!"), 0);
  // The entry area shows the date as the system writes it, and the text it shows reads back
  // as the same date when it is typed.
  ValueCell cell{};
  InitValueCell(VT_DATE, 0, &cell)->u.date = db->Date("vBorn");
  VString shown;
  ASSERT_TRUE(VFormObject::FormatValueForDisplay(&cell, VString(), shown, nullptr));
  EXPECT_EQ(shown.ToUTF8(), "3/5/24");
  ValueCell read{};
  ASSERT_TRUE(ValidateEntry(shown, VT_DATE, &read, nullptr, nullptr));
  EXPECT_EQ(read.u.date.day, 5);
  EXPECT_EQ(read.u.date.month, 3);
  EXPECT_EQ(read.u.date.year, 2024);
}

TEST_F(FormControls, TypingGoesThroughTheEntryFilter) {
  ASSERT_TRUE(Load("Every", true));
  RecordEvents();
  auto* entry = Object<VFormObject_TextEdit>("Field12");
  ASSERT_NE(entry, nullptr);
  struct Case {
    const char* filter;
    const char* typed;
    const char* shown;
    const char* stored;
  } cases[] = {
      // A phone number: digits only, the literals stay where they are.
      {"&9(###) ###-####", "abc", "(___) ___-____", ""},
      {"&9(###) ###-####", "5551234567", "(555) 123-4567", "5551234567"},
      {"&9(###) ###-####", "555x12", "(555) 12_-____", "55512_____"},
      // Capitals only, typed small letters taken as capitals.
      {"~A!*###", "ab1", "AB*", "AB*"},
      // A character filter of digits of any length.
      {"&9", "12ab34", "1234", "1234"},
      {"", "free text", "free text", "free text"},
  };
  for (const Case& c : cases) {
    db->SetText("vName", "");
    entry->SetEntryFilter(VString(c.filter));
    entry->TakeFocusAway(false, false);
    ASSERT_TRUE(entry->GiveFocus(2)) << c.filter;
    entry->SetSelection(0, 0);
    entry->TypeText(VString(c.typed));
    VString text;
    entry->GetText(text, false);
    EXPECT_EQ(text.ToUTF8(), c.shown) << c.filter << " " << c.typed;
    ASSERT_TRUE(entry->TakeFocusAway(true, false)) << c.filter;
    EXPECT_EQ(db->Text("vName"), c.stored) << c.filter << " " << c.typed;
  }
}

TEST_F(FormControls, ARefusedKeyRaisesTheKeyEventsAndKeepsTheValue) {
  ASSERT_TRUE(Load("Every", true));
  RecordEvents();
  db->SetText("vName", "42");
  auto* entry = Object<VFormObject_TextEdit>("Field12");
  entry->SetEntryFilter(VString("&9"));
  ASSERT_TRUE(entry->GiveFocus(2));
  entry->SetSelection(2, 2);
  events.clear();
  VFormKeyEvent key;
  key.character = u'x';
  EXPECT_TRUE(entry->HandleKeyDown(key));
  VString text;
  entry->GetText(text, false);
  EXPECT_EQ(text.ToUTF8(), "42");
  EXPECT_FALSE(entry->IsModified(true, 0));
  ASSERT_TRUE(entry->TakeFocusAway(true, false));
  EXPECT_EQ(db->Text("vName"), "42");
  // Before and after the key, then leaving; no data change.
  std::vector<std::string> expected = {"Field12:17", "Field12:28", "Field12:14"};
  EXPECT_EQ(events, expected);
}

TEST_F(FormControls, CommittingAnEntryValidatesItAgainstTheTypeAndTheRequiredList) {
  ASSERT_TRUE(Load("Every", true));
  RecordEvents();
  auto* entry = Object<VFormObject_TextEdit>("Field12");
  VTree* cities = new VTree();
  cities->AppendItem(VString("Paris"), 1);
  cities->AppendItem(VString("Rome"), 2);
  entry->SetSecondListName(cities->GetListRef());
  db->SetText("vName", "Paris");
  struct Case {
    const char* typed;
    bool accepted;
    const char* value;
  } cases[] = {
      {"Oslo", false, "Paris"}, {"Rome", true, "Rome"}, {"rome", true, "rome"}, {"", true, ""},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(entry->GiveFocus(2));
    entry->SetSelection(0, 1000);
    entry->TypeText(VString(c.typed));
    events.clear();
    EXPECT_EQ(entry->TakeFocusAway(true, false), c.accepted) << c.typed;
    EXPECT_EQ(db->Text("vName"), c.value) << c.typed;
    if (c.accepted) {
      EXPECT_EQ(events, (std::vector<std::string>{"Field12:20", "Field12:14"})) << c.typed;
    } else {
      // The refused text stays, all of it selected, for the user to correct; nothing is raised.
      EXPECT_TRUE(events.empty()) << c.typed;
      EXPECT_FALSE(entry->GetRefusal().IsEmpty());
      VString text;
      entry->GetText(text, false);
      EXPECT_EQ(text.ToUTF8(), c.typed);
      sLONG start = -1, end = -1;
      entry->GetSelection(&start, &end);
      EXPECT_EQ(start, 0);
      EXPECT_EQ(end, text.GetLength());
      EXPECT_TRUE(controller->GetCurrentObject() == entry->GetRecord());
      entry->SetModified(false);
      ASSERT_TRUE(entry->TakeFocusAway(true, false));
    }
  }
  // Leaving without a change validates nothing and raises no data change.
  ASSERT_TRUE(entry->GiveFocus(2));
  events.clear();
  ASSERT_TRUE(entry->TakeFocusAway(true, false));
  EXPECT_EQ(events, (std::vector<std::string>{"Field12:14"}));
  entry->SetSecondListName(0);
  cities->Release();
}

TEST_F(FormControls, AUniqueFieldRefusesAValueAnotherRecordHoldsButKeepsItsOwn) {
  ASSERT_EQ(db->Run("CREATE RECORD([Person])\r[Person]code:=7\rSAVE RECORD([Person])\r"
                    "CREATE RECORD([Person])\r[Person]code:=8\rSAVE RECORD([Person])\r"
                    "Query by formula([Person];[Person]code=8)"),
            0);
  ASSERT_TRUE(Load("Unique", true));
  RecordEvents();
  auto* code = Object<VFormObject_TextEdit>("fCode");
  ASSERT_NE(code, nullptr);
  auto stored = [&] {
    EXPECT_EQ(db->Run("vCode:=[Person]code"), 0);
    return db->Number("vCode");
  };
  auto type = [&](const char* text) {
    EXPECT_TRUE(code->GiveFocus(2));
    code->SetSelection(0, 1000);
    code->TypeText(VString(text));
    events.clear();
    return code->TakeFocusAway(true, false);
  };
  // Another record's number is refused with the field named; the record keeps its own.
  EXPECT_FALSE(type("7"));
  EXPECT_NE(code->GetRefusal().ToUTF8().find("code"), std::string::npos) << code->GetRefusal().ToUTF8();
  EXPECT_TRUE(events.empty());
  EXPECT_EQ(stored(), 8);
  code->SetModified(false);
  ASSERT_TRUE(code->TakeFocusAway(true, false));
  // Its own number again, and a free one, are taken.
  struct Case {
    const char* typed;
    double value;
  } cases[] = {{"8", 8}, {"9", 9}};
  for (const Case& c : cases) {
    EXPECT_TRUE(type(c.typed)) << c.typed;
    EXPECT_EQ(events, (std::vector<std::string>{"fCode:20", "fCode:14"})) << c.typed;
    EXPECT_EQ(stored(), c.value) << c.typed;
  }
  // A new record may not take a number already stored either.
  ASSERT_EQ(db->Run("CREATE RECORD([Person])"), 0);
  EXPECT_FALSE(type("7"));
  code->SetModified(false);
  ASSERT_TRUE(code->TakeFocusAway(true, false));
  EXPECT_TRUE(type("10"));
}

TEST_F(FormControls, EntriesKeepToTheirBoundsAndTheFieldsLength) {
  ASSERT_EQ(db->Run("vAmount:=50\rvWhen:=!2024-06-01!\rvAt:=?09:00:00?\rCREATE RECORD([Person])\r[Person]name:=\"Ada\""), 0);
  ASSERT_TRUE(Load("Limits", true));
  RecordEvents();
  const std::string forty(40, 'x'), fortyOne(41, 'x');
  struct Case {
    const char* object;
    std::string typed;
    bool accepted;
    const char* refusal;  // a part of the refusal's text: the bound it names
  } cases[] = {
      {"vAmount", "100", true, ""},          {"vAmount", "100.5", false, "greater than 100"},
      {"vAmount", "1", true, ""},            {"vAmount", "0.5", false, "less than 1"},
      {"vWhen", "12/31/24", true, ""},       {"vWhen", "1/1/25", false, "after 12/31/24"},
      {"vAt", "12:00:00", true, ""},         {"vAt", "12:00:01", false, "greater than 12:00:00"},
      {"vAt", "08:29:59", false, "less than 08:30:00"}, {"vAt", "08:30:00", true, ""},
      {"fName", forty, true, ""},            {"fName", fortyOne, false, "too long"},
  };
  for (const Case& c : cases) {
    auto* entry = Object<VFormObject_TextEdit>(c.object);
    ASSERT_NE(entry, nullptr) << c.object;
    ASSERT_TRUE(entry->GiveFocus(2)) << c.object;
    // Put as a paste would, past the typing limit of the field.
    entry->SetText(VString(c.typed.c_str()), false, false);
    EXPECT_EQ(entry->TakeFocusAway(true, false), c.accepted) << c.object << " " << c.typed;
    const std::string refusal = entry->GetRefusal().ToUTF8();
    if (c.accepted) {
      EXPECT_TRUE(refusal.empty()) << c.typed << ": " << refusal;
    } else {
      EXPECT_NE(refusal.find(c.refusal), std::string::npos) << c.typed << ": " << refusal;
      // The focus stays for the user to correct the entry.
      EXPECT_TRUE(controller->GetCurrentObject() == entry->GetRecord()) << c.typed;
      entry->SetModified(false);
      ASSERT_TRUE(entry->TakeFocusAway(true, false));
    }
  }
  // The last accepted values are the ones stored.
  EXPECT_EQ(db->Number("vAmount"), 1);
  EXPECT_EQ(db->Date("vWhen").year, 2024);
  EXPECT_EQ(db->Date("vWhen").day, 31);
  ASSERT_EQ(db->Run("vAt2:=vAt+0\rvName:=[Person]name"), 0);
  EXPECT_EQ(db->Number("vAt2"), 8 * 3600 + 30 * 60);
  EXPECT_EQ(db->Text("vName"), forty);
}

TEST_F(FormControls, NumbersTypedIntoANumberVariableAreCheckedAndFormatted) {
  ASSERT_TRUE(Load("Every", true));
  RecordEvents();
  db->SetNumber("vAmount", 1234.5);
  auto* amount = Object<VFormObject_TextEdit>("vAmount");
  VString shown;
  amount->GetText(shown, false);
  EXPECT_EQ(shown.ToUTF8(), "1,234.50");
  // A format named in the database's list.
  reinterpret_cast<VQzDatabase*>(db->Database())->GetFilterManager()->AddNewFilter(VString("Money"), VString("#,##0.0"));
  amount->SetFormat(VString("|Money"), 0);
  amount->GetText(shown, false);
  EXPECT_EQ(shown.ToUTF8(), "1,234.5");
  amount->SetFormat(VString("|Unknown"), 0);
  amount->GetText(shown, false);
  EXPECT_EQ(shown.ToUTF8(), "1234.5") << "an unknown name is no format";
  struct Case {
    const char* typed;
    bool accepted;
    double value;
  } cases[] = {{"12.25", true, 12.25}, {"abc", false, 12.25}, {"-3", true, -3}};
  for (const Case& c : cases) {
    ASSERT_TRUE(amount->GiveFocus(2));
    amount->SetSelection(0, 1000);
    amount->TypeText(VString(c.typed));
    EXPECT_EQ(amount->TakeFocusAway(true, false), c.accepted) << c.typed;
    EXPECT_DOUBLE_EQ(db->Number("vAmount"), c.value) << c.typed;
    if (!c.accepted) {
      amount->SetModified(false);
      amount->TakeFocusAway(true, false);
    }
  }
}

TEST_F(FormControls, DescriptionAndDuplicatesOfObjects) {
  ASSERT_TRUE(Load("Every", true));
  VFormObject_Control* push = Object("Button1");
  push->SetHidden(true, false);
  auto* description = new VJSONObject();
  push->ExportJSON(description);
  Object("cCheck")->ExportJSON(description);
  VString text;
  VJSONValue(description).Stringify(text, 0);
  EXPECT_EQ(text.ToUTF8(),
            "{\"Button1\":{\"hidden\":true,\"top\":10,\"left\":10,\"bottom\":32,\"right\":90},"
            "\"cCheck\":{\"top\":70,\"left\":10,\"bottom\":90,\"right\":120}}");
  // Applied to a form loaded again, the description hides the object again.
  form.reset();
  ASSERT_TRUE(Load("Every", true));
  EXPECT_FALSE(Object("Button1")->IsHidden());
  form->SetStoredObjectProperties(description);
  description->Release();
  PrepareFormObjects(*form);
  EXPECT_TRUE(Object("Button1")->IsHidden());
  EXPECT_FALSE(Object("cCheck")->IsHidden());

  struct Case {
    const char* source;
    const char* copy;
  } cases[] = {{"Button1", "Button2"}, {"Field12", "Field13"}, {"Button1", "Button3"}, {"cCheck", "cCheck1"}};
  for (const Case& c : cases) {
    VDuplicateFromObjectParam parameters;
    VFormObject* copy = Object(c.source)->DuplicateObject(parameters);
    ASSERT_NE(copy, nullptr) << c.source;
    VString name;
    copy->GetName(name);
    EXPECT_EQ(name.ToUTF8(), c.copy);
    EXPECT_EQ(Object(c.copy), copy);
    const auto& made = *copy;
    const auto& source = *Object(c.source);
    EXPECT_EQ(typeid(made), typeid(source)) << c.source;
  }
  // A name already used is refused.
  VDuplicateFromObjectParam taken(VString("cCheck"), nullptr, nullptr, nullptr);
  EXPECT_EQ(Object("Button1")->DuplicateObject(taken), nullptr);
}

TEST_F(FormControls, ReferencesFindObjectsByNameOrByWhatTheyShow) {
  ASSERT_TRUE(Load("Every", true));
  VFormObjectRef byName(VString("r@"));
  VFormObjectRef byRecord(form->FindObjectRecordByName(VString("fName")));
  VariableReference reference{};
  ASSERT_TRUE(Object("Field12")->GetVariableReference(&reference));
  VFormObjectRef byVariable(reference);
  std::vector<std::string> named, shownField, shownVariable;
  for (VFormObjectIterator it(form.get()); VObjectRecord* record = it.GetCurrent(); it.Next()) {
    VFormObject* object = GetRecordFormObject(record);
    if (object->MatchesReference(&byName)) named.push_back(record->name.ToUTF8());
    if (object->MatchesReference(&byRecord)) shownField.push_back(record->name.ToUTF8());
    if (object->MatchesReference(&byVariable)) shownVariable.push_back(record->name.ToUTF8());
  }
  EXPECT_EQ(named, (std::vector<std::string>{"Ring", "Rule", "rOne", "rTwo"})) << "names compare without case";
  EXPECT_EQ(shownField, (std::vector<std::string>{"fName"}));
  EXPECT_EQ(shownVariable, (std::vector<std::string>{"Field12"}));
  // Renamed, the object is still found by the reference made from its record: by what it shows.
  form->FindObjectRecordByName(VString("fName"))->name = VString("fRenamed");
  EXPECT_TRUE(Object("fRenamed")->MatchesReference(&byRecord));
}

TEST_F(FormControls, AValueDraggedToAnotherObjectRunsTheDragMethodsInOrderAndMoves) {
  ASSERT_TRUE(Load("Drag", false));
  db->SetText("vSource", "moved text");
  db->SetText("vTarget", "old");
  db->SetText("vLog", "");
  auto* source = Object<VFormObject_TextEdit>("vSource");
  auto* target = Object<VFormObject_TextEdit>("vTarget");
  source->SetDraggable(true);
  target->SetDroppable(true);

  // Alt-dragging from the source starts a drag that carries its value; the window layer then
  // takes it to the target, which the methods decide about.
  VFormMouseEvent press = At(source);
  press.altKey = true;
  source->MouseDownWithDrag(press, true);
  VScrap* drag = VDragAndDrop::GetScrap();
  ASSERT_NE(drag, nullptr);
  ASSERT_TRUE(target->DoCanAcceptDrag(drag, true));
  sLONG answer = 2;
  target->DoDragEnter(drag, &answer);
  target->DoDragOver(drag, &answer);
  EXPECT_TRUE(target->IsDragAccepted());
  EXPECT_TRUE(target->IsDropHighlighted());
  target->DoReceiveDrag(drag, &answer);
  VDragAndDrop::SetScrap(nullptr);
  EXPECT_FALSE(target->IsDropHighlighted());
  EXPECT_EQ(db->Text("vLog"), "src46 dst21 dst16 dst20 ");
  EXPECT_EQ(db->Text("vTarget"), "moved text");
  EXPECT_EQ(db->Text("vSource"), "moved text");
}

TEST_F(FormControls, AMethodThatRefusesTheDragOverKeepsTheDropOut) {
  ASSERT_TRUE(Load("Drag", false));
  RecordEvents();
  db->SetText("vTarget", "old");
  auto* target = Object<VFormObject_TextEdit>("vTarget");
  VScrap* drag = new VScrap();
  drag->PutText(VString("new"));
  // Not droppable: refused before any event.
  EXPECT_FALSE(target->DoCanAcceptDrag(drag, true));
  target->SetDroppable(true);
  ASSERT_TRUE(target->DoCanAcceptDrag(drag, true));
  gAnswer = -1;
  sLONG answer = 2;
  target->DoDragEnter(drag, &answer);
  target->DoDragOver(drag, &answer);
  EXPECT_FALSE(target->IsDragAccepted());
  EXPECT_FALSE(target->IsDropHighlighted());
  EXPECT_EQ(answer, 0);
  target->DoReceiveDrag(drag, &answer);
  drag->Release();
  EXPECT_EQ(db->Text("vTarget"), "old");
  EXPECT_EQ(events, (std::vector<std::string>{"vTarget:21"}));
}

TEST_F(FormControls, EditCommandsAndContextMenus) {
  ASSERT_TRUE(Load("Every", true));
  RecordEvents();
  db->SetText("vName", "text");
  VFormObject_Control* entry = Object("Field12");
  entry->SetEntryAllowed(true);
  struct Case {
    uint32_t code;
    bool answer;
    std::vector<std::string> raised;
  } cases[] = {
      {0x434C4552, true, {"Field12:20", "Field12:45"}},  // "CLER" empties the value
      {0x434F5059, false, {}},                           // "COPY" of a plain control does nothing
      {0x20435554, false, {}},                           // " CUT" is no command
      {0x554E444F, true, {"Field12:45"}},                // "UNDO"
  };
  for (const Case& c : cases) {
    events.clear();
    EXPECT_EQ(entry->DoEditCommand(c.code), c.answer) << std::hex << c.code;
    EXPECT_EQ(events, c.raised) << std::hex << c.code;
  }
  EXPECT_EQ(db->Text("vName"), "");
  // The base menu knows its three commands and shows nothing.
  VFormObject_ContextMenu* menu = entry->GetContextMenu();
  ASSERT_NE(menu, nullptr);
  std::vector<std::string> commands;
  for (const VString& command : menu->GetCommands()) commands.push_back(command.ToUTF8());
  EXPECT_EQ(commands, (std::vector<std::string>{"kCMD_FONT", "kCMD_SIZE", "kCMD_COLOR"}));
  EXPECT_TRUE(menu->CommandTriggered(VString("kCMD_SIZE")));
  EXPECT_FALSE(entry->ShowContextMenu(VFormPoint{}, 0));
}

TEST_F(FormControls, TheAreasOfAListForm) {
  ASSERT_TRUE(Load("Rows", true, true));
  struct Case {
    const char* name;
    bool header, detail, detailPartly, breakArea, footer;
    bool all, everything, detailOnly, notDetail;
  } cases[] = {
      {"Header", true, false, false, false, false, true, true, false, true},
      {"Row", false, true, true, false, false, true, true, true, false},
      {"OnMarker", false, true, true, false, false, true, true, true, false},
      {"Break", false, false, false, true, false, true, true, false, true},
      {"Footer", false, false, false, false, true, true, true, false, true},
      {"Across", true, false, true, true, false, true, true, false, true},
  };
  for (const Case& c : cases) {
    VFormObject* object = Object<VFormObject>(c.name);
    ASSERT_NE(object, nullptr) << c.name;
    EXPECT_EQ(object->IsInHeaderArea(true), c.header) << c.name;
    EXPECT_EQ(object->IsInDetailArea(false), c.detail) << c.name;
    EXPECT_EQ(object->IsInDetailArea(true), c.detailPartly) << c.name;
    EXPECT_EQ(object->IsInBreakArea(true), c.breakArea) << c.name;
    EXPECT_EQ(object->IsInFooterArea(false, false), c.footer) << c.name;
    EXPECT_EQ(object->MatchesAreaFilter(-1), c.all) << c.name;
    EXPECT_EQ(object->MatchesAreaFilter(15), c.everything) << c.name;
    EXPECT_EQ(object->MatchesAreaFilter(2), c.detailOnly) << c.name;
    EXPECT_EQ(object->MatchesAreaFilter(0x12), c.notDetail) << c.name;
  }
  // Outside a list form nothing is in an area.
  form.reset();
  ASSERT_TRUE(Load("Every", true));
  EXPECT_FALSE(Object("Button1")->IsInDetailArea(true));
  EXPECT_TRUE(Object("Button1")->MatchesAreaFilter(-1));
}

TEST_F(FormControls, ATabControlOnAnArraySelectsTheElementAndShowsThePageOfTheTabClicked) {
  ASSERT_EQ(db->Run("Text array(aTabs;3)\raTabs{1}:=\"First\"\raTabs{2}:=\"Second\"\raTabs{3}:=\"Third\"\r"
                    "Text array(aPlain;2)\raPlain{1}:=\"A\"\raPlain{2}:=\"B\"\raPlain:=2"),
            0);
  ASSERT_TRUE(Load("Tabs", false));
  RecordEvents();
  auto* tabs = Object<VFormObject_TabControl>("tPages");
  ASSERT_NE(tabs, nullptr);
  EXPECT_EQ(tabs->GetObjectType(), 37);
  EXPECT_EQ(tabs->CountTabs(), 3);
  EXPECT_EQ(tabs->GetCurrentTab(), 1);
  // Clicks at the middle of the third tab, then a press on it released on the first.
  auto click = [&](VFormObject* object, sLONG tab, sLONG releasedOn, sLONG clicks = 1) {
    VRect pressed = static_cast<VFormObject_TabControl*>(object)->GetTabRect(tab);
    VRect released = static_cast<VFormObject_TabControl*>(object)->GetTabRect(releasedOn);
    VFormMouseEvent down, up;
    down.where = {sWORD(pressed.GetCenter().GetY()), sWORD(pressed.GetCenter().GetX())};
    up.where = {sWORD(released.GetCenter().GetY()), sWORD(released.GetCenter().GetX())};
    down.clickCount = up.clickCount = clicks;
    object->MouseDownWithDrag(down, false);
    object->MouseUpForward(up);
  };
  click(tabs, 2, 2);
  EXPECT_EQ(tabs->GetCurrentTab(), 3);
  EXPECT_EQ(Selected("aTabs"), 3) << "the array's selected element";
  EXPECT_EQ(events, (std::vector<std::string>{"tPages:4"}));
  controller->ApplyRequestedPage();
  EXPECT_EQ(form->GetCurrentPage(), 3);
  events.clear();
  click(tabs, 1, 0);
  EXPECT_EQ(tabs->GetCurrentTab(), 3) << "released on another tab: no click";
  EXPECT_TRUE(events.empty());
  click(tabs, 1, 1, 2);
  EXPECT_EQ(events, (std::vector<std::string>{"tPages:13"}));
  EXPECT_EQ(Selected("aTabs"), 2);
  // The page changed elsewhere: the tab and the selection follow it.
  controller->ApplyRequestedPage();
  EXPECT_EQ(form->GetCurrentPage(), 2);
  controller->RequestPage(1);
  controller->ApplyRequestedPage();
  tabs->Attach(0);
  EXPECT_EQ(tabs->GetCurrentTab(), 1);
  EXPECT_EQ(Selected("aTabs"), 1);
  // The current tab is the object's value in its description, when the object saves its value.
  form->FindObjectRecordByName(VString("tPages"))->flags |= 0x04;
  auto* description = new VJSONObject();
  tabs->ExportJSON(description);
  VString text;
  VJSONValue(description).Stringify(text, 0);
  description->Release();
  EXPECT_NE(text.ToUTF8().find("\"value\":1"), std::string::npos) << text.ToUTF8();
}

TEST_F(FormControls, ATabControlWithoutThePageActionKeepsThePageAndStartsOnTheSelectedElement) {
  ASSERT_EQ(db->Run("Text array(aTabs;3)\rText array(aPlain;2)\raPlain{1}:=\"A\"\raPlain{2}:=\"B\"\raPlain:=2"), 0);
  ASSERT_TRUE(Load("Tabs", false));
  auto* plain = Object<VFormObject_TabControl>("tPlain");
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(plain->GetCurrentTab(), 2);
  VRect first = plain->GetTabRect(0);
  VFormMouseEvent at;
  at.where = {sWORD(first.GetCenter().GetY()), sWORD(first.GetCenter().GetX())};
  plain->MouseDownWithDrag(at, false);
  plain->MouseUpForward(at);
  EXPECT_EQ(plain->GetCurrentTab(), 1);
  EXPECT_EQ(Selected("aPlain"), 1);
  controller->ApplyRequestedPage();
  EXPECT_EQ(form->GetCurrentPage(), 1);
  // Outside the tabs nothing is hit.
  EXPECT_EQ(plain->FindTabAt({sWORD(first.GetCenter().GetY()), 315}), -1);
  // A stored value opens the object on that tab.
  form.reset();
  ASSERT_TRUE(Load("Tabs", false));
  VJSONValue stored;
  ASSERT_EQ(VJSONImporter::ParseString(VString("{\"tPlain\":{\"value\":2}}"), stored), VE_OK);
  form->SetStoredObjectProperties(stored.GetObject());
  PrepareFormObjects(*form);
  EXPECT_EQ(Object<VFormObject_TabControl>("tPlain")->GetCurrentTab(), 2);
}

TEST_F(FormControls, ATabControlsSelectionPastItsTabsStartsOnTheLastTab) {
  ASSERT_EQ(db->Run("Text array(aTabs;3)\rText array(aPlain;2)\raPlain{1}:=\"A\"\raPlain{2}:=\"B\"\raPlain:=7"), 0);
  ASSERT_TRUE(Load("Tabs", false));
  auto* plain = Object<VFormObject_TabControl>("tPlain");
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(plain->GetCurrentTab(), 2);
}

TEST_F(FormControls, ABooleanFieldsTwoWordsSetItTrueAndFalse) {
  ASSERT_EQ(db->Run("CREATE RECORD([Person])\r[Person]active:=False"), 0);
  ASSERT_TRUE(Load("Flags", true));
  RecordEvents();
  auto* active = Object<VFormObject_BooleanField>("fActive");
  auto* plain = Object<VFormObject_BooleanField>("fPlain");
  ASSERT_NE(active, nullptr);
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(active->GetObjectType(), 5) << "its words in the format";
  EXPECT_EQ(plain->GetObjectType(), 25);
  VString yes, no;
  active->GetWords(yes, no);
  EXPECT_EQ(yes.ToUTF8() + "/" + no.ToUTF8(), "Yes/No");
  plain->GetWords(yes, no);
  EXPECT_EQ(yes.ToUTF8() + "/" + no.ToUTF8(), "True/False");
  auto clickWord = [&](VFormObject_BooleanField* field, bool word) {
    const VRect r = field->GetWordRect(word);
    VFormMouseEvent at;
    at.where = {sWORD(r.GetCenter().GetY()), sWORD(r.GetCenter().GetX())};
    field->MouseDownWithDrag(at, false);
    field->MouseUpForward(at);
  };
  struct Click {
    bool word;
    sLONG value;
    bool raised;
  } clicks[] = {{false, 0, false}, {true, 1, true}, {true, 1, false}, {false, 0, true}};
  ASSERT_TRUE(active->GiveFocus(1));
  for (const Click& c : clicks) {
    events.clear();
    clickWord(active, c.word);
    EXPECT_EQ(active->GetValueAsLong(), c.value) << c.word;
    EXPECT_EQ(events, c.raised ? std::vector<std::string>{"fActive:4"} : std::vector<std::string>{}) << c.word;
  }
  struct Key {
    VFormObject_BooleanField* field;
    UniChar character;
    bool taken;
    sLONG value;
  } keys[] = {
      {active, u'y', true, 1}, {active, u'N', true, 0}, {active, u't', true, 1}, {active, u'f', true, 0},
      {active, u'x', false, 0}, {active, u' ', true, 1}, {active, u' ', true, 0}, {plain, u'y', false, 0},
      {plain, u'T', true, 1},
  };
  for (const Key& k : keys) {
    VFormKeyEvent key;
    key.character = k.character;
    key.keyCode = k.character == u' ' ? 32 : 0;
    EXPECT_EQ(k.field->HandleKeyDown(key), k.taken) << char(k.character);
    EXPECT_EQ(k.field->GetValueAsLong(), k.value) << char(k.character);
  }
  // What the object shows is the field's.
  ASSERT_EQ(db->Run("vActive:=0\rIf ([Person]active)\rvActive:=1\rEnd if"), 0);
  EXPECT_EQ(db->Number("vActive"), 1);
  // Without entry nothing is tracked or changed.
  plain->SetEntryAllowed(false);
  clickWord(plain, false);
  EXPECT_EQ(plain->GetValueAsLong(), 1);
}

TEST_F(FormControls, AThreeStateCheckBoxGoesZeroOneTwoZero) {
  ASSERT_TRUE(Load("Flags", true));
  RecordEvents();
  VFormObject_Control* three = Object("cThree");
  ASSERT_NE(three, nullptr);
  std::vector<sLONG> byKeys, byClicks;
  for (int i = 0; i < 4; ++i) {
    VFormKeyEvent space;
    space.character = u' ';
    space.keyCode = 32;
    three->HandleKeyDown(space);
    byKeys.push_back(three->GetValueAsLong());
  }
  for (int i = 0; i < 4; ++i) {
    Click(three);
    byClicks.push_back(three->GetValueAsLong());
  }
  EXPECT_EQ(byKeys, (std::vector<sLONG>{1, 2, 0, 1}));
  EXPECT_EQ(byClicks, (std::vector<sLONG>{2, 0, 1, 2}));
  EXPECT_EQ(db->Number("cThree"), 2);
}

TEST_F(FormControls, AScrollBarReachesBothEndsOfItsScaleByClicksAndDrags) {
  ASSERT_TRUE(Load("Bars", false));
  RecordEvents();
  auto* bar = Object<VFormObject_ScrollBar>("sAcross");
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->GetObjectType(), Object("sDown")->GetObjectType());
  EXPECT_FALSE(bar->IsVertical());
  // The largest value is the maximum less the visible amount, whatever the minimum.
  EXPECT_EQ(bar->GetLargestValue(), 100);
  auto at = [](const VRect& r, GReal dx = 0) {
    VFormMouseEvent e;
    e.where = {sWORD(r.GetCenter().GetY()), sWORD(r.GetCenter().GetX() + dx)};
    return e;
  };
  auto press = [&](VFormObject_ScrollBar* object, sLONG part) {
    VFormMouseEvent e = at(object->GetPartRect(part));
    object->MouseDownWithDrag(e, false);
    object->MouseUpForward(e);
    return object->GetValueAsLong();
  };
  struct Case {
    sLONG part, times, value;
  } cases[] = {
      {VFormObject_ScrollBar::kMorePage, 12, 100}, {VFormObject_ScrollBar::kMoreArrow, 1, 100},
      {VFormObject_ScrollBar::kLessArrow, 3, 97},  {VFormObject_ScrollBar::kLessPage, 12, 10},
      {VFormObject_ScrollBar::kLessArrow, 1, 10},  {VFormObject_ScrollBar::kMoreArrow, 2, 12},
  };
  db->SetNumber("vAcross", 10);
  for (const Case& c : cases) {
    for (sLONG i = 0; i < c.times; ++i) press(bar, c.part);
    EXPECT_EQ(db->Number("vAcross"), c.value) << c.part;
  }
  // The thumb dragged past either end stops at it.
  auto drag = [&](VFormObject_ScrollBar* object, GReal by) {
    const VRect thumb = object->GetPartRect(VFormObject_ScrollBar::kThumb);
    object->MouseDownWithDrag(at(thumb), false);
    object->HandleTrackMouse(at(thumb, by / 2).where);
    object->MouseUpForward(at(thumb, by));
    return object->GetValueAsLong();
  };
  EXPECT_EQ(drag(bar, 500), 100);
  EXPECT_EQ(drag(bar, -500), 10);
  // Only value changes are clicks.
  events.clear();
  press(bar, VFormObject_ScrollBar::kLessArrow);
  EXPECT_TRUE(events.empty());
}

TEST_F(FormControls, ALiveScrollBarReportsEveryStepOfADrag) {
  ASSERT_TRUE(Load("Bars", false));
  RecordEvents();
  auto* bar = Object<VFormObject_ScrollBar>("sDown");
  ASSERT_TRUE(bar->IsVertical());
  EXPECT_EQ(bar->GetLargestValue(), 80);
  const VRect thumb = bar->GetPartRect(VFormObject_ScrollBar::kThumb);
  auto point = [&](GReal dy) {
    VFormMouseEvent e;
    e.where = {sWORD(thumb.GetCenter().GetY() + dy), sWORD(thumb.GetCenter().GetX())};
    return e;
  };
  bar->MouseDownWithDrag(point(0), false);
  bar->HandleTrackMouse(point(40).where);
  bar->HandleTrackMouse(point(40).where);  // no move: no step
  bar->HandleTrackMouse(point(1000).where);
  bar->MouseUpForward(point(1000));
  EXPECT_EQ(db->Number("vDown"), 80);
  EXPECT_EQ(events, (std::vector<std::string>{"sDown:20", "sDown:20", "sDown:4"}));
}

TEST_F(FormControls, AComboBoxTakesOrRefusesATypedValueAsItsPropertiesSay) {
  ASSERT_EQ(db->Run("Text array(aKept;2)\raKept{1}:=\"Paris\"\raKept{2}:=\"Rome\"\raKept:=1\r"
                    "Text array(aGrowing;2)\raGrowing{1}:=\"Paris\"\raGrowing{2}:=\"Rome\""),
            0);
  ASSERT_TRUE(Load("Combo", false));
  RecordEvents();
  auto* kept = Object<VFormObject_ComboBox>("cKept");
  auto* growing = Object<VFormObject_ComboBox>("cGrowing");
  ASSERT_NE(kept, nullptr);
  ASSERT_NE(growing, nullptr);
  EXPECT_EQ(kept->GetObjectType(), 11);
  EXPECT_FALSE(kept->IsAutomaticInsertion());
  EXPECT_TRUE(growing->IsAutomaticInsertion());
  // The first keeps to its required list.
  VTree* cities = new VTree();
  cities->AppendItem(VString("Paris"), 1);
  cities->AppendItem(VString("Rome"), 2);
  kept->SetSecondListName(cities->GetListRef());
  struct Case {
    VFormObject_ComboBox* object;
    const char* array;
    const char* typed;
    bool accepted;
    const char* element0;
    double count;
  } cases[] = {
      {kept, "aKept", "Oslo", false, "", 2},      {kept, "aKept", "Rome", true, "Rome", 2},
      {growing, "aGrowing", "Lima", true, "Lima", 3}, {growing, "aGrowing", "Paris", true, "Paris", 3},
      {growing, "aGrowing", "Lima", true, "Lima", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    ASSERT_TRUE(c.object->GiveFocus(2));
    c.object->SetSelection(0, 1000);
    c.object->TypeText(VString(c.typed));
    EXPECT_EQ(c.object->TakeFocusAway(true, false), c.accepted);
    ASSERT_EQ(db->Run(std::string("vFirst:=") + c.array + "{0}\rvCount:=Size of array(" + c.array + ")"), 0);
    EXPECT_EQ(db->Text("vFirst"), c.element0);
    EXPECT_EQ(db->Number("vCount"), c.count);
    if (c.accepted) {
      EXPECT_EQ(Selected(c.array), 0);
      VString shown;
      c.object->GetText(shown, false);
      EXPECT_EQ(shown.ToUTF8(), c.element0);
    } else {
      c.object->SetModified(false);
      ASSERT_TRUE(c.object->TakeFocusAway(true, false));
    }
  }
  kept->SetSecondListName(0);
  cities->Release();
  // Down and Up choose the items in turn without the list, with the key's events.
  ASSERT_TRUE(growing->GiveFocus(2));
  events.clear();
  VFormKeyEvent down, up;
  down.keyCode = 40;
  up.keyCode = 38;
  std::vector<std::string> shown;
  for (const VFormKeyEvent& key : {up, up, down}) {
    EXPECT_TRUE(growing->HandleKeyDown(key));
    VString text;
    growing->GetText(text, false);
    shown.push_back(text.ToUTF8());
  }
  EXPECT_EQ(shown, (std::vector<std::string>{"Rome", "Paris", "Rome"}));
  EXPECT_EQ(events, (std::vector<std::string>{"cGrowing:17", "cGrowing:45", "cGrowing:17", "cGrowing:45", "cGrowing:17",
                                              "cGrowing:45"}));
  ASSERT_TRUE(growing->TakeFocusAway(true, false));
  ASSERT_EQ(db->Run("vFirst:=aGrowing{0}\rvCount:=Size of array(aGrowing)"), 0);
  EXPECT_EQ(db->Text("vFirst"), "Rome");
  EXPECT_EQ(db->Number("vCount"), 3);
}

TEST_F(FormControls, RulersAndThermometersKeepToTheirScaleWhereverItStarts) {
  ASSERT_TRUE(Load("Bars", false));
  RecordEvents();
  auto* ruler = Object<VFormObject_ThermoRuler>("gRuler");
  auto* thermo = Object<VFormObject_ThermoRuler>("gThermo");
  ASSERT_NE(ruler, nullptr);
  ASSERT_NE(thermo, nullptr);
  EXPECT_EQ(ruler->GetObjectType(), 29);
  EXPECT_EQ(thermo->GetObjectType(), 27);
  EXPECT_EQ(Object<VFormObject_ThermoRuler>("gDial")->GetObjectType(), 28);
  EXPECT_EQ(ruler->GetMinimum(), 10);
  EXPECT_EQ(ruler->GetMaximum(), 110);
  struct Case {
    double from;
    sLONG key;
    double to;
    bool raised;
  } cases[] = {
      {105, 38, 110, true}, {110, 38, 110, false}, {15, 40, 10, true},
      {10, 37, 10, false},  {50, 39, 60, true},    {0, 38, 20, true},
  };
  for (const Case& c : cases) {
    db->SetNumber("vRuler", c.from);
    events.clear();
    VFormKeyEvent key;
    key.keyCode = c.key;
    EXPECT_TRUE(ruler->HandleKeyDown(key));
    EXPECT_EQ(db->Number("vRuler"), c.to) << c.from << " " << c.key;
    EXPECT_EQ(events, c.raised ? std::vector<std::string>{"gRuler:20"} : std::vector<std::string>{}) << c.from;
  }
  // Only rulers step with the keys.
  VFormKeyEvent up;
  up.keyCode = 38;
  EXPECT_FALSE(thermo->HandleKeyDown(up));
  // A click at either end gives that end of the scale; between, the nearest step.
  VRect bounds;
  thermo->GetWindowBounds(bounds);
  auto clickAt = [&](VFormObject_ThermoRuler* object, GReal x) {
    VFormMouseEvent e;
    e.where = {sWORD(bounds.GetCenter().GetY()), sWORD(x)};
    object->MouseDownWithDrag(e, false);
    object->MouseUpForward(e);
    return db->Number(object == thermo ? "vThermo" : "vRuler");
  };
  EXPECT_EQ(clickAt(thermo, bounds.GetLeft()), 0);
  EXPECT_EQ(clickAt(thermo, bounds.GetRight() + 5), 50);
  EXPECT_EQ(clickAt(thermo, bounds.GetLeft() + bounds.GetWidth() * 0.52), 25);
  ruler->GetWindowBounds(bounds);
  EXPECT_EQ(clickAt(ruler, bounds.GetLeft()), 10);
  EXPECT_EQ(clickAt(ruler, bounds.GetRight()), 110);
}

TEST_F(FormControls, DropDownsStepTheirArraysSelectionOverSeparatorsByKeysAndWheel) {
  ASSERT_EQ(db->Run("Text array(aSize;4)\raSize{1}:=\"Small\"\raSize{2}:=\"-\"\raSize{3}:=\"Large\"\r"
                    "aSize{4}:=\"Huge\"\raSize:=1"),
            0);
  ASSERT_TRUE(Load("Lists", false));
  RecordEvents();
  auto* popup = Object<VFormObject_DropDown>("dSize");
  auto* list = Object<VFormObject_DropDown>("dKind");
  ASSERT_NE(popup, nullptr);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(popup->GetObjectType(), 12);
  VString shown;
  popup->GetCurrentText(shown);
  EXPECT_EQ(shown.ToUTF8(), "Small");
  const VFormKeyEvent down{0, 40, false}, up{0, 38, false};
  struct Step {
    VFormObject_DropDown* object;
    bool wheel;
    VFormKeyEvent key;
    double selected;
    bool changed;
  } steps[] = {
      {popup, false, down, 3, true},   // over the separator
      {popup, false, down, 4, true},
      {popup, false, down, 4, false},  // at the end: nothing
      {list, false, up, 3, true},
      {popup, true, up, 1, true},      // the wheel up on the pop-up menu
      {list, true, down, 1, false},    // a drop-down list takes no wheel
  };
  for (const Step& s : steps) {
    events.clear();
    if (s.wheel)
      s.object->MouseWheel(VFormWheelEvent{VFormPoint{}, 0, s.key.keyCode == 40 ? 1.0 : -1.0});
    else
      EXPECT_TRUE(s.object->KeyDown(s.key));
    EXPECT_EQ(Selected("aSize"), s.selected);
    const std::string name = s.object == popup ? "dSize:20" : "dKind:20";
    EXPECT_EQ(events, s.changed ? std::vector<std::string>{name} : std::vector<std::string>{});
  }
  // A choice raises the click, then the data change only when the selection moved.
  events.clear();
  popup->RaiseChoiceEvents(kFormEventClick, popup->SetValueFromListIndex(3));
  popup->RaiseChoiceEvents(kFormEventClick, popup->SetValueFromListIndex(3));
  EXPECT_EQ(events, (std::vector<std::string>{"dSize:4", "dSize:20", "dSize:4"}));
  EXPECT_FALSE(popup->SetValueFromListIndex(9));
  // Without a window there is no menu to open.
  events.clear();
  EXPECT_FALSE(popup->OpenList(kFormEventClick));
  EXPECT_TRUE(events.empty());
}

TEST_F(FormControls, TheWheelStepsAScrollBarWithinItsScale) {
  ASSERT_TRUE(Load("Bars", false));
  RecordEvents();
  auto* across = Object<VFormObject_ScrollBar>("sAcross");
  auto* downward = Object<VFormObject_ScrollBar>("sDown");
  struct Case {
    VFormObject_ScrollBar* bar;
    double dx, dy;
    nexa::sLONG value;
    bool moved;
  } cases[] = {
      {across, 0, 3, 13, true},       // a horizontal bar takes the wheel down when nothing goes across
      {across, -2, 3, 11, true},      // and the wheel across first
      {across, 0, -100, 10, true},    // down to its minimum
      {across, 0, -1, 10, false},
      {across, 0, 500, 100, true},    // up to its maximum less the visible amount
      {downward, 5, 0, 0, false},     // a vertical one ignores the wheel across
      {downward, 0, 2, 2, true},
  };
  for (const Case& c : cases) {
    events.clear();
    EXPECT_EQ(c.bar->MouseWheel(VFormWheelEvent{VFormPoint{}, c.dx, c.dy}), c.moved);
    EXPECT_EQ(c.bar->GetScrollValue(), c.value);
    // A step is a click, as one on an arrow.
    EXPECT_EQ(events.size(), c.moved ? 1u : 0u);
  }
}

TEST_F(FormControls, AComboBoxOpensItsListFromItsArrowOnly) {
  ASSERT_TRUE(Load("Combo", false));
  auto* combo = Object<VFormObject_ComboBox>("cKept");
  VRect bounds;
  combo->GetWindowBounds(bounds);
  const auto at = [&](nexa::GReal fromRight) {
    VFormPoint point;
    point.h = sWORD(bounds.GetRight() - fromRight);
    point.v = sWORD(bounds.GetCenter().GetY());
    return point;
  };
  EXPECT_TRUE(combo->HitsArrow(at(1)));
  EXPECT_TRUE(combo->HitsArrow(at(16)));
  EXPECT_FALSE(combo->HitsArrow(at(17)));
  EXPECT_FALSE(combo->HitsArrow(at(-1)));
  // Headless, without a window, no list opens.
  EXPECT_FALSE(combo->OpenList(kFormEventClick));
}

TEST_F(FormControls, LabelsAndGroupBoxesShowTheValuesTheyNameAsTheyChange) {
  // Texts of the application a label names are shown in its place.
  VQzLocalizationManager* texts = VQzLocalizationManager::GetApplicationManager();
  ASSERT_NE(texts, nullptr);
  texts->SetIndexedString(20000, 1, VString("Listed <vCount>"));
  texts->SetKeyedString(VString("LabelGreeting"), VString("Hello"));
  ASSERT_EQ(db->Run("CREATE RECORD([Person])\r[Person]name:=\"Ada\"\r[Person]age:=36\r"
                    "vCount:=3\rvAmount:=1234.5\r<>vShared:=\"all\""),
            0);
  ASSERT_TRUE(Load("Labels", true));
  auto title = [&](const char* name) {
    VString text;
    GetRecordFormObject(form->FindObjectRecordByName(VString(name)))->GetTitle(text);
    return text.ToUTF8();
  };
  auto* count = Object<VFormObject_StaticText>("tCount");
  ASSERT_NE(count, nullptr);
  EXPECT_EQ(count->GetObjectType(), 1);
  EXPECT_EQ(title("tCount"), "Count: 3, name: Ada");
  {
    // Its lines break between words only, as GDI's boxes break them ("Acr" over "oss" never).
    auto surface = VRefPtr<VDrawSurface>::Adopt(VDrawSurface::Create(320, 240));
    auto target = VRefPtr<VGraphicContext>::Adopt(VGraphicContext::Create(surface.Get()));
    auto recorder = VRefPtr<VRecordingGraphicContext>::Adopt(new VRecordingGraphicContext(target.Get()));
    count->Draw(recorder.Get(), 0);
    const std::string log = recorder->GetLog();
    EXPECT_NE(log.find("DrawTextBox \"Count: 3, name: Ada\""), std::string::npos) << log;
    EXPECT_NE(log.find(" " + std::to_string(TLM_WORDS_ONLY) + "\n"), std::string::npos) << log;
  }
  ASSERT_TRUE(count->GetReferenceText().has_value());
  // A "<" without a later ">" is plain text.
  EXPECT_EQ(title("tPlain"), "a < b");
  EXPECT_FALSE(Object<VFormObject_StaticText>("tPlain")->GetReferenceText().has_value());
  // A format after ";", a field of the form's table by its name alone.
  EXPECT_EQ(title("tFormat"), "1,234.50 36");
  // Only plain names show a value: no operator, no command, nothing that is not there.
  EXPECT_EQ(title("tNames"), "[][][all][]");
  // Localized once, and then read for references; a text the application lacks stays.
  EXPECT_EQ(title("tListed"), "Listed 3");
  EXPECT_EQ(title("tKeyed"), "Hello");
  EXPECT_EQ(title("tUnknown"), ":xliff:LabelMissing");

  // An update redraws a label only when a value it shows changed.
  EXPECT_FALSE(count->Update(false));
  ASSERT_EQ(db->Run("vCount:=4"), 0);
  EXPECT_TRUE(count->Update(false));
  EXPECT_EQ(title("tCount"), "Count: 4, name: Ada");
  EXPECT_FALSE(count->Update(false));
  // A title given by a method without references stops following the values.
  count->SetTitle(VString("Plain"), 0);
  ASSERT_EQ(db->Run("vCount:=5"), 0);
  EXPECT_FALSE(count->Update(false));
  EXPECT_EQ(title("tCount"), "Plain");
  count->SetTitle(VString("Now <vCount>"), 0);
  EXPECT_EQ(title("tCount"), "Now 5");

  auto* box = Object<VFormObject_GroupBox>("gBox");
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->GetObjectType(), 30);
  EXPECT_EQ(title("gBox"), "Box 3") << "shown as the form was loaded until the next update";
  EXPECT_TRUE(box->Update(false));
  EXPECT_EQ(title("gBox"), "Box 5");
  ASSERT_EQ(db->Run("vCount:=6"), 0);
  EXPECT_TRUE(box->Update(false));
  EXPECT_EQ(title("gBox"), "Box 6");

  // A group draws its border only, and nothing while it is hidden.
  auto* group = Object<VFormObject_ObjectGroup>("gGroup");
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->GetObjectType(), 21);
  auto surface = VRefPtr<VDrawSurface>::Adopt(VDrawSurface::Create(320, 240));
  auto target = VRefPtr<VGraphicContext>::Adopt(VGraphicContext::Create(surface.Get()));
  auto recorder = VRefPtr<VRecordingGraphicContext>::Adopt(new VRecordingGraphicContext(target.Get()));
  group->Draw(recorder.Get(), 0);
  EXPECT_TRUE(recorder->GetLines().empty()) << recorder->GetLog();
  group->SetBorderStyle(1);
  group->Draw(recorder.Get(), 0);
  EXPECT_FALSE(recorder->GetLines().empty());
  recorder->ClearLog();
  group->SetHidden(true, false);
  group->Draw(recorder.Get(), 0);
  EXPECT_TRUE(recorder->GetLines().empty()) << recorder->GetLog();
}

TEST_F(FormControls, ATurnedLabelMeasuresTurned) {
  ASSERT_TRUE(Load("Labels", true));
  auto* label = Object<VFormObject_StaticText>("tPlain");
  ASSERT_NE(label, nullptr);
  auto surface = VRefPtr<VDrawSurface>::Adopt(VDrawSurface::Create(320, 240));
  auto context = VRefPtr<VGraphicContext>::Adopt(VGraphicContext::Create(surface.Get()));
  GReal width = 0, height = 0;
  ASSERT_TRUE(label->GetBestSize(context.Get(), &width, &height, 1000));
  EXPECT_GT(width, height);
  label->SetRotation(45);
  EXPECT_EQ(label->GetRotation(), 0);
  label->SetRotation(90);
  GReal turnedWidth = 0, turnedHeight = 0;
  ASSERT_TRUE(label->GetBestSize(context.Get(), &turnedWidth, &turnedHeight, 1000));
  EXPECT_EQ(turnedWidth, height);
  EXPECT_EQ(turnedHeight, width);
  // The turned text draws inside its box.
  label->Draw(context.Get(), 0);
}

TEST(Labels, OneLineInABoxShorterThanItIsCentredEveryOtherStandsAtTheTop) {
  auto surface = VRefPtr<VDrawSurface>::Adopt(VDrawSurface::Create(200, 100));
  auto context = VRefPtr<VGraphicContext>::Adopt(VGraphicContext::Create(surface.Get()));
  VIObj obj;
  obj.fontSize = 12;
  struct Case {
    const char* text;
    GReal width, height;
    AlignStyle expected;
  } cases[] = {
      {"Name", 100, 6, AL_CENTER},         // shorter than its line
      {"Name", 100, 40, AL_DEFAULT},       // room to spare
      {"Name\rFirst", 100, 6, AL_DEFAULT}, // two lines
      {"A rather long label that wraps", 30, 6, AL_DEFAULT},
      {"", 100, 6, AL_DEFAULT},
  };
  for (const Case& c : cases) {
    VRect box(0, 0, c.width, c.height);
    EXPECT_EQ(LabelVerticalAlign(context.Get(), obj, VString(c.text), box), c.expected) << c.text << " " << c.height;
  }
}

TEST_F(FormControls, ShapesDrawTheirPenAsTheirBorderStyleAndThicknessSay) {
  ASSERT_TRUE(Load("Shapes", false));
  auto surface = VRefPtr<VDrawSurface>::Adopt(VDrawSurface::Create(320, 240));
  auto target = VRefPtr<VGraphicContext>::Adopt(VGraphicContext::Create(surface.Get()));
  auto recorder = VRefPtr<VRecordingGraphicContext>::Adopt(new VRecordingGraphicContext(target.Get()));
  auto drawn = [&](const char* name) {
    recorder->ClearLog();
    Object<VFormObject_Shape>(name)->Draw(recorder.Get(), 0);
    return recorder->GetLog();
  };
  auto origin = [&](const char* name) {
    VRect bounds;
    Object<VFormObject_Shape>(name)->GetWindowBounds(bounds);
    return bounds.GetTopLeft();
  };
  auto number = [](GReal v) { return std::to_string(sLONG(v)); };
  auto line = [&](GReal x1, GReal y1, GReal x2, GReal y2) {
    return "QDDrawLine " + number(x1) + " " + number(y1) + " " + number(x2) + " " + number(y2) + "\n";
  };
  // A line as thick as its pen lies along the top of its rectangle, not across it; a thinner one
  // is the diagonal, smoothed.
  VPoint thick = origin("lThick"), thin = origin("lThin");
  auto smoothedBefore = [](const std::string& log, bool smoothed, const std::string& drawing) {
    const size_t at = log.find(drawing);
    const size_t set = log.rfind(smoothed ? "SetAntiAliasing true" : "SetAntiAliasing false", at);
    return at != std::string::npos && set != std::string::npos;
  };
  std::string log = drawn("lThick");
  EXPECT_TRUE(smoothedBefore(
      log, false, line(thick.GetX(), thick.GetY(), thick.GetX() + 40, thick.GetY())))
      << log;
  log = drawn("lThin");
  EXPECT_TRUE(smoothedBefore(
      log, true, line(thin.GetX(), thin.GetY(), thin.GetX() + 40, thin.GetY() + 3)))
      << log;
  // The direction's bits: rising, its ends swapped across or up and down; each turns the
  // diagonal the other way.
  auto* thinLine = dynamic_cast<VShapeRecord*>(Object<VFormObject_Shape>("lThin")->GetRecord());
  ASSERT_NE(thinLine, nullptr);
  struct Direction {
    nexa::uBYTE bits;
    bool rising;
  } directions[] = {{0, false}, {1, true}, {2, true}, {4, true}, {3, false}, {6, false}, {7, true}};
  for (const Direction& d : directions) {
    thinLine->lineDirection = d.bits;
    log = drawn("lThin");
    const std::string expected = d.rising ? line(thin.GetX(), thin.GetY() + 3, thin.GetX() + 40, thin.GetY())
                                          : line(thin.GetX(), thin.GetY(), thin.GetX() + 40, thin.GetY() + 3);
    EXPECT_NE(log.find(expected), std::string::npos) << int(d.bits) << "\n" << log;
  }
  thinLine->lineDirection = 0;
  // The columns share the width from the left: 33, then 33 of the 67 left.
  VPoint grid = origin("mGrid");
  log = drawn("mGrid");
  EXPECT_NE(log.find(line(grid.GetX() + 33, grid.GetY(), grid.GetX() + 33, grid.GetY() + 29)),
            std::string::npos)
      << log;
  EXPECT_NE(log.find(line(grid.GetX() + 66, grid.GetY(), grid.GetX() + 66, grid.GetY() + 29)),
            std::string::npos)
      << log;
  // Border styles change the pen: 2 dotted, 0 none (the fill stays); 7 and the same style again
  // change nothing.
  auto* box = Object<VFormObject_Shape>("rBox");
  EXPECT_FALSE(box->IsTransparent());
  EXPECT_TRUE(Object<VFormObject_Shape>("oRing")->IsTransparent());
  box->SetBorderStyle(2);
  log = drawn("rBox");
  EXPECT_NE(log.find("SetLineDashPattern 0 1 1 1 1 1 1"), std::string::npos) << log;
  EXPECT_NE(log.find("FrameRect"), std::string::npos) << log;
  box->SetBorderStyle(7);
  box->SetBorderStyle(2);
  EXPECT_EQ(box->GetBorderStyle(), 2);
  box->SetBorderStyle(0);
  log = drawn("rBox");
  EXPECT_EQ(log.find("FrameRect"), std::string::npos) << log;
  EXPECT_NE(log.find("FillRect"), std::string::npos) << log;
}

TEST_F(FormControls, ShapesOfThemedBorderStylesHaveTheLookDrawTheBorder) {
  ASSERT_TRUE(Load("Shapes", false));
  auto probe = [&](const char* name, sLONG style, std::initializer_list<std::pair<GReal, const char*>> probes,
                   GReal row) {
    auto surface = VRefPtr<VDrawSurface>::Adopt(VDrawSurface::Create(320, 240));
    auto gc = VRefPtr<VGraphicContext>::Adopt(VGraphicContext::Create(surface.Get()));
    auto* shape = Object<VFormObject_Shape>(name);
    shape->SetBorderStyle(style);
    shape->Draw(gc.Get(), 0);
    gc->Flush();
    VRect bounds;
    shape->GetWindowBounds(bounds);
    for (const auto& [dx, colour] : probes) {
      const VColor c = surface->GetPixelColor(sLONG(bounds.GetLeft() + dx), sLONG(bounds.GetTop() + row));
      const std::string rgba = std::to_string(c.GetRed()) + "," + std::to_string(c.GetGreen()) + "," +
                               std::to_string(c.GetBlue()) + "," + std::to_string(c.GetAlpha());
      EXPECT_EQ(rgba, colour) << name << " style " << style << " at " << dx;
    }
  };
  // A rectangle: the raised rings, then its own black pen and green body inside them.
  probe("rBox", 3, {{0, "255,255,255,255"}, {1, "221,221,221,255"}, {2, "0,0,0,255"}, {50, "0,255,0,255"},
                    {99, "96,96,96,255"}}, 10);
  probe("rBox", 4, {{0, "136,136,136,255"}, {2, "0,0,0,255"}, {99, "255,255,255,255"}}, 10);
  probe("rBox", 5, {{0, "136,136,136,255"}, {2, "136,136,136,255"}, {3, "0,0,0,255"}}, 10);
  // A matrix: its frame around it and each separator a ridge, the left-most at 33.
  probe("mGrid", 3, {{-3, "255,255,255,255"}, {-1, "0,0,0,0"}, {33, "255,255,255,255"}, {34, "136,136,136,255"}}, 10);
  // Border style 1 leaves the plain separators to the pen again.
  probe("mGrid", 1, {{-3, "0,0,0,0"}, {33, "0,0,0,255"}, {34, "255,255,255,255"}}, 10);
}

TEST_F(FormControls, TheValuesTypeAndTheStyledFlagChooseTheEntryAreasClass) {
  ASSERT_EQ(db->Run("Declare BLOB(vDoc)\rDeclare BLOB(vRaw)\rDeclare picture(vPic)\rDeclare boolean(vFlag)"), 0);
  ASSERT_TRUE(Load("Kinds", false));
  // Styled text kept in a BLOB is styled text; a BLOB without the flag has nothing to show.
  EXPECT_NE(Object<VFormObject_TextEdit_MultiStyle>("vDoc"), nullptr);
  ASSERT_NE(Object("vRaw"), nullptr);
  EXPECT_EQ(Object<VFormObject_TextEdit>("vRaw"), nullptr);
  // A picture stays a picture whatever the flag; a boolean variable is typed as text.
  EXPECT_NE(Object<VFormObject_Picture>("vPic"), nullptr);
  EXPECT_NE(Object<VFormObject_TextEdit>("vFlag"), nullptr);
  EXPECT_EQ(Object<VFormObject_TextEdit_MultiStyle>("vFlag"), nullptr);
  EXPECT_NE(Object<VFormObject_TextEdit_MultiStyle>("vNote"), nullptr);
}
