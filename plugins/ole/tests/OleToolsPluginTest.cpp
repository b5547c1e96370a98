#include "plugins/ole/OleToolsPlugin.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>

#include "platform/fenestra/VScrap.h"
#include "plugins/ole/EmbeddedFileEmbedding.h"
#include "plugins/ole/OleStoredValue.h"

namespace {

// A structure of two tables whose field Doc_ is a BLOB in Contracts and a text in Letters; one
// current record per table.
struct FakeHost {
  std::map<int16_t, std::vector<uint8_t>> values;  // by table
  int writes = 0;
  std::string structureFolder = "/nowhere/";
  int32_t page = 1;  // the form's current page
};
FakeHost* gHost = nullptr;

void SetPascal(uint8_t* p, const std::string& s) {
  p[0] = uint8_t(s.size());
  std::memcpy(p + 1, s.data(), s.size());
}

void HostCallback(int16_t selector, QzHostCallBlock* b) {
  const char* names[] = {"", "Contracts", "Letters"};
  const std::string name(reinterpret_cast<const char*>(b->name + 1), b->name[0]);
  switch (selector) {
    case 11:
      if (b->param1 < 1 || b->param1 > 2) b->error = -1;
      else SetPascal(b->name, names[b->param1]);
      break;
    case 50:
      b->param1 = b->param2 = 0;
      for (int16_t t = 1; t <= 2; ++t)
        if (name == "[" + std::string(names[t]) + "]Doc_") b->param1 = t, b->param2 = 1;
      break;
    case 12:
    case 17: {
      if (b->param2 != 1) {
        b->error = -1;
        break;
      }
      b->long1 = b->param1 == 1 ? 30 : 2;
      if (selector == 17) {
        static QzBlock lent;
        auto& bytes = gHost->values[b->param1];
        lent = QzBlock{bytes.empty() ? nullptr : bytes.data(), int64_t(bytes.size())};
        b->textHandle = &lent;
      }
      break;
    }
    case 18: {
      auto* value = static_cast<const QzBlock*>(b->textHandle);
      auto* data = static_cast<const uint8_t*>(value->data);
      gHost->values[b->param1].assign(data, data + value->size);
      ++gHost->writes;
      break;
    }
    case 65: break;
    case 80: b->long1 = gHost->page; break;
    case 411: SetPascal(b->name, gHost->structureFolder); break;
    default: b->error = -1;
  }
}

class OleTools : public testing::Test {
 protected:
  void SetUp() override {
    gHost = &host;
    SetOleEmbeddingFactory([this] {
      return std::make_unique<EmbeddedFileEmbedding>([this](const std::string& path) {
        opened.push_back(path);
        return true;
      });
    });
    QzInitBlock init{};
    init.hostCallback = HostCallback;
    OleToolsEntry(-1, &init, &data, nullptr);
    dir = std::filesystem::temp_directory_path() / ("qz-ole-test-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
  }
  void TearDown() override {
    OleToolsEntry(-2, nullptr, &data, nullptr);
    SetOleEmbeddingFactory({});
    SetOleInsertObjectChooser({});
    SetOleAreaMenuShower({});
    for (const std::string& path : opened) std::filesystem::remove_all(std::filesystem::path(path).parent_path());
    std::filesystem::remove_all(dir);
    gHost = nullptr;
  }

  // Sends an area event; answers the message field.
  int64_t Event(uint16_t what, QzHandle& slot, uint32_t when = 0, int16_t whereH = 0, uint16_t modifiers = 0,
                int64_t message = 0, const char* name = "Doc") {
    QzAreaEvent event{};
    event.what = what;
    event.message = message;
    event.when = when;
    event.whereH = whereH;
    event.modifiers = modifiers;
    int16_t rect[4] = {10, 20, 110, 220};
    uint8_t pname[256];
    SetPascal(pname, name);
    QzAreaEventBlock block{&event, rect, pname, &slot};
    OleToolsEntry(1, &block, &data, nullptr);
    return event.message;
  }
  // An update drawing into the pixels given (rows of rowPixels).
  void Update(QzHandle& slot, std::vector<uint32_t>& pixels, int32_t rowPixels, int32_t width, int32_t height) {
    QzAreaOffscreen offscreen{pixels.data(), rowPixels, width, height};
    QzAreaEvent event{};
    event.what = QZ_AREA_UPDATE;
    event.picture = &offscreen;
    QzAreaEventBlock block{&event, nullptr, nullptr, &slot};
    OleToolsEntry(1, &block, &data, nullptr);
  }
  int32_t AreaValue(QzHandle slot) { return int32_t(reinterpret_cast<intptr_t>(slot)); }
  std::string WriteFile(const std::string& name, const std::string& content) {
    std::ofstream(dir / name, std::ios::binary) << content;
    return (dir / name).string();
  }
  int32_t CreateFromFile(int32_t area, const std::string& path) {
    uint8_t pname[256];
    SetPascal(pname, path);
    int32_t result = 99;
    void* params[3] = {&area, pname, &result};
    OleToolsEntry(2, params, &data, nullptr);
    return result;
  }

  FakeHost host;
  QzHandle data = nullptr;
  std::vector<std::string> opened;
  std::filesystem::path dir;
};

TEST_F(OleTools, EventsItDoesNotHandleGetTheirAnswers) {
  QzHandle slot = nullptr;
  Event(QZ_AREA_CREATE, slot, 1);
  EXPECT_EQ(Event(QZ_AREA_CAPABILITIES, slot), 101);
  EXPECT_EQ(Event(45, slot), 112);
  EXPECT_EQ(Event(71, slot), 112);
  EXPECT_EQ(Event(26, slot, 0, 0, 1), 102);
  EXPECT_EQ(Event(QZ_AREA_SELECTED, slot, 0, 0, 0, 7), 7);  // handled: the answer is left alone
  Event(QZ_AREA_CLOSE, slot);
  EXPECT_EQ(FindOleArea(AreaValue(slot)), nullptr);
}

TEST_F(OleTools, AnAreaIsBoundOnlyToAPictureOrBlobFieldNamedAfterIt) {
  QzHandle contracts = nullptr, letters = nullptr, noWindow = nullptr;
  Event(QZ_AREA_CREATE, contracts, 1);
  Event(QZ_AREA_CREATE, letters, 2);
  Event(QZ_AREA_CREATE, noWindow, 1, 0, 0, -1);
  ASSERT_NE(FindOleArea(AreaValue(contracts)), nullptr);
  EXPECT_TRUE(FindOleArea(AreaValue(contracts))->bound);
  EXPECT_EQ(FindOleArea(AreaValue(contracts))->fieldReference, "[Contracts]Doc_");
  EXPECT_FALSE(FindOleArea(AreaValue(letters))->bound);
  EXPECT_EQ(FindOleArea(AreaValue(noWindow)), nullptr);  // no window: no commands reach it
  Event(26, letters, 0, 0, 2);
  EXPECT_FALSE(FindOleArea(AreaValue(letters))->designBound);  // drawn in red
  EXPECT_NE(FindOleArea(AreaValue(letters))->designText.find("[Letters]Doc_"), std::string::npos);
  for (QzHandle* slot : {&contracts, &letters, &noWindow}) Event(QZ_AREA_CLOSE, *slot);
}

TEST_F(OleTools, AnEmbeddedFileGoesToTheFieldAtDeselectionAndComesBack) {
  QzHandle slot = nullptr;
  Event(QZ_AREA_CREATE, slot, 1);
  const int32_t area = AreaValue(slot);
  EXPECT_EQ(CreateFromFile(area, WriteFile("offer.odt", "offer text")), 0);
  EXPECT_EQ(host.writes, 1);  // the field was cleared for the new object
  EXPECT_TRUE(FindOleArea(area)->dirty);
  Event(QZ_AREA_SELECTED, slot);
  Event(QZ_AREA_DESELECTED, slot);
  EXPECT_FALSE(FindOleArea(area)->dirty);
  OleStoredValue stored;
  const auto& field = host.values[1];
  ASSERT_TRUE(ParseOleStoredValue(field.data(), field.size(), stored));
  EXPECT_EQ(stored.kind, 1);
  EXPECT_EQ(std::string(field.end() - 10, field.end() - 6), "~ELO");
  Event(70, slot);  // clean: nothing written again
  EXPECT_EQ(host.writes, 2);

  // The record changes under the area: the object comes again from the field.
  Event(QZ_AREA_UPDATE, slot, 2);
  ASSERT_TRUE(FindOleArea(area)->object);
  EXPECT_EQ(FindOleArea(area)->object->GetDisplayName(), "offer.odt");
  int16_t verb = 1;  // the first verb is the primary one
  void* verbParams[2] = {const_cast<int32_t*>(&area), &verb};
  OleToolsEntry(5, verbParams, &data, nullptr);
  ASSERT_EQ(opened.size(), 1u);
  std::ifstream copy(opened[0], std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(copy), {}), "offer text");
  EXPECT_EQ(std::filesystem::path(opened[0]).filename(), "offer.odt");

  int16_t width = -1, height = -1;
  void* extent[3] = {const_cast<int32_t*>(&area), &width, &height};
  OleToolsEntry(6, extent, &data, nullptr);
  EXPECT_GT(width, 0);
  void* remove[1] = {const_cast<int32_t*>(&area)};
  OleToolsEntry(4, remove, &data, nullptr);
  EXPECT_TRUE(host.values[1].empty());
  OleToolsEntry(6, extent, &data, nullptr);
  EXPECT_EQ(width, 0);
  EXPECT_EQ(height, 0);
  Event(QZ_AREA_CLOSE, slot);
}

TEST_F(OleTools, StoredValuesWithoutTheirTrailerAreIgnored) {
  host.values[1].assign(30, 0);
  std::memcpy(host.values[1].data() + 20, "~ELO", 4);  // 30 bytes: too short even with the marker
  QzHandle slot = nullptr;
  Event(QZ_AREA_CREATE, slot, 1);
  EXPECT_FALSE(FindOleArea(AreaValue(slot))->object);
  Event(QZ_AREA_CLOSE, slot);

  host.values[1] = BuildOleStoredValue({});  // 30 bytes of trailer and no storage
  host.values[1].insert(host.values[1].begin(), 0);
  ASSERT_EQ(host.values[1].size(), 31u);
  const auto before = host.values[1];
  Event(QZ_AREA_CREATE, slot, 1);
  EXPECT_FALSE(FindOleArea(AreaValue(slot))->object);  // an empty storage loads nothing
  EXPECT_EQ(host.values[1], before);
  EXPECT_EQ(host.writes, 0);
  Event(QZ_AREA_CLOSE, slot);

  OleStoredValue parsed;
  std::vector<uint8_t> lying = BuildOleStoredValue({{}, {1, 2, 3}, {}, {}, 2});
  lying[lying.size() - 30 + 4] = 0xFF;  // a storage size past the value
  EXPECT_FALSE(ParseOleStoredValue(lying.data(), lying.size(), parsed));
  std::vector<uint8_t> good = BuildOleStoredValue({{9}, {1, 2, 3}, {}, {}, 2});
  ASSERT_TRUE(ParseOleStoredValue(good.data(), good.size(), parsed));
  EXPECT_EQ(parsed.placeholder, std::vector<uint8_t>{9});
  EXPECT_EQ(parsed.storage, (std::vector<uint8_t>{1, 2, 3}));
  EXPECT_EQ(parsed.kind, 2);
}

TEST_F(OleTools, CommandsOnAnythingButALiveAreaDoNothing) {
  const std::string path = WriteFile("a.txt", "a");
  EXPECT_EQ(CreateFromFile(12345, path), -1);
  QzHandle slot = nullptr;
  Event(QZ_AREA_CREATE, slot, 1);
  const int32_t area = AreaValue(slot);
  Event(QZ_AREA_CLOSE, slot);
  EXPECT_EQ(CreateFromFile(area, path), -1);
  OleToolsEntry(4, nullptr, &data, nullptr);
  EXPECT_EQ(host.writes, 0);
}

TEST_F(OleTools, ARelativePathIsTheStructureFolders) {
  WriteFile("letter.txt", "dear");
  host.structureFolder = dir.string() + "/";
  QzHandle slot = nullptr;
  Event(QZ_AREA_CREATE, slot, 1);
  EXPECT_EQ(CreateFromFile(AreaValue(slot), "letter.txt"), 0);
  EXPECT_EQ(CreateFromFile(AreaValue(slot), "missing.txt"), 1);
  EXPECT_FALSE(FindOleArea(AreaValue(slot))->object);  // the old object went with the attempt
  Event(QZ_AREA_CLOSE, slot);
}

TEST_F(OleTools, VerbsRunAtOnceAndOtherMenuCommandsAtTheNextIdleEvent) {
  QzHandle slot = nullptr;
  Event(QZ_AREA_CREATE, slot, 1);
  OleArea* area = FindOleArea(AreaValue(slot));
  const auto& menu = UpdateOleAreaMenu(*area);
  ASSERT_EQ(menu.size(), 6u);
  EXPECT_FALSE(menu[0].enabled);  // nothing on the clipboard to embed
  EXPECT_FALSE(menu[1].enabled);
  EXPECT_FALSE(menu[2].enabled);  // no object to delete
  EXPECT_TRUE(menu[4].enabled);
  EXPECT_EQ(menu[4].command, kOleMenuInsertObject);

  const std::string path = WriteFile("plan.ods", "cells");
  SetOleInsertObjectChooser([&] { return path; });
  DoubleClickOleArea(*area);  // empty: Insert Object, at the next idle event
  EXPECT_FALSE(area->object);
  QzHandle none = nullptr;
  Event(QZ_AREA_IDLE, none);
  ASSERT_TRUE(area->object);
  EXPECT_TRUE(opened.empty());  // an existing file is embedded, not opened
  EXPECT_TRUE(UpdateOleAreaMenu(*area)[2].enabled);
  ASSERT_FALSE(area->menu[5].submenu.empty());
  ChooseOleAreaCommand(*area, area->menu[5].submenu[0].command);
  EXPECT_EQ(opened.size(), 1u);
  Event(QZ_AREA_MOUSE_DOWN, slot);  // a single click opens nothing
  EXPECT_EQ(opened.size(), 1u);
  Event(QZ_AREA_MOUSE_DOWN, slot, 0, 0, QZ_AREA_MOD_DOUBLE_CLICK);
  EXPECT_EQ(opened.size(), 2u);
  ChooseOleAreaCommand(*area, kOleMenuDelete);
  EXPECT_TRUE(area->object);
  Event(QZ_AREA_IDLE, none);
  EXPECT_FALSE(area->object);

  // A text on the clipboard is no object; a copied file is, pasted by the menu or the area's
  // paste event.
  nexa::VScrap* scrap = nexa::VScrap::GetPublicScrap();
  scrap->Clear();
  scrap->PutText(nexa::VString("just text"));
  EXPECT_FALSE(UpdateOleAreaMenu(*area)[0].enabled);
  scrap->Clear();
  scrap->PutFilePath(nexa::VFilePath(nexa::VString(std::string_view(WriteFile("copied.txt", "copied")))));
  EXPECT_TRUE(UpdateOleAreaMenu(*area)[0].enabled);
  EXPECT_TRUE(area->menu[1].enabled);
  ChooseOleAreaCommand(*area, kOleMenuPaste);
  Event(QZ_AREA_IDLE, none);
  ASSERT_TRUE(area->object);
  EXPECT_EQ(area->object->GetDisplayName(), "copied.txt");
  Event(QZ_AREA_CLEAR, slot);
  EXPECT_FALSE(area->object);
  Event(QZ_AREA_PASTE, slot);
  EXPECT_TRUE(area->object);
  scrap->Clear();
  Event(QZ_AREA_CLOSE, slot);
}

TEST_F(OleTools, TheSelectedAreaIsFramedInBlack) {
  QzHandle slot = nullptr;
  Event(QZ_AREA_CREATE, slot, 1);
  Event(QZ_AREA_SELECTED, slot);
  std::vector<uint32_t> pixels(12 * 8, 0x123456);
  Update(slot, pixels, 12, 10, 8);
  EXPECT_EQ(pixels[0], 0x000000u);
  EXPECT_EQ(pixels[12 * 4 + 5], 0xFFFFFFu);
  EXPECT_EQ(pixels[11], 0x123456u);  // past the width: the row's padding is not the area's
  Event(QZ_AREA_CLOSE, slot);

  // An object shows as a document outline at the top left.
  Event(QZ_AREA_CREATE, slot, 1);
  ASSERT_EQ(CreateFromFile(AreaValue(slot), WriteFile("n.txt", "n")), 0);
  std::vector<uint32_t> large(60 * 60, 0);
  Update(slot, large, 60, 60, 60);
  EXPECT_EQ(large[20 * 60 + 10], 0x606060u);
  EXPECT_EQ(large[20 * 60 + 20], 0xFFFFFFu);
  Event(QZ_AREA_CLOSE, slot);
}

TEST_F(OleTools, ARightClickShowsTheMenuAtTheClickAndItsChoiceRunsAtTheNextIdleEvent) {
  QzHandle slot = nullptr;
  Event(QZ_AREA_CREATE, slot, 1);
  struct Shown {
    std::vector<OleMenuItem> items;
    int16_t v, h;
  };
  std::vector<Shown> shown;
  int32_t choice = kOleMenuInsertObject;
  SetOleAreaMenuShower([&](const std::vector<OleMenuItem>& items, int16_t v, int16_t h) {
    shown.push_back({items, v, h});
    return choice;
  });
  const std::string path = WriteFile("menu.txt", "chosen");
  SetOleInsertObjectChooser([&] { return path; });
  QzAreaEvent event{};
  event.what = QZ_AREA_MOUSE_DOWN;
  event.whereV = 40;
  event.whereH = 60;
  event.modifiers = QZ_AREA_MOD_RIGHT_BUTTON;
  QzAreaEventBlock block{&event, nullptr, nullptr, &slot};
  OleToolsEntry(1, &block, &data, nullptr);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].v, 40);
  EXPECT_EQ(shown[0].h, 60);
  ASSERT_EQ(shown[0].items.size(), 6u);
  EXPECT_FALSE(shown[0].items[2].enabled);  // nothing to delete yet
  OleArea* area = FindOleArea(AreaValue(slot));
  EXPECT_FALSE(area->object);
  Event(QZ_AREA_IDLE, slot);
  ASSERT_TRUE(area->object);
  EXPECT_EQ(area->object->GetDisplayName(), "menu.txt");

  // With an object, Delete is offered; a menu left without a choice does nothing.
  choice = 0;
  OleToolsEntry(1, &block, &data, nullptr);
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_TRUE(shown[1].items[2].enabled);
  Event(QZ_AREA_IDLE, slot);
  EXPECT_TRUE(area->object);
  // A double right click is still a right click: the menu, not the object opened.
  event.modifiers = QZ_AREA_MOD_RIGHT_BUTTON | QZ_AREA_MOD_DOUBLE_CLICK;
  OleToolsEntry(1, &block, &data, nullptr);
  EXPECT_EQ(shown.size(), 3u);
  EXPECT_TRUE(opened.empty());
  Event(QZ_AREA_CLOSE, slot);
}

TEST_F(OleTools, AFileDroppedOnTheAreaIsEmbeddedAndNothingElseIsTaken) {
  QzHandle slot = nullptr;
  Event(QZ_AREA_CREATE, slot, 1);
  const std::string file = WriteFile("dropped.txt", "dropped");
  auto drag = [&](uint16_t what, const std::string& path, int32_t length) {
    QzAreaDrop drop{path.empty() ? nullptr : path.data(), length};
    QzAreaEvent event{};
    event.what = what;
    event.picture = &drop;
    QzAreaEventBlock block{&event, nullptr, nullptr, &slot};
    OleToolsEntry(1, &block, &data, nullptr);
    return event.message;
  };
  const std::string folder = dir.string();
  struct Case {
    std::string path;
    int32_t length;
    bool taken;
  } cases[] = {{file, int32_t(file.size()), true},
               {file, int32_t(file.size()) - 1, false},  // the length given, not the text's end
               {folder, int32_t(folder.size()), false},  // a folder is no document
               {"", 0, false},
               {file, -5, false},
               {file, 100000, false}};
  for (const Case& c : cases) EXPECT_EQ(drag(QZ_AREA_DRAG, c.path, c.length) == QZ_AREA_DRAG_TAKEN, c.taken) << c.path;
  OleArea* area = FindOleArea(AreaValue(slot));
  drag(QZ_AREA_DROP, folder, int32_t(folder.size()));
  EXPECT_FALSE(area->object);
  drag(QZ_AREA_DROP, file, int32_t(file.size()));
  ASSERT_TRUE(area->object);
  EXPECT_EQ(area->object->GetDisplayName(), "dropped.txt");
  EXPECT_TRUE(area->dirty);
  // Kept in the field at deselection, like any other new object.
  const int writes = host.writes;
  Event(QZ_AREA_DESELECTED, slot);
  EXPECT_EQ(host.writes, writes + 1);
  EXPECT_FALSE(area->dirty);
  Event(QZ_AREA_CLOSE, slot);
}

TEST_F(OleTools, AnAreaOnAnotherPageThanTheShownOneIsNotDrawnAndTakesNoCommands) {
  QzHandle slot = nullptr;
  Event(QZ_AREA_CREATE, slot, 1, 2);  // table 1, page 2
  OleArea* area = FindOleArea(AreaValue(slot));
  ASSERT_NE(area, nullptr);
  std::vector<uint32_t> pixels(8 * 8, 0x123456);
  Update(slot, pixels, 8, 8, 8);
  EXPECT_EQ(pixels[8 * 4 + 4], 0x123456u);
  EXPECT_FALSE(area->active);
  ChooseOleAreaCommand(*area, kOleMenuInsertObject);
  SetOleInsertObjectChooser([] { return std::string("never asked"); });
  Event(QZ_AREA_IDLE, slot);
  EXPECT_EQ(area->object, nullptr);

  host.page = 2;
  Update(slot, pixels, 8, 8, 8);
  EXPECT_TRUE(area->active);
  EXPECT_EQ(pixels[8 * 4 + 4], 0xFFFFFFu);
  Event(QZ_AREA_CLOSE, slot);
}

}  // namespace

#include "plugins/host/VQzPluginHost.h"
#include "plugins/host/VQzPluginList.h"
#include "plugins/ole/OleToolsDescription.h"

TEST(OleToolsRegistration, EveryLoadListsItFirstWithItsAreaAndCommands) {
  InstallPluginHost();
  InstallOleToolsPlugin();
  InstallOleToolsPlugin();  // once only
  ::unsetenv("QZ_PLUGIN_FOLDERS");
  auto list = nexa::VRefPtr<VQzPluginList>::Adopt(new VQzPluginList);
  SetPluginsEnabled(true);
  ASSERT_TRUE(LoadAllPlugins(*list, "/nonexistent/db/Base.QZB"));
  ASSERT_GE(list->CountPlugins(), 1);
  const VQzPlugin* plugin = list->GetPlugin(1);
  EXPECT_EQ(plugin->fID, kOleToolsPluginID);
  EXPECT_TRUE(plugin->fLoaded);
  EXPECT_EQ(plugin->fCommandCount, 6);
  EXPECT_TRUE(plugin->fManifest->SpeaksAreaEventBlock());
  EXPECT_EQ(list->FindById(kOleToolsPluginID), plugin);
  BroadcastToPlugins(-1);
  UnloadPlugins();
}
