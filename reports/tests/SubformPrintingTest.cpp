// A form that holds a list subform printed: each record's related records listed in the
// subform's frame, as its list form lays them out.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "forms/input/tests/FormSessionFixture.h"
#include "platform/vuzorere/printing/PrintingManager.h"
#include "reports/PrintFormRecords.h"
#include "reports/VQzPrintManager.h"
#include "reports/tests/PdfTextOutput.h"

namespace {

const char* kFamilies = R"(<base name="Families" uuid="5A1E0C0DE0000000000000000000F1A5">
  <table name="Parent"><field name="id" type="4"/><field name="name" type="10" limiting_length="40"/></table>
  <table name="Child"><field name="name" type="10" limiting_length="40"/><field name="parent" type="4"/></table>
  <relation name_Nto1="parent" name_1toN="children" auto_load_Nto1="true">
    <related_field kind="source"><field_ref name="parent"><table_ref name="Child"/></field_ref></related_field>
    <related_field kind="destination"><field_ref name="id"><table_ref name="Parent"/></field_ref></related_field>
  </relation>
</base>)";
// A parent's name above the frame of its children, 100 points tall.
const char* kCard = R"j({"name": "Card", "width": 300,
  "bands": {"header": 0, "detail": 140, "break": 140, "footer": 140},
  "pages": [{"objects": [
    {"class": "field", "name": "fName", "rect": [4, 5, 20, 200], "field": "name"},
    {"class": "subform", "name": "Children", "rect": [30, 5, 130, 290], "table": "Child", "listForm": "Rows"}]}]})j";
const char* kRows = R"j({"name": "Rows", "width": 280,
  "bands": {"header": 0, "detail": 20, "break": 20, "footer": 20},
  "pages": [{"objects": [
    {"class": "field", "name": "fName", "rect": [2, 8, 18, 200], "field": "name", "enterable": false}]}]})j";

class SubformPrinting : public FormSessionTest {
 protected:
  void SetUp() override {
    OpenSession(kFamilies, {{"tables/Parent/forms/Card.json", kCard}, {"tables/Child/forms/Rows.json", kRows}});
    folder = std::filesystem::path(db->Folder()) / "printed";
    std::filesystem::create_directories(folder);
    ASSERT_EQ(db->Run("For ($p;1;2)\r  Create record([Parent])\r  [Parent]id:=$p\r  [Parent]name:=\"Parent\"+String($p)\r"
                      "  Save record([Parent])\r  For ($c;1;3)\r    Create record([Child])\r    [Child]parent:=$p\r"
                      "    [Child]name:=\"Kid\"+String($p)+String($c)\r    Save record([Child])\r  End for\rEnd for\r"
                      "All records([Parent])\rOrder by([Parent];[Parent]id;>)\rSet output form([Parent];\"Card\")"),
              0);
  }
  void TearDown() override {
    VQzPrintManager::Get()->AbortPrinting();
    VQzPrintManager::Get()->SetDestinationPath(std::string());
    CloseSession();
  }
  std::filesystem::path folder;
};

// Each parent's children in its frame, below its name and above the next parent, whether the
// selection or the current record is printed.
TEST_F(SubformPrinting, EachRecordListsItsRelatedRecordsInTheSubform) {
  const struct {
    const char* command;
    std::vector<std::string> order;
    const char* absent;
  } cases[] = {
      {"Print selection([Parent];*)", {"Parent1", "Kid11", "Kid12", "Kid13", "Parent2", "Kid21", "Kid22", "Kid23"}, "Kid3"},
      {"Go to selected record([Parent];2)\rPrint current record([Parent];*)", {"Parent2", "Kid21", "Kid22", "Kid23"}, "Kid1"},
      {"Go to selected record([Parent];1)\rOpen print job\rvHeight:=Print form([Parent];\"Card\")\rClose print job",
       {"Parent1", "Kid11", "Kid12", "Kid13"}, "Kid2"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    const std::string path = (folder / "families.pdf").string();
    std::filesystem::remove(path);
    VQzPrintManager::Get()->SetDestinationPath(path);
    ASSERT_EQ(db->Run(std::string(c.command) + "\rvOK:=OK"), 0);
    EXPECT_EQ(db->Number("vOK"), 1);
    const std::string text = PdfTextOutput(path, "-raw");
    if (text.empty()) GTEST_SKIP() << "pdftotext cannot read " << path;
    size_t at = 0;
    for (const std::string& word : c.order) {
      const size_t found = text.find(word, at);
      ASSERT_NE(found, std::string::npos) << word << " after " << at << " in\n" << text;
      at = found + word.size();
    }
    EXPECT_EQ(text.find(c.absent), std::string::npos) << text;
  }
}

}  // namespace
