// Method text taken out of one structure with its attributes line and written into another.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "commands/MethodTextTransfer.h"
#include "commands/tests/DatabaseCommandRunner.h"
#include "design/LayoutObject.h"
#include "design/VComment.h"
#include "platform/tagwork/VRTFText.h"
#include "resources/CPseudoResManager.h"
#include "resources/VQzUserLockManager.h"
#include "design/VExplorerFolders.h"
#include "design/explorer/GroupMgr.h"
#include "database/VDatabaseServices.h"
#include "design/VLayoutDocument.h"
#include "database/VQzDatabase.h"
#include "forms/VFormList.h"
#include "forms/records/VFormList.h"

namespace {

const char* kFirst = R"(<base name="First" uuid="5A1E0C0DE0000000000000000000C001"><table name="Item">
  <field name="name" type="10"/></table></base>)";
const char* kSecond = R"(<base name="Second" uuid="5A1E0C0DE0000000000000000000C002"><table name="Item">
  <field name="name" type="10"/></table></base>)";

const char* kAttributes =
    "vShared:=Method attribute(\"Compute\";5)\r"
    "vSoap:=Method attribute(\"Compute\";3)\r"
    "vWsdl:=Method attribute(\"Compute\";4)\r"
    "vResult:=Compute(1)\r"
    "Method text(\"Compute\";vBack)";

std::string Exported() {
  DatabaseCommandRunner db(kFirst);
  EXPECT_TRUE(db.IsOpen()) << db.Problems();
  EXPECT_TRUE(db.Define("Compute", "// adds one\r$0:=$1+1"));
  EXPECT_EQ(db.Run("Set method attributes(\"Compute\";3;True;4;True;5;True)\rMethod text(\"Compute\";vText)"), 0);
  return db.Text("vText");
}

TEST(MethodTextCommands, AMethodKeepsItsTextAndAttributesInAnotherStructure) {
  const std::string text = Exported();
  const std::string header = text.substr(0, text.find('\r'));
  EXPECT_EQ(header.rfind("//%attributes = {", 0), 0u) << header;
  EXPECT_NE(header.find("\"shared\":true"), std::string::npos) << header;
  EXPECT_NE(header.find("\"publishedSoap\":true"), std::string::npos) << header;
  EXPECT_NE(header.find("\"publishedWsdl\":true"), std::string::npos) << header;
  // The printer sets a comment line in by two spaces.
  EXPECT_EQ(text.substr(text.find('\r') + 1), "  // adds one\r$0:=$1+1");

  DatabaseCommandRunner db(kSecond);
  ASSERT_TRUE(db.IsOpen()) << db.Problems();
  ASSERT_TRUE(db.Define("Compute", "$0:=0"));
  db.SetText("vText", text);
  EXPECT_EQ(db.Run("Set method text(\"Compute\";vText)"), 0);
  EXPECT_EQ(db.Run(kAttributes), 0);
  EXPECT_EQ(db.Number("vResult"), 2);
  EXPECT_EQ(db.Number("vShared"), 1);
  EXPECT_EQ(db.Number("vSoap"), 1);
  EXPECT_EQ(db.Number("vWsdl"), 1);
  EXPECT_EQ(db.Text("vBack"), text);

  // A header of another interface language, or one that does not read, is refused and leaves
  // the code and the attributes as they were.
  const std::string code = "\r$0:=99";
  for (const auto& [badHeader, error] :
       {std::pair<std::string, double>{"//%attributes = {\"lang\":\"fr\"} comment added and reserved by Qz.", -9777},
        std::pair<std::string, double>{"//%attributes = {nonsense} comment added and reserved by Qz.", -9775}}) {
    db.SetText("vText", badHeader + code);
    EXPECT_EQ(db.Run("Set method text(\"Compute\";vText)"), error) << badHeader;
    EXPECT_EQ(db.Run(kAttributes), 0);
    EXPECT_EQ(db.Number("vResult"), 2) << badHeader;
    EXPECT_EQ(db.Number("vShared"), 1) << badHeader;
    EXPECT_EQ(db.Number("vWsdl"), 1) << badHeader;
    EXPECT_EQ(db.Text("vBack"), text) << badHeader;
  }

  // A header of only "lang" clears the flags; a text without a header keeps them.
  db.SetText("vText", "//%attributes = {\"lang\":\"en\"} comment added and reserved by Qz." + code);
  EXPECT_EQ(db.Run("Set method text(\"Compute\";vText)\rSet method attributes(\"Compute\";5;True)"), 0);
  db.SetText("vText", "$0:=7");
  EXPECT_EQ(db.Run("Set method text(\"Compute\";vText)"), 0);
  EXPECT_EQ(db.Run(kAttributes), 0);
  EXPECT_EQ(db.Number("vResult"), 7);
  EXPECT_EQ(db.Number("vShared"), 1);
  EXPECT_EQ(db.Number("vSoap"), 0);
  EXPECT_EQ(db.Number("vWsdl"), 0);
}

// A method whose first line is an attributes line of an earlier export gets the header once.
TEST(MethodTextCommands, AnOldHeaderLineIsNotWrittenTwice) {
  DatabaseCommandRunner db(kFirst);
  ASSERT_TRUE(db.IsOpen()) << db.Problems();
  ASSERT_TRUE(db.Define("Old", "//%attributes = {\"lang\":\"en\",\"shared\":true} comment added and reserved by Qz.\r$0:=1"));
  EXPECT_EQ(db.Run("Method text(\"Old\";vText)"), 0);
  const std::string text = db.Text("vText");
  EXPECT_EQ(text.find("%attributes", 20), std::string::npos) << text;
  EXPECT_EQ(text.substr(text.find('\r') + 1), "$0:=1") << text;
}

// In a batch an unresolvable path raises its error and the others are still written.
TEST(MethodTextCommands, ABatchWritesThePathsThatResolve) {
  DatabaseCommandRunner db(kFirst);
  ASSERT_TRUE(db.IsOpen()) << db.Problems();
  ASSERT_TRUE(db.Define("One", "$0:=1"));
  ASSERT_TRUE(db.Define("Two", "$0:=2"));
  EXPECT_EQ(db.Run("Text array(aPaths;3)\raPaths{1}:=\"One\"\raPaths{2}:=\"[trigger]/Item/more\"\r"
                   "aPaths{3}:=\"Two\"\rText array(aCodes;3)\raCodes{1}:=\"$0:=11\"\r"
                   "aCodes{2}:=\"$0:=0\"\raCodes{3}:=\"$0:=22\"\rSet method text(aPaths;aCodes)"),
            -9768);
  EXPECT_EQ(db.Run("vOne:=One\rvTwo:=Two\rText array(aBack;0)\rMethod text(aPaths;aBack)\rvMiddle:=aBack{2}"), -9768);
  EXPECT_EQ(db.Number("vOne"), 11);
  EXPECT_EQ(db.Number("vTwo"), 22);
  EXPECT_EQ(db.Text("vMiddle"), "");
}

}  // namespace

namespace {

// A project form with a form method, one object with a method and one without; a table form
// with a form method only.
const char* kMethodTextEntryForm = R"j({"name": "Entry", "width": 200, "height": 100, "events": ["load"],
  "method": "vLoaded:=1",
  "pages": [{"objects": [
    {"class": "variable", "name": "vA", "rect": [10, 10, 30, 100], "variable": "vA", "type": "text"},
    {"class": "button", "name": "bOK", "rect": [40, 10, 60, 100], "variable": "bOK", "title": "OK",
     "events": ["clicked"], "method": "vClicked:=1"}]}]})j";
const char* kInputForm = R"j({"name": "Input", "width": 200, "height": 100, "events": ["load"],
  "method": "vInput:=1", "pages": [{"objects": []}]})j";
const char* kPlainForm = R"j({"name": "Plain", "width": 200, "height": 100, "pages": [{"objects": []}]})j";

// The layout of the project form "Entry", read from the structure.
nexa::VRefPtr<VLayoutDocument> EntryLayout(DatabaseCommandRunner& db, nexa::VRefPtr<VFormInfo>& outForm) {
  outForm = nexa::VRefPtr<VFormInfo>::Adopt(db.Database()->GetProjectFormList()->NewFormInfoByName(nexa::VString("Entry")));
  if (!outForm) return nullptr;
  auto layout = nexa::VRefPtr<VLayoutDocument>::Adopt(new VLayoutDocument(nullptr, outForm->GetFormKey(), 0, db.Database()));
  if (!layout->LoadFromResource(-1)) return nullptr;
  layout->GoToPage(1);
  return layout;
}

// The object of that name in the stored layout of "Entry"; null when the form, its layout or the
// object is missing.
LayoutObject* EntryObject(DatabaseCommandRunner& db, const char* name, nexa::VRefPtr<VFormInfo>& outForm,
                          nexa::VRefPtr<VLayoutDocument>& outLayout) {
  outLayout = EntryLayout(db, outForm);
  return outLayout ? outLayout->FindObjectByName(nexa::VString(name)) : nullptr;
}

std::unique_ptr<DatabaseCommandRunner> OpenWithForms() {
  InstallFormListServices();
  return std::make_unique<DatabaseCommandRunner>(
      kFirst, std::map<std::string, std::string>{{"forms/Entry.json", kMethodTextEntryForm},
                                                 {"forms/Plain.json", kPlainForm},
                                                 {"tables/Item/forms/Input.json", kInputForm}});
}

}  // namespace

// The form method and the object methods of project and table forms are read and written by
// their paths; what is not there raises the path's error and changes nothing.
TEST(MethodTextCommands, FormAndObjectMethodsAreReachedByTheirPaths) {
  const std::unique_ptr<DatabaseCommandRunner> opened = OpenWithForms();
  DatabaseCommandRunner& db = *opened;
  ASSERT_TRUE(db.IsOpen()) << db.Problems();
  const struct {
    const char* path;
    const char* code;
  } kCases[] = {{"[projectForm]/Entry/{formMethod}", "vLoaded:=1"},
                {"[projectForm]/Entry/bOK", "vClicked:=1"},
                {"[tableForm]/Item/Input/{formMethod}", "vInput:=1"}};
  for (const auto& c : kCases) {
    db.SetText("vPath", c.path);
    EXPECT_EQ(db.Run("Method text(vPath;vText)"), 0) << c.path;
    const std::string text = db.Text("vText");
    EXPECT_EQ(text.rfind("//%attributes = {\"lang\":", 0), 0u) << c.path << ": " << text;
    EXPECT_EQ(text.substr(text.find('\r') + 1), c.code) << c.path;
    db.SetText("vNew", "vChanged:=2");
    EXPECT_EQ(db.Run("Set method text(vPath;vNew)\rMethod text(vPath;vBack)"), 0) << c.path;
    const std::string back = db.Text("vBack");
    EXPECT_EQ(back.substr(back.find('\r') + 1), "vChanged:=2") << c.path;
  }
  for (const char* path : {"[projectForm]/Missing/{formMethod}", "[projectForm]/Entry/bNone",
                           "[projectForm]/Entry/vA", "[projectForm]/Plain/{formMethod}",
                           "[tableForm]/Item/Entry/{formMethod}", "[tableForm]/Nobody/Input/{formMethod}"}) {
    db.SetText("vPath", path);
    EXPECT_EQ(db.Run("Method text(vPath;vText)"), -9768) << path;
  }
  // A form without a method has no code to write into.
  db.SetText("vPath", "[projectForm]/Plain/{formMethod}");
  db.SetText("vNew", "vChanged:=3");
  EXPECT_EQ(db.Run("Set method text(vPath;vNew)"), -9776);
}

// Listing reaches the form and object methods of project and table forms, in form order.
TEST(MethodTextCommands, FormAndObjectMethodsAreListed) {
  const std::unique_ptr<DatabaseCommandRunner> opened = OpenWithForms();
  DatabaseCommandRunner& db = *opened;
  ASSERT_TRUE(db.IsOpen()) << db.Problems();
  const struct {
    const char* script;
    const char* paths;
  } kCases[] = {
      {"Method path list(4;aPaths)", "[projectForm]/Entry/{formMethod} [projectForm]/Entry/bOK "},
      {"Method path list(16;aPaths)", "[tableForm]/Item/Input/{formMethod} "},
      {"Form method path list(aPaths)", "[projectForm]/Entry/{formMethod} [projectForm]/Entry/bOK "},
      {"Form method path list([Item];aPaths)", "[tableForm]/Item/Input/{formMethod} "},
      {"Form method path list(aPaths;\"P@\")", ""},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(db.Run(std::string("Text array(aPaths;0)\r") + c.script +
                     "\rvAll:=\"\"\rFor ($i;1;Size of array(aPaths))\r  vAll:=vAll+aPaths{$i}+\" \"\rEnd for"),
              0)
        << c.script;
    EXPECT_EQ(db.Text("vAll"), c.paths) << c.script;
  }
}

// An object method path names an object by its name: a form where two objects share one stops
// the listing with the second object's error; other kinds still list.
TEST(MethodTextCommands, AListingStopsAtTwoObjectsOfOneName) {
  const std::unique_ptr<DatabaseCommandRunner> opened = OpenWithForms();
  DatabaseCommandRunner& db = *opened;
  ASSERT_TRUE(db.IsOpen()) << db.Problems();
  // The form sources refuse such names: the stored layout is changed behind them.
  nexa::VRefPtr<VFormInfo> form;
  nexa::VRefPtr<VLayoutDocument> layout;
  LayoutObject* object = EntryObject(db, "vA", form, layout);
  ASSERT_TRUE(object);
  object->SetName(nexa::VString("bOK"));
  ASSERT_TRUE(layout->SaveToStore());
  EXPECT_EQ(db.Run("Text array(aPaths;0)\rMethod path list(4;aPaths)"), -9802);
  EXPECT_EQ(db.Run("Text array(aPaths;0)\rForm method path list(aPaths)"), -9802);
  EXPECT_EQ(db.Run("Text array(aPaths;0)\rMethod path list(1;aPaths)"), 0);
}

// An object with a method but no name stops the listing with the form's name. A form read from
// the structure names each of its objects: the name is taken away in memory.
TEST(MethodTextCommands, AListingStopsAtAnUnnamedObjectWithAMethod) {
  const std::unique_ptr<DatabaseCommandRunner> opened = OpenWithForms();
  DatabaseCommandRunner& db = *opened;
  ASSERT_TRUE(db.IsOpen()) << db.Problems();
  nexa::VRefPtr<VFormInfo> form;
  nexa::VRefPtr<VLayoutDocument> layout;
  LayoutObject* object = EntryObject(db, "bOK", form, layout);
  ASSERT_TRUE(object);
  std::vector<nexa::VString> paths;
  nexa::VString detail;
  EXPECT_EQ(ListLayoutMethodPaths(*db.Database(), *form, layout.Get(), nexa::VString(), 0, paths, detail), 0);
  EXPECT_EQ(paths.size(), 2u);
  object->SetName(nexa::VString());
  paths.clear();
  EXPECT_EQ(ListLayoutMethodPaths(*db.Database(), *form, layout.Get(), nexa::VString(), 0, paths, detail), -9803);
  EXPECT_EQ(detail.ToUTF8(), "Entry");
  // A table's form is named with its table.
  EXPECT_EQ(ListLayoutMethodPaths(*db.Database(), *form, layout.Get(), nexa::VString("Item"), 0, paths, detail), -9803);
  // Saved, the object is named again on reading: the listing goes through.
  ASSERT_TRUE(layout->SaveToStore());
  EXPECT_EQ(db.Run("Text array(aPaths;0)\rMethod path list(4;aPaths)"), 0);
}

// Comments of methods and forms are kept in the structure as multi-style text; an object method
// has none; arrays of paths and comments go together.
TEST(MethodTextCommands, CommentsAreWrittenAndReadByPath) {
  const std::unique_ptr<DatabaseCommandRunner> opened = OpenWithForms();
  DatabaseCommandRunner& db = *opened;
  ASSERT_TRUE(db.IsOpen()) << db.Problems();
  ASSERT_TRUE(db.Define("Compute", "$0:=$1+1"));
  const std::string styled = "<span style=\"font-weight:bold\">Adds</span> one";
  db.SetText("vStyled", styled);
  EXPECT_EQ(db.Run("Method comments(\"Compute\";vNone)\r"
                   "Set method comments(\"Compute\";vStyled)\rMethod comments(\"Compute\";vBack)"),
            0);
  EXPECT_EQ(db.Text("vNone"), "");
  EXPECT_EQ(db.Text("vBack"), styled);
  // Stored as the structure's comment of the method: a blob of the comment's RTF.
  std::vector<nexa::uBYTE> stored;
  const nexa::sLONG id = db.Database()->GetMethodNumber(nexa::VString("Compute"));
  ASSERT_TRUE(db.Database()->GetPseudoResourceManager()->GetResource(kCommentKind_Method, id, stored));
  nexa::VString rtf;
  ASSERT_TRUE(ParseCommentBlob(stored.data(), stored.size(), rtf));
  EXPECT_TRUE(nexa::IsRTFText(rtf)) << rtf.ToUTF8();
  EXPECT_EQ(stored, MakeCommentBlob(rtf));

  EXPECT_EQ(db.Run("Text array(aPaths;3)\raPaths{1}:=\"[projectForm]/Entry/{formMethod}\"\r"
                   "aPaths{2}:=\"[projectForm]/Entry/bOK\"\raPaths{3}:=\"[tableForm]/Item/Input/{formMethod}\"\r"
                   "Text array(aTexts;3)\raTexts{1}:=\"The entry\"\raTexts{2}:=\"ignored\"\raTexts{3}:=\"The input\"\r"
                   "Set method comments(aPaths;aTexts)\rText array(aBack;0)\rMethod comments(aPaths;aBack)\r"
                   "vAll:=aBack{1}+\"|\"+aBack{2}+\"|\"+aBack{3}+\"|\"+String(Size of array(aBack))"),
            0);
  EXPECT_EQ(db.Text("vAll"), "The entry||The input|3");
  EXPECT_EQ(db.Run("Text array(aPaths;2)\rText array(aTexts;1)\rSet method comments(aPaths;aTexts)"), 74);
  EXPECT_EQ(db.Run("Method comments(\"Nothing\";vBack)"), -9768);
  EXPECT_EQ(db.Run("Set method comments(\"[projectForm]/Plain/{formMethod}\";\"x\")"), -9768);
}

// Explorer folders are kept in the structure: listed without those in the trash, a method moved
// into one by its attributes lists with the folder, and its text carries the folder along.
TEST(MethodTextCommands, ExplorerFoldersHoldMethods) {
  // The folders are the explorer's groups: the database gets its groups when it opens.
  struct StGroups {
    StGroups() { InstallGroupServices(); }
    ~StGroups() {
      GetDatabaseServices().newGroupManager = nullptr;
      VExplorerFolders::SetStore({});
    }
  } groups;
  const std::unique_ptr<DatabaseCommandRunner> opened = OpenWithForms();
  DatabaseCommandRunner& db = *opened;
  ASSERT_TRUE(db.IsOpen()) << db.Problems();
  ASSERT_TRUE(db.Define("Compute", "$0:=$1+1"));
  ASSERT_TRUE(db.Define("Other", "$0:=2"));
  {
    VExplorerFolders folders(*db.Database());
    folders.AddFolder(nexa::VString("Billing"));
    folders.SetTrashed(folders.AddFolder(nexa::VString("Old")), true);
    folders.AddFolder(nexa::VString("Reports"));
    nexa::VRefPtr<VFormInfo> form = nexa::VRefPtr<VFormInfo>::Adopt(
        db.Database()->GetProjectFormList()->NewFormInfoByName(nexa::VString("Entry")));
    ASSERT_TRUE(form);
    folders.MoveForm(form->GetFormKey(), folders.FindFolder(nexa::VString("Reports")));
    ASSERT_TRUE(folders.Save());
  }
  const std::string joined = "\rvAll:=\"\"\rFor ($i;1;Size of array(aNames))\r  vAll:=vAll+aNames{$i}+\" \"\rEnd for";
  EXPECT_EQ(db.Run("Text array(aNames;0)\rExplorer folder list(aNames)" + joined), 0);
  EXPECT_EQ(db.Text("vAll"), "Billing Reports ");
  EXPECT_EQ(db.Run("Text array(aNames;0)\rExplorer folder list(aNames;\"R@\")" + joined), 0);
  EXPECT_EQ(db.Text("vAll"), "Reports ");
  EXPECT_EQ(db.Run("Set method attributes(\"Compute\";1024;\"Billing\")\r"
                   "Text array(aNames;0)\rMethod path list(\"Billing\";31;aNames)" + joined),
            0);
  EXPECT_EQ(db.Text("vAll"), "Compute ");
  EXPECT_EQ(db.Run("Text array(aNames;0)\rMethod path list(\"Reports\";4;aNames)" + joined), 0);
  EXPECT_EQ(db.Text("vAll"), "[projectForm]/Entry/{formMethod} [projectForm]/Entry/bOK ");
  EXPECT_EQ(db.Run("Text array(aNames;0)\rMethod path list(\"Old\";31;aNames)" + joined), 0);
  EXPECT_EQ(db.Text("vAll"), "");
  EXPECT_EQ(db.Run("Method text(\"Compute\";vText)"), 0);
  const std::string text = db.Text("vText");
  EXPECT_NE(text.find("\"folder\":\"Billing\""), std::string::npos) << text;
  // The header moves the other method in; an unknown folder changes nothing; "" is the top level.
  db.SetText("vText", text.substr(0, text.find('\r')) + "\r$0:=3");
  EXPECT_EQ(db.Run("Set method text(\"Other\";vText)\rSet method attributes(\"Compute\";1024;\"Nowhere\")\r"
                   "Text array(aNames;0)\rMethod path list(\"Billing\";1;aNames)" + joined),
            0);
  EXPECT_EQ(db.Text("vAll"), "Compute Other ");
  EXPECT_EQ(db.Run("Set method attributes(\"Compute\";1024;\"\")\rText array(aNames;0)\r"
                   "Method path list(\"Billing\";1;aNames)" + joined),
            0);
  EXPECT_EQ(db.Text("vAll"), "Other ");
}

// The modification times of several paths at once; a path that does not resolve raises its error
// and leaves its elements empty. The single form asked about "One" only: "Two" may have been
// saved a second later.
TEST(MethodTextCommands, ModificationTimesOfAnArrayOfPaths) {
  DatabaseCommandRunner db(kFirst);
  ASSERT_TRUE(db.IsOpen()) << db.Problems();
  ASSERT_TRUE(db.Define("One", "$0:=1"));
  ASSERT_TRUE(db.Define("Two", "$0:=2"));
  EXPECT_EQ(db.Run("Method modification date(\"One\";vDate;vTime)"), 0);
  EXPECT_GT(db.Date("vDate").year, 2000);
  EXPECT_EQ(db.Run("Text array(aPaths;3)\raPaths{1}:=\"One\"\raPaths{2}:=\"Nothing\"\raPaths{3}:=\"Two\"\r"
                   "Date array(aDates;0)\rTime array(aTimes;0)\rMethod modification date(aPaths;aDates;aTimes)"),
            -9768);
  EXPECT_EQ(db.Run("vCount:=Size of array(aDates)+Size of array(aTimes)\rvFirst:=String(aDates{1}=vDate)\r"
                   "vMiddle:=String(aDates{2}=!00-00-00!)\rvLast:=String(aDates{3}=vDate)\r"
                   "vSeconds:=String(aTimes{1}=vTime)"),
            0);
  EXPECT_EQ(db.Number("vCount"), 6);
  EXPECT_EQ(db.Text("vFirst"), "True");
  EXPECT_EQ(db.Text("vMiddle"), "True");
  EXPECT_EQ(db.Text("vLast"), "True");
  EXPECT_EQ(db.Text("vSeconds"), "True");
}

// The running code of a compiled database is made from its methods' text: their text, comments
// and attributes can be neither changed nor read there, and nothing is changed.
TEST(MethodTextCommands, ACompiledDatabaseRefusesItsMethodsText) {
  DatabaseCommandRunner db(kFirst);
  ASSERT_TRUE(db.IsOpen()) << db.Problems();
  ASSERT_TRUE(db.Define("Compute", "$0:=$1+1"));
  db.Database()->SetCompiledMode(true);
  const char* const refused[] = {
      "Set method text(\"Compute\";\"$0:=5\")",
      ("Text array(aPaths;1)\raPaths{1}:=\"Compute\"\rText array(aCodes;1)\raCodes{1}:=\"$0:=5\"\r"
       "Set method text(aPaths;aCodes)"),
      "vText:=\"unchanged\"\rMethod text(\"Compute\";vText)",
      "Set method attributes(\"Compute\";5;True)",
      "Set method comments(\"Compute\";\"a comment\")",
      "Open method editor(\"Compute\")",
  };
  for (const char* text : refused) EXPECT_EQ(db.Run(text), -9762) << text;
  EXPECT_EQ(db.Text("vText"), "unchanged");
  db.Database()->SetCompiledMode(false);
  EXPECT_EQ(db.Run("vResult:=Compute(1)\rvShared:=Method attribute(\"Compute\";5)\rMethod text(\"Compute\";vText)"), 0);
  EXPECT_EQ(db.Number("vResult"), 2);
  EXPECT_EQ(db.Number("vShared"), 0);
  EXPECT_EQ(db.Text("vText").substr(db.Text("vText").find('\r') + 1), "$0:=$1+1");
}

namespace {

// The blob's fields as this machine writes them.
std::vector<nexa::uBYTE> Blob(nexa::uLONG tag, nexa::uLONG version, const std::u16string& text) {
  std::vector<nexa::uBYTE> out;
  auto put = [&](nexa::uLONG v) {
    const size_t at = out.size();
    out.resize(at + 4);
    std::memcpy(out.data() + at, &v, 4);
  };
  put(tag);
  put(version);
  put(nexa::uLONG(text.size() * 2));
  const size_t at = out.size();
  out.resize(at + text.size() * 2);
  std::memcpy(out.data() + at, text.data(), text.size() * 2);
  out.resize(out.size() + 16, 0);
  return out;
}

}  // namespace

TEST(DesignComments, TheBlobIsTheTagTheVersionTheLengthTheUTF16TextAndSixteenZeroBytes) {
  const nexa::VString rtf("{\\rtf1 hi}");
  const std::vector<nexa::uBYTE> blob = MakeCommentBlob(rtf);
  EXPECT_EQ(blob, Blob(kCommentBlobTag, 128, rtf.ToU16()));
  ASSERT_EQ(blob.size(), 12u + 2u * nexa::uLONG(rtf.GetLength()) + 16u);
  nexa::VString back;
  ASSERT_TRUE(ParseCommentBlob(blob.data(), blob.size(), back));
  EXPECT_EQ(back.ToUTF8(), rtf.ToUTF8());
  // Written in the other byte order, it reads the same.
  std::vector<nexa::uBYTE> swapped = blob;
  for (size_t i = 0; i < 12; i += 4) std::reverse(swapped.begin() + long(i), swapped.begin() + long(i) + 4);
  for (size_t i = 12; i + 16 < swapped.size(); i += 2) std::swap(swapped[i], swapped[i + 1]);
  ASSERT_TRUE(ParseCommentBlob(swapped.data(), swapped.size(), back));
  EXPECT_EQ(back.ToUTF8(), rtf.ToUTF8());
  // Another version, a length past the bytes present, an odd length, a cut trailer: refused.
  const struct {
    const char* what;
    std::vector<nexa::uBYTE> bytes;
  } bad[] = {
      {"version", Blob(kCommentBlobTag, 127, u"ab")},
      {"tag", Blob(nexa::MakeOsType('H', 'E', 'L', 'P'), 128, u"ab")},
      {"long", [] { auto b = Blob(kCommentBlobTag, 128, u"ab"); b[8] = 0x40; return b; }()},
      {"odd", [] { auto b = Blob(kCommentBlobTag, 128, u"ab"); b[8] = 3; return b; }()},
      {"cut", [] { auto b = Blob(kCommentBlobTag, 128, u"ab"); b.resize(b.size() - 1); return b; }()},
  };
  for (const auto& c : bad) {
    nexa::VString untouched("kept");
    EXPECT_FALSE(ParseCommentBlob(c.bytes.data(), c.bytes.size(), untouched)) << c.what;
    EXPECT_EQ(untouched.ToUTF8(), "kept") << c.what;
  }
}

TEST(DesignComments, AnEarlierCommentReadsBackAndALockedOrReadOnlyCommentIsNeverSaved) {
  const std::unique_ptr<DatabaseCommandRunner> opened = OpenWithForms();
  DatabaseCommandRunner& db = *opened;
  ASSERT_TRUE(db.IsOpen()) << db.Problems();
  ASSERT_TRUE(db.Define("Compute", "$0:=$1+1"));
  VQzDatabase& database = *db.Database();
  const nexa::sLONG id = database.GetMethodNumber(nexa::VString("Compute"));
  CPseudoResManager* resources = database.GetPseudoResourceManager();
  const std::string earlier = std::string("CMT2") + "<span style=\"font-style:italic\">old</span> note";
  ASSERT_EQ(resources->WriteResource(kCommentKind_Method, id, earlier.data(), earlier.size()), 0);
  {
    nexa::VRefPtr<VComment> comment = VCommentManager::CreateComment(database, kCommentKind_Method, id, true);
    ASSERT_TRUE(comment);
    nexa::VString plain;
    comment->GetText(plain, VComment::kPlainText);
    EXPECT_EQ(plain.ToUTF8(), "old note");
    EXPECT_TRUE(comment->IsReadOnly());
    comment->SetText(nexa::VString("changed"), VComment::kMultiStyleText);
    EXPECT_FALSE(comment->Save());
  }
  std::vector<nexa::uBYTE> stored;
  ASSERT_TRUE(resources->GetResource(kCommentKind_Method, id, stored));
  EXPECT_EQ(std::string(stored.begin(), stored.end()), earlier) << "a read-only comment writes nothing";

  // Held by another editor: the command is refused and nothing changes.
  VQzUserLock* held = GetUserLockManager(&database)->LockMethodComment(id, nexa::VString(), 0, nullptr, nullptr);
  ASSERT_TRUE(held);
  {
    nexa::VRefPtr<VComment> comment = VCommentManager::CreateComment(database, kCommentKind_Method, id, false);
    EXPECT_TRUE(comment->IsReadOnly());
  }
  db.Define("Catch", "Last error stack($codes;$parts;$texts)\rFor ($i;1;Size of array($codes))\r"
                     "vCodes:=vCodes+\" \"+String($codes{$i})\rEnd for");
  EXPECT_EQ(db.Run("vCodes:=\"\"\rOn error call(\"Catch\")\rSet method comments(\"Compute\";\"hello\")\r"
                   "On error call(\"\")"),
            0);
  EXPECT_EQ(db.Text("vCodes"), " -9764 -9771");
  ASSERT_TRUE(resources->GetResource(kCommentKind_Method, id, stored));
  EXPECT_EQ(std::string(stored.begin(), stored.end()), earlier);
  held->Release();
  EXPECT_EQ(db.Run("Set method comments(\"Compute\";\"hello\")\rMethod comments(\"Compute\";vBack)"), 0);
  EXPECT_EQ(db.Text("vBack"), "hello");
  ASSERT_TRUE(resources->GetResource(kCommentKind_Method, id, stored));
  nexa::VString rtf;
  EXPECT_TRUE(ParseCommentBlob(stored.data(), stored.size(), rtf));
  // Opened with its lock and not changed: not written.
  nexa::VRefPtr<VComment> unchanged = VCommentManager::CreateComment(database, kCommentKind_Method, id, false);
  EXPECT_FALSE(unchanged->IsReadOnly());
  unchanged->SetText(rtf, VComment::kRTFText);
  EXPECT_FALSE(unchanged->IsModified());
  EXPECT_FALSE(unchanged->Save());
}

namespace {

// A method given a line that does not parse (by Set method text, as by its editor) keeps the
// line as it was written, and is refused when it is called: none of it runs, and the error names
// the method and the line.
TEST(MethodTextCommands, AMethodWithALineThatDoesNotParseIsRefusedWhenCalled) {
  DatabaseCommandRunner db(kFirst);
  ASSERT_TRUE(db.IsOpen()) << db.Problems();
  ASSERT_TRUE(db.Define("Compute", "$0:=$1+1"));
  EXPECT_EQ(db.Run("vText:=\"vRan:=1\"+Character(13)+\"$x:=((1+\"+Character(13)+\"vRan:=2\"\r"
                   "Set method text(\"Compute\";vText)\rMethod text(\"Compute\";vBack)"),
            0)
      << db.ParseErrors();
  const std::string back = db.Text("vBack");
  EXPECT_EQ(back.substr(back.find('\r') + 1), "vRan:=1\r$x:=((1+\rvRan:=2") << back;
  testing::internal::CaptureStdout();
  db.Run("vRan:=0\rvResult:=Compute(1)\rvRan:=9");
  const std::string said = testing::internal::GetCapturedStdout();
  EXPECT_NE(said.find("The method holds a line that does not read: it cannot run. (line 2 of \"Compute\": $x:=((1+)"),
            std::string::npos)
      << said;
  EXPECT_EQ(db.Number("vRan"), 0) << "a line of the refused method, or of its caller after it, ran";
}

}  // namespace
