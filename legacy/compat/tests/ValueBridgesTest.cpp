#include "legacy/compat/ValueBridges.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>

#include "legacy/toolbox/core/VBlob.h"
#include "legacy/toolbox/core/VDateValues.h"
#include "legacy/toolbox/core/VMemoryMgr.h"
#include "legacy/toolbox/core/VScalarValues.h"
#include "legacy/toolbox/strings/VByteString.h"
#include "legacy/toolbox/strings/VUniString.h"

namespace {

// The legacy values keep their data in the toolbox's memory manager, as after its start-up.
oldbox::VMemoryMgr_Mac gBridgesMemory;
const bool gBridgesMemoryInstalled = [] {
  if (!oldbox::VMemoryMgr::Get()) oldbox::VMemoryMgr::Install(&gBridgesMemory);
  return true;
}();

// A legacy text of the UTF-16 units.
std::unique_ptr<oldbox::VText> BridgesText(const char16_t* units, nexa::sLONG count) {
  auto text = std::make_unique<oldbox::VText>();
  text->FromUniBlock(reinterpret_cast<const nexa::UniChar*>(units), 0, count);
  text->SetNull(false);
  return text;
}

}  // namespace

TEST(ValueBridges, ToolboxErrorsBecomeTheirLegacyCodes) {
  struct Case {
    nexa::VError error;
    nexa::sLONG legacy;
  } cases[] = {
      {nexa::VE_OK, 0},
      {nexa::MakeVError(nexa::kCOMPONENT_NEXA, 200), 200},
      {nexa::MakeVError(nexa::kCOMPONENT_NEXA, 203), 214},
      {nexa::MakeVError(nexa::kCOMPONENT_NEXA, 204), 213},
      {nexa::MakeVError(nexa::kCOMPONENT_NEXA, 205), 208},
      {nexa::MakeVError(nexa::kCOMPONENT_NEXA, 206), 218},
      {nexa::MakeVError(nexa::kCOMPONENT_NEXA, 207), -1},
      {nexa::MakeVError(nexa::MakeOsType('d', 'b', 'm', 'g'), 200), -1},
  };
  for (const Case& c : cases) EXPECT_EQ(ToolboxErrorToLegacyCode(c.error), c.legacy) << std::hex << c.error;
}

TEST(ValueBridges, ThePrintJobStartsAgainFromOneCopyOfNoPages) {
  vuzorere::Handle record = vuzorere::NewHandle(120);
  std::memset(*record, 0x55, 120);
  ResetPrintRecordJob(record);
  int16_t first, last, copies;
  std::memcpy(&first, *record + 62, 2);
  std::memcpy(&last, *record + 64, 2);
  std::memcpy(&copies, *record + 66, 2);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(last, 0);
  EXPECT_EQ(copies, 1);
  EXPECT_EQ(uint8_t((*record)[61]), 0x55);
  EXPECT_EQ(uint8_t((*record)[68]), 0x55);
  vuzorere::DisposeHandle(record);
  vuzorere::Handle small = vuzorere::NewHandle(60);  // no job part: untouched
  std::memset(*small, 0x55, 60);
  ResetPrintRecordJob(small);
  EXPECT_EQ(uint8_t((*small)[59]), 0x55);
  vuzorere::DisposeHandle(small);
  ResetPrintRecordJob(nullptr);
}

#include <memory>

#include "app/base/LanguageProcessTable.h"
#include "platform/fundus/VBlob.h"
#include "platform/fundus/VDuration.h"
#include "platform/fundus/VLong.h"
#include "platform/fundus/VReal.h"
#include "platform/fundus/VTime.h"

TEST(ValueBridges, LegacyStringsOfEveryStorageBecomeTheSameText) {
  const nexa::VString expected(u"caf\u00e9");
  const char mac[] = {'c', 'a', 'f', char(0x8E), 0};   // é in Mac Roman
  const char ansi[] = {'c', 'a', 'f', char(0xE9), 0};  // é in Windows-1252
  oldbox::VMacStr<31> macText;
  macText.SetMacCString(mac);
  oldbox::VAnsiStr<31> ansiText;
  ansiText.SetAnsiCString(ansi);
  auto utf16 = BridgesText(u"caf\u00e9", 4);
  const oldbox::VString* sources[] = {&macText, &ansiText, utf16.get()};
  for (const oldbox::VString* source : sources) {
    nexa::VString out("old content");
    OldStringToVString(*source, out);
    EXPECT_EQ(out.ToUTF8(), expected.ToUTF8()) << source->GetCharSet();
  }
  oldbox::VText back;
  VStringToOldString(expected, back);
  EXPECT_EQ(back.GetCharSet(), oldbox::kCharSetUTF16);
  EXPECT_EQ(back.GetLength(), 4);
  VStringToOldString(nexa::VString(), back);
  EXPECT_EQ(back.GetLength(), 0);
  UniBufferToOldString({3, expected.GetCPointer()}, back);
  EXPECT_EQ(back.GetLength(), 3);
  UniBufferToOldString({3, nullptr}, back);
  EXPECT_EQ(back.GetLength(), 0);
  UniBufferToOldString({-5, expected.GetCPointer()}, back);  // a negative length is no text
  EXPECT_EQ(back.GetLength(), 0);
}

TEST(ValueBridges, SingleValuesCrossBothWays) {
  oldbox::VHour hour(3661);
  EXPECT_TRUE(gBridgesMemoryInstalled);
  std::unique_ptr<nexa::VValueSingle> duration(LegacyValueToVValue(&hour));
  ASSERT_TRUE(duration && duration->GetValueKind() == nexa::VK_DURATION);
  EXPECT_EQ(static_cast<nexa::VDuration*>(duration.get())->ConvertToMilliseconds(), 3661000);
  for (auto [ms, seconds] : {std::pair<nexa::sLONG8, nexa::sLONG>{3661000, 3661}, {1999, 1}, {-1999, -1}}) {
    nexa::VDuration d(ms);
    std::unique_ptr<oldbox::VValue> legacy(VValueToLegacyValue(&d));
    ASSERT_TRUE(legacy && legacy->GetValueKind() == oldbox::kValueTime);
    EXPECT_EQ(legacy->GetTime(), seconds) << ms;
  }

  nexa::VTime late;
  late.FromUTCTime(2024, 2, 29, 23, 30);
  std::unique_ptr<oldbox::VValue> date(VValueToLegacyValue(&late));
  ASSERT_TRUE(date && date->GetValueKind() == oldbox::kValueDate);
  oldbox::VDateRecord d;
  date->GetDate(d);
  EXPECT_EQ(d.fDay, 29);
  EXPECT_EQ(d.fMonth, 2);
  EXPECT_EQ(d.fYear, 2024);
  std::unique_ptr<nexa::VValueSingle> midnight(LegacyValueToVValue(date.get()));
  nexa::VTime expected;
  expected.FromUTCTime(2024, 2, 29);
  ASSERT_TRUE(midnight && midnight->GetValueKind() == nexa::VK_TIME);
  EXPECT_EQ(static_cast<nexa::VTime*>(midnight.get())->Get(), expected.Get());
  nexa::VTime none;
  none.SetNull(true);
  std::unique_ptr<oldbox::VValue> noDate(VValueToLegacyValue(&none));
  oldbox::VDateRecord empty{1, 1, 1};
  noDate->GetDate(empty);
  EXPECT_EQ(empty.fYear, 0);

  nexa::VReal real(2.5);
  nexa::VFloat single(1.5f);
  nexa::VLong number(-7);
  for (nexa::VValueSingle* v : std::initializer_list<nexa::VValueSingle*>{&real, &single}) {
    std::unique_ptr<oldbox::VValue> legacy(VValueToLegacyValue(v));
    ASSERT_TRUE(legacy && legacy->GetValueKind() == oldbox::kValueReal);
    EXPECT_EQ(legacy->GetReal(), v->GetReal());
  }
  std::unique_ptr<oldbox::VValue> legacyLong(VValueToLegacyValue(&number));
  ASSERT_EQ(legacyLong->GetValueKind(), oldbox::kValueLong);
  std::unique_ptr<nexa::VValueSingle> backLong(LegacyValueToVValue(legacyLong.get()));
  EXPECT_EQ(backLong->GetValueKind(), nexa::VK_LONG);
  EXPECT_EQ(backLong->GetLong(), -7);

  nexa::VString text(u"Zo\u00eb");
  std::unique_ptr<oldbox::VValue> legacyText(VValueToLegacyValue(&text));
  ASSERT_EQ(legacyText->GetValueKind(), oldbox::kValueString);
  std::unique_ptr<nexa::VValueSingle> backText(LegacyValueToVValue(legacyText.get()));
  nexa::VString round;
  backText->GetString(round);
  EXPECT_EQ(round.ToUTF8(), text.ToUTF8());

  const char bytes[] = "abc";
  oldbox::VBlob blob(bytes, 3);
  ASSERT_EQ(blob.GetSize(), 3);
  std::unique_ptr<nexa::VValueSingle> toolboxBlob(LegacyValueToVValue(&blob));
  ASSERT_TRUE(toolboxBlob && toolboxBlob->GetValueKind() == nexa::VK_BLOB);
  EXPECT_EQ(static_cast<nexa::VBlob*>(toolboxBlob.get())->GetSize(), 3u);
  // One way only: a toolbox blob, a byte, a picture have no legacy value.
  EXPECT_EQ(VValueToLegacyValue(static_cast<nexa::VBlob*>(toolboxBlob.get())), nullptr);
  struct Byte final : nexa::VValueSingle {
    nexa::ValueKind GetValueKind() const override { return nexa::VK_BYTE; }
    nexa::VValue* Clone() const override { return new Byte; }
  } byte;
  EXPECT_EQ(VValueToLegacyValue(&byte), nullptr);
  EXPECT_EQ(VValueToLegacyValue(nullptr), nullptr);
  std::unique_ptr<oldbox::VValue> other(oldbox::NewValueOfKind(4));  // a big integer
  EXPECT_EQ(LegacyValueToVValue(other.get()), nullptr);
}

TEST(ValueBridges, ArraysAppendOrReplaceInOrder) {
  oldbox::VArrayString legacy;
  auto* mac = new oldbox::VMacStr<31>;
  mac->SetMacCString("A\x8E");
  legacy.AppendStringPtr(mac, false);
  legacy.AppendStringPtr(new oldbox::VText, false);
  legacy.SetCount(3);  // a null element
  std::vector<nexa::VString> texts{nexa::VString("kept")};
  LegacyStringArrayToVArray(legacy, texts, true);
  ASSERT_EQ(texts.size(), 4u);
  EXPECT_EQ(texts[1].ToUTF8(), "A\u00e9");
  EXPECT_TRUE(texts[2].IsEmpty());
  EXPECT_TRUE(texts[3].IsEmpty());
  texts.pop_back();
  VArrayToLegacyStringArray(texts, legacy, false);
  ASSERT_EQ(legacy.GetCount(), 3);
  EXPECT_EQ(legacy.GetStringPtr(2)->GetCharSet(), oldbox::kCharSetUTF16);
  EXPECT_EQ(legacy.GetStringPtr(3)->GetLength(), 0);
  EXPECT_EQ(legacy.GetStringPtr(4), nullptr);

  oldbox::VArrayLong longs;
  VArrayToLegacyLongArray({1, -2, 3}, longs, true);
  std::vector<nexa::sLONG> back{9};
  LegacyLongArrayToVArray(longs, back, false);
  EXPECT_EQ(back, (std::vector<nexa::sLONG>{1, -2, 3}));
  oldbox::VArrayWord words;
  VArrayToLegacyWordArray({5}, words, false);
  VArrayToLegacyWordArray({6}, words, true);
  std::vector<nexa::sWORD> wordsBack;
  LegacyWordArrayToVArray(words, wordsBack, true);
  EXPECT_EQ(wordsBack, (std::vector<nexa::sWORD>{5, 6}));
}

TEST(ValueBridges, FoldersNamedByLegacyPathsEndWithTheSeparator) {
  EXPECT_EQ(LegacyPathToVFolder(nullptr), nullptr);
  EXPECT_EQ(LegacyFileToVFile(nullptr), nullptr);
  EXPECT_EQ(VFolderToLegacyFolder(nullptr), nullptr);
  // The folder itself, not one whose name ends in a backslash.
  for (const char16_t* path : {u"/tmp/Data", u"/tmp/Data/"}) {
    auto legacy = BridgesText(path, nexa::sLONG(std::char_traits<char16_t>::length(path)));
    std::unique_ptr<nexa::VFolder> folder(LegacyPathToVFolder(legacy.get()));
    ASSERT_TRUE(folder);
    nexa::VString out;
    folder->GetPath(out);
    EXPECT_EQ(out.ToUTF8(), "/tmp/Data/");
  }
  auto filePath = BridgesText(u"/tmp/a.txt", 10);
  oldbox::VFile legacyFile(*filePath);
  std::unique_ptr<nexa::VFile> file(LegacyFileToVFile(&legacyFile));
  nexa::VString out;
  file->GetPath(out);
  EXPECT_EQ(out.ToUTF8(), "/tmp/a.txt");
  nexa::VFolder tmp(nexa::VString("/tmp/"));
  std::unique_ptr<oldbox::VFolder> legacyFolder(VFolderToLegacyFolder(&tmp));
  nexa::VString back;
  OldStringToVString(legacyFolder->GetPath(), back);
  EXPECT_EQ(back.ToUTF8(), "/tmp/");
  // Its full path is the canonical one, which ends with the separator only at the root.
  oldbox::VText legacyPath;
  legacyFolder->GetFullPath(legacyPath);
  OldStringToVString(legacyPath, back);
  char canonical[4096];
  ASSERT_TRUE(realpath("/tmp", canonical));
  EXPECT_EQ(back.ToUTF8(), canonical);
}

TEST(ValueBridges, AProcessWithoutAUserIsNeverAllowed) {
  auto& table = LanguageProcessTable::Get();
  auto withUser = std::make_unique<taskuser>(false, nexa::VString("with user"), 1, 0);
  auto withoutUser = std::make_unique<taskuser>(false, nexa::VString("no user"), 1, 0);
  withUser->SetProcessNumber(901);
  withUser->SetProcessUserID(17);
  withoutUser->SetProcessNumber(902);
  taskuser* a = withUser.get();
  taskuser* b = withoutUser.get();
  table.Add(std::move(withUser));
  table.Add(std::move(withoutUser));
  auto everybody = [](nexa::sLONG) { return true; };
  EXPECT_EQ(GetProcessUserID(901), 17);
  EXPECT_TRUE(IsProcessUserAllowed(everybody, 901));
  EXPECT_FALSE(IsProcessUserAllowed([](nexa::sLONG user) { return user != 17; }, 901));
  EXPECT_FALSE(IsProcessUserAllowed(everybody, 902));
  EXPECT_FALSE(IsProcessUserAllowed(everybody, 903));
  a->SetEnded(true);
  EXPECT_EQ(GetProcessUserID(901), 0);
  EXPECT_FALSE(IsProcessUserAllowed(everybody, 901));
  table.Remove(a);
  table.Remove(b);
}
