#include <cstring>
#include <string>
#include <vector>

#include "ToolboxTestSupport.h"
#include "legacy/toolbox/files/VFile.h"
#include "legacy/toolbox/files/VFolder.h"
#include "legacy/toolbox/system/VLayerUtilities.h"
#include "platform/vuzorere/Scrap.h"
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

TEST(LayerUtilities, StringCopiesStayWithinTheirTargets) {
  uBYTE ten[256], target[16];
  SetPascal(ten, "0123456789");
  const struct {
    sLONG size;
    const char* copied;
  } bounded[] = {{5, "0123"}, {1, ""}, {11, "0123456789"}, {15, "0123456789"}};
  for (const auto& b : bounded) {
    std::fill(std::begin(target), std::end(target), uBYTE(0xEE));
    CopyPStringBounded(ten, target, b.size);
    EXPECT_EQ(Pascal(target), b.copied) << b.size;
    EXPECT_EQ(target[b.size], 0xEE) << "written past the target of " << b.size;
  }
  target[0] = 0xEE;
  CopyPStringBounded(ten, target, 0);
  EXPECT_EQ(target[0], 0xEE);

  uBYTE abc[8], abcd[8], abd[8];
  SetPascal(abc, "abc");
  SetPascal(abcd, "abcd");
  SetPascal(abd, "abd");
  EXPECT_EQ(ComparePStrings(abc, abcd), -1);
  EXPECT_GT(ComparePStrings(abd, abc), 0);
  EXPECT_EQ(ComparePStrings(abc, abc), 0);

  char text[8] = "xxxxxxx";
  PStringToCString(ten, text, 4);
  EXPECT_STREQ(text, "012");
  CStringToPString("hello", target, 3);
  EXPECT_EQ(Pascal(target), "he");
  EXPECT_EQ(CStringLength("four"), 4);
  const uWORD units[] = {'a', 0x4E2D, 0};
  EXPECT_EQ(UniCStringLength(units), 2);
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
  // data.bin has no resources of its own: those of data.RSR open.
  const sWORD refNum = OpenResourcePart(spec, 3);
  ASSERT_NE(refNum, -1);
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
