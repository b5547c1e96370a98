// A method on paper: its pages for the lines that fit under the margins and the header, printed
// to a PDF file through the legacy print session (pages counted by pdfinfo, the header read back
// by pdftotext, the nesting guides probed on the drawn page).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <regex>
#include <utility>
#include <string>
#include <vector>

#include "design/MethodEditorPreferences.h"
#include "platform/components/CodeEditorDocument.h"
#include "design/methodeditor/MethodEditorPrinting.h"
#include "design/methodeditor/VLegacyLanguageSyntax.h"
#include "design/tests/ParserTestSupport.h"
#include "legacy/toolbox/core/VMemoryMgr.h"
#include "legacy/toolbox/engine/VEngine.h"
#include "legacy/toolbox/graphics/VGraphics.h"
#include "legacy/toolbox/printing/VPrintSession.h"
#include "legacy/toolbox/strings/VUniString.h"

using namespace nexa;

namespace {

// The engine's side of the print job: always granted.
int32_t GrantingEntry(int16_t selector, QzHostCallBlockUni* block) {
  if (selector == -556) block->legacy.longValue = int32_t(oldbox::kPrintJobMark);
  return 0;
}

std::string Shell(const std::string& command) {
  std::string out;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    ::pclose(pipe);
  }
  return out;
}

// A page drawn at 96 dpi in grey levels.
struct GreyPage {
  int width = 0, height = 0;
  std::vector<uint8_t> grey;
  int At(int x, int y) const { return grey[size_t(y) * size_t(width) + size_t(x)]; }
};

class MethodEditorPrinting : public ::testing::Test {
 protected:
  void SetUp() override {
    SetUpParserTests();
    // The toolbox's paths and texts live in its handles.
    if (!oldbox::VMemoryMgr::Get()) {
      oldbox::VMemoryMgr::Install(&fMemory);
      fMemoryInstalled = true;
    }
    oldbox::InitGraphics();
    fEntryBefore = oldbox::VEngine::GetEntryPoint();
    oldbox::VEngine::SetEntryPoint(GrantingEntry);
    std::string pattern = (std::filesystem::temp_directory_path() / "qzmethodprintXXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    fFolder = pattern;
  }
  void TearDown() override {
    SetMethodPrintHeaderHeight(50);
    oldbox::VEngine::SetEntryPoint(fEntryBefore);
    oldbox::ShutdownGraphics();
    if (fMemoryInstalled) oldbox::VMemoryMgr::Install(nullptr);
    std::filesystem::remove_all(fFolder);
  }
  std::unique_ptr<CodeEditorDocument> Open(const std::string& text) {
    auto document = std::make_unique<CodeEditorDocument>(
        new VLegacyLanguageSyntaxParams(nullptr, nullptr, 0, 0, &TestDatabase()));
    document->SetText(VString(text.c_str()));
    fSyntax.AttachDocument(*document);
    fSyntax.ColorizeAll(*document);
    return document;
  }
  // An A4 page whose margins leave 19.7 cm of height (744 pixels): 45 lines of 16 under a
  // header, 46 without.
  static void FortyFiveLines(oldbox::VPrintSession_Root& session) { session.SetMargins(1000, 5000, 1000, 5000); }
  MethodPrintSettings Settings() const {
    MethodPrintSettings settings;
    settings.documentName = VString("Greet");
    settings.fontName = VString("Courier New");
    settings.fontSize = 12;
    settings.lineHeight = 16;
    settings.ascent = 12;
    settings.indentWidth = 20;
    return settings;
  }
  std::string PrintToFile(const CodeEditorDocument& document, const char* name) {
    const std::string file = (fFolder / name).string();
    oldbox::VPrintSession session;
    EXPECT_TRUE(PrintTo(session, document, file, Settings()));
    EXPECT_EQ(session.GetUseCount(), 0) << "the print job is given back";
    return file;
  }
  bool PrintTo(oldbox::VPrintSession& session, const CodeEditorDocument& document, const std::string& file,
               const MethodPrintSettings& settings) {
    FortyFiveLines(session);
    oldbox::VStr<1024> path;
    const VString wide(file.c_str());
    path.AppendUnits(wide.View().data(), wide.GetLength());
    session.SetOutput(2, path);
    return PrintMethod(session, document, settings, false);
  }
  // The left and right of the word's last box on the first page, in points.
  std::pair<double, double> WordSpan(const std::string& file, const std::string& word) {
    const std::string html = Shell("pdftotext -bbox -f 1 -l 1 '" + file + "' -");
    const size_t at = html.rfind(">" + word + "</word>");
    if (at == std::string::npos) return {-1, -1};
    const size_t left = html.rfind("xMin=\"", at), right = html.rfind("xMax=\"", at);
    if (left == std::string::npos || right == std::string::npos) return {-1, -1};
    return {std::atof(html.c_str() + left + 6), std::atof(html.c_str() + right + 6)};
  }
  // Where the word's box begins on the first page, in points from the top.
  double WordTop(const std::string& file, const std::string& word) {
    const std::string html = Shell("pdftotext -bbox -f 1 -l 1 '" + file + "' -");
    const size_t at = html.find(">" + word + "</word>");
    if (at == std::string::npos) return -1;
    const size_t y = html.rfind("yMin=\"", at);
    return y == std::string::npos ? -1 : std::atof(html.c_str() + y + 6);
  }
  GreyPage Draw(const std::string& file, int page, int dpi = 96) {
    const std::string stem = (fFolder / ("page" + std::to_string(page))).string();
    Shell("pdftoppm -r " + std::to_string(dpi) + " -f " + std::to_string(page) + " -l " + std::to_string(page) + " -gray -singlefile '" + file +
        "' '" + stem + "'");
    GreyPage out;
    FILE* f = std::fopen((stem + ".pgm").c_str(), "rb");
    if (!f) return out;
    int max = 0;
    if (std::fscanf(f, "P5 %d %d %d", &out.width, &out.height, &max) == 3) {
      std::fgetc(f);
      out.grey.resize(size_t(out.width) * size_t(out.height));
      if (std::fread(out.grey.data(), 1, out.grey.size(), f) != out.grey.size()) out.grey.clear();
    }
    std::fclose(f);
    return out;
  }

  MethodEditorPreferences fSettings;
  VLegacyLanguageSyntax fSyntax{&fSettings};
  oldbox::EngineEntryPointProc fEntryBefore = nullptr;
  oldbox::VMemoryMgr_Mac fMemory;
  bool fMemoryInstalled = false;
  std::filesystem::path fFolder;
};

std::string Lines(int count) {
  std::string text;
  for (int i = 1; i <= count; ++i) text += (i > 1 ? "\r" : "") + ("$i:=" + std::to_string(i));
  return text;
}

TEST_F(MethodEditorPrinting, ThePagesAreTheLinesThatFitUnderTheMarginsAndTheHeader) {
  oldbox::VPrintSession session;
  FortyFiveLines(session);
  EXPECT_NEAR(MethodPrintPixels(19700), 744.57, 0.01);
  const struct {
    nexa::sWORD header;
    sLONG lineHeight, lines, pages;
  } cases[] = {
      {50, 16, 100, 3}, {50, 16, 45, 1}, {50, 16, 46, 2}, {50, 16, 0, 0},  // 45 a page under a header
      {0, 16, 46, 1},   {0, 16, 47, 2},                                    // 46 without
      {50, 0, 10, 0},   {50, 800, 10, 0},                                  // no line fits
  };
  for (const auto& c : cases) {
    SetMethodPrintHeaderHeight(c.header);
    EXPECT_EQ(ComputeMethodPageCount(session, c.lineHeight, c.lines), c.pages)
        << c.header << " " << c.lineHeight << " " << c.lines;
  }
  // Nothing to print on pages where no line fits: refused before the printer is used.
  SetMethodPrintHeaderHeight(50);
  session.SetMargins(1000, 15000, 1000, 14700);
  EXPECT_EQ(ComputeMethodPageCount(session, 16, 10), 0);
  auto document = Open(Lines(10));
  EXPECT_FALSE(PrintMethod(session, *document, Settings(), false));
  EXPECT_EQ(session.GetUseCount(), 0);
}

TEST_F(MethodEditorPrinting, AHundredLinesPrintOnThreePagesUnderHeaders) {
  auto document = Open(Lines(100));
  const std::string file = PrintToFile(*document, "hundred.pdf");
  const std::string info = Shell("pdfinfo '" + file + "'");
  const size_t pages = info.find("Pages:");
  ASSERT_NE(pages, std::string::npos) << info;
  EXPECT_EQ(std::atoi(info.c_str() + pages + 6), 3) << info;
  // Page 2 has lines 46 to 90 and its number; page 3 the rest.
  const std::string second = Shell("pdftotext -f 2 -l 2 '" + file + "' -");
  EXPECT_NE(second.find("Greet"), std::string::npos) << second;
  EXPECT_NE(second.find("$i:=46"), std::string::npos) << second;
  EXPECT_NE(second.find("$i:=90"), std::string::npos) << second;
  EXPECT_EQ(second.find("$i:=91"), std::string::npos) << second;
  const std::string third = Shell("pdftotext -f 3 -l 3 '" + file + "' -");
  EXPECT_NE(third.find("$i:=100"), std::string::npos) << third;
  // The number stands alone at the right of the header line, which comes first.
  const std::string header = Shell("pdftotext -layout -f 3 -l 3 '" + file + "' - | head -n 1");
  EXPECT_TRUE(std::regex_search(header, std::regex("\\s3\\s*$"))) << header;
  const std::string secondHeader = Shell("pdftotext -layout -f 2 -l 2 '" + file + "' - | head -n 1");
  EXPECT_TRUE(std::regex_search(secondHeader, std::regex("\\s2\\s*$"))) << secondHeader;
}

TEST_F(MethodEditorPrinting, WithoutAHeaderHeightTheTextStartsAtTheTopMargin) {
  auto document = Open(Lines(46));
  SetMethodPrintHeaderHeight(0);
  const std::string bare = PrintToFile(*document, "bare.pdf");
  const std::string text = Shell("pdftotext '" + bare + "' -");
  EXPECT_EQ(text.find("Greet"), std::string::npos) << text;
  EXPECT_NE(text.find("$i:=46"), std::string::npos) << "46 lines on one page without the header";
  SetMethodPrintHeaderHeight(50);
  const std::string headed = PrintToFile(*document, "headed.pdf");
  // The header's rule runs under the header to the right margin (top 188 + 16 + 2, right 755);
  // the first line stands there when there is no header.
  const GreyPage withHeader = Draw(headed, 1), without = Draw(bare, 1);
  ASSERT_FALSE(withHeader.grey.empty());
  ASSERT_FALSE(without.grey.empty());
  int darkest = 255, darkestBare = 255;
  for (int y = 204; y <= 208; ++y) {
    darkest = std::min(darkest, withHeader.At(740, y));
    darkestBare = std::min(darkestBare, without.At(740, y));
  }
  EXPECT_LT(darkest, 100);
  EXPECT_GT(darkestBare, 240);
  // The first line: at the top margin (188 pixels, 141 points) without a header, a header's
  // height (16 + 5 pixels) lower with one.
  const double top = WordTop(bare, "$i:=1"), below = WordTop(headed, "$i:=1");
  EXPECT_NEAR(top, 141, 3);
  EXPECT_NEAR(below - top, 21 * 0.75, 0.5);
}

TEST_F(MethodEditorPrinting, ALineThreeLevelsDeepHasGuidesInTwoGreys) {
  auto document = Open("If (True)\rIf (True)\rIf (True)\r$a:=1\rEnd if\rEnd if\rEnd if");
  fSyntax.ComputeFolding(*document);
  ASSERT_EQ(document->GetLine(3).level, 3);
  SetMethodPrintHeaderHeight(0);
  // Drawn at 192 dpi, where a guide (a pixel wide at 96) covers two whole pixels.
  const GreyPage page = Draw(PrintToFile(*document, "guides.pdf"), 1, 192);
  ASSERT_FALSE(page.grey.empty());
  // Line 4 is at 188 + 3 x 16; its guides at 37 + 10 + 10 and every 20 pixels on.
  const int middle = 2 * (188 + 3 * 16 + 8);
  std::vector<int> greys;
  for (int x : {57, 77, 97}) greys.push_back(page.At(2 * x, middle));
  EXPECT_EQ(greys, (std::vector<int>{220, 180, 220}));
  EXPECT_EQ(page.At(2 * 67, middle), 255) << "nothing between the guides";
  EXPECT_EQ(page.At(2 * 57, 2 * (188 + 16 + 8)), 220) << "the line above has two";
  EXPECT_EQ(page.At(2 * 97, 2 * (188 + 16 + 8)), 255);
}

}  // namespace

// The method's name stands centred between the margins; one too long for that starts after the
// date and ends before the page number.
TEST_F(MethodEditorPrinting, TheNameInTheHeaderIsCentredAndClearOfThePageNumber) {
  auto document = Open(Lines(3));
  const struct {
    const char* name;
    bool centred;
  } cases[] = {
      {"GreetTheGuestsAtTheDoor", true},
      {"GreetTheGuestsAtTheDoorAndShowThemTheWayToTheHall", false},
  };
  for (const auto& c : cases) {
    MethodPrintSettings settings = Settings();
    settings.documentName = VString(c.name);
    const std::string file = (fFolder / (std::string(c.name) + ".pdf")).string();
    oldbox::VPrintSession session;
    ASSERT_TRUE(PrintTo(session, *document, file, settings));
    // The date ends with its year.
    const std::time_t clock = std::time(nullptr);
    std::tm local{};
    localtime_r(&clock, &local);
    const auto name = WordSpan(file, c.name), number = WordSpan(file, "1"),
               year = WordSpan(file, std::to_string(local.tm_year + 1900));
    ASSERT_GE(name.first, 0) << c.name;
    ASSERT_GE(number.first, 0) << c.name;
    // The page is 595.2 points wide, its side margins alike.
    if (c.centred) {
      EXPECT_NEAR((name.first + name.second) / 2, 595.2 / 2, 4) << c.name;
    }
    ASSERT_GE(year.second, 0) << c.name;
    EXPECT_GT(name.first, year.second) << c.name;
    EXPECT_LT(name.second, number.first) << c.name;
  }
}

// A first page chosen past the last prints nothing, and the print says so.
TEST_F(MethodEditorPrinting, AFirstPagePastTheLastPrintsNothing) {
  auto document = Open(Lines(100));
  const std::string file = (fFolder / "none.pdf").string();
  oldbox::VPrintSession session;
  session.SetFirstPage(4);
  EXPECT_FALSE(PrintTo(session, *document, file, Settings()));
  EXPECT_EQ(session.GetUseCount(), 0) << "the print job is given back";
  EXPECT_FALSE(std::filesystem::exists(file));
}
