// A selection printed through a form's areas: the page header on every page, the break areas
// with their subtotals after each group and the total after the last, the footer at the page's
// bottom, pages ejected when full and the print record's last page ending the run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "database/VDBQzTableProxy.h"
#include "database/VDBTableContext.h"
#include "design/VCurrentForm.h"
#include "forms/VFormList.h"
#include "forms/VPrintingFormContext.h"
#include "forms/input/tests/FormSessionFixture.h"
#include "language/interpreter/CommandCall.h"
#include "language/interpreter/calcblock.h"
#include "reports/PrintFormRecords.h"
#include "reports/tests/PdfTextOutput.h"
#include "reports/VPrintingAccumulateContext.h"
#include "reports/VQzPrintManager.h"

using namespace nexa;

namespace {

const char* kGroupsStructure = R"(<base name="Groups" uuid="5A1E0C0DE0000000000000000000F1F7">
  <table name="Person"><field name="name" type="10" limiting_length="40"/><field name="city" type="10" limiting_length="40"/>
    <field name="age" type="4"/></table>
</base>)";
// Rows of 20 under a header of 20; a group's break area, the total's, and a footer of 20.
const char* kGroupsForm = R"j({"name": "Groups", "width": 300,
  "bands": {"header": 20, "detail": 40, "break": [60, 80], "footer": 100},
  "events": ["printingBreak", "printingFooter"],
  "pages": [{"objects": [
    {"class": "text", "name": "tTitle", "rect": [2, 5, 18, 200], "text": "People by city"},
    {"class": "field", "name": "fCity", "rect": [22, 5, 38, 90], "field": "city"},
    {"class": "field", "name": "fName", "rect": [22, 95, 38, 190], "field": "name"},
    {"class": "field", "name": "fAge", "rect": [22, 200, 38, 280], "field": "age"},
    {"class": "text", "name": "tSub", "rect": [42, 5, 58, 90], "text": "Subtotal"},
    {"class": "variable", "name": "vSub", "rect": [42, 200, 58, 280], "variable": "vSub", "type": "real"},
    {"class": "text", "name": "tTotal", "rect": [62, 5, 78, 90], "text": "Total"},
    {"class": "variable", "name": "vTotal", "rect": [62, 200, 78, 280], "variable": "vTotal", "type": "real"},
    {"class": "variable", "name": "vFoot", "rect": [82, 5, 98, 200], "variable": "vFoot", "type": "alpha"}]}]})j";
// One record's long text, whose height follows it when printed, between two short texts.
const char* kNotesForm = R"j({"name": "Notes", "width": 300,
  "bands": {"header": 20, "detail": 80, "break": 80, "footer": 100},
  "pages": [{"objects": [
    {"class": "text", "name": "tTitle", "rect": [2, 5, 18, 200], "text": "Notes"},
    {"class": "text", "name": "tBefore", "rect": [22, 5, 38, 200], "text": "Before the notes"},
    {"class": "variable", "name": "vNotes", "rect": [40, 5, 58, 290], "variable": "vNotes", "type": "text",
     "printFrame": "variable"},
    {"class": "text", "name": "tAfter", "rect": [60, 5, 76, 200], "text": "After the notes"},
    {"class": "text", "name": "tFooter", "rect": [82, 5, 98, 200], "text": "Notes footer"}]}]})j";
// Its footer band is taller than any page: nothing fits above it.
const char* kTallFooterForm = R"j({"name": "TallFooter", "width": 300,
  "bands": {"header": 20, "detail": 80, "break": 80, "footer": 5000},
  "pages": [{"objects": [
    {"class": "text", "name": "tRow", "rect": [22, 5, 38, 200], "text": "Row"}]}]})j";
const char* kGroupsMethod =
    "Case of\r"
    ": (Form event code=On printing break)\r"
    "  If (vProbe=1)\r    vSub:=Subtotal([Person]name)\r  End if\r"
    "  If (Break level=1)\r    vSub:=Subtotal([Person]age)\r  Else\r    vTotal:=Subtotal([Person]age)\r  End if\r"
    ": (Form event code=On printing footer)\r"
    "  vFoot:=\"Footer \"+String(vPages+1)\r  vPages:=vPages+1\r"
    "End case";

std::string PdfText(const std::string& path) { return PdfTextOutput(path); }

// Per row of the page rendered at 72 dpi (a pixel a point), the dark pixels from x0 to x1.
std::vector<sLONG> InkRows(const std::string& path, sLONG page, sLONG x0, sLONG x1) {
  const std::string base = path + "-ink";
  const std::string command = "pdftoppm -r 72 -gray -singlefile -f " + std::to_string(page) + " -l " +
                              std::to_string(page) + " '" + path + "' '" + base + "' 2>/dev/null";
  std::vector<sLONG> rows;
  if (std::system(command.c_str()) != 0) return rows;
  std::ifstream in(base + ".pgm", std::ios::binary);
  std::string magic;
  sLONG width = 0, height = 0, depth = 0;
  in >> magic >> width >> height >> depth;
  in.get();
  if (magic != "P5" || width <= x1 || depth != 255) return rows;
  std::vector<unsigned char> pixels(size_t(width) * size_t(height));
  in.read(reinterpret_cast<char*>(pixels.data()), std::streamsize(pixels.size()));
  rows.assign(size_t(height), 0);
  for (sLONG y = 0; y < height; ++y)
    for (sLONG x = x0; x <= x1; ++x) rows[size_t(y)] += pixels[size_t(y) * size_t(width) + size_t(x)] < 160 ? 1 : 0;
  std::filesystem::remove(base + ".pgm");
  return rows;
}

// The lines that hold a word, in order.
std::vector<std::string> LinesWith(const std::string& text, const std::string& word) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    if (line.find(word) != std::string::npos) lines.push_back(line);
    at = end + 1;
  }
  return lines;
}

class FormPrinting : public FormSessionTest {
 protected:
  void SetUp() override {
    OpenSession(kGroupsStructure,
                {{"tables/Person/forms/Groups.json", kGroupsForm},
                 {"tables/Person/forms/Groups.txt", kGroupsMethod},
                 {"tables/Person/forms/Notes.json", kNotesForm},
                 {"tables/Person/forms/TallFooter.json", kTallFooterForm}});
    manager = VQzPrintManager::Get();
    folder = std::filesystem::path(db->Folder()) / "printed";
    std::filesystem::create_directories(folder);
    WritePageSetup(VQzPrintManager::GetPrintRecord(), QzPageSetup());
    person = db->Table(db->TableNumber("Person"));
    ASSERT_EQ(db->Run("vProbe:=0"), 0);
  }
  void TearDown() override {
    manager->AbortPrinting();
    manager->SetDestinationPath(std::string());
    vuzorere::PrWriteWord(VQzPrintManager::GetPrintRecord(), vuzorere::kPrLastPage, 0);
    CloseSession();
  }
  // Three cities of ten people, ages 1 to 30, made out of order.
  void AddPeople() {
    ASSERT_EQ(db->Run("$cities:=\"NiceLyonBrst\"\r"
                      "For ($i;30;1;-1)\r  Create record([Person])\r  [Person]name:=\"P\"+String($i;\"00\")\r"
                      "  [Person]city:=Substring($cities;(($i-1)%3)*4+1;4)\r  [Person]age:=$i\r"
                      "  Save record([Person])\rEnd for\rAll records([Person])"),
              0);
  }
  std::string Print(const char* name, const std::string& before, const char* form = "Groups") {
    const std::string path = (folder / name).string();
    manager->SetDestinationPath(path);
    EXPECT_EQ(db->Run("vPages:=0\rvFoot:=\"\"\r" + before + "\rSet output form([Person];\"" + form +
                      "\")\rPrint selection([Person];*)\rvOK:=OK"),
              0);
    return path;
  }

  VQzPrintManager* manager = nullptr;
  std::filesystem::path folder;
  VDBTableContext* person = nullptr;
};

}  // namespace

TEST_F(FormPrinting, EachGroupEndsWithItsSubtotalAndTheLastPageWithTheTotal) {
  AddPeople();
  const std::string path =
      Print("groups.pdf", "Order by([Person];[Person]city;>;[Person]name;>)\rAccumulate([Person]age)\rBreak processing(1)");
  EXPECT_EQ(manager->GetLastDocumentPath(), path);
  const std::string text = PdfText(path);
  ASSERT_FALSE(text.empty());
  // Brst holds the people 3, 6... 30 (sum 165), Lyon 2, 5... 29 (155), Nice 1, 4... 28 (145).
  const std::vector<std::string> subtotals = LinesWith(text, "Subtotal");
  ASSERT_EQ(subtotals.size(), 3u) << text;
  EXPECT_NE(subtotals[0].find("165"), std::string::npos) << subtotals[0];
  EXPECT_NE(subtotals[1].find("155"), std::string::npos) << subtotals[1];
  EXPECT_NE(subtotals[2].find("145"), std::string::npos) << subtotals[2];
  // Each subtotal comes right after its group's last record, the total after everything.
  const size_t brst = text.find("Subtotal"), lastBrst = text.find("P30");
  EXPECT_LT(lastBrst, brst);
  EXPECT_LT(brst, text.find("Lyon"));
  const std::vector<std::string> totals = LinesWith(text, "Total");
  ASSERT_EQ(totals.size(), 1u);
  EXPECT_NE(totals[0].find("465"), std::string::npos) << totals[0];
  EXPECT_GT(text.find("Total"), text.find("Subtotal", text.find("Nice")));
  // One page on A4; its header once, its footer once.
  EXPECT_EQ(manager->GetLastDocumentPageCount(), 1);
  EXPECT_EQ(LinesWith(text, "People by city").size(), 1u);
  EXPECT_EQ(LinesWith(text, "Footer 1").size(), 1u);
  // The run's items are gone: the next print accumulates nothing until declared again.
  EXPECT_TRUE(GetPrintingAccumulateContext(true)->GetTotals().empty());
}

// Compiled code's order by fields written alone (each its field entry, a direction after it)
// gives field lines, as interpreted: the print breaks on the first.
TEST_F(FormPrinting, ACompiledOrderByFieldsAloneBreaksAsTheInterpretedOne) {
  AddPeople();
  const sWORD table = sWORD(db->TableNumber("Person"));
  auto reference = [table](sWORD field) {
    std::vector<uint8_t> entry(kReferenceBlockSize, 0);
    entry[0] = 3;
    std::memcpy(&entry[2], &field, 2);
    std::memcpy(&entry[4], &table, 2);
    return entry;
  };
  std::vector<uint8_t> person = reference(0), name = reference(1), city = reference(2),
                       greater(kReferenceBlockSize, 0);
  greater[2] = 5;
  void* parameters[] = {person.data(), city.data(), greater.data(), name.data(), greater.data()};
  calcblock block(db->LanguageContext(), nullptr);
  ValueCell result{VT_UNDEFINED, 0, {}};
  CommandCall call;
  call.block = &block;
  call.result = &result;
  call.command = 300;
  call.parameters = parameters;
  call.parameterCount = 5;
  EXPECT_EQ(ExecuteCommand(call), 0);
  const std::string text = PdfText(Print("compiled.pdf", "Accumulate([Person]age)\rBreak processing(1)"));
  const std::vector<std::string> subtotals = LinesWith(text, "Subtotal");
  ASSERT_EQ(subtotals.size(), 3u) << text;
  EXPECT_NE(subtotals[0].find("165"), std::string::npos) << subtotals[0];
  EXPECT_NE(subtotals[2].find("145"), std::string::npos) << subtotals[2];
}

TEST_F(FormPrinting, FullPagesGetTheirHeaderAndFooterAndTheLastPageOfTheRecordEndsTheRun) {
  AddPeople();
  // A page of 300 points high holds the header, 12 rows and the footer.
  WritePageSetup(VQzPrintManager::GetPrintRecord(), QzPageSetup{595, 336, false, 100});
  const std::string order = "Order by([Person];[Person]city;>;[Person]name;>)\rAccumulate([Person]age)\rBreak processing(1)";
  std::string path = Print("pages.pdf", order);
  const std::string text = PdfText(path);
  const sLONG pages = manager->GetLastDocumentPageCount();
  EXPECT_GE(pages, 3);
  EXPECT_EQ(sLONG(LinesWith(text, "People by city").size()), pages) << text;
  EXPECT_EQ(LinesWith(text, "Total").size(), 1u);
  for (sLONG page = 1; page <= pages; ++page)
    EXPECT_EQ(LinesWith(text, "Footer " + std::to_string(page)).size(), 1u) << page;
  // With the last page 2 in the print record: two pages, and no total; the pages asked for were
  // printed, so the command answers OK.
  vuzorere::PrWriteWord(VQzPrintManager::GetPrintRecord(), vuzorere::kPrLastPage, 2);
  path = Print("two.pdf", order);
  EXPECT_EQ(manager->GetLastDocumentPath(), path);
  EXPECT_EQ(manager->GetLastDocumentPageCount(), 2);
  EXPECT_TRUE(LinesWith(PdfText(path), "Total").empty());
  EXPECT_EQ(db->Number("vOK"), 1);
  EXPECT_EQ(manager->GetOwner(), 0);
}

// An empty selection printed with break processing has no groups: no subtotal lines, the
// level-0 area (the total of nothing) once.
TEST_F(FormPrinting, AnEmptySelectionPrintsNoGroupsSubtotals) {
  AddPeople();
  const std::string path =
      Print("empty.pdf", "Query([Person];[Person]age;>;100)\rOrder by([Person];[Person]city;>)\rAccumulate([Person]age)\r"
                         "Break processing(1)");
  const std::string text = PdfText(path);
  EXPECT_TRUE(LinesWith(text, "Subtotal").empty()) << text;
  EXPECT_EQ(LinesWith(text, "Total").size(), 1u) << text;
}

TEST_F(FormPrinting, WithoutBreakProcessingTheLastBreakAreaPrintsOnceAfterTheRecords) {
  AddPeople();
  const std::string path = Print("plain.pdf", "Order by([Person];[Person]name;>)");
  const std::string text = PdfText(path);
  // Nothing accumulated: no group areas; the level-0 area once, below the last person.
  EXPECT_TRUE(LinesWith(text, "Subtotal").empty()) << text;
  ASSERT_EQ(LinesWith(text, "Total").size(), 1u);
  EXPECT_GT(text.find("Total"), text.find("P30"));
}

// Labels of nobody make no document: no blank sheet (a selection printed so still shows its
// bands on one page).
TEST_F(FormPrinting, LabelsOfAnEmptySelectionPrintNothing) {
  AddPeople();
  const std::string path = (folder / "no labels.pdf").string();
  manager->SetDestinationPath(path);
  const size_t asked = db->Responder().GetRequests().size();
  EXPECT_EQ(db->Run("Query([Person];[Person]age;>;100)\rSet output form([Person];\"Groups\")\rvOK:=0\r"
                    "Print labels([Person])\rvOK:=OK"),
            0);
  EXPECT_FALSE(std::filesystem::exists(path)) << PdfText(path);
  EXPECT_EQ(db->Number("vOK"), 1);
  EXPECT_EQ(db->Responder().GetRequests().size(), asked);  // no dialog either
  EXPECT_EQ(manager->GetOwner(), 0);
  // The same labels of one person print.
  EXPECT_EQ(db->Run("Query([Person];[Person]age;=;7)\rPrint labels([Person];*)"), 0);
  EXPECT_NE(PdfText(path).find("P07"), std::string::npos);
}

// A label print that fails is an error of the command, told with its reason; one that has
// nothing to print is none.
TEST_F(FormPrinting, ALabelPrintThatFailsIsAnError) {
  AddPeople();
  const std::string junk = (folder / "junk.qlb").string();
  std::ofstream(junk, std::ios::binary) << "not a label document at all";
  db->SetText("vJunk", junk);
  manager->SetDestinationPath((folder / "labels.pdf").string());
  EXPECT_EQ(db->Run("All records([Person])\rvOK:=1\rPrint labels([Person];vJunk;*)\rvOK:=OK"), -1);
  EXPECT_EQ(db->Number("vOK"), 0);
  EXPECT_FALSE(std::filesystem::exists(folder / "labels.pdf"));
}

TEST_F(FormPrinting, BreakCommandsOutsideAPrintAreRefused) {
  // Subtotal and Break level need a print that runs.
  EXPECT_EQ(db->Run("$x:=Subtotal([Person]age)"), 1007);
  EXPECT_EQ(db->Run("$x:=Break level"), 1004);
  EXPECT_EQ(db->Run("Accumulate($i)\rBreak processing(2;1)"), 0);
  VPrintingAccumulateContext* totals = GetPrintingAccumulateContext(true);
  EXPECT_EQ(totals->GetLevels(), 2);
  EXPECT_EQ(totals->GetPageBreakLevel(), 1);
  EXPECT_EQ(totals->GetTotals().size(), 5u);
}

// While a report prints, Subtotal of a field that is not numeric is refused; the session is given back.
TEST_F(FormPrinting, ASubtotalOfATextFieldIsRefused) {
  AddPeople();
  manager->SetDestinationPath((folder / "probe.pdf").string());
  EXPECT_EQ(db->Run("vPages:=0\rvProbe:=1\rOrder by([Person];[Person]city;>)\rAccumulate([Person]age)\rBreak processing(1)\r"
                    "Set output form([Person];\"Groups\")\rPrint selection([Person];*)\rvProbe:=0"),
            28);
  db->SetNumber("vProbe", 0);
  EXPECT_EQ(manager->GetOwner(), 0);
}

TEST_F(FormPrinting, ATextTallerThanThePageGoesOnTheNextPagesBetweenWholeLines) {
  AddPeople();
  // Lines without descenders, and lines whose letters reach to the bottom of their line: a
  // page's last line cut short leaves the rest of it at the top of the next page.
  for (const std::string word : {"Line ", "Gap jig "}) {
    SCOPED_TRACE(word);
    const std::string path = Print("notes.pdf",
                                   "Query([Person];[Person]age;=;7)\rvNotes:=\"\"\r"
                                   "For ($i;1;120)\r  vNotes:=vNotes+\"" + word + "\"+String($i)+Character(13)\rEnd for",
                                   "Notes");
    const std::string text = PdfText(path);
    const sLONG pages = manager->GetLastDocumentPageCount();
    EXPECT_GE(pages, 2) << text;
    // Every line once, none cut in two halves on two pages: the rows of ink of the text column,
    // page by page, make one run a line of text, each as high as the others.
    std::vector<sLONG> runs;
    for (sLONG page = 1; page <= pages; ++page) {
      const std::vector<sLONG> ink = InkRows(path, page, 24, 120);
      for (size_t y = 0; y < ink.size();) {
        if (ink[y] == 0) {
          ++y;
          continue;
        }
        size_t end = y;
        while (end < ink.size() && ink[end] > 0) ++end;
        runs.push_back(sLONG(end - y));
        y = end;
      }
    }
    // The lines, the title and footer of each page, the texts before and after.
    EXPECT_EQ(sLONG(runs.size()), 120 + 2 * pages + 2);
    ASSERT_FALSE(runs.empty());
    EXPECT_LE(*std::max_element(runs.begin(), runs.end()) - *std::min_element(runs.begin(), runs.end()), 3);
    // Each line on one page only.
    std::vector<int> seen(121, 0);
    for (std::string line : LinesWith(text, word)) {
      line.erase(0, line.find_first_not_of(' '));
      line.erase(line.find_last_not_of(' ') + 1);
      const int i = std::atoi(line.c_str() + word.size());
      if (line == word + std::to_string(i) && i >= 1 && i <= 120) ++seen[size_t(i)];
    }
    for (int i = 1; i <= 120; ++i) EXPECT_EQ(seen[size_t(i)], 1) << i;
    // The objects below the text follow it, after its last line; the header and footer on every page.
    EXPECT_GT(text.find("After the notes"), text.find(word + "120"));
    EXPECT_LT(text.find("Before the notes"), text.find(word + "1"));
    EXPECT_EQ(sLONG(LinesWith(text, "Notes footer").size()), pages);
    EXPECT_EQ(sLONG(LinesWith(text, "Notes").size()), 2 * pages);  // the title and the footer
  }
}

TEST_F(FormPrinting, AFormWhoseAreasBelowFillThePageEndsInsteadOfEjectingPagesForEver) {
  AddPeople();
  Print("tall.pdf", "ALL RECORDS([Person])", "TallFooter");
  EXPECT_LE(manager->GetLastDocumentPageCount(), 2);
}
