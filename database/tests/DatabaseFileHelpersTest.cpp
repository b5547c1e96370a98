#include <gtest/gtest.h>

#include "database/tests/OpenTestSupport.h"

namespace {

using namespace open_test;

TEST(DatabaseFileHelpers, LogFilesAreNamedAfterTheirFile) {
  TempDir dir;
  EXPECT_EQ(GetDataFileLogFile(2, dir.File("Shop.QZD")), dir.File("Logs/Shop_Compact_Log.xml"));
  EXPECT_TRUE(std::filesystem::is_directory(dir.File("Logs")));
  EXPECT_EQ(GetDataFileLogFile(4, dir.File("Shop.QZD")), dir.File("Logs/DataConversion_Log.log"));
  EXPECT_EQ(GetDataFileLogFile(5, dir.File("Shop.QZD")), "");
}

TEST(DatabaseFileHelpers, RelativeFilePaths) {
  struct Case {
    const char* text;
    const char* path;
  } cases[] = {{":Data:Shop.QZD", "/apps/shop/Data/Shop.QZD"},
               {"\\Data\\Shop.QZD", "/apps/shop/Data/Shop.QZD"},
               {"/elsewhere/Shop.QZD", "/elsewhere/Shop.QZD"},
               {"", ""}};
  for (const Case& c : cases) EXPECT_EQ(ResolveRelativeFilePath("/apps/shop/Shop.QZB", VString(c.text)), c.path) << c.text;
}

TEST(DatabaseFileHelpers, PairedCodes) {
  const std::pair<sLONG, sLONG> cases[] = {{20, 21}, {21, 21}, {22, 23}, {25, 25}, {30, 31}, {33, 33}, {40, 41}, {26, -1}, {0, -1}};
  for (auto [code, odd] : cases) EXPECT_EQ(PairedCodeToOdd(code), odd) << code;
}

TEST(DatabaseFileHelpers, DefinitionWithAnElementThatCannotBeMadeLeavesNoStructure) {
  TempDir dir;
  std::ofstream(dir.File("def.xml")) << "<base><table name=\"Good\"><field name=\"a\" type=\"4\"/></table>"
                                        "<table name=\"Bad-Name\"/></base>";
  std::vector<std::string> problems;
  EXPECT_FALSE(CreateStructureFromDefinition(dir.File("s.QZB"), dir.File("def.xml"), &problems));
  EXPECT_FALSE(problems.empty());
  EXPECT_FALSE(std::filesystem::exists(dir.File("s.QZB")));

  std::ofstream(dir.File("def.xml")) << "<base><table name=\"Good\"><field name=\"a\" type=\"4\"/></table></base>";
  ASSERT_TRUE(CreateStructureFromDefinition(dir.File("s.QZB"), dir.File("def.xml"), &problems));
  EXPECT_EQ(ReadResource(dir.File("s.QZB"), kResType_Parameters, 0), MakeDefaultParameterResource());
  // The data file is remembered with the structure once a database used it.
  VString remembered;
  sLONG kind = 0;
  EXPECT_EQ(ReadRememberedDataFilePath(dir.File("s.QZB"), remembered, &kind), MakeVError(kCOMPONENT_NEXA, 401));
  { StHostDatabase host(Parameters(dir.File("s.QZB"), dir.File("s.QZD"), true).Get()); ASSERT_TRUE(host.database); }
  EXPECT_EQ(ReadRememberedDataFilePath(dir.File("s.QZB"), remembered, &kind), VE_OK);
  // Beside the structure it is recorded relative to it, so that the folder can move.
  EXPECT_EQ(remembered.ToUTF8(), "\\s.QZD");
  EXPECT_EQ(ResolveRelativeFilePath(dir.File("s.QZB"), remembered), dir.File("s.QZD"));
  EXPECT_EQ(kind, 0);
}

}  // namespace
