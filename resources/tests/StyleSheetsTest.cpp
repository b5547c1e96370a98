#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <string>
#include <vector>

#include "app/base/VQzLocalizationManager.h"
#include "platform/pictor/VFont.h"
#include "platform/storex/tests/StorexTestSupport.h"
#include "resources/CPseudoResDBQz.h"
#include "resources/CPseudoResManager.h"
#include "resources/VLegacyStyleSheets.h"
#include "resources/VStyleSheetManager_resource.h"
#include "resources/VTextStyleConversions.h"

namespace {

using namespace nexa;
using storex_test::TempDir;

struct Part {
  std::string name;
  uBYTE size, face;
};

// A legacy record as stored: name, id, (current form) the part count, then 68-byte parts.
void AppendRecord(std::vector<uBYTE>& b, const std::string& name, sWORD id, const std::vector<Part>& parts,
                  bool current, uWORD partCount = 5) {
  std::vector<uBYTE> record(current ? 376 : 238, 0);
  record[0] = uBYTE(name.size());
  std::memcpy(&record[1], name.data(), name.size());
  record[32] = uBYTE(uWORD(id) >> 8);
  record[33] = uBYTE(id);
  size_t at = 34;
  if (current) {
    record[35] = uBYTE(partCount);
    at = 36;
  }
  for (const Part& p : parts) {
    record[at] = uBYTE(p.name.size());
    std::memcpy(&record[at + 1], p.name.data(), p.name.size());
    record[at + 66] = p.size;
    record[at + 67] = p.face;
    at += 68;
  }
  b.insert(b.end(), record.begin(), record.end());
}

std::vector<uBYTE> Header(uWORD count, uWORD recordSize) {
  return {uBYTE(count >> 8), uBYTE(count), uBYTE(recordSize >> 8), uBYTE(recordSize)};
}

struct Store {
  TempDir dir;
  VRefPtr<CDBQzBase> base = storex_test::CreateBase(dir.File("s.QZB"));
  CPseudoResManager resources;
  VRefPtr<CPseudoResContainer> container = VRefPtr<CPseudoResContainer>::Adopt(new CPseudoResDBQz(base.Get(), false));
  Store() { resources.SetMainContainer(container.Get()); }
  ~Store() {
    resources.CloseAll(false);
    base->Close();
  }
};

VString Localized(const char* key) {
  VString out;
  GetLocalizedStringByKeyString(VString(key), out);
  return out;
}

TEST(StyleSheetManager, AStructureWithoutStyleSheetsGetsTheDefaultOne) {
  Store store;
  VStyleSheetManager_resource sheets(&store.resources);
  ASSERT_TRUE(sheets.Load());
  ASSERT_EQ(sheets.CountStyleSheets(), 1u);
  VStyleSheet* sheet = sheets.FindStyleSheetById(0);
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(sheet->GetName().ToUTF8(), "default");
  VString font;
  sheet->GetCurrentFontName(font);
  EXPECT_EQ(font.ToUTF8(), Localized("k_Default_WinVista_Font").ToUTF8());
  VString name;
  sWORD size = 0, face = 7;
  for (sLONG id : {-1, 5}) {
    EXPECT_FALSE(sheets.GetFontOfStyleSheet(id, name, size, face)) << id;
    EXPECT_TRUE(name.IsEmpty());
    EXPECT_EQ(size, 12);
    EXPECT_EQ(face, 0);
  }
  EXPECT_EQ(sheets.GetLineHeightOfStyleSheet(5, nullptr), 12);
  EXPECT_EQ(sheets.RetainFontOfStyleSheet(5), nullptr);
}

TEST(StyleSheetManager, AMissingStyleSheetIsMadeAndSaved) {
  Store store;
  {
    VStyleSheetManager_resource sheets(&store.resources);
    ASSERT_TRUE(sheets.Load());
    ASSERT_TRUE(sheets.AddMissingStyleSheet(17));
  }
  VStyleSheetManager_resource again(&store.resources);
  ASSERT_TRUE(again.Load());
  VStyleSheet* sheet = again.FindStyleSheetById(17);
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(sheet->GetName().ToUTF8(), "Missing_17");
  VString font;
  sheet->GetFontName(VStyleSheet::kMacOSX, font);
  EXPECT_EQ(font.ToUTF8(), Localized("k_Default_OSX_Font").ToUTF8());
  EXPECT_EQ(sheet->GetSize(VStyleSheet::kWinXP), uBYTE(Localized("k_Default_WXP_Size").GetLong()));
}

TEST(StyleSheetManager, SpecialFontsAreStoredByNumber) {
  VStyleSheet_mutable mutableSheet(VString("Labels"));
  mutableSheet.SetPlatformFont(VStyleSheet::kWinVista, GetSpecialFontName(2), 9, 1, false);
  mutableSheet.SetPlatformFont(VStyleSheet::kWinXP, GetSpecialFontName(2), 9, 1, true);
  mutableSheet.SetPlatformFont(VStyleSheet::kMacOSX, GetSpecialFontName(1), 10, 0, false);
  mutableSheet.SetPlatformFont(9, VString("Ignored"), 9, 0, false);
  const VValueBag* vista = mutableSheet.GetPlatformBag(VStyleSheet::kWinVista);
  VString stored;
  sLONG special = 0;
  ASSERT_TRUE(vista->GetString(VString("fontname"), stored));
  EXPECT_TRUE(stored.IsEmpty());
  ASSERT_TRUE(vista->GetLong(VString("specialfontid"), special));
  EXPECT_EQ(special, -3);
  EXPECT_EQ(mutableSheet.GetPlatformBag(9), nullptr);
  auto sheet = VRefPtr<VStyleSheet>::Adopt(NewStyleSheetFromMutable(4, mutableSheet));
  VString font;
  sheet->GetCurrentFontName(font);
  EXPECT_EQ(font.ToUTF8(), GetSpecialFontName(2).ToUTF8());
  EXPECT_EQ(sheet->GetCurrentSpecialFontId(), -3);
  EXPECT_EQ(sheet->GetSpecialFontId(VStyleSheet::kWinXP), 0);  // literal
  EXPECT_EQ(sheet->GetSpecialFontId(VStyleSheet::kMacOSX), -2);
  EXPECT_EQ(sheet->GetCurrentSize(), 9);
  EXPECT_EQ(sheet->GetCurrentFace(), 1);
  // A copy under another name shares the looks; saved and read back it is the same.
  auto renamed = VRefPtr<VStyleSheet>::Adopt(sheet->CloneWithName(VString("Captions")));
  EXPECT_EQ(renamed->GetID(), 4);
  EXPECT_EQ(renamed->GetPlatformBag(VStyleSheet::kWinVista), sheet->GetPlatformBag(VStyleSheet::kWinVista));
  VValueBag bag;
  renamed->SaveToBag(bag);
  auto back = VRefPtr<VStyleSheet>::Adopt(new VStyleSheet(bag));
  EXPECT_EQ(back->GetName().ToUTF8(), "Captions");
  EXPECT_EQ(back->GetCurrentSpecialFontId(), -3);
  EXPECT_EQ(back->GetSize(VStyleSheet::kMacOSX), 10);
}

TEST(StyleSheetManager, NamesAndNumbers) {
  Store store;
  VStyleSheetManager_resource sheets(&store.resources);
  for (auto [id, name] : std::vector<std::pair<sLONG, const char*>>{{10, "beta"}, {1, "Gamma"}, {2, "alpha"}})
    sheets.SetStyleSheet(id, VString(name), VString("DejaVu Sans"), 12, 0);
  EXPECT_EQ(sheets.NewStyleSheetId(), 11);
  std::vector<VString> names;
  sheets.GetStyleSheetNames(names);
  ASSERT_EQ(names.size(), 3u);
  EXPECT_EQ(names[0].ToUTF8(), "alpha");
  EXPECT_EQ(names[2].ToUTF8(), "Gamma");
  EXPECT_EQ(sheets.GetIndexOfStyleSheet(10), 2);
  EXPECT_EQ(sheets.GetIndexOfStyleSheet(3), 0);
  EXPECT_EQ(sheets.GetStyleSheetIdAt(1), 2);
  EXPECT_EQ(sheets.GetStyleSheetIdAt(4), 0);
  ASSERT_TRUE(sheets.RenameStyleSheet(10, VString("zeta")));
  EXPECT_EQ(sheets.GetStyleSheetIdAt(3), 10);
  EXPECT_EQ(sheets.FindStyleSheet(VString("beta")), nullptr);
  sLONG id = 0;
  EXPECT_TRUE(sheets.FindStyleSheet(VString("ZETA"), id));
  EXPECT_EQ(id, 10);
  VStyleSheet_mutable added(VString("delta"));
  added.SetPlatformFont(VStyleSheet::kWinVista, VString("DejaVu Serif"), 14, 2, true);
  ASSERT_TRUE(sheets.AddNewStyleSheet(added, &id));
  EXPECT_EQ(id, 11);
  sheets.RemoveStyleSheet(1);
  EXPECT_EQ(sheets.CountStyleSheets(), 3u);
  sheets.GetStyleSheetNames(names);
  EXPECT_EQ(names.size(), 3u);
  // Saved at the last addition: what was removed after it is still stored.
  VStyleSheetManager_resource again(&store.resources);
  ASSERT_TRUE(again.Load());
  EXPECT_EQ(again.CountStyleSheets(), 4u);
  VString font;
  sWORD size = 0, face = 0;
  ASSERT_TRUE(again.GetFontOfStyleSheet(11, font, size, face));
  EXPECT_EQ(font.ToUTF8(), "DejaVu Serif");
  EXPECT_EQ(size, 14);
  EXPECT_EQ(face, 2);
  auto retained = VRefPtr<VFont>::Adopt(again.RetainFontOfStyleSheet(11, 0, 2));
  ASSERT_TRUE(retained);
  EXPECT_EQ(retained->GetSize(), 28);
  EXPECT_TRUE(retained->IsItalic());  // legacy italic is 2
  EXPECT_FALSE(retained->IsBold());
}

TEST(LegacyStyleSheets, TheFormFollowsTheSizeAndThePartCounts) {
  // 44744 bytes hold 119 records of 376 or 188 of 238: current only when every part count is 5.
  std::vector<uBYTE> both = Header(119, 376);
  for (int r = 0; r < 119; ++r) AppendRecord(both, "s", sWORD(r + 1), {}, true);
  ASSERT_EQ(both.size(), 4u + 44744u);
  EXPECT_TRUE(IsCurrentLegacyStyleFormat(both));
  both[4 + 5 * 376 + 35] = 3;
  EXPECT_FALSE(IsCurrentLegacyStyleFormat(both));
  EXPECT_TRUE(IsOlderLegacyStyleFormat(both));
  // A count beyond the bytes present, or a size of neither form: not a style resource.
  std::vector<uBYTE> lying = Header(3, 376);
  AppendRecord(lying, "a", 1, {}, true);
  EXPECT_FALSE(IsCurrentLegacyStyleFormat(lying));
  EXPECT_TRUE(ConvertLegacyStylesToCurrent(lying).empty());
  EXPECT_TRUE(ConvertLegacyStylesToCurrent({0, 1, 0}).empty());
}

TEST(LegacyStyleSheets, OlderRecordsTakeTheirPartsForEachLook) {
  std::vector<uBYTE> older = Header(1, 238);
  AppendRecord(older, "Old", 7, {{"Zero", 9, 0}, {"One", 10, 0}, {"Two", 11, 1}}, false);
  const std::vector<uBYTE> current = ConvertLegacyStylesToCurrent(older);
  ASSERT_EQ(current.size(), 4u + 376u);
  EXPECT_EQ(current[3], 376 & 0xFF);
  EXPECT_EQ(current[4 + 35], 5);  // the record's part count
  const char* expected[5] = {"Zero", "One", "Two", "Zero", "Two"};
  for (int p = 0; p < 5; ++p)
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&current[4 + 36 + p * 68 + 1]), current[4 + 36 + p * 68]),
              expected[p]);
  VStyleSheetManager_resource sheets(nullptr);
  ASSERT_TRUE(sheets.ImportLegacyStyleSheets(older));
  VStyleSheet* sheet = sheets.FindStyleSheetById(7);
  ASSERT_NE(sheet, nullptr);
  VString font;
  sheet->GetFontName(VStyleSheet::kMacOSX, font);
  EXPECT_EQ(font.ToUTF8(), "Zero");
  sheet->GetFontName(VStyleSheet::kWin2000, font);
  EXPECT_EQ(font.ToUTF8(), "Two");
  EXPECT_EQ(sheet->GetCurrentSize(), 11);
}

TEST(LegacyStyleSheets, IdsInUseTakeTheNumbersAboveTheLargest) {
  VStyleSheetManager_resource sheets(nullptr);
  sheets.SetStyleSheet(3, VString("Existing"), VString("DejaVu Sans"), 12, 0);
  std::vector<uBYTE> legacy = Header(3, 376);
  const std::vector<Part> parts = {{}, {}, {}, {}, {"Arial", 12, 0}};
  AppendRecord(legacy, "Earlier", 3, parts, true);
  AppendRecord(legacy, "Later", 3, parts, true);
  AppendRecord(legacy, "Other", 2, parts, true);
  // A font by number: bit 7 of the length byte.
  legacy[4 + 2 * 376 + 36 + 4 * 68] = 0xFE;
  ASSERT_TRUE(sheets.ImportLegacyStyleSheets(legacy));
  sLONG id = 0;
  ASSERT_TRUE(sheets.FindStyleSheet(VString("Later"), id));
  EXPECT_EQ(id, 4);
  ASSERT_TRUE(sheets.FindStyleSheet(VString("Earlier"), id));
  EXPECT_EQ(id, 5);
  ASSERT_TRUE(sheets.FindStyleSheet(VString("Existing"), id));
  EXPECT_EQ(id, 3);
  EXPECT_EQ(sheets.FindStyleSheetById(2)->GetCurrentSpecialFontId(), -2);
  // Nothing at all: the default style sheet.
  VStyleSheetManager_resource empty(nullptr);
  ASSERT_TRUE(empty.ImportLegacyStyleSheets({}));
  EXPECT_NE(empty.FindStyleSheetById(0), nullptr);
}

TEST(LegacyStyleSheets, SwappedToTheMachinesOrderAndBack) {
  if (std::endian::native == std::endian::big) GTEST_SKIP() << "the stored order is the machine's";
  std::vector<uBYTE> stored = Header(2, 376);
  AppendRecord(stored, "a", 0x0102, {}, true);
  AppendRecord(stored, "b", 0x0304, {}, true);
  std::vector<uBYTE> native = stored;
  SwapLegacyStyleSheets(true, native.size(), native.data());
  uWORD count = 0, id = 0, parts = 0;
  std::memcpy(&count, &native[0], 2);
  std::memcpy(&id, &native[4 + 376 + 32], 2);
  std::memcpy(&parts, &native[4 + 376 + 34], 2);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(id, 0x0304);
  EXPECT_EQ(parts, 5);
  SwapLegacyStyleSheets(false, native.size(), native.data());
  EXPECT_EQ(native, stored);
  // Neither form: only the header turns.
  std::vector<uBYTE> odd = {0, 1, 0, 2, 9, 9, 9};
  SwapLegacyStyleSheets(true, odd.size(), odd.data());
  EXPECT_EQ(odd, (std::vector<uBYTE>{1, 0, 2, 0, 9, 9, 9}));
}


TEST(TextStyles, RTFAndSpanTextInPlace) {
  VString text("{\\rtf1 {\\b Bold} plain}");
  ConvertRTFToSpanText(text);
  const std::string span = text.ToUTF8();
  EXPECT_EQ(span.find("{\\rtf"), std::string::npos) << span;
  EXPECT_NE(span.find("Bold"), std::string::npos) << span;
  ConvertRTFToSpanText(text);  // not RTF: kept
  EXPECT_EQ(text.ToUTF8(), span);
  ConvertSpanTextToRTF(text);
  EXPECT_EQ(text.ToUTF8().rfind("{\\rtf", 0), 0u);
  const VString rtf = text;
  ConvertSpanTextToRTF(text);  // RTF already
  EXPECT_TRUE(text.EqualToStringRaw(rtf));
  ConvertRTFToSpanText(text);
  EXPECT_EQ(text.ToUTF8(), span);
  VString broken("{\\rtf1 {\\b open");
  ConvertRTFToSpanText(broken);
  EXPECT_EQ(broken.ToUTF8(), "{\\rtf1 {\\b open");
}

TEST(TextStyles, DescriptionsSetAndReadOnlyTheirItems) {
  EXPECT_TRUE(IsEmptyStyleDescription(nullptr));
  VStyleDescription d;
  EXPECT_TRUE(IsEmptyStyleDescription(&d));
  d.bold = 1;
  d.italic = 0;
  d.foreColor = VColor(255, 0, 0);
  EXPECT_FALSE(IsEmptyStyleDescription(&d));
  VTextStyle style;
  ApplyStyleDescription(d, style);
  EXPECT_EQ(style.GetBold(), VTextStyle::kOn);
  EXPECT_EQ(style.GetItalic(), VTextStyle::kOff);
  EXPECT_EQ(style.GetUnderline(), VTextStyle::kUnset);
  EXPECT_TRUE(style.HasColor());
  EXPECT_FALSE(style.HasFontName());
  // Read back: the mixed bits give 2; colours the style lacks read black and white.
  VStyleDescription read;
  read.bold = read.italic = read.underline = 0;
  read.foreColor = read.backColor = VColor(1, 2, 3);
  ReadStyleDescription(read, style, kMixedItalic);
  EXPECT_EQ(*read.bold, 1);
  EXPECT_EQ(*read.italic, 2);
  EXPECT_EQ(*read.underline, 0);
  EXPECT_EQ(*read.foreColor, VColor(255, 0, 0));
  EXPECT_EQ(*read.backColor, VColor(255, 255, 255, 255));
  EXPECT_FALSE(read.fontName);
  EXPECT_FALSE(read.strikeout);
}

}  // namespace
