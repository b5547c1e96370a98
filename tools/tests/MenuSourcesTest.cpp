#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "database/tests/OpenTestSupport.h"
#include "platform/fundus/VValueBag.h"
#include "platform/storex/CDBQzManager.h"
#include "resources/CPseudoResDBQz.h"
#include "tools/MenuSources.h"
#include "tools/MethodSourceTokens.h"
#include "tools/QzStructureBuilder.h"
#include "ui/VIdMenuManger.h"
#include "ui/VMenuList.h"
#include "ui/VTreeMenu.h"
#include "ui/VTreeMenuManager.h"

using namespace nexa;
using namespace open_test;
namespace fs = std::filesystem;

namespace {

constexpr OsType kBar = MakeOsType('B', 'A', 'Q', 'Z');

void MenuSourcesWriteText(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << text;
}

const char kMain[] = R"({"number": 1, "menus": [
  {"title": "File", "items": [
    {"text": "Hello", "method": "Hello", "key": "H", "modifiers": ["shift"]},
    {"separator": true},
    {"text": "Quit", "action": 27, "key": "Q"}]},
  {"title": "Tools", "items": [
    {"text": "Later", "method": "Hello", "newProcess": true, "parameter": "p1", "enabled": false, "checked": true},
    {"text": "More", "items": [{"text": "Deep", "method": "Hello"}]}]}]})";

class MenuSources : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    UseFixedInternationalSettings();
    ASSERT_TRUE(LoadProgramLanguage(QZ_SOURCE_DIR "/app/Resources"));
    InstallMenuServices();
  }

  void SetUp() override {
    source = fs::path(dir.File("src"));
    target = dir.File("Shop.QZB");
    MenuSourcesWriteText(source / "structure.xml",
                         "<base><table name=\"Customer\"><field name=\"name\" type=\"10\"/></table></base>");
    MenuSourcesWriteText(source / "methods" / "Hello.txt", "ALERT(\"hello\")\n");
    MenuSourcesWriteText(source / "menus" / "Main.json", kMain);
  }

  bool Build(std::vector<std::string>& problems) { return BuildStructure(source.string(), target, problems); }

  std::unique_ptr<StHostDatabase> Open() {
    auto database = std::make_unique<StHostDatabase>(Parameters(target, dir.File("Shop.QZD"), true).Get());
    EXPECT_TRUE(database->database);
    return database->database ? std::move(database) : nullptr;
  }

  TempDir dir;
  fs::path source;
  std::string target;
};

TEST_F(MenuSources, BuiltBarsAreTheDatabasesMenuBarsInNumberOrder) {
  // A bar without a number takes the first free one.
  MenuSourcesWriteText(source / "menus" / "Other.json", R"({"menus": [{"title": "Only"}]})");
  std::vector<std::string> problems;
  ASSERT_TRUE(Build(problems)) << problems[0];
  // The stored list: a count, then the bar ids, in the machine's order.
  std::vector<uBYTE> list = ReadResource(target, kResType_Libraries, 0);
  EXPECT_EQ(list, MenuBarListData::Write({1, 2}));
  EXPECT_EQ(list.size(), 12u);

  auto db = Open();
  ASSERT_TRUE(db);
  VMenuList* menus = (*db)->GetMenuList();
  ASSERT_NE(menus, nullptr);
  EXPECT_EQ(menus->CountMenus(), 2);
  EXPECT_EQ(menus->GetMenuRefAt(0), VString());
  EXPECT_EQ(menus->GetMenuRefAt(3), VString());
  EXPECT_EQ(menus->FindMenuRefByName(VString("Other")), menus->FindMenuRefById(2));
  EXPECT_EQ(menus->GetMenuRefAt(1), menus->FindMenuRefById(1));
  EXPECT_TRUE(menus->FindMenuRefById(3).IsEmpty());
  EXPECT_EQ(menus->NextMenuBarNumber(), 3);

  VRefPtr<VTreeMenu> bar = VRefPtr<VTreeMenu>::Adopt(menus->NewInstanceOfBar(menus->FindMenuRefById(1)));
  ASSERT_TRUE(bar);
  EXPECT_EQ(bar->GetDistantName(), VString("Main"));
  ASSERT_EQ(bar->GetItemCount(), 2);
  VTreeMenu* file = bar->GetMenuItemAt(1)->GetSubMenu();
  VTreeMenu* tools = bar->GetMenuItemAt(2)->GetSubMenu();
  ASSERT_TRUE(file && tools);
  EXPECT_EQ(bar->GetMenuItemAt(1)->GetText(), VString("File"));
  EXPECT_EQ(file->GetMenuItemAt(1)->GetMethodName(), VString("Hello"));
  EXPECT_EQ(file->GetMenuItemAt(1)->GetKeyString(), VString("H"));
  EXPECT_EQ(file->GetMenuItemAt(1)->GetModifiers(), kMenuModShift);
  EXPECT_TRUE(file->GetMenuItemAt(2)->IsSeparator());
  EXPECT_EQ(file->GetMenuItemAt(3)->GetStandardAction(), 27);
  const VTreeMenuItem* later = tools->GetMenuItemAt(1);
  EXPECT_TRUE(later->GetStartNewProcess());
  EXPECT_EQ(later->GetItemRef(), VString("p1"));
  EXPECT_FALSE(later->IsEnabled());
  EXPECT_EQ(later->GetChecked(), 1);
  ASSERT_TRUE(tools->GetMenuItemAt(2)->GetSubMenu());
  EXPECT_EQ(tools->GetMenuItemAt(2)->GetSubMenu()->GetMenuItemAt(1)->GetText(), VString("Deep"));
}

TEST_F(MenuSources, AStructureWithoutBarsGetsTheDefaultBarAndOneWithBarsKeepsItsOwn) {
  fs::remove_all(source / "menus");
  std::vector<std::string> problems;
  ASSERT_TRUE(Build(problems)) << problems[0];
  {
    auto db = Open();
    ASSERT_TRUE(db);
    VMenuList* menus = (*db)->GetMenuList();
    ASSERT_NE(menus, nullptr);
    EXPECT_EQ(menus->CountMenus(), 1);
    EXPECT_TRUE(menus->HasOnlyDefaultMenuBar());
    EXPECT_EQ(menus->CountSharedMenus(), 3);
    EXPECT_FALSE(menus->AddDefaultMenuBar()) << "once";
    VRefPtr<VTreeMenu> bar = VRefPtr<VTreeMenu>::Adopt(menus->NewInstanceOfBar(menus->FindMenuRefById(1)));
    ASSERT_TRUE(bar);
    ASSERT_EQ(bar->GetItemCount(), 3);
    // Each title opens its shared menu; the items carry the standard actions and their keys.
    struct Expect {
      const char* title;
      const char* items;  // text:action:key, a separator as "-"
    } expected[] = {{"File", "Quit:27:Q "},
                    {"Edit", "Undo:17:Z - Cut:18:X Copy:19:C Paste:20:V Clear:21: Select All:22:A - Show Clipboard:23: "},
                    {"Mode", "Design:35: "}};
    for (sLONG p = 1; p <= 3; ++p) {
      const VTreeMenuItem* title = bar->GetMenuItemAt(p);
      EXPECT_EQ(title->GetDistantChildrenId(), 32000 + p);
      VTreeMenu* menu = title->GetSubMenu();
      ASSERT_TRUE(menu);
      EXPECT_EQ(menu->GetDistantName().ToUTF8(), expected[p - 1].title);
      std::string items;
      for (sLONG i = 1; i <= menu->GetItemCount(); ++i) {
        const VTreeMenuItem* item = menu->GetMenuItemAt(i);
        if (item->IsSeparator()) {
          items += "- ";
          continue;
        }
        EXPECT_TRUE(item->IsEnabled() && item->IsCheckable() && item->GetChecked() == 0);
        items += item->GetText().ToUTF8() + ":" + std::to_string(item->GetStandardAction()) + ":" +
                 item->GetKeyString().ToUTF8() + " ";
      }
      EXPECT_EQ(items, expected[p - 1].items);
    }
  }
  // With bars of its own, none of the defaults is added.
  MenuSourcesWriteText(source / "menus" / "Main.json", kMain);
  fs::remove(target);
  fs::remove(dir.File("Shop.QZD"));
  ASSERT_TRUE(Build(problems));
  auto db = Open();
  ASSERT_TRUE(db);
  VMenuList* menus = (*db)->GetMenuList();
  EXPECT_EQ(menus->CountMenus(), 1);
  EXPECT_FALSE(menus->HasOnlyDefaultMenuBar());
  EXPECT_EQ(menus->CountSharedMenus(), 0);
}

TEST_F(MenuSources, BadBarsNameTheFileAndTheItemAndLeaveNoStructure) {
  struct Case {
    const char* json;
    const char* problem;
  } cases[] = {
      {R"({"menus": [{"title": "F", "items": [{"text": "A", "method": "Nowhere"}]}]})", "Bad/F/A: no project method \"Nowhere\""},
      {R"({"menus": [{"title": "F", "items": [{"text": "A", "action": 41}]}]})", "Bad/F/A: \"action\" is not a standard action (1 to 40)"},
      {R"({"menus": [{"title": "F", "items": [{"text": "A", "colour": 1}]}]})", "Bad/F/A: unknown property \"colour\""},
      {R"({"menus": [{"title": "F", "itmes": []}]})", "Bad/F: unknown property \"itmes\" (the nearest is \"items\")"},
      {R"({"menus": [{"title": "F", "items": [{"text": "A", "key": "QQ"}]}]})",
       "Bad/F/A: \"key\" is one letter or digit (the shortcut, with control), not \"QQ\""},
      {R"({"menus": [{"title": "F", "items": [{"text": "A", "enabled": "no"}]}]})",
       "Bad/F/A: \"enabled\" is true or false, not \"no\""},
      {R"({"menus": [{"title": "F", "items": [{"text": "A", "method": "Helo"}]}]})",
       "Bad/F/A: no project method \"Helo\" (the nearest is \"Hello\")"},
      {R"({"menus": [{"title": "F", "items": [{"method": "Hello"}]}]})", "Bad/F/(item): an item needs a \"text\""},
      {R"({"menus": [{"title": "F", "items": [{"text": "A", "modifiers": ["hyper"]}]}]})", "Bad/F/A: unknown modifier \"hyper\""},
      {R"({"menus": [{"items": []}]})", "Bad/(menu): a menu needs a \"title\""},
      {R"({"number": 1, "menus": []})", "Zed: another bar has the number 1"},
      {R"({"number": 0, "menus": []})", "Bad: \"number\" is not a bar number (1 and up)"},
      {R"({"menus": [)", "(file): not JSON"},
      {R"({"number": 1e999, "menus": []})", "(file): not JSON"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.problem);
    // Files are read in name order: a bar named after Main finds its number taken.
    const fs::path file = source / "menus" / (std::string(c.problem).rfind("Zed", 0) == 0 ? "Zed.json" : "Bad.json");
    MenuSourcesWriteText(file, c.json);
    std::vector<std::string> problems;
    EXPECT_FALSE(Build(problems));
    ASSERT_FALSE(problems.empty());
    // Each on the first line; not JSON has no line of what it names.
    const std::string expected =
        "menus/" + file.filename().string() + (std::string(c.problem).rfind("(file)", 0) == 0 ? ": " : ":1: ") + c.problem;
    EXPECT_EQ(problems[0].rfind(expected, 0), 0u) << problems[0];
    EXPECT_FALSE(fs::exists(target));
    fs::remove(file);
  }
}

TEST_F(MenuSources, AStructuresBarsAreWrittenBackAsTheirSources) {
  std::vector<std::string> problems;
  ASSERT_TRUE(Build(problems)) << problems[0];
  ASSERT_EQ(WriteMenuSourcesOfStructure(target, dir.File("back")), 0);
  std::ifstream in(dir.File("back/menus/Main.json"));
  ASSERT_TRUE(in);
  EXPECT_EQ(nlohmann::json::parse(in), nlohmann::json::parse(kMain));
}

// A stored bar's name becomes its file's name: one that climbs out of the menus folder (or is
// no file name) is written under the bar's number, and said.
TEST_F(MenuSources, ABarNamedLikeAPathIsWrittenInsideTheMenusFolder) {
  std::vector<std::string> problems;
  ASSERT_TRUE(Build(problems)) << problems[0];
  for (const char* name : {"../../Escaped", "..", "a/b"}) {
    SCOPED_TRACE(name);
    {
      VRefPtr<CDBQzBase> base = storex_test::OpenBase(target);
      ASSERT_TRUE(base);
      auto container = VRefPtr<CPseudoResContainer>::Adopt(new CPseudoResDBQz(base.Get(), false));
      ASSERT_EQ(container->SetResourceName(kBar, 1, VString(name)), 0);
      container->Close(true);
      base->Close();
    }
    const fs::path back = fs::path(dir.File("deep")) / "one" / "two" / "back";
    fs::remove_all(dir.File("deep"));
    EXPECT_EQ(WriteMenuSourcesOfStructure(target, back.string()), 1);
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(dir.File("deep")))
      if (entry.is_regular_file()) files.push_back(entry.path());
    ASSERT_EQ(files, std::vector<fs::path>{back / "menus" / "Bar1.json"});
    std::ifstream in(files[0]);
    EXPECT_EQ(nlohmann::json::parse(in), nlohmann::json::parse(kMain));
  }
}

// A damaged bar list: a read-only load reads nothing and keeps the resources; a writer resets them.
TEST_F(MenuSources, ADamagedBarListIsResetOnlyByAWriter) {
  std::vector<std::string> problems;
  ASSERT_TRUE(Build(problems)) << problems[0];
  std::vector<uBYTE> damaged = MenuBarListData::Write({1});
  damaged[0] = 3;  // says three, holds one
  WriteResource(target, kResType_Libraries, 0, damaged);
  {
    auto db = Open();
    ASSERT_TRUE(db);
    // None of its own read: the default bar stands in, in memory only.
    EXPECT_EQ((*db)->GetMenuList()->CountMenus(), 1);
    EXPECT_TRUE((*db)->GetMenuList()->HasOnlyDefaultMenuBar());
  }
  EXPECT_FALSE(ReadResource(target, kBar, 1).empty());

  VRefPtr<CDBQzBase> base = storex_test::OpenBase(target);
  ASSERT_TRUE(base);
  auto container = VRefPtr<CPseudoResContainer>::Adopt(new CPseudoResDBQz(base.Get(), false));
  EXPECT_TRUE(VMenuList::IsMenuBarListDamaged(*container));
  VMenuList::ResetMenuResources(*container);
  EXPECT_FALSE(VMenuList::IsMenuBarListDamaged(*container));
  EXPECT_EQ(container->CountResourcesOfType(kBar), 0);
  std::vector<uBYTE> list;
  container->GetResource(kResType_Libraries, 0, list);
  EXPECT_EQ(list, std::vector<uBYTE>(4, 0));
  container->Close(true);
  base->Close();
}

// A bar the list names whose resource is gone is skipped; the others load.
TEST_F(MenuSources, ABarWhoseResourceIsMissingIsSkipped) {
  MenuSourcesWriteText(source / "menus" / "Other.json", R"({"menus": [{"title": "Only"}]})");
  std::vector<std::string> problems;
  ASSERT_TRUE(Build(problems)) << problems[0];
  {
    VRefPtr<CDBQzBase> base = storex_test::OpenBase(target);
    ASSERT_TRUE(base);
    auto container = VRefPtr<CPseudoResContainer>::Adopt(new CPseudoResDBQz(base.Get(), false));
    ASSERT_EQ(container->RemoveResource(kBar, 1), 0);
    container->Close(true);
    base->Close();
  }
  EXPECT_EQ(ReadResource(target, kResType_Libraries, 0), MenuBarListData::Write({1, 2}));
  auto db = Open();
  ASSERT_TRUE(db);
  VMenuList* menus = (*db)->GetMenuList();
  EXPECT_EQ(menus->CountMenus(), 1);
  EXPECT_TRUE(menus->FindMenuRefById(1).IsEmpty());
  EXPECT_EQ(menus->FindMenuRefByName(VString("Other")), menus->FindMenuRefById(2));
  EXPECT_FALSE(menus->HasOnlyDefaultMenuBar());
}

// Shared menus: a bar item linked to one gets a copy of it; a shared menu that links to itself
// opens once, and two stored bars with the same number give the first one loaded.
TEST_F(MenuSources, SharedMenusAreLinkedOnceAndTheFirstOfTwoNumbersWins) {
  std::vector<std::string> problems;
  ASSERT_TRUE(Build(problems)) << problems[0];
  {
    VRefPtr<CDBQzBase> base = storex_test::OpenBase(target);
    ASSERT_TRUE(base);
    auto container = VRefPtr<CPseudoResContainer>::Adopt(new CPseudoResDBQz(base.Get(), false));
    auto shared = VRefPtr<VTreeMenu>::Adopt(new VTreeMenu(nullptr));
    shared->SetDistantId(32000);
    VRefPtr<VTreeMenuItem> again = VRefPtr<VTreeMenuItem>::Adopt(shared->NewMenuItemWithText(VString("Again"), 0, false));
    again->SetDistantChildrenId(32000);
    ASSERT_TRUE(VMenuList::WriteSharedMenu(*container, shared.Get()));
    auto bar = VRefPtr<VTreeMenu>::Adopt(new VTreeMenu(nullptr));
    bar->SetIdProperty(1);
    bar->SetDistantName(VString("Second"));
    VRefPtr<VTreeMenuItem> title = VRefPtr<VTreeMenuItem>::Adopt(bar->NewMenuItemWithText(VString("Linked"), 0, false));
    title->SetDistantChildrenId(32000);
    ASSERT_EQ(VMenuList::WriteMenuBar(*container, bar.Get(), 7), 7);
    container->Close(true);
    base->Close();
  }
  auto db = Open();
  ASSERT_TRUE(db);
  VMenuList* menus = (*db)->GetMenuList();
  EXPECT_EQ(menus->CountMenus(), 2);
  EXPECT_EQ(menus->CountSharedMenus(), 1);
  EXPECT_EQ(menus->FindMenuRefById(1), menus->FindMenuRefByName(VString("Main")));
  EXPECT_EQ(menus->NextSharedMenuId(), 32001);

  VRefPtr<VTreeMenu> second = VRefPtr<VTreeMenu>::Adopt(menus->NewInstanceOfBar(menus->FindMenuRefByName(VString("Second"))));
  ASSERT_TRUE(second);
  VTreeMenu* linked = second->GetMenuItemAt(1)->GetSubMenu();
  ASSERT_TRUE(linked);
  EXPECT_EQ(linked->GetMenuItemAt(1)->GetText(), VString("Again"));
  EXPECT_EQ(linked->GetMenuItemAt(1)->GetSubMenu(), nullptr) << "a menu below itself is not opened again";
}

}  // namespace
