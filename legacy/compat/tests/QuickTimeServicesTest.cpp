// QuickTime's absence and what works without it: the opcode walk of QuickDraw pictures, the
// importer and exporter catalogues and their inspector views, spatial settings in value bags,
// and the picture codecs made from catalogue entries.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "legacy/compat/VPictureCodec_Quicktime.h"
#include "legacy/compat/VPictureQDBridge.h"
#include "legacy/compat/VQT_IEComponentManager.h"
#include "legacy/compat/VQTSpatialSettings.h"
#include "legacy/compat/VQuicktimeInfo.h"
#include "legacy/compat/xMacPictParser.h"
#include "legacy/toolbox/graphics/VPictPixels.h"
#include "platform/fundus/VFile.h"
#include "platform/fundus/VPtrStream.h"
#include "platform/fundus/VValueBag.h"
#include "platform/pictor/VDrawSurface.h"
#include "platform/pictor/VPictureCodecFactory.h"
#include "platform/pictor/VPictureData_MacPicture.h"
#include "platform/vuzorere/Gestalt.h"
#include "platform/win32/Winspool.h"

using namespace nexa;

namespace {

// A picture put together field by field, big-endian.
struct MacPict {
  std::vector<uBYTE> b;
  MacPict& W(uLONG v) {
    b.push_back(uBYTE(v >> 8));
    b.push_back(uBYTE(v));
    return *this;
  }
  MacPict& L(uLONG v) { return W(v >> 16).W(v & 0xFFFF); }
  MacPict& B(uBYTE v) {
    b.push_back(v);
    return *this;
  }
  MacPict& Rect(sWORD top, sWORD left, sWORD bottom, sWORD right) {
    return W(uWORD(top)).W(uWORD(left)).W(uWORD(bottom)).W(uWORD(right));
  }
  MacPict& Fill(size_t count, uBYTE value = 0) {
    b.insert(b.end(), count, value);
    return *this;
  }
  sLONG8 Here() const { return sLONG8(b.size()); }
  // Size word, frame, version opcode and word, the extended header.
  static MacPict Start(bool fileHeader = false) {
    MacPict p;
    if (fileHeader) p.Fill(512);
    p.W(0).Rect(0, 0, 20, 30).W(0x0011).W(0x02FF).W(0x0C00).Fill(24);
    return p;
  }
};

sLONG8 FindIn(const MacPict& p, uWORD opcode, bool fileHeader = false) {
  VConstPtrStream stream(p.b.data(), p.b.size());
  xMacPictParser parser(&stream, fileHeader);
  EXPECT_EQ(parser.Open(), VE_OK);
  const sLONG8 at = parser.FindOpcode(opcode);
  parser.Close();
  return at;
}

sLONG8 SizeOf(const std::vector<uBYTE>& data, uWORD opcode, bool pictForm = false) {
  VConstPtrStream stream(data.data(), data.size());
  stream.OpenReading();
  stream.SetBigEndian();
  const sLONG8 size =
      pictForm ? GetPictOpcodeDataSize(stream, opcode) : xMacPictParser::GetOpcodeDataSize(stream, opcode);
  stream.CloseReading();
  return size;
}

VRefPtr<VPictureData> MacPictureData(const MacPict& p) {
  VRefPtr<VPictureDataProvider> provider = VRefPtr<VPictureDataProvider>::Adopt(VPictureDataProvider::Create(p.b.data(), p.b.size()));
  return VRefPtr<VPictureData>::Adopt(new VPictureData_MacPicture(provider.Get(), nullptr));
}

}  // namespace

// --- the opcode walk -------------------------------------------------------------------------

TEST(MacPictWalkTest, FindsOpcodesAfterSizedOnesAndStopsAtTheEnd) {
  MacPict p = MacPict::Start();
  p.W(0x0001).W(10).Rect(0, 0, 20, 30);  // clip region
  p.W(0x0028).W(5).W(6).B(2).B('h').B('i').B(0);  // LongText: 5 + 2 odd, a pad byte
  p.W(0x00A1).W(100).W(3).B(1).B(2).B(3).B(0);  // an odd comment keeps its pad byte
  const sLONG8 rect = p.Here();
  p.W(0x0031).Rect(1, 1, 5, 5);
  p.W(0x00FF);
  const sLONG8 after = p.Here();
  p.W(0x0031).Rect(1, 1, 5, 5);
  EXPECT_EQ(FindIn(p, 0x0031), rect);
  EXPECT_EQ(FindIn(p, 0x00FF), after - 2);
  EXPECT_EQ(FindIn(p, 0x0030), -1);  // the one after the end is never reported
}

TEST(MacPictWalkTest, OpcodeSizesReadFromTheData) {
  const struct {
    uWORD opcode;
    std::vector<uBYTE> data;
    sLONG8 size, pictSize;
  } cases[] = {
      {0x0090, {}, -1, -1},  // bit images clipped or unpacked are not sized
      {0x0091, {}, -1, -1},
      {0x0099, {}, -1, -1},
      {0x009B, {}, -1, -1},
      {0x00FF, {}, -1, -1},
      {0x0011, {}, 0, 2},
      {0x02FF, {}, 0, 2},
      {0x1100, {}, 0, 34},
      {0x0B00, {}, 0, 0},
      {0x0C00, {}, 24, 24},
      {0x0031, {}, 8, 8},
      {0x0001, {0, 10}, 8, 8},
      {0x0001, {0, 1}, -1, -1},  // a region shorter than its own size word
      {0x0028, {0, 0, 0, 0, 4}, 5, 5},  // 5 + 4 odd: a pad byte
      {0x0028, {0, 0, 0, 0, 3}, 3, 3},
      {0x0029, {0, 3}, 4, 4},
      {0x0029, {0, 2}, 2, 2},
      {0x002B, {0, 0, 2}, 3, 3},
      {0x00A1, {0, 1, 0, 7}, 7, 7},
      {0x00A5, {0, 9}, 9, 9},
      {0x8200, {0, 0, 1, 0}, 256, 256},
      {0x8201, {0, 0, 0, 4}, 4, 4},
      {0x00D0, {0, 0, 0, 2}, 2, 2},
      {0x0012, {0, 2}, 14, 14},  // a dithered pattern
      {0x0028, {0, 0}, -1, -1},  // cut short
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SizeOf(c.data, c.opcode), c.size) << std::hex << c.opcode;
    EXPECT_EQ(SizeOf(c.data, c.opcode, true), c.pictSize) << std::hex << c.opcode;
  }
}

TEST(MacPictWalkTest, LongTextPadsToAnEvenOffset) {
  // The data: 4 bytes, the count, the characters; with the opcode word that is 7 + count bytes.
  EXPECT_EQ(SizeOf({0, 0, 0, 0, 2}, 0x0028), 3);  // 5 + 2 odd
  EXPECT_EQ(SizeOf({0, 0, 0, 0, 3}, 0x0028), 3);
}

TEST(MacPictWalkTest, PackBitsRectWalksBottomMinusTopRows) {
  MacPict p = MacPict::Start();
  p.W(0x0098).W(0x8000 | 10).Rect(20, 0, 23, 20);  // three rows of ten bytes
  p.Fill(18).W(8).Fill(22).W(0).Fill(8);            // one colour
  p.Rect(0, 0, 3, 20).Rect(0, 0, 3, 20).W(0);
  for (int row = 0; row < 3; ++row) p.B(2).B(0xF7).B(0x00);
  if (p.b.size() & 1) p.B(0);
  const sLONG8 next = p.Here();
  p.W(0x0031).Rect(0, 0, 1, 1).W(0x00FF);
  EXPECT_EQ(FindIn(p, 0x0031), next);
  // A row count past the bytes ends the walk.
  MacPict cut = MacPict::Start();
  cut.W(0x0098).W(0x8000 | 10).Rect(0, 0, 300, 20).Fill(18).W(8).Fill(22).W(0).Fill(8);
  cut.Rect(0, 0, 3, 20).Rect(0, 0, 3, 20).W(0).B(2).B(0xF7).B(0);
  cut.W(0x0031).Rect(0, 0, 1, 1).W(0x00FF);
  EXPECT_EQ(FindIn(cut, 0x0031), -1);
}

TEST(MacPictWalkTest, DirectBitsRectOfPackTypeOneAndFour) {
  for (const uWORD packType : {uWORD(1), uWORD(4), uWORD(2)}) {
    MacPict p = MacPict::Start();
    p.W(0x009A).L(0xFF).W(0x8000 | 8).Rect(0, 0, 2, 2).W(0).W(packType).Fill(50);
    for (int row = 0; row < 2; ++row) {
      if (packType == 4) p.B(3).Fill(3, 1);
      else p.Fill(8, 1);
    }
    if (p.b.size() & 1) p.B(0);
    const sLONG8 next = p.Here();
    p.W(0x0031).Rect(0, 0, 1, 1).W(0x00FF);
    EXPECT_EQ(FindIn(p, 0x0031), packType == 2 ? -1 : next) << packType;
  }
}

TEST(MacPictWalkTest, FindStartsFromWhereTheStreamStands) {
  MacPict p = MacPict::Start();
  const sLONG8 first = p.Here();
  p.W(0x0031).Rect(0, 0, 1, 1);
  const sLONG8 second = p.Here();
  p.W(0x0031).Rect(0, 0, 1, 1).W(0x00FF);
  VConstPtrStream stream(p.b.data(), p.b.size());
  xMacPictParser parser(&stream, false);
  ASSERT_EQ(parser.Open(), VE_OK);
  EXPECT_EQ(parser.Open(), VE_STREAM_ALREADY_OPENED);
  EXPECT_TRUE(parser.IsOpen());
  EXPECT_EQ(parser.FindOpcode(0x0031), first);
  stream.SetPos(second);
  EXPECT_EQ(parser.FindOpcode(0x0031), second);
  const uWORD none[] = {0x0030};
  EXPECT_FALSE(parser.ContainsOpcode(none, 1));
  EXPECT_FALSE(parser.ContainsOpcode(none, 0));
  parser.Close();
  EXPECT_EQ(parser.FindOpcode(0x0031), -1);
  EXPECT_FALSE(parser.ContainsOpcode(none, 1));
}

TEST(MacPictWalkTest, QuickTimeDataIsFoundWithOrWithoutTheFileHeader) {
  for (const bool header : {false, true}) {
    MacPict p = MacPict::Start(header);
    p.W(0x8200).L(4).L(0).W(0x00FF);
    EXPECT_TRUE(PictureHasQuickTimeData(MacPictureData(p).Get())) << header;
    MacPict plain = MacPict::Start(header);
    plain.W(0x0031).Rect(0, 0, 1, 1).W(0x00FF).W(0x8201).L(0);
    EXPECT_FALSE(PictureHasQuickTimeData(MacPictureData(plain).Get())) << header;
    // Behind a bit image clipped by a region the walk cannot go on.
    MacPict hidden = MacPict::Start(header);
    hidden.W(0x0091).Fill(40).W(0x8200).L(0).W(0x00FF);
    EXPECT_FALSE(PictureHasQuickTimeData(MacPictureData(hidden).Get())) << header;
  }
  EXPECT_FALSE(PictureHasQuickTimeData(nullptr));
}

TEST(MacPictWalkTest, TruncatedPicturesEndTheWalkAtEveryLength) {
  MacPict p = MacPict::Start();
  p.W(0x0001).W(10).Rect(0, 0, 20, 30).W(0x0028).W(5).W(6).B(2).B('h').B('i').B(0);
  p.W(0x0098).W(0x8000 | 10).Rect(0, 0, 2, 20).Fill(18).W(8).Fill(22).W(0).Fill(8);
  p.Rect(0, 0, 2, 20).Rect(0, 0, 2, 20).W(0).B(2).B(0xF7).B(0).B(2).B(0xF7).B(0);
  p.W(0x8200).L(2).W(0).W(0x00FF);
  for (size_t length = 0; length < p.b.size(); ++length) {
    MacPict cut;
    cut.b.assign(p.b.begin(), p.b.begin() + sLONG8(length));
    const bool found = PictureHasQuickTimeData(MacPictureData(cut).Get());
    EXPECT_EQ(found, length >= p.b.size() - 8) << length;
  }
}

// --- session and catalogues ------------------------------------------------------------------

// The picture codec service stands for QuickTime: the session starts, announces its version,
// builds both catalogues over its formats and registers a codec per importer; stopping takes
// them all away and a later start begins again.
TEST(QuickTimeSessionTest, TheCodecServiceStartsAsQuickTime) {
  StopQuickTime();
  EXPECT_EQ(GetQuickTimeVersion(), -1);
  DisableQuickTimeSupport();  // does nothing while QuickTime is not running
  EXPECT_EQ(GetQuickTimeVersion(), -1);
  EXPECT_EQ(NewQuickTimeComponentList(kQTExporterType), nullptr);
  ASSERT_TRUE(EnableQuickTimeSupport());
  EXPECT_EQ(GetQuickTimeVersion(), 0x07008000);
  sLONG announced = 0;
  EXPECT_EQ(vuzorere::Gestalt(MakeOsType('q', 't', 'i', 'm'), &announced), 0);
  EXPECT_EQ(announced, 0x07008000);
  ASSERT_NE(GetQuickTimeImporters(), nullptr);
  ASSERT_NE(GetQuickTimeExporters(), nullptr);
  std::vector<std::string> importers;
  for (sLONG i = 0; i < CountQuickTimeImporters(); ++i) importers.push_back(GetQuickTimeImporters()->GetNthInfo(i)->GetName().ToUTF8());
  EXPECT_EQ(importers, (std::vector<std::string>{"PNG", "JPEG", "GIF", "BMP", "PICT"}));
  const VQT_IEComponentInfo* png = GetQuickTimeImporters()->FindByExtension(VString("png"));
  ASSERT_NE(png, nullptr);
  EXPECT_TRUE(png->HasMimeType(VString("image/png")));
  EXPECT_TRUE(png->HasMacType(MakeOsType('P', 'N', 'G', 'f')));
  EXPECT_GE(CountQuickTimeExporters(), 4);
  EXPECT_NE(GetQuickTimeExporters()->FindByMimeType(VString("image/jpeg")), nullptr);
  auto listed = NewQuickTimeComponentList(kQTImporterType);
  ASSERT_NE(listed, nullptr);
  EXPECT_EQ(listed->size(), 5u);
  // A codec for each importer, behind the picture library's own.
  const auto pluginCodecs = [] {
    std::vector<VRefPtr<VPictureCodec>> codecs;
    VPictureCodecFactoryRef()->GetCodecList(codecs, true);
    std::vector<std::string> names;
    for (const auto& codec : codecs)
      if (codec->IsPlugInCodec()) names.push_back(codec->GetDisplayName().ToUTF8());
    return names;
  };
  EXPECT_EQ(pluginCodecs(), importers);
  EXPECT_TRUE(EnableQuickTimeSupport()) << "running: nothing more is registered";
  EXPECT_EQ(pluginCodecs().size(), importers.size());
  DisableQuickTimeSupport();
  EXPECT_EQ(GetQuickTimeVersion(), -1);
  EXPECT_EQ(GetQuickTimeImporters(), nullptr);
  EXPECT_EQ(CountQuickTimeImporters(), 0);
  EXPECT_TRUE(pluginCodecs().empty());
  EXPECT_TRUE(EnableQuickTimeSupport()) << "a stop is not a failure: it starts again";
  DisableQuickTimeSupport();
  EXPECT_EQ(oldbox::GetLiveQuickTimeHandleCount(), 0);
}

TEST(QuickTimeCatalogueTest, EntriesOfOneNameMergeTheirKinds) {
  VQT_IEComponentManager importers;
  importers.SetComponentType(kQTImporterType);
  VQT_IEComponentInfo first(kQTImporterType, MakeOsType('J', 'P', 'E', 'G'), VString("JPEG"), VString("first"));
  first.AddMimeTypes(VString("image/jpeg,image/jpg"));
  first.AddExtensions(VString("jpg"));
  first.AddMacType(MakeOsType('J', 'P', 'E', 'G'));
  first.AddComponentDescription({kQTImporterType, MakeOsType('J', 'P', 'E', 'G'), 0, 0, 0});
  first.SetComponentFlags(kQTCanValidateData);
  VQT_IEComponentInfo second(kQTImporterType, MakeOsType('j', 'p', 'e', 'g'), VString("JPEG"), VString("second"));
  second.AddMimeTypes(VString("IMAGE/JPEG"));
  second.AddMimeTypes(VString("image/pjpeg"));
  second.AddExtensions(VString("jpeg,JPG"));
  second.AddMacType(MakeOsType('J', 'P', 'E', 'G'));
  second.AddMacType(MakeOsType('j', 'p', 'e', 'g'));
  second.AddComponentDescription({kQTImporterType, MakeOsType('j', 'p', 'e', 'g'), 0, 0, 0});
  importers.AddOrMerge(first);
  importers.AddOrMerge(second);
  importers.AddOrMerge(VQT_IEComponentInfo(kQTImporterType, MakeOsType('G', 'I', 'F', 'f'), VString("GIF"), VString()));
  ASSERT_EQ(importers.GetCount(), 2);
  const VQT_IEComponentInfo* jpeg = importers.GetNthInfo(0);
  EXPECT_EQ(jpeg->GetInfo(), VString("first"));  // the first component decides
  EXPECT_EQ(jpeg->GetComponentSubType(), MakeOsType('J', 'P', 'E', 'G'));
  EXPECT_EQ(jpeg->CountMimeTypes(), 3);
  EXPECT_EQ(jpeg->GetNthMimeType(2), VString("image/pjpeg"));
  EXPECT_EQ(jpeg->CountExtensions(), 2);
  EXPECT_EQ(jpeg->CountMacTypes(), 2);
  EXPECT_EQ(jpeg->CountComponentDescriptions(), 2);
  EXPECT_TRUE(jpeg->HasComponentFlags(kQTCanValidateData));
  // The same list read twice adds nothing.
  VQT_IEComponentInfo again(*jpeg);
  again.AddMimeTypes(VString("image/jpeg,image/jpg"));
  EXPECT_EQ(again.CountMimeTypes(), 3);
  again.AddMimeTypes(VString());
  EXPECT_EQ(again.CountMimeTypes(), 3);
  // Lookups in list order; out of range answers nothing.
  EXPECT_EQ(importers.FindByMimeType(VString("Image/PJPEG")), jpeg);
  EXPECT_EQ(importers.FindByExtension(VString("jpeg")), jpeg);
  EXPECT_EQ(importers.FindByMacType(MakeOsType('j', 'p', 'e', 'g')), jpeg);
  EXPECT_EQ(importers.FindByMacType(MakeOsType('P', 'N', 'G', 'f')), nullptr);
  EXPECT_EQ(importers.FindByName(VString("gif")), importers.GetNthInfo(1));
  EXPECT_EQ(importers.GetNthInfo(-1), nullptr);
  EXPECT_EQ(importers.GetNthInfo(2), nullptr);
  VString name("unchanged");
  importers.GetNthName(5, name);
  EXPECT_TRUE(name.IsEmpty());
  importers.GetNthName(1, name);
  EXPECT_EQ(name, VString("GIF"));
}

TEST(QuickTimeCatalogueTest, ExtensionCodesInMemoryOrderLoseTheirTrailingSpace) {
  uLONG code = 0;
  std::memcpy(&code, "jpg ", 4);
  EXPECT_EQ(ExtensionFromQuickTimeCode(code), VString("jpg"));
  std::memcpy(&code, "tiff", 4);
  EXPECT_EQ(ExtensionFromQuickTimeCode(code), VString("tiff"));
}

TEST(QuickTimeCatalogueTest, ACopyWatchesItsOwnLists) {
  VQT_IEComponentInfo entry(kQTExporterType, MakeOsType('P', 'N', 'G', 'f'), VString("PNG"), VString("info"));
  entry.AddExtensions(VString("png"));
  VQT_IEComponentInfo copy(entry);
  copy.AddExtensions(VString("apng"));
  VQT_IEComponentInfo assigned(kQTExporterType, 0, VString(), VString());
  assigned = copy;
  assigned.AddExtensions(VString("mng"));
  const auto extensionView = [](VQT_IEComponentInfo& info) {
    bool editable = true;
    IWatchable_Base* child = nullptr;
    info.GetWatchChild(3, editable, child);
    EXPECT_FALSE(editable);
    return child;
  };
  EXPECT_EQ(extensionView(entry)->CountWatchRows(), 2);
  EXPECT_EQ(extensionView(copy)->CountWatchRows(), 3);
  EXPECT_EQ(extensionView(assigned)->CountWatchRows(), 4);
  VString text;
  extensionView(assigned)->GetWatchName(3, text);
  EXPECT_EQ(text, VString("mng"));
}

// --- inspector views and traces --------------------------------------------------------------

TEST(QuickTimeWatchTest, TheRootShowsOnlyTheMissingVersion) {
  StopQuickTime();
  VQuicktimeInfo info;
  EXPECT_EQ(info.CountWatchRows(), 1);
  VString name, value;
  info.GetWatchName(0, name);
  info.GetWatchValue(0, value);
  EXPECT_EQ(name, VString("version"));
  EXPECT_EQ(value, VString("Not installed !!"));
  bool editable = true;
  IWatchable_Base* child = &info;
  info.GetWatchChild(1, editable, child);
  EXPECT_EQ(child, nullptr);
  // Running, it shows both catalogues.
  ASSERT_TRUE(EnableQuickTimeSupport());
  EXPECT_EQ(info.CountWatchRows(), 3);
  info.GetWatchName(1, name);
  info.GetWatchValue(1, value);
  EXPECT_EQ(name, VString("importer"));
  EXPECT_EQ(value, VString("5"));
  info.GetWatchChild(1, editable, child);
  EXPECT_EQ(child, GetQuickTimeImporters());
  DisableQuickTimeSupport();
}

TEST(QuickTimeWatchTest, CataloguesEntriesAndListsAsRows) {
  VQT_IEComponentManager exporters;
  exporters.SetComponentType(kQTExporterType);
  for (const char* name : {"A", "B", "C"})
    exporters.AddOrMerge(VQT_IEComponentInfo(kQTExporterType, MakeOsType('T', 'I', 'F', 'F'), VString(name), VString("about")));
  EXPECT_EQ(exporters.CountWatchRows(), 4);
  VString text;
  exporters.GetWatchName(0, text);
  EXPECT_EQ(text, VString("Exporter"));
  exporters.GetWatchValue(0, text);
  EXPECT_EQ(text, VString("3"));
  bool editable = true;
  IWatchable_Base* child = nullptr;
  exporters.GetWatchChild(3, editable, child);
  EXPECT_EQ(child, exporters.GetNthInfo(2));
  VQT_IEComponentManager other;
  other.SetComponentType(MakeOsType('x', 'x', 'x', 'x'));
  other.GetWatchName(0, text);
  EXPECT_EQ(text, VString("???????"));

  VQT_IEComponentInfo* entry = exporters.GetNthInfo(0);
  entry->AddMacType(MakeOsType('T', 'I', 'F', 'F'));
  entry->GetWatchName(0, text);
  EXPECT_EQ(text, VString("A"));
  entry->GetWatchValue(0, text);
  EXPECT_EQ(text, VString("about"));
  entry->GetWatchName(1, text);
  EXPECT_EQ(text, VString("SubType"));
  entry->GetWatchValue(1, text);
  EXPECT_EQ(text, VString("TIFF"));
  text = VString("kept");
  entry->GetWatchName(2, text);
  EXPECT_EQ(text, VString("kept"));  // rows of views have no name of their own
  entry->GetWatchChild(2, editable, child);
  child->GetWatchName(0, text);
  EXPECT_EQ(text, VString("Mime type"));
  EXPECT_EQ(child->CountWatchRows(), 1);
  child->GetWatchValue(0, text);
  EXPECT_EQ(text, VString("0"));
  entry->GetWatchChild(4, editable, child);
  child->GetWatchName(1, text);
  EXPECT_EQ(text, VString("TIFF"));
  text = VString("kept");
  child->GetWatchName(2, text);
  EXPECT_EQ(text, VString("kept"));
  xVStringVectorWatch none(VString("none"), nullptr);
  EXPECT_EQ(none.CountWatchRows(), 0);
}

TEST(QuickTimeWatchTest, TraceLinesOfAnEntryAndOfComponentFlags) {
  VQT_IEComponentInfo entry(kQTImporterType, MakeOsType('G', 'I', 'F', 'f'), VString("GIF"), VString("info"));
  entry.AddMimeTypes(VString("image/gif"));
  entry.AddMacType(MakeOsType('G', 'I', 'F', 'f'));
  const std::vector<VString> lines = entry.GetTraceLines();
  ASSERT_EQ(lines.size(), 9u);
  EXPECT_EQ(lines[0], VString("component type : \tgrip\r\n"));
  EXPECT_EQ(lines[3], VString("component desc list : \t0\r\n"));
  EXPECT_EQ(lines[5], VString("\t image/gif\r\n"));
  EXPECT_EQ(lines[8], VString("\t 'GIFf'\r\n"));
  entry.DumpToTrace();
  const std::vector<VString> flags = GetComponentFlagTraceLines(0x20 | 0x1000);
  ASSERT_EQ(flags.size(), 3u);
  EXPECT_EQ(flags[0], VString("flag : hasMovieExportUserInterface = 32\r\n"));
  EXPECT_EQ(flags[1], VString("flag : movieImporterIsXMLBased = 32\r\n"));
  EXPECT_EQ(flags[2], VString("flag : movieImportSubTypeIsFileExtension = 4096\r\n"));
  EXPECT_TRUE(GetComponentFlagTraceLines(0).empty());
  TraceComponentFlags(0xFFFFFFFF);
  TraceComponentFlag(0x3, "both", 0x3);
}

// --- spatial settings ------------------------------------------------------------------------

TEST(QTSpatialSettingsTest, QualitiesFallToQuickTimesLevels) {
  const struct {
    sLONG given, level;
  } cases[] = {{1100, 1024}, {1023, 1023}, {1000, 768}, {700, 512}, {300, 256}, {255, 0}, {-5, 0}};
  for (const auto& c : cases) EXPECT_EQ(QuantizeSpatialQuality(c.given), c.level) << c.given;
}

TEST(QTSpatialSettingsTest, BagRoundTripAndInvalidBags) {
  VQTSpatialSettings settings(MakeOsType('j', 'p', 'e', 'g'), 77, -3, 512);
  VValueBag bag;
  VString kind;
  ASSERT_EQ(settings.SaveToBag(bag, kind), VE_OK);
  EXPECT_EQ(kind, VString("qt_spatial_settings"));
  VString codec;
  ASSERT_TRUE(bag.GetString(VString("codec_type"), codec));
  EXPECT_EQ(codec, VString("jpeg"));
  VQTSpatialSettings loaded;
  ASSERT_EQ(loaded.LoadFromBag(bag), VE_OK);
  EXPECT_EQ(loaded.GetCodecType(), MakeOsType('j', 'p', 'e', 'g'));
  EXPECT_EQ(loaded.GetCodec(), 0u);
  EXPECT_EQ(loaded.GetDepth(), -3);
  EXPECT_EQ(loaded.GetSpatialQuality(), 512u);

  const struct {
    const char* codecType;
    sLONG depth;
    bool withQuality, valid;
  } cases[] = {{"rle ", 24, true, true}, {"rle", 24, true, false}, {"jpeg", 40000, true, false},
               {"jpeg", -32768, true, true}, {"jpeg", 24, false, false}};
  for (const auto& c : cases) {
    VValueBag given;
    given.SetString(VString("codec_type"), VString(c.codecType));
    given.SetLong(VString("depth"), c.depth);
    if (c.withQuality) given.SetLong(VString("spatial_quality"), 1023);
    VQTSpatialSettings read(MakeOsType('x', 'x', 'x', 'x'), 1, 1, 1);
    EXPECT_EQ(read.LoadFromBag(given), c.valid ? VE_OK : kQTSpatialSettingsInvalid) << c.codecType << c.depth;
    QTSpatialSettingsRecord record;
    EXPECT_EQ(ReadSpatialSettingsFromBag(given, record), c.valid ? VE_OK : kQTSpatialSettingsInvalid);
    if (!c.valid) {
      EXPECT_EQ(read.GetCodecType(), 0u);
      EXPECT_EQ(read.GetDepth(), 0);
      EXPECT_EQ(read.GetSpatialQuality(), 0u);
    }
  }
}

TEST(QTSpatialSettingsTest, LegacyRecordFields) {
  uBYTE legacy[LegacySpatialSettingsSize] = {};
  const uLONG codecType = MakeOsType('j', 'p', 'e', 'g'), codec = 0x1234, quality = 768;
  const sWORD depth = 32;
  std::memcpy(legacy + 4, &codecType, 4);
  std::memcpy(legacy + 8, &codec, 4);
  std::memcpy(legacy + 12, &quality, 4);
  std::memcpy(legacy + 20, &depth, 2);
  VQTSpatialSettings settings;
  settings.SetFromLegacyRecord(legacy);
  EXPECT_EQ(settings.GetCodecType(), codecType);
  EXPECT_EQ(settings.GetCodec(), codec);
  EXPECT_EQ(settings.GetDepth(), 32);
  EXPECT_EQ(settings.GetSpatialQuality(), quality);
  settings.SetFromLegacyRecord(nullptr);
  EXPECT_EQ(settings.GetCodecType(), 0u);
  static_assert(sizeof(QTSpatialSettingsRecord) == 14);
}

TEST(QTSpatialSettingsTest, CompressionServicesAnswerThatQuickTimeIsMissing) {
  StopQuickTime();
  VQTSpatialSettings settings(MakeOsType('j', 'p', 'e', 'g'), 0, 24, 512);
  EXPECT_EQ(RequestSpatialSettings(settings, nullptr), kQuickTimeNotAvailable);
  EXPECT_EQ(settings.GetSpatialQuality(), 512u);
  VRefPtr<VPictureData> some = MacPictureData(MacPict::Start());
  VPictureData* compressed = some.Get();
  EXPECT_EQ(CompressPictureData(nullptr, &compressed, settings), kQuickTimeNotAvailableForData);
  EXPECT_EQ(compressed, nullptr);
  VFile source(VString("/nonexistent/a.pict")), destination(VString("/nonexistent/b.pict"));
  EXPECT_EQ(CompressPictureFile(source, destination, settings.GetRecord()), kQuickTimeNotAvailableForData);
  EXPECT_EQ(ConvertPictureFileToJpeg(source, destination, 1000), kQuickTimeNotAvailableForData);
  oldbox::QTHandle picture = oldbox::NewQuickTimeHandle(10);
  EXPECT_EQ(ExportPictureHandle(picture, MakeOsType('P', 'N', 'G', 'f')), nullptr);
  oldbox::FreeQuickTimeHandle(picture);
}

// --- codecs of importers ---------------------------------------------------------------------

TEST(QuickTimeCodecTest, CodecsOfImportersWithAnExtensionFindTheirExporter) {
  VQT_IEComponentManager importers, exporters;
  importers.SetComponentType(kQTImporterType);
  exporters.SetComponentType(kQTExporterType);
  VQT_IEComponentInfo tga(kQTImporterType, MakeOsType('T', 'P', 'I', 'C'), VString("Targa"), VString());
  tga.AddMimeTypes(VString("image/x-targa"));
  tga.AddExtensions(VString("tga"));
  tga.SetComponentFlags(kQTCanValidateData);
  VQT_IEComponentInfo base(kQTImporterType, MakeOsType('b', 'a', 's', 'e'), VString("Base"), VString());
  base.AddExtensions(VString("bas"));
  VQT_IEComponentInfo bare(kQTImporterType, MakeOsType('F', 'P', 'i', 'x'), VString("FlashPix"), VString());
  VQT_IEComponentInfo sgi(kQTImporterType, MakeOsType('.', 'S', 'G', 'I'), VString("SGI"), VString());
  sgi.AddExtensions(VString("sgi,rgb"));
  for (const auto* entry : {&tga, &base, &bare, &sgi}) importers.AddOrMerge(*entry);
  VQT_IEComponentInfo tgaOut(kQTExporterType, MakeOsType('T', 'G', 'A', ' '), VString("Targa out"), VString());
  tgaOut.AddExtensions(VString("tga"));
  VQT_IEComponentInfo tgaMime(kQTExporterType, MakeOsType('t', 'g', 'a', 'm'), VString("Targa mime"), VString());
  tgaMime.AddMimeTypes(VString("image/x-targa"));
  exporters.AddOrMerge(tgaOut);
  exporters.AddOrMerge(tgaMime);

  const auto codecs = MakeQuickTimeCodecs(importers, &exporters);
  ASSERT_EQ(codecs.size(), 2u);  // no codec for the 'base' importer nor for one without extension
  const VPictureCodec_Quicktime& targa = *codecs[0];
  EXPECT_EQ(targa.GetDisplayName(), VString("Targa"));
  EXPECT_EQ(targa.GetExporterSubType(), MakeOsType('t', 'g', 'a', 'm'));  // MIME types are looked up first
  EXPECT_TRUE(targa.IsEncoder());
  EXPECT_TRUE(targa.CanValidateData());
  EXPECT_TRUE(targa.CheckExtension(VString(".TGA")));
  EXPECT_TRUE(targa.CheckMimeType(VString("image/x-targa")));
  EXPECT_TRUE(targa.IsPlugInCodec());
  const VPictureCodec_Quicktime& silicon = *codecs[1];
  EXPECT_EQ(silicon.GetExporterSubType(), 0u);
  EXPECT_FALSE(silicon.IsEncoder());
  EXPECT_FALSE(silicon.CanValidateData());
  EXPECT_EQ(silicon.CountExtensions(), 2);
  // Nothing of QuickTime answers here: no data is valid, none decodes, none encodes.
  const uBYTE bytes[] = {1, 2, 3};
  EXPECT_FALSE(targa.ValidateData(bytes, sizeof bytes));
  VRefPtr<VPictureDataProvider> provider = VRefPtr<VPictureDataProvider>::Adopt(VPictureDataProvider::Create(bytes, sizeof bytes));
  VRefPtr<VPictureData> data = VRefPtr<VPictureData>::Adopt(targa.CreatePictDataFromDataProvider(provider.Get()));
  ASSERT_TRUE(data);
  EXPECT_NE(data->Load(), VE_OK);
  EXPECT_EQ(data->GetWidth(), 0);
  std::vector<uBYTE> encoded;
  EXPECT_EQ(targa.Encode(*data, nullptr, encoded), kQuickTimeEncodeFailed);
  EXPECT_TRUE(encoded.empty());
  EXPECT_EQ(VPictureCodec_Quicktime::FindExporterSubType(tga, nullptr), 0u);
}

TEST(QuickTimeCodecTest, PackedDibPaletteSizes) {
  const struct {
    uWORD bits;
    uLONG used, compression;
    sLONG size;
  } cases[] = {{1, 0, 0, 8}, {4, 0, 0, 64}, {8, 0, 0, 1024}, {8, 16, 0, 64}, {16, 0, 3, 12},
               {16, 0, 0, 0}, {32, 0, 3, 12}, {24, 0, 0, 0}};
  for (const auto& c : cases) EXPECT_EQ(GetPackedDibPaletteSize(c.bits, c.used, c.compression), c.size) << c.bits;
  EXPECT_EQ(GetPackedDibImageSize(24, 3, 2), 24u);  // rows of 9 bytes padded to 12
  EXPECT_EQ(GetPackedDibImageSize(1, 33, -2), 16u);
}

namespace {

// 3 x 2 pixels of distinct colours, as the PNG codec writes them.
std::vector<uBYTE> PngOfPixels() {
  VRefPtr<VDrawSurface> surface = VRefPtr<VDrawSurface>::Adopt(VDrawSurface::Create(3, 2));
  uBYTE* bits = surface->GetPixelsForWrite();
  for (sLONG y = 0; y < 2; ++y)
    for (sLONG x = 0; x < 3; ++x) {
      uBYTE* p = bits + size_t(y) * size_t(surface->GetStride()) + size_t(x) * 4;
      p[0] = 200, p[1] = uBYTE(100 * y), p[2] = uBYTE(40 * x), p[3] = 255;
    }
  surface->MarkDirty();
  VRefPtr<VPictureCodec> codec = VRefPtr<VPictureCodec>::Adopt(VPictureCodecFactoryRef()->RetainDecoderForExtension(VString("png")));
  std::vector<uBYTE> png;
  EXPECT_EQ(dynamic_cast<const VPictureCodec_Bitmap&>(*codec).EncodeBitmap(*surface, nullptr, png), VE_OK);
  return png;
}

// The codec the running service made for the importer of that name.
VRefPtr<VPictureCodec_Quicktime> CodecNamed(const char* name) {
  for (auto& codec : MakeQuickTimeCodecs(*GetQuickTimeImporters(), GetQuickTimeExporters()))
    if (codec->GetDisplayName() == VString(name)) return codec;
  return {};
}

}  // namespace

// A codec of the catalogue validates, decodes, draws and encodes through the service's
// components: the importer reads the bytes in place, its picture becomes a DIB and then pixels.
TEST(QuickTimeCodecTest, ACatalogueCodecDecodesAndEncodesThroughTheService) {
  ASSERT_TRUE(EnableQuickTimeSupport());
  const VRefPtr<VPictureCodec_Quicktime> png = CodecNamed("PNG"), jpeg = CodecNamed("JPEG");
  ASSERT_TRUE(png && jpeg);
  EXPECT_EQ(png->GetExporterSubType(), MakeOsType('P', 'N', 'G', 'f'));
  const std::vector<uBYTE> bytes = PngOfPixels();
  EXPECT_TRUE(png->ValidateData(bytes.data(), bytes.size()));
  EXPECT_FALSE(jpeg->ValidateData(bytes.data(), bytes.size())) << "the JPEG importer does not read a PNG";
  EXPECT_FALSE(png->ValidateData(bytes.data(), 20)) << "cut short";

  VRefPtr<VPictureDataProvider> provider = VRefPtr<VPictureDataProvider>::Adopt(VPictureDataProvider::Create(bytes.data(), bytes.size()));
  VRefPtr<VPictureData> data = VRefPtr<VPictureData>::Adopt(png->CreatePictDataFromDataProvider(provider.Get()));
  ASSERT_EQ(data->Load(), VE_OK);
  EXPECT_EQ(data->GetWidth(), 3);
  EXPECT_EQ(data->GetHeight(), 2);
  VRefPtr<VDrawSurface> drawn = VRefPtr<VDrawSurface>::Adopt(data->CreateBitmap());
  ASSERT_TRUE(drawn);
  for (sLONG y = 0; y < 2; ++y)
    for (sLONG x = 0; x < 3; ++x) {
      const VColor c = drawn->GetPixelColor(x, y);
      EXPECT_EQ(c.GetRed(), 40 * x) << x << "," << y;
      EXPECT_EQ(c.GetGreen(), 100 * y) << x << "," << y;
      EXPECT_EQ(c.GetBlue(), 200) << x << "," << y;
    }
  std::vector<uBYTE> encoded;
  ASSERT_EQ(png->Encode(*data, nullptr, encoded), VE_OK);
  ASSERT_GT(encoded.size(), 8u);
  EXPECT_EQ(std::memcmp(encoded.data(), "\x89PNG", 4), 0);
  VRefPtr<VPictureData> again = VRefPtr<VPictureData>::Adopt(VPictureCodecFactoryRef()->CreatePictureData(std::move(encoded)));
  ASSERT_TRUE(again);
  VRefPtr<VDrawSurface> back = VRefPtr<VDrawSurface>::Adopt(again->CreateBitmap());
  ASSERT_TRUE(back);
  EXPECT_EQ(back->GetPixelColor(2, 1).GetRed(), 80);
  EXPECT_EQ(back->GetPixelColor(2, 1).GetGreen(), 100);

  // A picture without a pixel map: the picture importer gives its frame's size, and no pixels.
  const VRefPtr<VPictureCodec_Quicktime> pictCodec = CodecNamed("PICT");
  ASSERT_TRUE(pictCodec);
  MacPict lines = MacPict::Start();
  lines.W(0x0020).Rect(1, 1, 5, 9).W(0x00FF);  // a line, then the end
  VRefPtr<VPictureDataProvider> vector = VRefPtr<VPictureDataProvider>::Adopt(VPictureDataProvider::Create(lines.b.data(), lines.b.size()));
  VRefPtr<VPictureData> framed = VRefPtr<VPictureData>::Adopt(pictCodec->CreatePictDataFromDataProvider(vector.Get()));
  ASSERT_EQ(framed->Load(), VE_OK);
  EXPECT_EQ(framed->GetWidth(), 30);
  EXPECT_EQ(framed->GetHeight(), 20);
  EXPECT_EQ(static_cast<VPictureData_Quicktime*>(framed.Get())->GetSurface(), nullptr);

  // Bytes no importer reads: the load fails and nothing is drawn.
  const uBYTE junk[] = {'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'};
  VRefPtr<VPictureDataProvider> bad = VRefPtr<VPictureDataProvider>::Adopt(VPictureDataProvider::Create(junk, sizeof junk));
  VRefPtr<VPictureData> undecoded = VRefPtr<VPictureData>::Adopt(png->CreatePictDataFromDataProvider(bad.Get()));
  EXPECT_NE(undecoded->Load(), VE_OK);
  EXPECT_EQ(undecoded->GetWidth(), 0);
  DisableQuickTimeSupport();
  EXPECT_EQ(oldbox::GetLiveQuickTimeHandleCount(), 0) << "every data reference, picture and DIB given back";
}

// The DIB reader takes 24 and 32 bits, bottom-up or top-down, and refuses what its bytes do not
// back.
TEST(QuickTimeCodecTest, PackedDibsBecomePixels) {
  const auto dib = [](uWORD bits, sLONG width, sLONG height, size_t cut = 0) {
    const size_t stride = (size_t(bits) * size_t(width) + 31) / 32 * 4, rows = size_t(height < 0 ? -height : height);
    std::vector<uBYTE> d(40 + stride * rows, 0);
    const auto put = [&](size_t at, uLONG v, int n) {
      for (int i = 0; i < n; ++i, v >>= 8) d[at + size_t(i)] = uBYTE(v);
    };
    put(0, 40, 4);
    put(4, uLONG(width), 4);
    put(8, uLONG(height), 4);
    put(12, 1, 2);
    put(14, bits, 2);
    // Row r of the file holds blue r + 1 in its first pixel.
    for (size_t r = 0; stride > 0 && r < rows; ++r) d[40 + r * stride] = uBYTE(r + 1);
    d.resize(d.size() - cut);
    return d;
  };
  struct Case {
    uWORD bits;
    sLONG width, height;
    size_t cut;
    bool reads;
    uBYTE topBlue;
  } cases[] = {{24, 3, 2, 0, true, 2}, {32, 3, 2, 0, true, 2}, {32, 3, -2, 0, true, 1},
               {24, 3, 2, 1, false, 0}, {8, 3, 2, 0, false, 0}, {32, 0, 2, 0, false, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.bits << " bits, " << c.width << " x " << c.height << " cut " << c.cut);
    const std::vector<uBYTE> d = dib(c.bits, c.width, c.height, c.cut);
    VRefPtr<VDrawSurface> surface = VRefPtr<VDrawSurface>::Adopt(NewSurfaceFromPackedDib(d.data(), d.size()));
    ASSERT_EQ(bool(surface), c.reads);
    if (!surface) continue;
    EXPECT_EQ(surface->GetPixelWidth(), c.width);
    EXPECT_EQ(surface->GetPixelColor(0, 0).GetBlue(), c.topBlue) << "rows in their order";
  }
  EXPECT_EQ(NewSurfaceFromPackedDib(nullptr, 0), nullptr);
}

namespace {

// A picture of one 32-bit pixel map of the pixels, big-endian as QuickTime holds pictures.
std::vector<uBYTE> BigEndianPictOfPixels(sLONG width, sLONG height) {
  oldbox::VPictPixels pixels;
  pixels.width = width;
  pixels.height = height;
  for (sLONG i = 0; i < width * height; ++i) pixels.bgra.insert(pixels.bgra.end(), {uBYTE(i * 9), 80, 160, 255});
  std::vector<uBYTE> pict;
  EXPECT_EQ(oldbox::WritePictFromPixels(pixels, pict), 0);
  for (size_t i = 0; i < 10; i += 2) std::swap(pict[i], pict[i + 1]);  // written with the machine's header
  return pict;
}

}  // namespace

// Running, the compression services work through the service: a picture becomes one compressed
// image opcode of the codec, and a picture handle is exported in an exporter's format.
TEST(QTSpatialSettingsTest, PicturesAreCompressedAndExportedThroughTheService) {
  ASSERT_TRUE(EnableQuickTimeSupport());
  const std::vector<uBYTE> pict = BigEndianPictOfPixels(6, 4);
  VRefPtr<VPictureDataProvider> provider = VRefPtr<VPictureDataProvider>::Adopt(VPictureDataProvider::Create(pict.data(), pict.size()));
  VRefPtr<VPictureData> source = VRefPtr<VPictureData>::Adopt(new VPictureData_MacPicture(provider.Get(), nullptr));
  VPictureData* compressed = nullptr;
  ASSERT_EQ(CompressPictureData(source.Get(), &compressed, VQTSpatialSettings(MakeOsType('j', 'p', 'e', 'g'), 0, 24, 512)),
            VE_OK);
  ASSERT_NE(compressed, nullptr);
  VRefPtr<VPictureData> made = VRefPtr<VPictureData>::Adopt(compressed);
  EXPECT_EQ(made->GetKind(), VPictureData::kMacPicture);
  EXPECT_EQ(made->GetWidth(), 6);
  EXPECT_EQ(made->GetHeight(), 4);
  EXPECT_TRUE(PictureHasQuickTimeData(made.Get())) << "one compressed image opcode";
  // A picture of another kind goes through its QuickDraw form.
  InstallPictureQDBridge();
  const std::vector<uBYTE> pngBytes = PngOfPixels();
  VRefPtr<VPictureData> pngData = VRefPtr<VPictureData>::Adopt(VPictureCodecFactoryRef()->CreatePictureData(std::vector<uBYTE>(pngBytes)));
  VPictureData* fromPng = nullptr;
  ASSERT_EQ(CompressPictureData(pngData.Get(), &fromPng, VQTSpatialSettings(MakeOsType('j', 'p', 'e', 'g'), 0, 24, 512)), VE_OK);
  VRefPtr<VPictureData> madeFromPng = VRefPtr<VPictureData>::Adopt(fromPng);
  EXPECT_EQ(madeFromPng->GetWidth(), 3);
  EXPECT_TRUE(PictureHasQuickTimeData(madeFromPng.Get()));
  VPictureData* none = nullptr;
  EXPECT_EQ(CompressPictureData(source.Get(), &none, VQTSpatialSettings(MakeOsType('c', 'v', 'i', 'd'), 0, 24, 512)),
            kQTSpatialSettingsInvalid) << "a codec the service does not offer";
  EXPECT_EQ(none, nullptr);

  oldbox::QTHandle handle = oldbox::NewQuickTimeHandleFrom(pict.data(), sLONG(pict.size()));
  oldbox::QTHandle png = ExportPictureHandle(handle, MakeOsType('P', 'N', 'G', 'f'));
  ASSERT_NE(png, nullptr);
  EXPECT_EQ(std::memcmp(oldbox::LockQuickTimeHandle(png), "\x89PNG", 4), 0) << "the file as written";
  oldbox::UnlockQuickTimeHandle(png);
  oldbox::QTHandle again = ExportPictureHandle(handle, MakeOsType('P', 'I', 'C', 'T'));
  ASSERT_NE(again, nullptr);
  ASSERT_EQ(oldbox::GetQuickTimeHandleSize(again), sLONG(pict.size()));
  const auto* bytes = reinterpret_cast<const uBYTE*>(oldbox::LockQuickTimeHandle(again));
  EXPECT_EQ(bytes[0], pict[1]) << "a picture's header in the machine's order";
  EXPECT_EQ(bytes[1], pict[0]);
  EXPECT_EQ(std::memcmp(bytes + 10, pict.data() + 10, pict.size() - 10), 0);
  oldbox::UnlockQuickTimeHandle(again);
  EXPECT_EQ(ExportPictureHandle(handle, MakeOsType('T', 'G', 'A', ' ')), nullptr) << "no such exporter";
  for (oldbox::QTHandle h : {handle, png, again}) oldbox::FreeQuickTimeHandle(h);
  DisableQuickTimeSupport();
  EXPECT_EQ(oldbox::GetLiveQuickTimeHandleCount(), 0);
}

namespace {

// The settings form as a user answers it: PNG at the best quality, or cancelled.
bool gCancelSettings = false;
std::string gSettingsForm;
bool AnswerSettingsForm(const char* form, std::vector<win32::DialogText>& texts) {
  gSettingsForm = form;
  if (gCancelSettings) return false;
  for (win32::DialogText& text : texts) text.value = text.name == "vCodec" ? "png" : "best";
  return true;
}

}  // namespace

// Running, the standard compression settings are the service's settings form: confirmed, the
// settings take what was chosen; cancelled, they stay.
TEST(QTSpatialSettingsTest, TheSettingsDialogIsTheServicesForm) {
  ASSERT_TRUE(EnableQuickTimeSupport());
  const win32::DialogFormProc before = win32::SetDialogFormProc(AnswerSettingsForm);
  VQTSpatialSettings settings(MakeOsType('j', 'p', 'e', 'g'), 0, 24, 512);
  gCancelSettings = false;
  EXPECT_EQ(RequestSpatialSettings(settings, nullptr), VE_OK);
  EXPECT_EQ(gSettingsForm, "SpatialSettings");
  EXPECT_EQ(settings.GetCodecType(), MakeOsType('p', 'n', 'g', ' '));
  EXPECT_EQ(settings.GetSpatialQuality(), 1023u);
  gCancelSettings = true;
  EXPECT_NE(RequestSpatialSettings(settings, nullptr), VE_OK);
  EXPECT_EQ(settings.GetCodecType(), MakeOsType('p', 'n', 'g', ' '));
  EXPECT_EQ(settings.GetSpatialQuality(), 1023u);
  win32::SetDialogFormProc(before);
  DisableQuickTimeSupport();
}
