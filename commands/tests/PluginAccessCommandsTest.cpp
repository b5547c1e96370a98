// Plug-in access from method text: a group given a plug-in, named back, taken away; unknown
// plug-ins and groups; the list of the plug-ins that are loaded.
#include <gtest/gtest.h>

#include <memory>

#include "commands/tests/DatabaseCommandRunner.h"
#include "plugins/host/VQzPluginList.h"

namespace {

const char* const kPluginAccessCommandsBase = R"(<base name="Access" uuid="5A1E0C0DE0000000000000000000AC01">
  <table name="Item"><field name="name" type="10" limiting_length="30"/></table>
</base>)";

class PluginAccessCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(db.IsOpen()) << db.Problems();
    fList = nexa::VRefPtr<VQzPluginList>::Adopt(new VQzPluginList);
    Add(20, "Chart", VQzPlugin::kStatusLoaded);
    Add(21, "Broken", VQzPlugin::kStatusNoLibrary);
    Add(22, "Sound", VQzPlugin::kStatusLoaded);
    SetHostPluginList(fList.Get());
  }
  void TearDown() override { SetHostPluginList(nullptr); }
  void Add(nexa::sWORD id, const char* name, nexa::sLONG status) {
    auto plugin = std::make_unique<VQzPlugin>();
    plugin->fID = id;
    plugin->fName = nexa::VString(name);
    plugin->fStatus = status;
    fList->Append(std::move(plugin));
  }
  DatabaseCommandRunner db{kPluginAccessCommandsBase};
  nexa::VRefPtr<VQzPluginList> fList;
};

TEST_F(PluginAccessCommandsTest, AGroupIsGivenAPluginAndNamedBack) {
  ASSERT_EQ(db.Run("$g:=Set group properties(-1;\"Chart users\";1)\n"
                   "Set plugin access(20;\"Chart users\")\nvOK:=OK\nvName:=Plugin access(20)"),
            0);
  EXPECT_EQ(db.Number("vOK"), 1);
  EXPECT_EQ(db.Text("vName"), "Chart users");
  // An unknown group changes nothing; an unknown plug-in neither.
  ASSERT_EQ(db.Run("Set plugin access(20;\"Nobody here\")\nvOK:=OK\nvName:=Plugin access(20)"), 0);
  EXPECT_EQ(db.Number("vOK"), 0);
  EXPECT_EQ(db.Text("vName"), "Chart users");
  ASSERT_EQ(db.Run("Set plugin access(99;\"Chart users\")\nvOK:=OK\nvName:=\"x\"\nvName:=Plugin access(99)\nvOK2:=OK"), 0);
  EXPECT_EQ(db.Number("vOK"), 0);
  EXPECT_EQ(db.Number("vOK2"), 0);
  // No group: everybody.
  ASSERT_EQ(db.Run("Set plugin access(20;\"\")\nvOK:=OK\nvName:=Plugin access(20)"), 0);
  EXPECT_EQ(db.Number("vOK"), 1);
  EXPECT_EQ(db.Text("vName"), "");
}

TEST_F(PluginAccessCommandsTest, TheListHoldsTheLoadedPluginsInOrder) {
  ASSERT_EQ(db.Run("Longint array($numbers;3)\nText array($names;0)\nPlugin list($numbers;$names)\n"
                   "vText:=String(Size of array($numbers))+\" \"+String($numbers{1})+\" \"+$names{1}+\" \"+"
                   "String($numbers{2})+\" \"+$names{2}+\" \"+String(Size of array($names))"),
            0);
  EXPECT_EQ(db.Text("vText"), "2 20 Chart 22 Sound 2");
}

}  // namespace
