#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "database/tests/OpenTestSupport.h"
#include "lists/VEnumManager.h"
#include "lists/VTree.h"
#include "lists/VTreeStorage.h"
#include "platform/fundus/VPtrStream.h"
#include "platform/fundus/VValueBag.h"
#include "resources/PseudoResourceFolder.h"
#include "tools/ChoiceListSources.h"
#include "tools/FormSources.h"
#include "tools/MethodSourceTokens.h"
#include "tools/QzStructureBuilder.h"

using namespace nexa;
using namespace open_test;
namespace fs = std::filesystem;

namespace {

void ChoiceListWriteText(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << text;
}

std::string ChoiceListReadText(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

const char kColors[] = "Red\nGreen\n  Light green\n    Lime\n  Dark green\nBlue\n";

class ChoiceListSources : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    UseFixedInternationalSettings();
    ASSERT_TRUE(LoadProgramLanguage(QZ_SOURCE_DIR "/app/Resources"));
  }

  void SetUp() override {
    source = fs::path(dir.File("src"));
    target = dir.File("Paint.QZB");
    ChoiceListWriteText(source / "structure.xml", "<base><table name=\"Paint\"><field name=\"name\" type=\"10\"/></table></base>");
    ChoiceListWriteText(source / "choicelists" / "Colors.txt", kColors);
    ChoiceListWriteText(source / "choicelists" / "Sizes.txt", "\xEF\xBB\xBFSmall\r\n\r\n  \nLarge  \r\n");
    ChoiceListWriteText(source / "forms" / "Pick.json", R"({"name": "Pick", "pages": [{"objects": [
      {"class": "variable", "name": "vColor", "rect": [10, 10, 30, 200], "type": "alpha", "choiceList": "colors"}]}]})");
  }

  bool Build(std::vector<std::string>& problems) { return BuildStructure(source.string(), target, problems); }

  TempDir dir;
  fs::path source;
  std::string target;
};

TEST_F(ChoiceListSources, BuiltListsAreTheDatabasesChoiceListsWithTheirSubLists) {
  std::vector<std::string> problems;
  ASSERT_TRUE(Build(problems)) << problems[0];
  StHostDatabase db(Parameters(target, dir.File("Paint.QZD"), true).Get());
  ASSERT_TRUE(db.database);
  VEnumManager_resource* manager = GetDatabaseEnumManager(db.database.Get());
  ASSERT_NE(manager, nullptr);
  sLONG colors = 0, sizes = 0;
  ASSERT_TRUE(manager->FindIdByName(VString("Colors"), &colors));
  ASSERT_TRUE(manager->FindIdByName(VString("Sizes"), &sizes));
  EXPECT_NE(colors, sizes);
  VRefPtr<VTree> list = VRefPtr<VTree>::Adopt(manager->LoadList(colors));
  ASSERT_TRUE(list);
  ASSERT_EQ(list->GetItemCount(), 3);
  EXPECT_EQ(list->GetItemAt(1)->GetTextRef(), VString("Red"));
  EXPECT_FALSE(list->GetItemAt(1)->HasChildren());
  const VTreeItem* green = list->GetItemAt(2);
  ASSERT_TRUE(green->HasChildren());
  ASSERT_EQ(green->GetSubList()->GetItemCount(), 2);
  const VTreeItem* light = green->GetSubList()->GetItemAt(1);
  EXPECT_EQ(light->GetTextRef(), VString("Light green"));
  ASSERT_TRUE(light->HasChildren());
  EXPECT_EQ(light->GetSubList()->GetItemAt(1)->GetTextRef(), VString("Lime"));
  EXPECT_EQ(green->GetSubList()->GetItemAt(2)->GetTextRef(), VString("Dark green"));
  EXPECT_EQ(list->GetItemAt(3)->GetTextRef(), VString("Blue"));
  // Every item has a reference of its own, in the order of the lines.
  EXPECT_EQ(list->GetItemAt(1)->GetRef(), 1);
  EXPECT_EQ(light->GetSubList()->GetItemAt(1)->GetRef(), 4);
  EXPECT_EQ(list->GetItemAt(3)->GetRef(), 6);
  // The byte order mark, blank lines, carriage returns and trailing blanks are not items.
  VRefPtr<VTree> sizesList = VRefPtr<VTree>::Adopt(manager->LoadList(sizes));
  ASSERT_TRUE(sizesList);
  ASSERT_EQ(sizesList->GetItemCount(), 2);
  EXPECT_EQ(sizesList->GetItemAt(1)->GetTextRef(), VString("Small"));
  EXPECT_EQ(sizesList->GetItemAt(2)->GetTextRef(), VString("Large"));
}

TEST_F(ChoiceListSources, ListsAndTheFormsUsingThemAreWrittenBackAsTheirSources) {
  std::vector<std::string> problems;
  ASSERT_TRUE(Build(problems)) << problems[0];
  const fs::path out = dir.File("out");
  ASSERT_EQ(WriteChoiceListSourcesOfStructure(target, out.string()), 0);
  EXPECT_EQ(ChoiceListReadText(out / "choicelists" / "Colors.txt"), kColors);
  EXPECT_EQ(ChoiceListReadText(out / "choicelists" / "Sizes.txt"), "Small\nLarge\n");
  ASSERT_EQ(WriteFormSourcesOfStructure(target, out.string()), 0);
  // Named as the list's own name, whatever case the form used.
  EXPECT_NE(ChoiceListReadText(out / "forms" / "Pick.json").find("\"choiceList\": \"Colors\""), std::string::npos);
}

const std::string kBadPicture =
    "the item's picture is \"library picture N\", \"picture resource N\", \"icon N\" or \"no picture\"";

// Items show pictures of the three kinds a list refers to; a text that ends like a picture's
// words says it has none, and is written back so.
TEST_F(ChoiceListSources, ItemsShowTheirPicturesAndAreWrittenBackWithThem) {
  const std::string text = "Red | library picture 12\nGreen\n  Light green | picture resource 3\n"
                           "Blue | icon 500\nSky | icon 9 | no picture\nA | B\n";
  ChoiceListWriteText(source / "choicelists" / "Colors.txt", text);
  std::vector<std::string> problems;
  ASSERT_TRUE(Build(problems)) << problems[0];
  {
    StHostDatabase db(Parameters(target, dir.File("Paint.QZD"), true).Get());
    ASSERT_TRUE(db.database);
    VEnumManager_resource* manager = GetDatabaseEnumManager(db.database.Get());
    sLONG colors = 0;
    ASSERT_TRUE(manager->FindIdByName(VString("Colors"), &colors));
    VRefPtr<VTree> list = VRefPtr<VTree>::Adopt(manager->LoadList(colors));
    ASSERT_TRUE(list);
    ASSERT_EQ(list->GetItemCount(), 5);
    const struct {
      const VTreeItem* item;
      const char* text;
      sLONG picture;
    } items[] = {{list->GetItemAt(1), "Red", 131072 + 12},
                 {list->GetItemAt(2), "Green", 0},
                 {list->GetItemAt(2)->GetSubList()->GetItemAt(1), "Light green", 65536 + 3},
                 {list->GetItemAt(3), "Blue", 500},
                 {list->GetItemAt(4), "Sky | icon 9", 0},
                 {list->GetItemAt(5), "A | B", 0}};
    for (const auto& i : items) {
      EXPECT_EQ(i.item->GetTextRef(), VString(i.text));
      EXPECT_EQ(i.item->GetIconRef(), i.picture) << i.text;
    }
  }
  const fs::path out = dir.File("out");
  ASSERT_EQ(WriteChoiceListSourcesOfStructure(target, out.string()), 0);
  EXPECT_EQ(ChoiceListReadText(out / "choicelists" / "Colors.txt"), text);
}

// A resources folder whose index holds choice lists of its own, as an export of another
// structure does.
class ChoiceListsBesideResources : public ChoiceListSources {
 protected:
  // The index holds the list Shapes (Circle, Square) as list `id`, and a directory that names
  // it `name` unless `name` is null.
  void WriteIndex(sLONG id, const char* name) {
    const fs::path folder = source / "resources";
    std::string index = "<database>\n";
    auto add = [&](OsType type, sLONG number, const std::vector<uBYTE>& bytes) {
      const std::string typeFolder = GetResourceTypeFolderName(type);
      fs::create_directories(folder / typeFolder);
      std::ofstream(folder / typeFolder / (std::to_string(number) + ".blob"), std::ios::binary)
          .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
      index += "<ressource type=\"" + typeFolder + "\" id=\"" + std::to_string(number) + "\" />\n";
    };
    auto shapes = VRefPtr<VTree>::Adopt(new VTree(nullptr));
    shapes->AppendItem(VString("Circle"), 1);
    shapes->AppendItem(VString("Square"), 2);
    add(kResType_ChoiceList, id, NewTreeBytesHandle(shapes.Get()));
    if (name) {
      VValueBag directory;
      VEnumInfo(id, VString(name)).WriteToBag(*directory.AddElement(VString("Enum")));
      VPtrStream stream;
      ASSERT_EQ(stream.OpenWriting(), VE_OK);
      ASSERT_EQ(directory.WriteToStream(&stream), VE_OK);
      const auto* p = static_cast<const uBYTE*>(stream.GetDataPtr());
      add(kResType_ChoiceListDirectory, 0, std::vector<uBYTE>(p, p + stream.GetDataSize()));
      stream.CloseWriting();
    }
    ChoiceListWriteText(folder / "AllResources.xml", index + "</database>\n");
  }
  // The number choicelists/ gives Colors.
  sLONG ColorsNumber() {
    std::vector<std::string> problems;
    EXPECT_TRUE(Build(problems));
    StHostDatabase db(Parameters(target, dir.File("Paint.QZD"), true).Get());
    sLONG colors = 0;
    if (db.database) GetDatabaseEnumManager(db.database.Get())->FindIdByName(VString("Colors"), &colors);
    return colors;
  }
};

TEST_F(ChoiceListsBesideResources, TheIndexsListsJoinThoseOfTheFolder) {
  WriteIndex(500, "Shapes");
  std::vector<std::string> problems;
  ASSERT_TRUE(Build(problems)) << problems[0];
  StHostDatabase db(Parameters(target, dir.File("Paint.QZD"), true).Get());
  ASSERT_TRUE(db.database);
  VEnumManager_resource* manager = GetDatabaseEnumManager(db.database.Get());
  sLONG colors = 0, sizes = 0, shapes = 0;
  EXPECT_TRUE(manager->FindIdByName(VString("Colors"), &colors));
  EXPECT_TRUE(manager->FindIdByName(VString("Sizes"), &sizes));
  ASSERT_TRUE(manager->FindIdByName(VString("Shapes"), &shapes));
  EXPECT_EQ(shapes, 500);
  VRefPtr<VTree> list = VRefPtr<VTree>::Adopt(manager->LoadList(shapes));
  ASSERT_TRUE(list);
  ASSERT_EQ(list->GetItemCount(), 2);
  EXPECT_EQ(list->GetItemAt(2)->GetTextRef(), VString("Square"));
  VRefPtr<VTree> colorList = VRefPtr<VTree>::Adopt(manager->LoadList(colors));
  ASSERT_TRUE(colorList);
  EXPECT_EQ(colorList->GetItemAt(1)->GetTextRef(), VString("Red"));
}

TEST_F(ChoiceListsBesideResources, AnIndexListTakingAFolderListsNameOrNumberIsAProblem) {
  const sLONG colors = ColorsNumber();
  ASSERT_GT(colors, 0);
  const std::string index = (source / "resources" / "AllResources.xml").string();
  const struct {
    sLONG id;
    const char* name;
    std::string problem;
  } cases[] = {
      {colors, nullptr, index + ": its choice list " + std::to_string(colors) + " would replace the list Colors of choicelists/"},
      {500, "colors", index + ": its choice list 500 \"colors\" has the name of the list Colors of choicelists/"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.problem);
    fs::remove(target);
    fs::remove_all(source / "resources");
    WriteIndex(c.id, c.name);
    std::vector<std::string> problems;
    EXPECT_FALSE(Build(problems));
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0], c.problem);
    EXPECT_FALSE(fs::exists(target)) << "a failed build leaves no structure";
  }
}

TEST_F(ChoiceListSources, ABadListOrAnUnknownListIsAProblemAndNothingIsBuilt) {
  struct Case {
    const char* file;
    std::string text;
    std::string problem;  // after the source folder
  };
  const Case cases[] = {
      {"choicelists/Colors.txt", "Red\n\tDark red\n", "choicelists/Colors.txt:2: items are indented with spaces, two for each level"},
      {"choicelists/Colors.txt", "Red\nGreen\n   Odd\n", "choicelists/Colors.txt:3: the indent is not a multiple of two spaces"},
      {"choicelists/Colors.txt", "Red\n    Deep\n", "choicelists/Colors.txt:2: the item is indented more than one level below the item before it"},
      {"choicelists/Colors.txt", "  First\n", "choicelists/Colors.txt:1: the item is indented more than one level below the item before it"},
      {"choicelists/Colors.txt", "Red\nGr\xC3(n\n", "choicelists/Colors.txt:2: the text is not UTF-8"},
      {"choicelists/Colors.txt", "Red | icon 0\n", "choicelists/Colors.txt:1: " + kBadPicture},
      {"choicelists/Colors.txt", "Red\nBlue | picture resource 65537\n", "choicelists/Colors.txt:2: " + kBadPicture},
      {"choicelists/Colors.txt", "Red | library picture twelve\n", "choicelists/Colors.txt:1: " + kBadPicture},
      {"choicelists/colors.txt", "Red\n", "choicelists/colors.txt: the choice list name is the name of Colors.txt"},
      {"choicelists/AListNameOfMoreThanThirtyOneChars.txt", "Red\n", "choicelists/AListNameOfMoreThanThirtyOneChars.txt: a choice list name has 1 to 31 characters"},
      {"forms/Pick.json", R"({"name": "Pick", "pages": [{"objects": [
        {"class": "variable", "name": "vShade", "rect": [10, 10, 30, 200], "choiceList": "Shades"}]}]})",
       "forms/Pick.json:2: object \"vShade\": \"choiceList\" is the name of one of the choice lists"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.problem);
    SetUp();
    fs::remove(target);
    ChoiceListWriteText(source / c.file, c.text);
    std::vector<std::string> problems;
    EXPECT_FALSE(Build(problems));
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0], (source / c.problem).string());
    EXPECT_FALSE(fs::exists(target)) << "a failed build leaves no structure";
    fs::remove_all(source);
  }
}

}  // namespace
