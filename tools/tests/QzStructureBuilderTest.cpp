#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "database/tests/OpenTestSupport.h"
#include "design/VMethodList.h"
#include "language/interpreter/TokenLine.h"
#include "language/interpreter/VQzTokens.h"
#include "tools/QzStructureBuilder.h"

namespace {

using namespace open_test;
namespace fs = std::filesystem;

void WriteText(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << text;
}

class StructureBuilder : public ::testing::Test {
 protected:
  void SetUp() override {
    source = dir.File("src");
    target = dir.File("Shop.QZB");
    WriteText(fs::path(source) / "structure.xml",
              "<base><table name=\"Customer\"><field name=\"name\" type=\"10\"/></table>"
              "<table name=\"Invoice\"><field name=\"total\" type=\"6\"/></table></base>");
  }

  bool Build(std::vector<std::string>& problems) { return BuildStructure(source, target, problems); }

  TempDir dir;
  std::string source, target;
};

TEST_F(StructureBuilder, StoresTablesMethodsAndDatabaseMethods) {
  WriteText(fs::path(source) / "methods" / "Total.txt", "$0:=1\r\n\r\nALERT(\"é\")\n");
  WriteText(fs::path(source) / "database-methods" / "onExit.txt", "// bye\n");
  WriteText(fs::path(source) / "resources" / "AllResources.xml",
            "<database><ressource type=\"TEXT_0x54584554\" id=\"7\" name=\"note\" little_endian=\"true\" stamp=\"1\"/>"
            "</database>");
  WriteText(fs::path(source) / "resources" / "TEXT_0x54584554" / "7.blob", "hello");
  std::vector<std::string> problems;
  ASSERT_TRUE(Build(problems)) << (problems.empty() ? "" : problems[0]);

  VRefPtr<CDBQzBase> base = storex_test::OpenBase(target, false);
  ASSERT_TRUE(base);
  EXPECT_EQ(base->CountTables(), 2);
  std::vector<uBYTE> text;
  VString name;
  ASSERT_EQ(base->GetResource(nexa::MakeOsType('T', 'E', 'X', 'T'), 7, text, &name), VE_OK);
  EXPECT_EQ(std::string(text.begin(), text.end()), "hello");
  EXPECT_EQ(name.ToUTF8(), "note");

  // The method list names the method; its code keeps each source line as text.
  std::vector<uBYTE> list;
  ASSERT_EQ(base->GetResource(kResType_MethodList, 0, list), VE_OK);
  std::unique_ptr<VMethodList> methods(VMethodList::FromBlock(list));
  ASSERT_TRUE(methods);
  sLONG id = methods->FindIdByName(VString("Total"));
  ASSERT_NE(id, 0);
  std::vector<uBYTE> code;
  ASSERT_EQ(base->GetResource(kResType_MethodCode, id, code), VE_OK);
  sWORD result = 0;
  auto tokens = VRefPtr<VQzTokens>::Adopt(NewTokensFromBlob(code.data(), code.size(), &result));
  ASSERT_EQ(result, 0);
  ASSERT_EQ(tokens->CountLines(), 3);
  const VQzTokens::Line& third = *tokens->GetLine(3);
  EXPECT_EQ(third[16], kTokenUnrecognisedText);
  EXPECT_EQ(third[20], 10);  // ALERT("é") in the legacy character set: 10 bytes
  EXPECT_EQ(std::string(third.begin() + 21, third.begin() + 27), "ALERT(");
  EXPECT_EQ(tokens->GetLine(2)->at(20), 0);  // the empty line

  // onExit is database method 3: 'DBPR' holds its code id as the third little-endian value.
  std::vector<uBYTE> ids;
  ASSERT_EQ(base->GetResource(kResType_DatabaseMethods, 0, ids), VE_OK);
  ASSERT_EQ(ids.size(), 12u);
  sLONG exitID = sLONG(ids[8] | ids[9] << 8 | ids[10] << 16 | ids[11] << 24);
  EXPECT_NE(exitID, 0);
  EXPECT_EQ(ids[0] | ids[4], 0);
  EXPECT_EQ(base->GetResource(kResType_MethodCode, exitID, code), VE_OK);
  base->Close();
}

TEST_F(StructureBuilder, BadSourcesNameTheFileAndLineAndLeaveTheStructureAsItWas) {
  std::vector<std::string> problems;
  ASSERT_TRUE(Build(problems));
  const std::string before = FileBytes(target);
  struct Case {
    const char* file;
    std::string text;
    std::string problem;  // the file's path follows the source folder
  } cases[] = {
      {"methods/Bad.txt", "ok\nstill ok\n\xC3\x28 broken\n", "methods/Bad.txt:3: the text is not UTF-8"},
      {"database-methods/onStartUp.txt", "ALERT(\"x\")\n", "database-methods/onStartUp.txt: \"onStartUp\" is not the name of a database method"},
      {"methods/ThisNameIsFarLongerThanThirtyOneCharacters.txt", "x\n",
       "methods/ThisNameIsFarLongerThanThirtyOneCharacters.txt: a method name has 1 to 31 characters"},
      {"structure.xml", "<base><table name=\"A\"></base>", "structure.xml: "},
      {"structure.xml", "<base><table name=\"Bad-Name\"/></base>", "structure.xml: "},
  };
  const std::string goodDefinition = FileBytes((fs::path(source) / "structure.xml").string());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    fs::path file = fs::path(source) / c.file;
    WriteText(file, c.text);
    problems.clear();
    EXPECT_FALSE(Build(problems));
    ASSERT_FALSE(problems.empty());
    EXPECT_EQ(problems[0].rfind((fs::path(source) / c.problem).string(), 0), 0u) << problems[0];
    EXPECT_EQ(FileBytes(target), before);
    for (const auto& entry : fs::directory_iterator(dir.File("")))
      EXPECT_EQ(entry.path().filename().string().find(".building"), std::string::npos);
    if (std::string(c.file) == "structure.xml")
      WriteText(file, goodDefinition);
    else
      fs::remove(file);
  }
}

TEST_F(StructureBuilder, TwoMethodsOfOneNameAreRefused) {
  WriteText(fs::path(source) / "methods" / "Total.txt", "a\n");
  WriteText(fs::path(source) / "methods" / "TOTAL.txt", "b\n");
  std::vector<std::string> problems;
  EXPECT_FALSE(Build(problems));
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_NE(problems[0].find("the method name is the name of"), std::string::npos) << problems[0];
  EXPECT_FALSE(fs::exists(target));
}

}  // namespace
