#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "xml/XSLTCommands.h"

namespace fs = std::filesystem;

namespace {

class XSLTCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fFolder = fs::temp_directory_path() / ("qz-xslt-" + std::to_string(::getpid()));
    fs::create_directories(fFolder);
  }
  void TearDown() override { fs::remove_all(fFolder); }
  fs::path Write(const char* name, const std::string& text) {
    std::ofstream(fFolder / name) << text;
    return fFolder / name;
  }
  fs::path fFolder;
};

const char* const kSheet =
    "<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>"
    "<xsl:output method='text'/>"
    "<xsl:template match='/'><xsl:for-each select='list/item'><xsl:value-of select='@n'/>;</xsl:for-each>"
    "</xsl:template></xsl:stylesheet>";

}  // namespace

TEST_F(XSLTCommandsTest, TransformsWithAStylesheetFile) {
  std::string out;
  ASSERT_EQ(XSLTCommands::TransformBlobWithStylesheet("<list><item n='a'/><item n='b&amp;c'/></list>",
                                                      Write("s.xsl", kSheet), out),
            0);
  EXPECT_EQ(out, "a;b&c;");
}

TEST_F(XSLTCommandsTest, FailuresLeaveNoOutput) {
  struct Case {
    const char* what;
    std::string xml;
    std::string sheet;  // empty: no stylesheet file
  } cases[] = {
      {"missing stylesheet", "<list/>", ""},
      {"XML that is not well formed", "<list><item></list>", kSheet},
      {"stylesheet that is not XML", "<list/>", "no stylesheet here"},
  };
  for (const Case& c : cases) {
    fs::path sheet = c.sheet.empty() ? fFolder / "none.xsl" : Write("c.xsl", c.sheet);
    std::string out = "stale", error;
    EXPECT_NE(XSLTCommands::TransformBlobWithStylesheet(c.xml, sheet, out, &error), 0) << c.what;
    EXPECT_TRUE(out.empty()) << c.what;
    EXPECT_FALSE(error.empty()) << c.what;
  }
}

// A process's transformer compiles a stylesheet once, compiles it again once the file changed,
// passes parameters and keeps the first error.
TEST_F(XSLTCommandsTest, TheProcessTransformerCachesStylesheetsUntilTheirFileChanges) {
  auto xslt = nexa::VRefPtr<XSLTCommands>::Adopt(new XSLTCommands());
  fs::path sheet = Write("p.xsl",
                         "<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>"
                         "<xsl:output method='text'/><xsl:param name='sep' select=\"'-'\"/>"
                         "<xsl:template match='/'><xsl:for-each select='list/item'><xsl:value-of select='@n'/>"
                         "<xsl:value-of select='$sep'/></xsl:for-each></xsl:template></xsl:stylesheet>");
  std::string out;
  ASSERT_EQ(xslt->Transform("<list><item n='a'/><item n='b'/></list>", sheet, out), 0);
  EXPECT_EQ(out, "a-b-");
  EXPECT_EQ(xslt->CountCachedStylesheets(), 1u);
  ASSERT_EQ(xslt->SetParameter("sep", "'+'"), 0);
  ASSERT_EQ(xslt->Transform("<list><item n='c'/></list>", sheet, out), 0);
  EXPECT_EQ(out, "c+");

  // The same size, another text: the modification stamp tells.
  Write("p.xsl", kSheet);
  ASSERT_EQ(xslt->Transform("<list><item n='d'/></list>", sheet, out), 0);
  EXPECT_EQ(out, "d;");
  EXPECT_EQ(xslt->CountCachedStylesheets(), 1u);
  EXPECT_EQ(xslt->ForgetStylesheet(sheet), 0);
  EXPECT_EQ(xslt->CountCachedStylesheets(), 0u);

  EXPECT_NE(xslt->Transform("<list>", sheet, out), 0);
  EXPECT_FALSE(xslt->NoError());
  std::string first = xslt->GetErrorMessage();
  EXPECT_FALSE(first.empty());
  EXPECT_NE(xslt->Transform("<list/>", fFolder / "none.xsl", out), 0);
  EXPECT_EQ(xslt->GetErrorMessage(), first);
  xslt->ClearError();
  EXPECT_TRUE(xslt->NoError());
  EXPECT_TRUE(xslt->GetErrorMessage().empty());
}
