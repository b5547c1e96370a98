// Forms in an application's source folder: built by qzbuild, loaded by the runtime's form loader,
// refused with the file and the object named, and written back to the same JSON.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>

#include "app/base/taskuser.h"
#include "database/VDBQzTableProxy.h"
#include "database/VParameterResource.h"
#include "database/tests/OpenTestSupport.h"
#include "design/VInMemoryDatabase.h"
#include "design/VLayoutDocument.h"
#include "forms/VFormContext.h"
#include "forms/VPrintingFormContext.h"
#include "forms/VFormList.h"
#include "forms/VScriptRef.h"
#include "language/interpreter/QzProcessLanguage.h"
#include "language/interpreter/VDBLanguageContext.h"
#include "language/interpreter/calcblock.h"
#include "forms/records/VFormRecords.h"
#include "legacy/compat/VDragDropSettings.h"
#include "platform/storex/CDBQzManager.h"
#include "resources/CPseudoResDBQz.h"
#include "tools/FormSources.h"
#include "tools/MethodSourceTokens.h"
#include "tools/QzStructureBuilder.h"

namespace {

using namespace open_test;
namespace fs = std::filesystem;

void WriteText(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << text;
}

// The sources are in the form the builder writes back: keys in its order, defaults left out.
const char* kHome = R"({
  "name": "Home",
  "events": ["load", "clicked"],
  "resizable": {"width": true, "height": false},
  "limits": {"width": [200, 640]},
  "menuBar": 3,
  "everyPage": [
    {"class": "text", "name": "Title", "rect": [5, 10, 25, 300], "text": "Shop"}
  ],
  "pages": [
    {"objects": [
      {"class": "button", "name": "bOK", "rect": [40, 10, 60, 90], "variable": "bOK", "title": "OK", "events": ["clicked"]},
      {"class": "variable", "name": "vName", "rect": [70, 10, 90, 200], "variable": "vName", "type": "text", "defaultValue": "#D"},
      {"class": "variable", "name": "vPhone", "rect": [70, 210, 90, 300], "variable": "vPhone", "type": "text",
       "filter": "&9(###) ###-####", "draggable": true, "droppable": true},
      {"class": "checkBox", "name": "cThree", "rect": [40, 100, 60, 190], "variable": "cThree", "title": "Maybe", "threeState": true},
      {"class": "tabControl", "name": "tPages", "rect": [170, 10, 190, 300], "variable": "aPages", "action": "gotoPage"},
      {"class": "comboBox", "name": "cCity", "rect": [200, 10, 220, 300], "variable": "aCities", "automaticInsertion": true},
      {"class": "matrix", "name": "Grid", "rect": [100, 10, 160, 160], "rows": 3}
    ]},
    {"objects": [
      {"class": "listBox", "name": "Items", "rect": [10, 10, 200, 300], "variable": "aItems", "link": 2,
       "columns": [{"name": "Column1", "variable": "aItems"},
                   {"name": "Column2", "variable": "aPrices", "header": "Price", "width": 90, "enterable": false, "visible": false,
                    "events": ["clicked", 42]}]},
      {"class": "webArea", "name": "Web", "rect": [210, 10, 400, 300], "variable": "vWeb", "url": "vURL", "progress": "vProgress"}
    ]}
  ]
})";

const char* kEntry = R"({
  "name": "Entry",
  "bands": {"header": 20, "detail": 40, "break": 40, "footer": 60},
  "pages": [
    {"objects": [
      {"class": "field", "name": "fName", "rect": [10, 10, 30, 200], "field": "name", "font": {"name": "Helvetica", "size": 14, "bold": true}},
      {"class": "field", "name": "fTotal", "rect": [40, 10, 60, 200], "field": "[Invoice]total", "enterable": false, "format": "###0.00",
       "maximum": 1000.5, "minimum": 1},
      {"class": "group", "name": "Frame", "rect": [70, 10, 120, 200], "objects": [
        {"class": "rectangle", "name": "Box", "rect": [70, 10, 120, 200], "lineColor": "#FF0000"},
        {"class": "line", "name": "Rule", "rect": [95, 10, 95, 200]}
      ]},
      {"class": "subform", "name": "Invoices", "rect": [130, 10, 300, 400], "table": "Invoice", "listForm": "Rows",
       "verticalScrollBar": false, "horizontalScrollBar": false, "enterable": true, "deletable": false,
       "selection": "one"}
    ]}
  ]
})";

class FormSources : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    UseFixedInternationalSettings();
    ASSERT_TRUE(LoadProgramLanguage(QZ_SOURCE_DIR "/app/Resources"));
    InstallFormListServices();
  }

  void SetUp() override {
    source = fs::path(dir.File("src"));
    target = dir.File("Shop.QZB");
    WriteText(source / "structure.xml",
              "<base><table name=\"Customer\"><field name=\"name\" type=\"10\"/></table>"
              "<table name=\"Invoice\"><field name=\"total\" type=\"6\"/></table></base>");
    WriteText(source / "forms" / "Home.json", kHome);
    WriteText(source / "forms" / "Home.bOK.txt", "Alert(\"ok\")\n");
    WriteText(source / "tables" / "Customer" / "forms" / "Entry.json", kEntry);
    WriteText(source / "tables" / "Invoice" / "forms" / "Rows.json",
              R"({"name": "Rows", "bands": {"header": 0, "detail": 20, "break": 20, "footer": 20}, "pages": [{"objects": []}]})");
  }

  bool Build(std::vector<std::string>& problems) { return BuildStructure(source.string(), target, problems); }

  // The built structure's forms written back as sources into the folder "written".
  void WriteBack(fs::path& written) {
    VError err = VE_OK;
    VRefPtr<CDBQzBase> base = CDBQzManager::RetainManager()->OpenBase(target, false, err);
    ASSERT_TRUE(base);
    auto container = VRefPtr<CPseudoResContainer>::Adopt(new CPseudoResDBQz(base.Get(), true));
    VInMemoryDatabase structure;
    DescribeTables(*base, structure);
    written = dir.File("written");
    std::vector<std::string> problems;
    EXPECT_TRUE(WriteFormSources(*container, structure, written, problems)) << (problems.empty() ? "" : problems[0]);
    container->Close(true);
    base->Close();
  }

  // Builds the sources and opens the structure with a new data file; null when either fails.
  std::unique_ptr<StHostDatabase> BuildAndOpen() {
    std::vector<std::string> problems;
    bool built = Build(problems);
    EXPECT_TRUE(built) << (problems.empty() ? "" : problems[0]);
    if (!built) return nullptr;
    parameters = Parameters(target, dir.File("Shop.QZD"), true);
    auto database = std::make_unique<StHostDatabase>(parameters.Get());
    EXPECT_TRUE(database->database);
    return database->database ? std::move(database) : nullptr;
  }

  TempDir dir;
  fs::path source;
  std::string target;
  VRefPtr<VDatabaseStartupParameters> parameters;  // of the database BuildAndOpen opened
};

// The names of the records of a loaded form, every page from page 0.
std::vector<std::string> RecordNames(const VFormContext& context) {
  std::vector<std::string> names;
  for (VFormObjectIterator it(&context); it.GetCurrent(); it.Next()) names.push_back(it.GetCurrent()->name.ToUTF8());
  return names;
}

}  // namespace

TEST_F(FormSources, BuiltFormsLoadWithTheirPagesAndObjectsInSourceOrder) {
  std::unique_ptr<StHostDatabase> opened = BuildAndOpen();
  ASSERT_TRUE(opened);
  StHostDatabase& database = *opened;

  VFormList* project = database->GetProjectFormList();
  ASSERT_NE(project, nullptr);
  ASSERT_EQ(project->CountForms(), 1);
  VFormInfo* home = project->NewFormInfoByName(VString("Home"));
  ASSERT_NE(home, nullptr);
  VFormContext homeForm(database.database.Get(), nullptr, nullptr, 0);
  ASSERT_TRUE(homeForm.LoadForm(home, nullptr, true, true, false)) << homeForm.GetLoadErrorText().ToUTF8();
  home->Release();
  EXPECT_EQ(homeForm.GetFormDefinition()->GetLastPageIndex(), 2);
  EXPECT_EQ(RecordNames(homeForm),
            std::vector<std::string>({"Title", "bOK", "vName", "vPhone", "cThree", "tPages", "cCity", "Grid", "Items", "Web"}));
  EXPECT_EQ(homeForm.GetFormDefinition()->eventMask, 0x12u);
  // Resizable across within its limits, of a fixed height.
  const VFormRecord& sizing = *homeForm.GetFormDefinition();
  EXPECT_EQ(sizing.resizable, 1);
  EXPECT_EQ(sizing.fixedWidth, 0);
  EXPECT_EQ(sizing.fixedHeight, 1);
  EXPECT_EQ(sizing.minWidth, 200);
  EXPECT_EQ(sizing.maxWidth, 640);
  EXPECT_EQ(sizing.maxHeight, 32767);
  EXPECT_EQ(sizing.menuBar, 3);
  auto* button = static_cast<VActiveObjectRecord*>(homeForm.FindObjectRecordByName(VString("bOK")));
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->controlKind, 2);
  EXPECT_EQ(button->eventMask, 0x10u);
  ASSERT_NE(button->methodID, 0);
  std::vector<uBYTE> code;
  EXPECT_TRUE(database->GetPseudoResourceManager()->GetResource(kResType_MethodCode, button->methodID, code));
  // Entry filters, drag and drop, three states and the page action reach the records.
  auto* phone = static_cast<VActiveObjectRecord*>(homeForm.FindObjectRecordByName(VString("vPhone")));
  ASSERT_NE(phone, nullptr);
  EXPECT_EQ(phone->entryFilter.ToUTF8(), "&9(###) ###-####");
  ASSERT_TRUE(phone->dragDrop);
  EXPECT_TRUE(phone->dragDrop->draggable);
  EXPECT_TRUE(phone->dragDrop->droppable);
  EXPECT_FALSE(static_cast<VActiveObjectRecord*>(homeForm.FindObjectRecordByName(VString("vName")))->dragDrop);
  EXPECT_EQ(static_cast<VActiveObjectRecord*>(homeForm.FindObjectRecordByName(VString("cThree")))->checkBoxOption, 1);
  auto* tabs = static_cast<VActiveObjectRecord*>(homeForm.FindObjectRecordByName(VString("tPages")));
  EXPECT_EQ(tabs->controlKind, 16);
  EXPECT_EQ(tabs->actionCode, 15);
  auto* city = static_cast<VActiveObjectRecord*>(homeForm.FindObjectRecordByName(VString("cCity")));
  ASSERT_TRUE(city->entryAttributes);
  EXPECT_EQ(city->entryAttributes->option587, 1);
  // The current object list is page 0's records followed by the current page's.
  EXPECT_EQ(homeForm.GetCurrentObjects()->name.ToUTF8(), "Title");
  EXPECT_EQ(homeForm.GetCurrentObjects()->next->name.ToUTF8(), "bOK");
  homeForm.SetPage(2);
  EXPECT_EQ(homeForm.GetCurrentObjects()->next->name.ToUTF8(), "Items");
  // The list box's link number, for the list boxes it selects and scrolls with.
  auto* items = static_cast<VListBoxRecord*>(homeForm.FindObjectRecordByName(VString("Items")));
  ASSERT_TRUE(items && items->bag && items->bag->GetElement("object_properties"));
  sLONG link = -1;
  EXPECT_TRUE(items->bag->GetElement("object_properties")->GetLong(VString("linkID"), link));
  EXPECT_EQ(link, 2);

  VDBQzTableProxy* customer = database->GetTableProxy(1);
  ASSERT_NE(customer, nullptr);
  ASSERT_NE(customer->GetFormList(), nullptr);
  VFormInfo* entry = customer->GetFormList()->NewFormInfoByName(VString("Entry"));
  ASSERT_NE(entry, nullptr);
  VFormContext entryForm(database.database.Get(), nullptr, customer, 0);
  ASSERT_TRUE(entryForm.LoadForm(entry, nullptr, true, true, false)) << entryForm.GetLoadErrorText().ToUTF8();
  entry->Release();
  EXPECT_EQ(RecordNames(entryForm), std::vector<std::string>({"fName", "fTotal", "Frame", "Box", "Rule", "Invoices"}));
  auto* total = static_cast<VActiveObjectRecord*>(entryForm.FindObjectRecordByName(VString("fTotal")));
  ASSERT_NE(total, nullptr);
  EXPECT_EQ(total->tableNumber, 2);
  EXPECT_EQ(total->fieldNumber, 1);
  // The bounds, the maximum first, as reals.
  ASSERT_TRUE(total->entryAttributes);
  EXPECT_EQ(total->entryAttributes->firstBound.kind, VT_REAL);
  EXPECT_EQ(total->entryAttributes->firstBound.number, 1000.5);
  EXPECT_EQ(total->entryAttributes->secondBound.kind, VT_REAL);
  EXPECT_EQ(total->entryAttributes->secondBound.number, 1);
  EXPECT_EQ(total->fieldReference.ToUTF8(), "[Invoice]total");
  auto* name = static_cast<VActiveObjectRecord*>(entryForm.FindObjectRecordByName(VString("f@")));
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(name->font.fontName.ToUTF8(), "Helvetica");
}

const char* kBandsRule =
    "\"bands\" has \"header\", \"detail\", \"break\" and \"footer\", from 0 to 32767 with header < detail <= break <= footer";

const char* kBreakListsRule =
    "\"break\" is a position or a list of 1 to 10 rising positions from the detail to the footer, \"headers\" a "
    "list of 1 to 10 rising positions from the header to the detail";
const char* kMenuBarRule = "\"menuBar\" is a menu bar number from 1 to 32767";
const char* kResizableRule = "\"resizable\" is true, false or {\"width\": true|false, \"height\": true|false}";
const char* kLimitsRule =
    "\"limits\" is {\"width\": [min, max], \"height\": [min, max]}, from 0 to 32767 with min <= max";

TEST_F(FormSources, BadFormsNameTheFileAndTheObjectAndLeaveNoStructure) {
  struct Case {
    const char* objects;
    const char* problem;
    const char* form = "";  // more keys of the form
  } cases[] = {
      {R"([{"class": "blinker", "name": "b1", "rect": [0, 0, 10, 10]}])", "object \"b1\": \"blinker\" is not a class"},
      {R"([{"class": "oval", "name": "same", "rect": [0, 0, 10, 10]}, {"class": "line", "name": "same", "rect": [0, 0, 1, 1]}])",
       "object \"same\": another object of the form has this name"},
      {R"([{"class": "rectangle", "name": "r1", "rect": [0, 0, 10]}])", "object \"r1\": \"rect\" is not four numbers"},
      {R"([{"class": "rectangle", "name": "r2", "rect": [0, "a", 10, 10]}])", "object \"r2\": \"rect\" is not four numbers"},
      {R"([{"class": "field", "name": "f1", "rect": [0, 0, 10, 10], "field": "nothing"}])", "object \"f1\": \"nothing\" is not a field"},
      {R"([{"class": "listBox", "name": "l1", "rect": [0, 0, 10, 10], "columns": [7]}])", "object \"l1\": a column is not an object"},
      {R"([{"class": "listBox", "name": "l2", "rect": [0, 0, 10, 10], "columns": [{"name": 7}]}])",
       "object \"l2\": \"name\" is not a text"},
      {R"([{"class": "listBox", "name": "l3", "rect": [0, 0, 10, 10], "columns": [{"name": "c", "width": 0}]}])",
       "object \"l3\": a column's \"width\" is a number of pixels from 1 to 32000"},
      {R"([{"class": "listBox", "name": "l4", "rect": [0, 0, 10, 10], "columns": [{"name": "c", "enterable": 1}]}])",
       "object \"l4\": a column's \"enterable\" is true or false"},
      {R"([{"class": "listBox", "name": "l5", "rect": [0, 0, 10, 10], "columns": [{"name": "c", "header": 2}]}])",
       "object \"l5\": \"header\" is not a text"},
      {"[]", "\"inherits\" is not an object", R"(, "inherits": "Home")"},
      {"[]", "\"form\" is not a text", R"(, "inherits": {"form": 3})"},
      {"[]", "there is no table \"Nowhere\"", R"(, "inherits": {"table": "Nowhere", "form": "Home"})"},
      {"[]", "\"inherits\" names no \"form\" of 1 to 31 characters", R"(, "inherits": {})"},
      {"[]", kBandsRule, R"(, "bands": [1, 2, 3, 4])"},
      {"[]", kBandsRule, R"(, "bands": {"header": 10, "detail": 20, "break": 30})"},
      {"[]", kBandsRule, R"(, "bands": {"header": 20, "detail": 20, "break": 30, "footer": 40})"},
      {"[]", kBandsRule, R"(, "bands": {"header": 0, "detail": 20, "break": 30, "footer": 40000})"},
      {"[]", kBreakListsRule, R"(, "bands": {"header": 10, "detail": 20, "break": [], "footer": 40})"},
      {"[]", kBreakListsRule, R"(, "bands": {"header": 10, "detail": 20, "break": [30, 25], "footer": 40})"},
      {"[]", kBreakListsRule, R"(, "bands": {"header": 10, "detail": 20, "break": [15, 30], "footer": 40})"},
      {"[]", kBreakListsRule, R"(, "bands": {"header": 10, "detail": 20, "break": [30, 50], "footer": 40})"},
      {"[]", kBreakListsRule,
       R"(, "bands": {"header": 10, "detail": 30, "break": [31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41], "footer": 50})"},
      {"[]", kBreakListsRule, R"(, "bands": {"header": 10, "detail": 30, "break": 30, "footer": 40, "headers": [5]})"},
      {R"([{"class": "variable", "name": "v5", "rect": [0, 0, 10, 10], "printFrame": "grow"}])",
       "object \"v5\": \"printFrame\" is \"fixed\" or \"variable\""},
      {"[]", kResizableRule, R"(, "resizable": "yes")"},
      {"[]", kResizableRule, R"(, "resizable": {"width": 1})"},
      {"[]", kLimitsRule, R"(, "limits": {"width": [300, 200]})"},
      {"[]", kLimitsRule, R"(, "limits": {"height": [0, 40000]})"},
      {"[]", kLimitsRule, R"(, "limits": {"width": 200})"},
      {"[]", kMenuBarRule, R"(, "menuBar": 0)"},
      {"[]", kMenuBarRule, R"(, "menuBar": "File")"},
      {"[]", kMenuBarRule, R"(, "menuBar": 40000)"},
      // A misplaced key would be left out without a word.
      {"[]", "the form has no key \"objects\"", R"(, "objects": [])"},
      {R"([{"class": "variable", "name": "v6", "rect": [0, 0, 10, 10], "enterabel": false}])",
       "object \"v6\": an object has no key \"enterabel\""},
      {R"([{"class": "variable", "name": "v1", "rect": [0, 0, 10, 10], "draggable": 1}])",
       "object \"v1\": \"draggable\" is true or false"},
      {R"([{"class": "variable", "name": "v2", "rect": [0, 0, 10, 10], "filter": 9}])", "object \"v2\": \"filter\" is not a text"},
      {R"([{"class": "variable", "name": "v7", "rect": [0, 0, 10, 10], "defaultValue": ""}])",
       "object \"v7\": \"defaultValue\" is a text that is not empty"},
      {R"([{"class": "checkBox", "name": "c1", "rect": [0, 0, 10, 10], "automaticInsertion": true}])",
       "object \"c1\": \"automaticInsertion\" is true or false, on a comboBox"},
      {R"([{"class": "button", "name": "b1", "rect": [0, 0, 10, 10], "threeState": true}])",
       "object \"b1\": \"threeState\" is true or false, on a checkBox"},
      {R"([{"class": "variable", "name": "v3", "rect": [0, 0, 10, 10], "maximum": "soon"}])",
       "object \"v3\": \"maximum\" is a number, a date \"YYYY-MM-DD\" or a time \"H:MM:SS\""},
      {R"([{"class": "variable", "name": "v4", "rect": [0, 0, 10, 10], "minimum": "2024-13-01"}])",
       "object \"v4\": \"minimum\" is a number, a date \"YYYY-MM-DD\" or a time \"H:MM:SS\""},
      {R"([{"class": "listBox", "name": "l6", "rect": [0, 0, 10, 10], "link": -1}])",
       "object \"l6\": \"link\" is a number from 0 to 32767"},
      // A list subform names forms of its table: one that is not there would show an empty box.
      {R"([{"class": "subform", "name": "s1", "rect": [0, 0, 10, 10], "table": "Invoice", "listForm": "Lines"}])",
       "object \"s1\": there is no form \"Lines\" of the table \"Invoice\""},
      {R"([{"class": "subform", "name": "s2", "rect": [0, 0, 10, 10], "table": "Invoice", "listForm": "Rows",
            "detailForm": "Card"}])",
       "object \"s2\": there is no form \"Card\" of the table \"Invoice\""},
      // Misspelt names with the nearest known one; values of the wrong kind that read as a default.
      {R"([{"class": "buton", "name": "bOK", "rect": [0, 0, 10, 10]}])",
       "object \"bOK\": \"buton\" is not a class of object (the nearest is \"button\")"},
      {R"([{"class": "field", "name": "f2", "rect": [0, 0, 10, 10], "field": "[Customer]nmae"}])",
       "object \"f2\": \"[Customer]nmae\" is not a field (the nearest is \"name\")"},
      {R"([{"class": "button", "name": "b2", "rect": [0, 0, 10, 10], "titel": "OK"}])",
       "object \"b2\": an object has no key \"titel\" (the nearest is \"title\")"},
      {R"([{"class": "button", "name": "b3", "rect": [0, 0, 10, 10], "events": ["clickd"]}])",
       "object \"b3\": \"clickd\" is not an event (the nearest is \"clicked\")"},
      {"[]", "the form has no key \"widht\" (the nearest is \"width\")", R"(, "widht": 300)"},
      {R"([{"class": "text", "name": "t1", "rect": [0, 0, 10, 10], "text": "x", "font": {"size": 16, "blod": true}}])",
       "object \"t1\": the font has no key \"blod\" (the nearest is \"bold\")"},
      {R"([{"class": "text", "name": "t2", "rect": [0, 0, 10, 10], "text": "x", "font": {"bold": "yes"}}])",
       "object \"t2\": the font's \"bold\" is true or false, not \"yes\""},
      {R"([{"class": "variable", "name": "v8", "rect": [0, 0, 10, 10], "enterable": "no"}])",
       "object \"v8\": \"enterable\" is true or false, not \"no\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.problem);
    fs::path file = source / "forms" / "Bad.json";
    WriteText(file, std::string(R"({"pages": [{"objects": )") + c.objects + "}]" + c.form + "}");
    std::vector<std::string> problems;
    EXPECT_FALSE(Build(problems));
    ASSERT_FALSE(problems.empty());
    EXPECT_EQ(problems[0].rfind(file.string() + ":1: " + c.problem, 0), 0u) << problems[0];
    EXPECT_FALSE(fs::exists(target));
    for (const auto& entry : fs::directory_iterator(dir.File("")))
      EXPECT_EQ(entry.path().filename().string().find(".building"), std::string::npos);
    fs::remove(file);
  }
}

// A problem names the line of what it is about: the key, or the text, the message names.
TEST_F(FormSources, AProblemNamesTheLineOfWhatItIsAbout) {
  struct Case {
    const char* form;
    const char* problem;
  } cases[] = {
      {"{\n  \"pgaes\": []\n}", ":2: the form has no key \"pgaes\" (the nearest is \"pages\")"},
      {"{\"pages\": [{\"objects\": [\n  {\"class\": \"oval\", \"name\": \"o\", \"rect\": [0, 0, 9, 9]},\n"
       "  {\"class\": \"text\", \"name\": \"t\",\n   \"rect\": [0, 0, 9, 9],\n   \"font\": {\n     \"blod\": true}}]}]}",
       ":6: object \"t\": the font has no key \"blod\""},
      {"{\"pages\": [{\"objects\": [\n  {\"class\": \"button\", \"name\": \"b\", \"rect\": [0, 0, 9, 9],\n   \"events\": [\n"
       "     \"clicked\",\n     \"clickd\"]}]}]}",
       ":5: object \"b\": \"clickd\" is not an event"},
      // A group's object, then the group's own key.
      {"{\"pages\": [{\"objects\": [{\"class\": \"group\", \"name\": \"g\", \"rect\": [0, 0, 9, 9], \"objects\": [\n"
       "  {\"class\": \"oval\", \"name\": \"o\", \"rect\": [0, 0, 9, 9],\n   \"colour\": 1}]}]}]}",
       ":3: object \"o\": an object has no key \"colour\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.problem);
    const fs::path file = source / "forms" / "Bad.json";
    WriteText(file, c.form);
    std::vector<std::string> problems;
    EXPECT_FALSE(Build(problems));
    ASSERT_FALSE(problems.empty());
    EXPECT_EQ(problems[0].rfind(file.string() + c.problem, 0), 0u) << problems[0];
    fs::remove(file);
  }
}

// An object method file whose object is not in the form (misspelt, renamed) would be left out
// without a word: it is refused, naming the nearest object.
TEST_F(FormSources, AMethodFileOfNoObjectIsRefused) {
  WriteText(source / "forms" / "Input.json",
            R"({"pages": [{"objects": [{"class": "button", "name": "bOK", "rect": [0, 0, 20, 80]}]}]})");
  WriteText(source / "forms" / "Input.bOKK.txt", "ALERT(\"OK\")\n");
  std::vector<std::string> problems;
  EXPECT_FALSE(Build(problems));
  ASSERT_FALSE(problems.empty());
  EXPECT_EQ(problems[0], (source / "forms" / "Input.bOKK.txt").string() +
                             ": the form has no object \"bOKK\" (the nearest is \"bOK\"): the method would be left out");
  fs::rename(source / "forms" / "Input.bOKK.txt", source / "forms" / "Input.bOK.txt");
  problems.clear();
  EXPECT_TRUE(Build(problems)) << (problems.empty() ? "" : problems[0]);
}

// A table's folder of a misspelt name names the table it most likely stands for.
TEST_F(FormSources, AFolderOfNoTableNamesTheNearestTable) {
  WriteText(source / "tables" / "Custmer" / "forms" / "List.json", R"({"pages": [{"objects": []}]})");
  std::vector<std::string> problems;
  EXPECT_FALSE(Build(problems));
  ASSERT_FALSE(problems.empty());
  EXPECT_EQ(problems[0], (source / "tables" / "Custmer").string() +
                             ": there is no table \"Custmer\" in the structure (the nearest is \"Customer\")");
}

// A number beyond a double is no JSON the builder takes: the file is named, nothing is built.
TEST_F(FormSources, ANumberBeyondADoubleIsNotJSON) {
  fs::path file = source / "forms" / "Bad.json";
  WriteText(file, R"({"pages": [{"objects": [{"class": "oval", "name": "o", "rect": [0, 0, 1e999, 10]}]}]})");
  std::vector<std::string> problems;
  EXPECT_FALSE(Build(problems));
  ASSERT_FALSE(problems.empty());
  EXPECT_EQ(problems[0].rfind(file.string() + ": not JSON", 0), 0u) << problems[0];
  EXPECT_FALSE(fs::exists(target));
}

TEST_F(FormSources, AStructuresFormsAreWrittenBackAsTheirSources) {
  // A form method with blocks inside blocks keeps them indented.
  const std::string method =
      "Case of\n"
      "  : (Form event code=1)\n"
      "    If (vName=\"\")\n"
      "      vName:=\"none\"\n"
      "    Else\n"
      "      For ($i;1;2)\n"
      "        vName:=vName+\"!\"\n"
      "      End for\n"
      "    End if\n"
      "End case\n"
      "ALERT(vName)\n";
  WriteText(source / "forms" / "Home.txt", method);
  WriteText(source / "forms" / "Home.Column2.txt", "vPrice:=aPrices{1}\n");
  std::vector<std::string> problems;
  ASSERT_TRUE(Build(problems)) << (problems.empty() ? "" : problems[0]);
  fs::path written;
  ASSERT_NO_FATAL_FAILURE(WriteBack(written));
  auto json = [](const fs::path& file) {
    std::ifstream in(file);
    return nlohmann::json::parse(in);
  };
  EXPECT_EQ(json(written / "forms" / "Home.json"), nlohmann::json::parse(kHome));
  EXPECT_EQ(json(written / "tables" / "Customer" / "forms" / "Entry.json"), nlohmann::json::parse(kEntry));
  EXPECT_EQ(FileBytes((written / "forms" / "Home.bOK.txt").string()), "Alert(\"ok\")\n");
  // A list box column's method is written back to its file.
  EXPECT_EQ(FileBytes((written / "forms" / "Home.Column2.txt").string()), "vPrice:=aPrices{1}\n");
  EXPECT_FALSE(fs::exists(written / "forms" / "Home.Column1.txt"));
  std::string expected = method;
  expected.replace(expected.find("ALERT"), 5, "Alert");
  EXPECT_EQ(FileBytes((written / "forms" / "Home.txt").string()), expected);
}

// Every property an object of the sources can have comes back from the built form: as it went in,
// or where the build fills in what was left out (the outline a new drawing object takes, the
// fields of a 3D button's format), in that full form.
TEST_F(FormSources, EveryObjectPropertyIsWrittenBackAsItWasRead) {
  const struct {
    const char* read;
    const char* written;  // null: as read
  } objects[] = {
      {R"({"class": "rectangle", "name": "o1", "rect": [0, 0, 20, 40], "lineColor": "#FF0000"})", nullptr},
      {R"({"class": "rectangle", "name": "o2", "rect": [0, 0, 20, 40], "fillColor": "#00FF00", "lineWidth": 3})",
       R"({"class": "rectangle", "name": "o2", "rect": [0, 0, 20, 40], "fillColor": "#00FF00", "lineWidth": 3,
           "lineColor": "#000000"})"},
      {R"({"class": "roundedRectangle", "name": "o3", "rect": [0, 0, 20, 40], "fillColor": "none", "lineWidth": 0,
           "lineColor": "#000000"})", nullptr},
      {R"({"class": "oval", "name": "o4", "rect": [0, 0, 20, 40], "level": 3, "lineColor": "#000000",
           "resize": {"horizontal": "grow", "vertical": "move"}})", nullptr},
      {R"({"class": "line", "name": "o5", "rect": [0, 0, 20, 40], "lineColor": "#0000FF"})", nullptr},
      {R"({"class": "matrix", "name": "o6", "rect": [0, 0, 60, 90], "rows": 5, "columns": 3, "lineColor": "#112233"})", nullptr},
      {R"({"class": "text", "name": "o7", "rect": [0, 0, 20, 90], "text": "Hello", "rotation": 90,
           "font": {"name": "Arial", "size": 14, "bold": true}})", nullptr},
      {R"({"class": "groupBox", "name": "o8", "rect": [0, 0, 60, 90], "text": "Group"})", nullptr},
      {R"({"class": "picture", "name": "o9", "rect": [0, 0, 20, 20], "file": "Props.o9.picture"})", nullptr},
      {R"({"class": "libraryPicture", "name": "o10", "rect": [0, 0, 20, 20], "number": 7, "reference": "Logo"})", nullptr},
      {R"({"class": "button3D", "name": "o11", "rect": [0, 0, 40, 90], "variable": "o11",
           "title": "Go;#Images/go.png;2;4;0;0;0;0;0;0;0;0;0"})", nullptr},
      {R"({"class": "checkBox3D", "name": "o12", "rect": [0, 0, 40, 90], "variable": "o12", "title": "Check;;0;1"})",
       R"({"class": "checkBox3D", "name": "o12", "rect": [0, 0, 40, 90], "variable": "o12",
           "title": "Check;0;0;1;0;0;0;0;0;0;0;0;0"})"},
      {R"({"class": "radioButton3D", "name": "o13", "rect": [0, 0, 40, 90], "variable": "o13", "title": "Radio"})",
       R"({"class": "radioButton3D", "name": "o13", "rect": [0, 0, 40, 90], "variable": "o13",
           "title": "Radio;;;;;;1;;;;;;"})"},
      {R"({"class": "variable", "name": "o14", "rect": [0, 0, 20, 90], "variable": "o14", "type": "real",
           "format": "###,##0.00", "filter": "&9", "draggable": true, "droppable": true, "events": ["dataChange"]})", nullptr},
      {R"({"class": "button", "name": "o15", "rect": [0, 0, 20, 90], "variable": "o15", "title": "OK", "style": 2})", nullptr},
  };
  nlohmann::json form = {{"name", "Props"}, {"pages", {{{"objects", nlohmann::json::array()}}}}};
  for (const auto& object : objects) form["pages"][0]["objects"].push_back(nlohmann::json::parse(object.read));
  WriteText(source / "forms" / "Props.json", form.dump());
  const std::string picture = FileBytes(QZ_SOURCE_DIR "/examples/formdesign/tables/Customers/forms/logo.png");
  WriteText(source / "forms" / "Props.o9.picture", picture);
  std::vector<std::string> problems;
  ASSERT_TRUE(Build(problems)) << (problems.empty() ? "" : problems[0]);
  fs::path written;
  ASSERT_NO_FATAL_FAILURE(WriteBack(written));
  std::ifstream in(written / "forms" / "Props.json");
  const nlohmann::json back = nlohmann::json::parse(in)["pages"][0]["objects"];
  ASSERT_EQ(back.size(), std::size(objects));
  for (size_t i = 0; i < back.size(); ++i)
    EXPECT_EQ(back[i], nlohmann::json::parse(objects[i].written ? objects[i].written : objects[i].read)) << objects[i].read;
  EXPECT_EQ(FileBytes((written / "forms" / "Props.o9.picture").string()), picture);
}

// A stored form's name becomes its files' names: one that climbs out of the forms folder is
// not written, and said; the other forms are.
TEST_F(FormSources, AFormNamedLikeAPathIsNotWrittenOutsideItsFolder) {
  std::vector<std::string> problems;
  ASSERT_TRUE(Build(problems)) << (problems.empty() ? "" : problems[0]);
  std::vector<uBYTE> parameters = ReadResource(target, kResType_Parameters, 0);
  const sLONG listID = GetParameterLong(parameters, kParameterProjectFormListOffset);
  std::vector<uBYTE> list = ReadResource(target, kResType_FormList, listID);
  ASSERT_GE(list.size(), kFormListHeaderSize + kFormEntrySize);
  const std::string name = "../../Out";
  list[kFormListHeaderSize] = uBYTE(name.size());
  std::copy(name.begin(), name.end(), list.begin() + long(kFormListHeaderSize + 1));
  WriteResource(target, kResType_FormList, listID, list);

  const fs::path written = fs::path(dir.File("deep")) / "one" / "two" / "written";
  EXPECT_EQ(WriteFormSourcesOfStructure(target, written.string()), 1);
  std::vector<fs::path> files;
  for (const auto& entry : fs::recursive_directory_iterator(dir.File("deep")))
    if (entry.is_regular_file()) files.push_back(entry.path().lexically_relative(written));
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<fs::path>{"tables/Customer/forms/Entry.json", "tables/Invoice/forms/Rows.json"}));
}

TEST_F(FormSources, AnEntryThatLostItsDefinitionIsRecoveredWhenTheDatabaseOpens) {
  // A project form whose name is 26 characters, then its definition lost: its entry keeps the
  // key 1, the mark of a form whose layout is gone.
  WriteText(source / "forms" / "Home.json",
            R"({"name": "AFormWithAVeryLongName26", "pages": [{"objects": []}]})");
  fs::remove(source / "forms" / "Home.bOK.txt");  // its object is gone
  std::vector<std::string> problems;
  ASSERT_TRUE(Build(problems)) << (problems.empty() ? "" : problems[0]);
  std::vector<uBYTE> parameters = ReadResource(target, kResType_Parameters, 0);
  sLONG listID = GetParameterLong(parameters, kParameterProjectFormListOffset);
  std::vector<uBYTE> list = ReadResource(target, kResType_FormList, listID);
  ASSERT_GE(list.size(), kFormListHeaderSize + kFormEntrySize);
  const uBYTE* key = list.data() + kFormListHeaderSize + kFormEntryKey;
  sLONG lost = sLONG(key[0] << 24 | key[1] << 16 | key[2] << 8 | key[3]);
  if (lost != 1) {
    list[kFormListHeaderSize + kFormEntryKey + 3] = 1;
    for (int i = 0; i < 3; ++i) list[kFormListHeaderSize + kFormEntryKey + size_t(i)] = 0;
    WriteResource(target, kResType_FormList, listID, list);
  }
  {
    VRefPtr<CDBQzBase> base = storex_test::OpenBase(target);
    ASSERT_TRUE(base);
    ASSERT_EQ(base->DeleteResource(kResType_Form, lost), VE_OK);
    base->Close();
  }

  auto parametersForOpen = Parameters(target, dir.File("Shop.QZD"), true);
  StHostDatabase database(parametersForOpen.Get());
  ASSERT_TRUE(database.database);
  VFormList* project = database->GetProjectFormList();
  ASSERT_NE(project, nullptr);
  sLONG recovered = 0;
  VString name;
  ASSERT_TRUE(project->GetFormAt(1, &recovered, &name));
  EXPECT_NE(recovered, 1);
  std::string expected = "AFormWithAVeryLongName26_Recover_" + std::to_string(recovered);
  EXPECT_EQ(name.ToUTF8(), expected.substr(0, 31));
  // Its new layout is an empty form of one page.
  VFormInfo* info = project->NewFormInfoByKey(recovered);
  ASSERT_NE(info, nullptr);
  VFormContext form(database.database.Get(), nullptr, nullptr, 0);
  form.LoadForm(info, nullptr, true, true, false);
  info->Release();
  ASSERT_TRUE(form.IsLoaded()) << form.GetLoadErrorText().ToUTF8();
  EXPECT_EQ(form.GetFormDefinition()->GetLastPageIndex(), 1);
}

TEST_F(FormSources, ADamagedLayoutIsAnErrorThatNamesTheForm) {
  std::vector<std::string> problems;
  ASSERT_TRUE(Build(problems)) << (problems.empty() ? "" : problems[0]);
  // The layout of Entry cut in its middle.
  VRefPtr<CDBQzBase> base = storex_test::OpenBase(target);
  ASSERT_TRUE(base);
  sLONG key = 0;
  for (sLONG id : base->GetResourceIDs(kResType_Form)) {
    VString name;
    std::vector<uBYTE> data;
    base->GetResource(kResType_Form, id, data, &name);
    if (name.ToUTF8() != "Entry") continue;
    key = id;
    data.resize(data.size() / 2);
    ASSERT_EQ(base->SetResource(kResType_Form, id, data.data(), data.size(), name), VE_OK);
  }
  base->Close();
  ASSERT_NE(key, 0);
  auto parameters = Parameters(target, dir.File("Shop.QZD"), true);
  StHostDatabase database(parameters.Get());
  ASSERT_TRUE(database.database);
  VDBQzTableProxy* customer = database->GetTableProxy(1);
  VFormInfo* entry = customer->GetFormList()->NewFormInfoByKey(key);
  ASSERT_NE(entry, nullptr);
  VFormContext form(database.database.Get(), nullptr, customer, 0);
  EXPECT_FALSE(form.LoadForm(entry, nullptr, true, true, false));
  entry->Release();
  EXPECT_FALSE(form.IsLoaded());
  EXPECT_EQ(form.GetLoadErrorText().ToUTF8().rfind("The form \"Entry\" cannot be loaded: its layout is damaged", 0), 0u)
      << form.GetLoadErrorText().ToUTF8();
  // The other forms still load.
  VFormInfo* home = database->GetProjectFormList()->NewFormInfoByName(VString("Home"));
  VFormContext homeForm(database.database.Get(), nullptr, nullptr, 0);
  EXPECT_TRUE(homeForm.LoadForm(home, nullptr, true, true, false));
  home->Release();
}

TEST_F(FormSources, InheritedFormsGoBehindPageZeroOnceAndKeepTheirOrigin) {
  // Top inherits Child, Child inherits Base, and Base inherits Child again: the loop stops there.
  // The table form Sheet inherits the project form Base.
  WriteText(source / "forms" / "Base.json", R"({"inherits": {"form": "Child"},
    "everyPage": [{"class": "oval", "name": "b0", "rect": [0, 0, 10, 10]}],
    "pages": [{"objects": [{"class": "oval", "name": "b1", "rect": [0, 0, 10, 10]}]},
              {"objects": [{"class": "oval", "name": "b2", "rect": [0, 0, 10, 10]}]}]})");
  WriteText(source / "forms" / "Child.json", R"({"inherits": {"form": "Base"},
    "everyPage": [{"class": "oval", "name": "c0", "rect": [0, 0, 10, 10]}],
    "pages": [{"objects": [{"class": "oval", "name": "c1", "rect": [0, 0, 10, 10]}]}]})");
  WriteText(source / "forms" / "Top.json", R"({"inherits": {"form": "Child"},
    "pages": [{"objects": [{"class": "oval", "name": "t1", "rect": [0, 0, 10, 10]}]}]})");
  WriteText(source / "tables" / "Invoice" / "forms" / "Sheet.json", R"({"inherits": {"form": "Base"},
    "everyPage": [{"class": "oval", "name": "s0", "rect": [0, 0, 10, 10]}],
    "pages": [{"objects": [{"class": "oval", "name": "s1", "rect": [0, 0, 10, 10]}]}]})");
  WriteText(source / "tables" / "Invoice" / "forms" / "Sheet2.json", R"({"inherits": {"table": "Invoice", "form": "Sheet"},
    "pages": [{"objects": [{"class": "oval", "name": "x1", "rect": [0, 0, 10, 10]}]}]})");
  std::unique_ptr<StHostDatabase> opened = BuildAndOpen();
  ASSERT_TRUE(opened);
  StHostDatabase& database = *opened;
  VFormList* project = database->GetProjectFormList();
  sLONG base = project->GetEntryValueByName(VString("Base")), child = project->GetEntryValueByName(VString("Child"));
  ASSERT_NE(base, 0);
  ASSERT_NE(child, 0);

  struct Expected {
    const char* name;
    sLONG originEntry;
    sWORD originTable = 0;
  };
  auto check = [&](VDBQzTableProxy* table, const char* formName, std::vector<Expected> expected) {
    SCOPED_TRACE(formName);
    VFormList* list = table ? table->GetFormList() : project;
    VFormInfo* info = list->NewFormInfoByName(VString(formName));
    ASSERT_NE(info, nullptr);
    VFormContext form(database.database.Get(), nullptr, table, 0);
    ASSERT_TRUE(form.LoadForm(info, nullptr, true, true, false)) << form.GetLoadErrorText().ToUTF8();
    info->Release();
    std::vector<std::string> wanted;
    for (const Expected& e : expected) wanted.push_back(e.name);
    EXPECT_EQ(RecordNames(form), wanted);
    size_t i = 0;
    for (VFormObjectIterator it(&form); VObjectRecord* r = it.GetCurrent(); it.Next(), ++i) {
      if (i >= expected.size()) break;
      EXPECT_EQ(r->originEntry, expected[i].originEntry) << r->name.ToUTF8();
      EXPECT_EQ(r->originTable, expected[i].originTable) << r->name.ToUTF8();
    }
  };
  // Base's pages 0 and 1 go in front of Child's page 0, then Child's own objects; Base's page 2
  // is not inherited.
  check(nullptr, "Child", {{"b0", base}, {"b1", base}, {"c0", 0}, {"c1", 0}});
  // Through Child, Base's objects keep the mark of the deepest form they came from.
  check(nullptr, "Top", {{"b0", base}, {"b1", base}, {"c0", child}, {"c1", child}, {"t1", 0}});
  // Base inherits Child, which inherits Base again: Child is merged once.
  check(nullptr, "Base", {{"c0", child}, {"c1", child}, {"b0", 0}, {"b1", 0}, {"b2", 0}});
  VDBQzTableProxy* invoice = database->GetTableProxy(2);
  ASSERT_NE(invoice, nullptr);
  check(invoice, "Sheet", {{"c0", child}, {"c1", child}, {"b0", base}, {"b1", base}, {"s0", 0}, {"s1", 0}});
  // A table form inherited by a form of the same table marks its objects with the table.
  sLONG sheet = invoice->GetFormList()->GetEntryValueByName(VString("Sheet"));
  check(invoice, "Sheet2",
        {{"c0", child}, {"c1", child}, {"b0", base}, {"b1", base}, {"s0", sheet, 2}, {"s1", sheet, 2}, {"x1", 0}});
}

TEST_F(FormSources, AListFormTakesItsBandsFromItsEntry) {
  std::unique_ptr<StHostDatabase> opened = BuildAndOpen();
  ASSERT_TRUE(opened);
  StHostDatabase& database = *opened;
  VDBQzTableProxy* customer = database->GetTableProxy(1);
  for (sLONG isList : {1, 0}) {
    SCOPED_TRACE(isList);
    VFormInfo* info = customer->GetFormList()->NewFormInfoByName(VString("Entry"));
    ASSERT_NE(info, nullptr);
    VFormContext form(database.database.Get(), nullptr, customer, isList);
    ASSERT_TRUE(form.LoadForm(info, nullptr, true, true, false)) << form.GetLoadErrorText().ToUTF8();
    info->Release();
    const sWORD* g = form.GetGeometryBlock();
    // Only a list context takes them; the others keep the ordered zeros.
    std::vector<sWORD> markers(g, g + 4), expected = {60, 20, 40, 40};
    EXPECT_EQ(markers, isList ? expected : std::vector<sWORD>({0, 0, 0, 0}));
  }
}

// A printed form's markers: its break and header-level lists go to their words of the entry's
// geometry block with their counts, and are written back as they were.
TEST_F(FormSources, APrintedFormsBreakAndHeaderMarkersGoToItsEntryAndBack) {
  const char* report = R"({"name": "Report",
  "bands": {"header": 20, "detail": 60, "break": [80, 100, 120], "footer": 140, "headers": [30, 40]},
  "pages": [{"objects": [
    {"class": "variable", "name": "vNotes", "rect": [42, 10, 58, 200], "variable": "vNotes", "type": "text",
     "printFrame": "variable"}]}]})";
  WriteText(source / "tables" / "Customer" / "forms" / "Report.json", report);
  {
    std::unique_ptr<StHostDatabase> opened = BuildAndOpen();
    ASSERT_TRUE(opened);
    StHostDatabase& database = *opened;
    VFormInfo* info = database->GetTableProxy(1)->GetFormList()->NewFormInfoByName(VString("Report"));
    ASSERT_NE(info, nullptr);
    VPrintingFormContext form(database.database.Get(), nullptr, database->GetTableProxy(1), 0);
    ASSERT_TRUE(form.LoadForm(info, nullptr, true, true, false)) << form.GetLoadErrorText().ToUTF8();
    info->Release();
    EXPECT_EQ(form.CountBreakMarkers(), 3);
    EXPECT_EQ(form.CountHeaderMarkers(), 2);
    struct Area {
      sLONG level, top, bottom;
    } breaks[] = {{2, 60, 80}, {5, 60, 80}, {1, 80, 100}, {0, 100, 120}};
    for (const Area& a : breaks) {
      sLONG top = 0, bottom = 0;
      ASSERT_TRUE(form.GetBreakArea(a.level, &top, &bottom));
      EXPECT_EQ(top, a.top) << a.level;
      EXPECT_EQ(bottom, a.bottom) << a.level;
    }
    sLONG top = 0, bottom = 0;
    form.GetHeaderLevelArea(2, &top, &bottom);
    EXPECT_EQ(std::make_pair(top, bottom), std::make_pair(sLONG(30), sLONG(40)));
    form.GetDetailArea(&top, &bottom);
    EXPECT_EQ(std::make_pair(top, bottom), std::make_pair(sLONG(40), sLONG(60)));
    form.GetFooterArea(&top, &bottom);
    EXPECT_EQ(std::make_pair(top, bottom), std::make_pair(sLONG(120), sLONG(140)));
    VObjectRecord* notes = form.FindObjectRecordByName(VString("vNotes"));
    ASSERT_NE(notes, nullptr);
    EXPECT_EQ(static_cast<VActiveObjectRecord*>(notes)->variablePrintFrame, 1);
  }
  fs::path written;
  ASSERT_NO_FATAL_FAILURE(WriteBack(written));
  std::ifstream in(written / "tables" / "Customer" / "forms" / "Report.json");
  EXPECT_EQ(nlohmann::json::parse(in), nlohmann::json::parse(report));
}

// A layout stored without its form record, as the form wizard stores the forms it makes, keeps
// its markers and the rest of the form's settings in its form list entry: they are written back.
TEST_F(FormSources, AFormWhoseLayoutHasNoFormRecordIsWrittenBackWithItsEntrysSettings) {
  const char* report = R"({"name": "Report", "type": 3,
  "bands": {"header": 20, "detail": 60, "break": 80, "footer": 100},
  "events": ["printingDetail"],
  "pages": [{"objects": [{"class": "field", "name": "fName", "rect": [22, 10, 38, 200], "field": "name"}]}]})";
  WriteText(source / "tables" / "Customer" / "forms" / "Report.json", report);
  std::vector<std::string> problems;
  ASSERT_TRUE(Build(problems)) << (problems.empty() ? "" : problems[0]);
  {
    VError err = VE_OK;
    VRefPtr<CDBQzBase> base = CDBQzManager::RetainManager()->OpenBase(target, true, err);
    ASSERT_TRUE(base);
    auto container = VRefPtr<CPseudoResContainer>::Adopt(new CPseudoResDBQz(base.Get(), false));
    for (sLONG key : container->GetResourceIDs(kResType_Form)) {
      std::vector<uBYTE> data;
      ASSERT_EQ(container->GetResource(kResType_Form, key, data), 0);
      auto* document = new VLayoutDocument(nullptr, key, key, container.Get(), false);
      ASSERT_EQ(document->LoadFromBytes(data, -1), 0);
      document->GetProperties().version = 0;
      std::vector<uBYTE> bare;
      EXPECT_TRUE(document->Save(bare, false));
      document->Release();
      ASSERT_EQ(container->WriteResource(kResType_Form, key, bare.data(), bare.size()), 0);
    }
    container->Close(true);
    base->Close();
  }
  fs::path written;
  ASSERT_NO_FATAL_FAILURE(WriteBack(written));
  std::ifstream in(written / "tables" / "Customer" / "forms" / "Report.json");
  EXPECT_EQ(nlohmann::json::parse(in), nlohmann::json::parse(report));
}

namespace {

// The interpreter's main loop as the language calls it: the methods it was asked to run.
struct MethodRun {
  sLONG id = 0, event = 0;
  void* form = nullptr;
  void* eventForm = nullptr;
  void* table = nullptr;
};
std::vector<MethodRun> gRuns;

sWORD RecordRun(InterpreterState& state) {
  gRuns.push_back({state.methodIdentifier, state.callOption, state.block->GetFormContext(),
                   state.context->GetEventFormContext(), state.tableProxy});
  return 0;
}

}  // namespace

TEST_F(FormSources, TheFormMethodRunsForTheEventsItTakes) {
  // Entry takes load (1) and clicks (4), not double clicks (13) nor outside calls (10).
  std::string entry = kEntry;
  entry.insert(entry.find("\"bands\""), R"("events": ["load", "clicked"], )");
  WriteText(source / "tables" / "Customer" / "forms" / "Entry.json", entry);
  WriteText(source / "tables" / "Customer" / "forms" / "Entry.txt", "vLoaded:=1\n");
  taskuser record(false, VString("Application process"), -1, 0);
  SetCurrentTaskUser(&record);
  {
    std::unique_ptr<StHostDatabase> opened = BuildAndOpen();
    ASSERT_TRUE(opened);
    VQzDatabase* database = opened->database.Get();
    ASSERT_NE(record.GetLanguageContext(), nullptr);
    VDBQzTableProxy* customer = database->GetTableProxy(1);
    VFormInfo* info = customer->GetFormList()->NewFormInfoByName(VString("Entry"));
    ASSERT_NE(info, nullptr);
    ASSERT_NE(info->GetFormMethodID(), 0);

    // Without asking for it, the form has no method.
    VFormContext bare(database, record.GetLanguageContext(), customer, 0);
    ASSERT_TRUE(bare.LoadForm(info, nullptr, true, false, false));
    EXPECT_EQ(bare.GetFormMethod(), nullptr);

    VFormContext form(database, record.GetLanguageContext(), customer, 0);
    ASSERT_TRUE(form.LoadForm(info, nullptr, true, true, false));
    ASSERT_NE(form.GetFormMethod(), nullptr);
    EXPECT_EQ(form.GetFormMethod()->GetMethodID(), info->GetFormMethodID());
    sLONG delivered = 0;
    EXPECT_TRUE(form.GetFormMethod()->IsEventEnabled(13, &delivered));
    EXPECT_EQ(delivered, 4);

    gRuns.clear();
    SetMethodLinesExecutor(RecordRun);
    EXPECT_EQ(form.BroadcastEvent(1), 0);
    EXPECT_EQ(form.BroadcastEvent(10), 0);
    EXPECT_EQ(form.BroadcastEvent(13), 0);
    form.SetClosing(true);
    EXPECT_EQ(form.BroadcastEvent(1), 0);
    SetMethodLinesExecutor(nullptr);
    ASSERT_EQ(gRuns.size(), 2u) << "load and the double click as a click; nothing once closing";
    for (const MethodRun& run : gRuns) {
      EXPECT_EQ(run.id, info->GetFormMethodID());
      EXPECT_EQ(run.form, &form);
      EXPECT_EQ(run.eventForm, &form);
      EXPECT_EQ(run.table, customer);
    }
    EXPECT_EQ(gRuns[0].event, 1);
    EXPECT_EQ(gRuns[1].event, 4);
    EXPECT_EQ(record.GetLanguageContext()->GetEventFormContext(), nullptr) << "the event is over";
    info->Release();
    ReleaseProcessLanguage(&record);
  }
  SetCurrentTaskUser(nullptr);
}

// A text object's text is kept in the legacy character set: what it lacks is named by a warning
// of the build (the object and its text), and what it has builds silently.
TEST_F(FormSources, ATextTheLegacyCharacterSetLacksIsNamedByAWarning) {
  WriteText(source / "forms" / "Home.json",
            R"({"name": "Home", "pages": [{"objects": [
    {"class": "text", "name": "Plain", "rect": [5, 10, 25, 300], "text": "Ünïcödé café"},
    {"class": "text", "name": "Wide", "rect": [30, 10, 50, 300], "text": "Ünïcödé 中文 Москва"}]}]})");
  fs::remove(source / "forms" / "Home.bOK.txt");  // its object is gone
  std::vector<std::string> problems;
  ::testing::internal::CaptureStderr();
  const bool built = Build(problems);
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(built) << (problems.empty() ? "" : problems[0]);
  EXPECT_NE(said.find("warning"), std::string::npos) << said;
  EXPECT_NE(said.find("object \"Wide\""), std::string::npos) << said;
  EXPECT_NE(said.find("中文 Москва"), std::string::npos) << said;
  EXPECT_EQ(said.find("\"Plain\""), std::string::npos) << said;
}
