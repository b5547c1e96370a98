// The interface's layout, and an area of the chart plug-in (built in the tree) driven through
// its events as a form would.
#include <gtest/gtest.h>

#include <cstring>

#include "plugins/host/VQzPluginArea.h"
#include "plugins/host/tests/PluginHostFixture.h"

TEST(PluginInterface, BlocksKeepTheirFieldOrderWithPointerSizedHandles) {
  struct Field {
    const char* name;
    size_t offset, expected;
  } fields[] = {
      {"init.hostCallback", offsetof(QzInitBlock, hostCallback), 16},
      {"init.apiVersion", offsetof(QzInitBlock, apiVersion), 24},
      {"init.entryPoint", offsetof(QzInitBlock, entryPoint), 32},
      {"init.index", offsetof(QzInitBlock, index), 40},
      {"block.name", offsetof(QzHostCallBlock, name), 10},
      {"block.handle", offsetof(QzHostCallBlock, handle), 272},
      {"block.error", offsetof(QzHostCallBlock, error), 280},
      {"block.long1", offsetof(QzHostCallBlock, long1), 284},
      {"block.real", offsetof(QzHostCallBlock, real), 300},
      {"block.string", offsetof(QzHostCallBlock, string), 322},
      {"block.textHandle", offsetof(QzHostCallBlock, textHandle), 408},
      {"block.nativeReal", offsetof(QzHostCallBlock, nativeReal), 417},
      {"block.variableArea", offsetof(QzHostCallBlock, variableArea), 420},
      {"uni.string", offsetof(QzHostCallBlockUni, string), 512},
      {"uni.text", offsetof(QzHostCallBlockUni, text), 1024},
      {"uni.objects", offsetof(QzHostCallBlockUni, objects), 1064},
      {"uni.legacy", offsetof(QzHostCallBlockUni, legacy), 1096},
  };
  for (const Field& f : fields) EXPECT_EQ(f.offset, f.expected) << f.name;
  EXPECT_EQ(sizeof(QzInitBlock), 48u);
  EXPECT_EQ(sizeof(QzHostCallBlock), 1432u);
  EXPECT_EQ(sizeof(QzHostCallBlockUni), 2528u);
  EXPECT_EQ(sizeof(QzHostCallBlock::handle), sizeof(void*));
}

TEST_F(PluginHost, AnAreaOfTheChartPluginThroughItsEvents) {
  ::setenv("QZ_PLUGIN_FOLDERS", fs::absolute(fs::path(QZ_BINARY_DIR) / "chartplugin").c_str(), 1);
  fList = nexa::VRefPtr<VQzPluginList>::Adopt(new VQzPluginList);
  SetPluginsEnabled(true);
  ASSERT_TRUE(LoadAllPlugins(*fList, fFolder / "db" / "Base.QZB"));
  BroadcastToPlugins(-1, 0, 0);
  VQzPlugin* chart = Plugin("QzChart");
  ASSERT_NE(chart, nullptr);
  VQzPluginArea area(chart->fIndex, VString("vChart"), {10, 10, 310, 410});
  ASSERT_TRUE(area.Create());
  EXPECT_NE(area.Reference(), 0);
  EXPECT_EQ(area.MinimumSize(), (std::pair<int32_t, int32_t>{300, 150}));
  EXPECT_TRUE(area.ContentPicture().empty());
  // The language reaches the area by its number: a rectangle made by the plug-in's command 59.
  int32_t reference = area.Reference(), id = 0;
  double left = 10, top = 10, right = 60, bottom = 40;
  int16_t style = 0;
  void* params[] = {&reference, &left, &top, &right, &bottom, &style, &id};
  int32_t result = 0;
  ASSERT_TRUE(CallPlugin(nullptr, chart->fIndex, 59, params, &result, true));
  EXPECT_EQ(id, 1);
  const std::vector<uint8_t> png = area.ContentPicture();
  ASSERT_GT(png.size(), 8u);
  EXPECT_EQ(0, std::memcmp(png.data(), "\x89PNG", 4));
  // A click on the rectangle selects it: the command's count of selected objects says so.
  area.Click(10 + 20, 10 + 30);
  int32_t selection = 0, count = 0;
  void* countParams[] = {&reference, &selection, &count};
  ASSERT_TRUE(CallPlugin(nullptr, chart->fIndex, 88, countParams, &result, true));
  EXPECT_EQ(count, 1);
  EXPECT_TRUE(area.Close());
  EXPECT_FALSE(area.IsOpen());
  EXPECT_EQ(area.Send(QZ_AREA_CAPABILITIES).message, 0);  // a closed area is not called
}
