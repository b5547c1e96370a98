#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ToolboxTestSupport.h"
#include "legacy/toolbox/files/VFile.h"
#include "legacy/toolbox/files/VFolder.h"
#include "legacy/toolbox/system/VLayerUtilities.h"
#include "platform/vuzorere/MacSystem.h"
#include "platform/vuzorere/Scrap.h"
#include "platform/vuzorere/quickdraw/QDPicture.h"
#include "platform/vuzorere/printing/PrintingManager.h"
#include "platform/vuzorere/resources/ResourceManager.h"
#include "platform/winsys/VHeadlessWindowServer.h"

using namespace oldbox;

namespace {

std::string Pascal(const uBYTE* p) { return std::string(reinterpret_cast<const char*>(p + 1), p[0]); }

void SetPascal(uBYTE* out, const std::string& text) {
  out[0] = uBYTE(text.size());
  text.copy(reinterpret_cast<char*>(out + 1), text.size());
}

}  // namespace

TEST(LayerUtilities, ExtensionsOfUpToThreeCharactersAreReplaced) {
  // Each name is `pad` times 'n' then the text.
  const struct {
    size_t pad;
    const char *name, *stripped, *replaced;
  } cases[] = {
      {0, "a.b", "a", "a.RSR"},
      {0, "data.bin", "data", "data.RSR"},
      {0, "report.text", "report.text", "report.text.RSR"},
      {0, "noext", "noext", "noext.RSR"},
      {0, "dir.d/file", "dir.d/file", "dir.d/file.RSR"},
      {0, ".x", "", ".RSR"},
      {252, "", "", ""},
      {251, ".abc", "", ".RSR"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.pad) + c.name);
    const std::string pad(c.pad, 'n');
    uBYTE name[256];
    SetPascal(name, pad + c.name);
    StripExtension(name);
    EXPECT_EQ(Pascal(name), pad + c.stripped);
    SetPascal(name, pad + c.name);
    ReplaceExtension(name, reinterpret_cast<const uBYTE*>("RSR"));
    EXPECT_EQ(Pascal(name), pad + c.replaced);
  }
}

namespace {

class LayerUtilitiesTest : public ToolboxTest {
 protected:
  void TearDown() override {
    vuzorere::CloseAllResFiles();
    ToolboxTest::TearDown();
  }
};

}  // namespace

TEST_F(LayerUtilitiesTest, PrintRecordsAreCopiedReadAndGiveTheirIdleProcedureBack) {
  VLayerRect rect{1, 2, 3, 4};
  GetPrintRecordPageRect(nullptr, &rect);
  EXPECT_EQ(rect.top | rect.left | rect.bottom | rect.right, 0);
  EXPECT_EQ(GetPrintRecordResolutionA(nullptr), 0);
  VHandle record = NewPrintRecord();
  ASSERT_TRUE(record);
  ASSERT_EQ(vuzorere::GetHandleSize(record), 120);
  vuzorere::PrintDefault(record);
  vuzorere::PrWriteWord(record, 26, 700);
  vuzorere::PrWriteWord(record, 28, 500);
  GetPrintRecordPrintableRect(record, &rect);
  EXPECT_EQ(rect.top, 0);
  EXPECT_EQ(rect.bottom, 700);
  EXPECT_EQ(rect.right, 500);
  GetPrintRecordPaperRect(record, &rect);
  EXPECT_GT(rect.bottom, 0);  // the default paper
  EXPECT_EQ(GetPrintRecordResolutionA(record), vuzorere::PrReadWord(record, 6));
  EXPECT_EQ(GetPrintRecordResolutionB(record), vuzorere::PrReadWord(record, 4));
  VHandle copy = DuplicatePrintRecord(record);
  ASSERT_TRUE(copy);
  EXPECT_NE(copy, record);
  EXPECT_EQ(std::memcmp(*copy, *record, 8), 0);
  uBYTE bytes[120];
  CopyPrintRecord(copy, bytes);
  VHandle again = NewPrintRecordFrom(bytes);
  EXPECT_EQ(std::memcmp(*again, *copy, 120), 0);
  uLONG before = 0;
  std::memcpy(&before, *record + 70, 4);
  SetPrintIdleProc(record, 0x1234);
  uLONG now = 0;
  std::memcpy(&now, *record + 70, 4);
  EXPECT_EQ(now, 0x1234u);
  RestorePrintIdleProc(&record);
  std::memcpy(&now, *record + 70, 4);
  EXPECT_EQ(now, before);
  DisposePrintHandle(&copy);
  EXPECT_EQ(copy, nullptr);
  DisposePrintHandle(&copy);  // nothing left to dispose of
  DisposePrintHandle(&again);
  EXPECT_EQ(DuplicatePrintRecordIfAny(nullptr), nullptr);
  DisposePrintHandle(&record);
}

TEST_F(LayerUtilitiesTest, ADisposedPrintRecordIsForgottenByThePrintingLayer) {
  VHandle record = NewPrintRecord(), replacement = NewPrintRecord();
  ASSERT_TRUE(vuzorere::PrSetRecordOptionHandle(record, vuzorere::kPrOptionReplaceRecord, replacement));
  ASSERT_EQ(vuzorere::PrGetReplacementRecord(), replacement);
  DisposePrintHandle(&record);  // another record: the replacement stays
  EXPECT_EQ(vuzorere::PrGetReplacementRecord(), replacement);
  DisposePrintHandle(&replacement);
  EXPECT_EQ(replacement, nullptr);
  EXPECT_EQ(vuzorere::PrGetReplacementRecord(), nullptr) << "the layer kept a disposed record";
}

TEST_F(LayerUtilitiesTest, TextAndPicturesAreDrawnInTheCurrentPort) {
  vuzorere::GrafPort port;
  port.portRect = vuzorere::QDRect{0, 0, 100, 200};
  vuzorere::OpenPort(&port);
  VLayerRect bounds;
  GetRegionBounds(&port, &bounds);
  EXPECT_EQ(std::vector<sWORD>({bounds.top, bounds.left, bounds.bottom, bounds.right}), std::vector<sWORD>({0, 0, 100, 200}));
  GetClipRegionBounds(&port, &bounds);
  EXPECT_EQ(bounds.bottom, 32767);
  vuzorere::ClipRect(vuzorere::QDRect{5, 6, 50, 60});
  GetClipRegionBounds(&port, &bounds);
  EXPECT_EQ(std::vector<sWORD>({bounds.top, bounds.left, bounds.bottom, bounds.right}), std::vector<sWORD>({5, 6, 50, 60}));
  VLayerRect untouched{1, 2, 3, 4};
  GetRegionBounds(nullptr, &untouched);
  EXPECT_EQ(untouched.right, 4);

  // Four of the five Mac Roman bytes, drawn at the point.
  port.port.OpenPicture(vuzorere::QDRect{0, 0, 100, 200});
  EXPECT_EQ(DrawTextAt("Caf\x8E!", 4, 10, 20), 0);
  std::unique_ptr<vuzorere::QDPicture> text = port.port.ClosePicture();
  ASSERT_EQ(text->ops.size(), 1u);
  EXPECT_EQ(text->ops[0].text, "Caf\xC3\xA9");
  ASSERT_EQ(text->ops[0].points.size(), 1u);
  EXPECT_EQ(text->ops[0].points[0], (vuzorere::QDPoint{20, 10}));

  // A picture of one framed rectangle, in the layer's stored form.
  vuzorere::QDPort recorder;
  recorder.OpenPicture(vuzorere::QDRect{0, 0, 10, 10});
  recorder.FrameRect(vuzorere::QDRect{0, 0, 10, 10});
  const std::vector<uint8_t> stored = recorder.ClosePicture()->Serialize();
  VHandle picture = vuzorere::NewHandle(vuzorere::Size(stored.size()));
  std::memcpy(*picture, stored.data(), stored.size());
  VHandle garbage = vuzorere::NewHandleClear(4);
  const struct {
    VHandle picture;
    sLONG mode, result;
    bool drawn;
  } cases[] = {{picture, -1, 0, true}, {picture, -2, 0, true}, {picture, 0, -2500, false},
               {picture, 1, -2500, false}, {picture, -3, -2500, false}, {garbage, -1, -50, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    port.port.OpenPicture(vuzorere::QDRect{0, 0, 100, 200});
    EXPECT_EQ(DrawPictureChecked(c.picture, &port, 30, 40, c.mode), c.result);
    std::unique_ptr<vuzorere::QDPicture> drawn = port.port.ClosePicture();
    ASSERT_EQ(drawn->ops.size(), c.drawn ? 1u : 0u);
    if (c.drawn) {
      EXPECT_EQ(drawn->ops[0].rect, (vuzorere::QDRect{40, 30, 50, 40}));
    }
  }
  EXPECT_EQ(DrawPictureChecked(picture, nullptr, 0, 0, -1), -50);
  vuzorere::DisposeHandle(picture);
  vuzorere::DisposeHandle(garbage);

  vuzorere::ClosePort(&port);
  vuzorere::GrafPtr current = &port;
  vuzorere::GetPort(&current);
  EXPECT_EQ(current, nullptr);
  EXPECT_EQ(port.visRgn, nullptr);
  EXPECT_EQ(DrawTextAt("x", 1, 0, 0), 0);  // no port: nothing drawn

  // Opened twice, a port keeps one set of regions; gone without a close, it is current no more.
  {
    vuzorere::GrafPort scoped;
    vuzorere::OpenPort(&scoped);
    const VHandle visible = scoped.visRgn;
    vuzorere::OpenPort(&scoped);
    EXPECT_EQ(scoped.visRgn, visible);
    vuzorere::GetPort(&current);
    EXPECT_EQ(current, &scoped);
  }
  vuzorere::GetPort(&current);
  EXPECT_EQ(current, nullptr);
}

TEST_F(LayerUtilitiesTest, APageSetupTurnsFieldByField) {
  uBYTE record[66];
  for (int i = 0; i < 66; ++i) record[i] = uBYTE(i);
  SwapPageSetupRecord(record);
  EXPECT_EQ(record[0], 3);   // 32-bit at 0
  EXPECT_EQ(record[4], 5);   // 16-bit at 4
  EXPECT_EQ(record[30], 37); // 64-bit at 30
  EXPECT_EQ(record[56], 57); // the four 16-bit fields at 56
  EXPECT_EQ(record[62], 63);
  EXPECT_EQ(record[64], 64); // past the fields: as it was
  SwapPageSetupRecord(record);
  for (int i = 0; i < 66; ++i) EXPECT_EQ(record[i], i);
}

TEST_F(LayerUtilitiesTest, TheClipboardAndSubmenusGoThroughTheLayer) {
  const uLONG text = MakeFourCharCode('T', 'E', 'X', 'T'), own = MakeFourCharCode('m', 'y', ' ', '!');
  EXPECT_FALSE(HasScrapData(text));  // no window server
  nexa::VHeadlessWindowServer server;
  nexa::SetWindowServer(&server);
  EXPECT_FALSE(HasScrapData(text));
  ASSERT_EQ(vuzorere::PutScrap(5, own, "bytes"), 0);
  EXPECT_TRUE(HasScrapData(own));
  EXPECT_FALSE(HasScrapData(text));
  VHandle into = vuzorere::NewHandle(0);
  EXPECT_EQ(GetScrapData(into, own), 5);
  EXPECT_EQ(std::string(*into, 5), "bytes");
  vuzorere::DisposeHandle(into);
  nexa::SetWindowServer(nullptr);

  vuzorere::Handle bar = vuzorere::NewMenuList();
  vuzorere::InstallMenuList(bar);
  vuzorere::MenuHandle menu = vuzorere::NewMenu(1, "File");
  vuzorere::MenuHandle sub = vuzorere::NewMenu(42, "Recent");
  vuzorere::AppendMenu(menu, "Open;Recent");
  sWORD number = -1;
  EXPECT_EQ(GetItemSubmenu(menu, 2, &number), 0);
  EXPECT_EQ(number, 0);
  EXPECT_EQ(SetItemSubmenu(menu, 2, sub), 0);
  EXPECT_EQ(vuzorere::GetMenuHandle(42), sub);  // inserted as a hierarchical menu
  EXPECT_EQ(GetItemSubmenu(menu, 2, &number), 0);
  EXPECT_EQ(number, 42);
  EXPECT_EQ(SetItemSubmenu(menu, 2, nullptr), 0);
  EXPECT_EQ(GetItemSubmenu(menu, 2, &number), 0);
  EXPECT_EQ(number, 0);
  EXPECT_EQ(vuzorere::GetItemCmd(menu, 2), 0);
  // Menu numbers stay whole past 8 bits; the mark keeps the low byte, and a mark set alone on an
  // item opening a submenu still names it.
  for (const sWORD whole : {sWORD(255), sWORD(256), sWORD(1400), sWORD(-2)}) {
    SCOPED_TRACE(whole);
    EXPECT_EQ(SetItemSubmenuNumber(menu, 1, whole), 0);
    EXPECT_EQ(GetItemSubmenu(menu, 1, &number), 0);
    EXPECT_EQ(number, whole);
    EXPECT_EQ(vuzorere::GetItemCmd(menu, 1), vuzorere::kHierMenuCmd);
    EXPECT_EQ(vuzorere::GetItemMark(menu, 1), uBYTE(whole));
  }
  vuzorere::SetItemMark(menu, 1, 77);
  EXPECT_EQ(GetItemSubmenu(menu, 1, &number), 0);
  EXPECT_EQ(number, 77);
  vuzorere::MenuHandle wide = vuzorere::NewMenu(1400, "Wide");
  EXPECT_EQ(SetItemSubmenu(menu, 1, wide), 0);
  EXPECT_EQ(GetItemSubmenu(menu, 1, &number), 0);
  EXPECT_EQ(vuzorere::GetMenuHandle(number), wide);
  vuzorere::DeleteMenu(1400);
  vuzorere::DisposeMenu(wide);
  vuzorere::DeleteMenu(42);
  vuzorere::InstallMenuList(nullptr);
  vuzorere::DisposeHandle(bar);
  vuzorere::DisposeMenu(sub);
  vuzorere::DisposeMenu(menu);
}

TEST_F(LayerUtilitiesTest, FileRecordsNameTheirFolderByIdAndOpenTheResourcePart) {
  ToolboxTestFolder folder("qzlayerspec");
  const std::string rsr = folder / "data.RSR";
  std::vector<unsigned char> name(1, uBYTE(rsr.size()));
  name.insert(name.end(), rsr.begin(), rsr.end());
  vuzorere::CreateResFile(name.data());
  ASSERT_EQ(vuzorere::ResError(), 0);

  VFolder where(Utf8ToPathText(folder / ""));
  sLONG folderId = 0;
  sWORD volume = 0;
  ASSERT_EQ(where.GetIds(&folderId, &volume), 0);
  EXPECT_GT(folderId, 1);
  EXPECT_LT(volume, 0);
  sLONG again = 0;
  VFolder(Utf8ToPathText(folder / "")).GetIds(&again, nullptr);
  EXPECT_EQ(again, folderId);  // one folder, one id
  EXPECT_EQ(VFolder(Utf8ToPathText(folder / "missing/")).GetIds(&again, &volume), 401);
  EXPECT_EQ(again, 0);

  VFile data(Utf8ToPathText(folder / "data.bin"));
  vuzorere::FSSpec spec;
  EXPECT_EQ(data.GetFileSpec(&spec), vuzorere::fnfErr);  // made, though the file is not there
  EXPECT_EQ(spec.parID, folderId);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(spec.name + 1), spec.name[0]), "data.bin");
  VFile fromSpec(spec, 0, 0);
  VText full;
  fromSpec.GetFullPath(full);
  EXPECT_EQ(PathTextToUtf8(full), folder / "data.bin");
  // data.bin has no resources of its own: those of data.RSR open. The layer's setting for
  // opening resources is 1 while each of the two opens runs, then put back as it was.
  static std::vector<int32_t> settingAtOpens;
  settingAtOpens.clear();
  vuzorere::SetResourceCallWatcher([](const char* call) {
    if (std::strcmp(call, "FSpOpenResFile") == 0)
      settingAtOpens.push_back(vuzorere::SystemSetting(vuzorere::kSettingOpeningResources, false));
  });
  vuzorere::SystemSetting(vuzorere::kSettingOpeningResources, true, 5);
  const sWORD refNum = OpenResourcePart(spec, 3);
  vuzorere::SetResourceCallWatcher(nullptr);
  ASSERT_NE(refNum, -1);
  EXPECT_EQ(settingAtOpens, (std::vector<int32_t>{1, 1}));
  EXPECT_EQ(vuzorere::SystemSetting(vuzorere::kSettingOpeningResources, true, 0), 5);
  vuzorere::CloseResFile(refNum);
  vuzorere::FSSpec unknown;
  unknown.parID = 999999;
  unknown.name[0] = 1;
  unknown.name[1] = 'x';
  EXPECT_EQ(OpenResourcePart(unknown, 1), -1);
  VFile(unknown, 0, 0).GetFullPath(full);
  EXPECT_EQ(PathTextToUtf8(full), "");
}

TEST_F(LayerUtilitiesTest, ChainsOfHandlesEndAtZeroOrWhereTheyComeBack) {
  VHandle links[3];
  for (VHandle& link : links) link = vuzorere::NewHandleClear(sizeof(VHandle));
  std::memcpy(*links[0], &links[1], sizeof(VHandle));
  std::memcpy(*links[1], &links[2], sizeof(VHandle));
  sLONG count = -1;
  EXPECT_EQ(CountChainedHandles(nullptr, &count), 0);
  EXPECT_EQ(count, 0);
  CountChainedHandles(links[0], &count);
  EXPECT_EQ(count, 3);
  VHandle found = nullptr;
  EXPECT_EQ(GetChainedHandle(links[0], 3, &found), 0);
  EXPECT_EQ(found, links[2]);
  EXPECT_EQ(GetChainedHandle(links[0], 0, &found), -50);
  EXPECT_EQ(GetChainedHandle(links[0], 4, &found), -50);
  std::memcpy(*links[2], &links[0], sizeof(VHandle));  // back to the start
  CountChainedHandles(links[0], &count);
  EXPECT_EQ(count, 3);
  for (VHandle link : links) vuzorere::DisposeHandle(link);
}
