#include "platform/tagwork/VLocalizationManager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace nexa;

namespace {

const std::string kResources = QZ_SOURCE_DIR "/app/Resources";

class TempFile {
 public:
  explicit TempFile(const std::string& text) {
    fPath = std::filesystem::temp_directory_path() /
            ("qz-xliff-" + std::to_string(reinterpret_cast<uintptr_t>(this)) + ".xlf");
    std::ofstream(fPath, std::ios::binary) << text;
  }
  ~TempFile() { std::filesystem::remove(fPath); }
  std::string Path() const { return fPath.string(); }

 private:
  std::filesystem::path fPath;
};

std::string Xliff(const std::string& body) {
  return "<?xml version='1.0' encoding='UTF-8'?>"
         "<xliff version='1.2' xmlns='urn:oasis:names:tc:xliff:document:1.2' xmlns:kx='urn:k'>"
         "<file original='t' source-language='en' datatype='plaintext'><body>" +
         body + "</body></file></xliff>";
}

// A string of a list and what asking for it answers.
struct StringCase {
  sLONG id, index;
  bool found;
  const char* text;
};

}  // namespace

TEST(VLocalizationManager, ShippedKeywordList) {
  auto* localizer = new VLocalizationManager(1033);
  ASSERT_EQ(localizer->LoadDefaultLocalizationFolders(kResources), VE_OK);
  std::vector<VString> keywords;
  ASSERT_TRUE(localizer->LocalizeGroupOfStringsWithAStrSharpID(34, keywords));
  const char* expected[] = {"If", "Else", "End if", "While", "End while", "Case of",
                            ":",  "End case", "For", "End for", "Repeat", "Until"};
  ASSERT_EQ(keywords.size(), std::size(expected));
  for (size_t i = 0; i < keywords.size(); ++i) EXPECT_EQ(keywords[i].ToUTF8(), expected[i]);
  std::vector<VString> themes;
  EXPECT_TRUE(localizer->LocalizeGroupOfStringsWithAStrSharpID(4, themes));
  std::vector<VXLIFFGroup> constants;
  localizer->GetGroupsByRestype("x-QzK#", constants);
  EXPECT_GE(constants.size(), 3u);
  localizer->Release();
}

TEST(VLocalizationManager, ListsKeysAndGroups) {
  TempFile file(Xliff(
      "<group restype='x-STR#' resname='7'>"
      "<trans-unit id='a' resname='1'><source>One</source><target>Un</target></trans-unit>"
      "<trans-unit id='b' resname='2'><source>Two</source><target/></trans-unit>"
      "<trans-unit id='c' resname='3'><source>Three</source><target>Trois</target></trans-unit>"
      "</group>"
      "<group restype='x-other' kx:groupID='5'>"
      "<trans-unit id='k' resname='Greeting' kx:value='1:L'><target>Hello</target></trans-unit>"
      "</group>"));
  auto* localizer = new VLocalizationManager(1033);
  ASSERT_EQ(localizer->LoadFile(file.Path()), VE_OK);
  VString text;
  const StringCase cases[] = {{7, 1, true, "Un"},   {7, 2, false, ""}, {7, 3, true, "Trois"},
               {7, 0, false, ""},    {7, 4, false, ""}, {8, 1, false, ""}};
  for (const StringCase& c : cases) {
    EXPECT_EQ(localizer->LocalizeStringWithSTRSharpCodes({c.id, c.index}, text), c.found)
        << c.id << "." << c.index;
    EXPECT_EQ(text.ToUTF8(), c.text) << c.id << "." << c.index;
  }
  std::vector<VString> list;
  ASSERT_TRUE(localizer->LocalizeGroupOfStringsWithAStrSharpID(7, list));
  EXPECT_EQ(list.size(), 3u);  // an empty entry keeps its place in the group
  EXPECT_TRUE(list[1].IsEmpty());
  EXPECT_TRUE(localizer->LocalizeStringWithKey(VString("Greeting"), text));
  EXPECT_EQ(text.ToUTF8(), "Hello");
  EXPECT_FALSE(localizer->LocalizeStringWithKey(VString("greeting"), text));
  std::vector<VXLIFFGroup> groups;
  localizer->GetGroupsByRestype("x-other", groups);
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_EQ(groups[0].attributes["kx:groupID"].ToUTF8(), "5");
  ASSERT_EQ(groups[0].units.size(), 1u);
  EXPECT_EQ(groups[0].units[0].attributes["kx:value"].ToUTF8(), "1:L");
  localizer->Release();
}

TEST(VLocalizationManager, ListWithGapsAnswersByResname) {
  TempFile first(Xliff(
      "<group restype='x-STR#' resname='9'>"
      "<trans-unit id='a' resname='1'><target>One</target></trans-unit>"
      "<trans-unit id='b' resname='2'><target>Two</target></trans-unit>"
      "<trans-unit id='c' resname='5'><target>Five</target></trans-unit>"
      "</group>"
      "<group restype='x-STR#' resname='10'>"
      "<trans-unit id='p'><target>First</target></trans-unit>"
      "<trans-unit id='q'><target>Second</target></trans-unit>"
      "</group>"));
  TempFile later(Xliff(
      "<group restype='x-STR#' resname='9'>"
      "<trans-unit id='d' resname='2'><target>Deux</target></trans-unit>"
      "<trans-unit id='e' resname='7'><target>Sept</target></trans-unit>"
      "</group>"));
  auto* localizer = new VLocalizationManager(1033);
  ASSERT_EQ(localizer->LoadFile(first.Path()), VE_OK);
  ASSERT_EQ(localizer->LoadFile(later.Path()), VE_OK);
  const StringCase cases[] = {{9, 1, true, "One"},     {9, 2, true, "Deux"},  {9, 3, false, ""},
               {9, 4, false, ""},       {9, 5, true, "Five"},  {9, 6, false, ""},
               {9, 7, true, "Sept"},    {9, 8, false, ""},     {10, 1, true, "First"},
               {10, 2, true, "Second"}, {10, 3, false, ""}};
  VString text;
  for (const StringCase& c : cases) {
    EXPECT_EQ(localizer->LocalizeStringWithSTRSharpCodes({c.id, c.index}, text), c.found)
        << c.id << "." << c.index;
    EXPECT_EQ(text.ToUTF8(), c.text) << c.id << "." << c.index;
  }
  std::vector<VString> list;
  ASSERT_TRUE(localizer->LocalizeGroupOfStringsWithAStrSharpID(9, list));
  ASSERT_EQ(list.size(), 7u);
  EXPECT_EQ(list[4].ToUTF8(), "Five");
  EXPECT_TRUE(list[2].IsEmpty());
  localizer->Release();
}

TEST(VLocalizationManager, ShippedListWithGap) {
  auto* localizer = new VLocalizationManager(1033);
  ASSERT_EQ(localizer->LoadDefaultLocalizationFolders(kResources), VE_OK);
  VString text;
  EXPECT_TRUE(localizer->LocalizeStringWithSTRSharpCodes({3039, 1}, text));
  EXPECT_EQ(text.ToUTF8(), "Create record");
  EXPECT_TRUE(localizer->LocalizeStringWithSTRSharpCodes({3039, 16}, text));
  EXPECT_EQ(text.ToUTF8(), "Create BLOB");
  EXPECT_FALSE(localizer->LocalizeStringWithSTRSharpCodes({3039, 9}, text));
  localizer->Release();
}

TEST(VLocalizationManager, BadFilesAreRefused) {
  auto* localizer = new VLocalizationManager(1033);
  EXPECT_EQ(localizer->LoadFile("/no/such/file.xlf"), VE_FILE_CANNOT_OPEN);
  TempFile broken("<xliff><file><body><group>");
  EXPECT_EQ(localizer->LoadFile(broken.Path()), VE_XML_PARSE);
  TempFile other("<?xml version='1.0'?><other/>");
  EXPECT_EQ(localizer->LoadFile(other.Path()), VE_XML_PARSE);
  // An outside entity is not fetched.
  const std::string withEntity = Xliff(
      "<group restype='x-STR#' resname='1'><trans-unit id='a'><target>[&x;]</target>"
      "</trans-unit></group>");
  const size_t afterDeclaration = withEntity.find("?>") + 2;
  TempFile entity(withEntity.substr(0, afterDeclaration) +
                  "<!DOCTYPE xliff [<!ENTITY x SYSTEM 'file:///etc/hostname'>]>" +
                  withEntity.substr(afterDeclaration));
  localizer->LoadFile(entity.Path());
  VString text;
  localizer->LocalizeStringWithSTRSharpCodes({1, 1}, text);
  EXPECT_TRUE(text.IsEmpty() || text.ToUTF8() == "[]") << text.ToUTF8();
  EXPECT_EQ(localizer->LoadDefaultLocalizationFolders("/no/such/folder"), VE_FOLDER_NOT_FOUND);
  localizer->Release();
}
