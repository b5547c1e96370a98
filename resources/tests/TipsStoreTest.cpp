#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "app/base/VQzLocalizationManager.h"
#include "design/specs/VTipRef.h"
#include "legacy/compat/IFFFile.h"
#include "platform/fundus/VMemory.h"
#include "platform/fundus/VValueBag.h"
#include "platform/storex/tests/StorexTestSupport.h"
#include "resources/CPseudoResDBQz.h"
#include "resources/CPseudoResManager.h"
#include "resources/VQzUserLockManager.h"
#include "resources/VTipsManager.h"

namespace {

using namespace nexa;
using storex_test::TempDir;
using Bytes = std::vector<uBYTE>;

// A store whose table writes can be made to fail, as on a full disk.
class FailingTableStore : public CPseudoResDBQz {
 public:
  using CPseudoResDBQz::CPseudoResDBQz;
  bool failTable = false;
  sWORD WriteResourceData(const void* data, sLONG length, OsType type, sLONG id, const VResourceInfo* info,
                          sLONG8* outStamp, bool flag) override {
    if (failTable && type == kTipNamesType) return -1;
    return CPseudoResDBQz::WriteResourceData(data, length, type, id, info, outStamp, flag);
  }
};

struct TipStore {
  TempDir dir;
  VRefPtr<CDBQzBase> base = storex_test::CreateBase(dir.File("s.QZB"));
  CPseudoResManager resources;
  FailingTableStore* store = new FailingTableStore(base.Get(), false);
  VRefPtr<CPseudoResContainer> container = VRefPtr<CPseudoResContainer>::Adopt(store);
  VRefPtr<VQzUserLockManager_local> locks =
      VRefPtr<VQzUserLockManager_local>::Adopt(new VQzUserLockManager_local(nullptr));
  VTipsManager_resource tips{&resources};
  explicit TipStore(const Bytes& table = Bytes{0}) {
    resources.SetMainContainer(container.Get());
    container->WriteResource(kTipNamesType, 0, table.data(), table.size());
    tips.SetLockManager(locks.Get());
  }
  ~TipStore() {
    resources.CloseAll(false);
    base->Close();
  }
  Bytes Table() {
    Bytes out;
    resources.GetResource(kTipNamesType, 0, out);
    return out;
  }
};

Bytes PString(const std::string& s) {
  // Sized at once: GCC 12 optimising takes an insert after a one-byte head for a copy past its end
  // (-Warray-bounds), which cannot happen.
  Bytes out(1 + s.size(), uBYTE(s.size()));
  std::copy(s.begin(), s.end(), out.begin() + 1);
  return out;
}

void AppendEntry(Bytes& table, const std::string& name, sWORD number) {
  Bytes entry(18, 0);
  entry[0] = uBYTE(name.size());
  std::memcpy(&entry[1], name.data(), name.size());
  std::memcpy(&entry[16], &number, 2);
  table.insert(table.end(), entry.begin(), entry.end());
}

std::string Text(VTipsManager& tips, sLONG number) {
  VString text;
  return tips.GetTipText(number, text, false) ? text.ToUTF8() : "<none>";
}

TEST(TipsStore, AOneByteTableHoldsNoTipAndTheFirstTipMakesOneEntry) {
  TipStore store;
  EXPECT_EQ(store.tips.CountTips(true), 0);
  sLONG number = 0;
  const Bytes name = PString("Help"), text = PString("Click to save");
  ASSERT_TRUE(store.tips.CreateTip(number, name.data(), text.data(), nullptr));
  EXPECT_GT(number, 0);
  Bytes expected;
  AppendEntry(expected, "Help", sWORD(number));
  Bytes table = store.Table();
  ASSERT_EQ(table.size(), 18u);
  // The pad bytes of the name are undefined: compare the defined fields only.
  EXPECT_EQ(Bytes(table.begin(), table.begin() + 5), Bytes(expected.begin(), expected.begin() + 5));
  EXPECT_EQ(Bytes(table.begin() + 16, table.end()), Bytes(expected.begin() + 16, expected.end()));
  Bytes stored;
  ASSERT_TRUE(store.resources.GetResource(kTipTextType, number, stored));
  EXPECT_EQ(stored, text);
  EXPECT_EQ(store.tips.CountTips(false), 1);
  EXPECT_EQ(Text(store.tips, number), "Click to save");
  VString shown;
  EXPECT_TRUE(store.tips.GetTipName(number, shown));
  EXPECT_EQ(shown.ToUTF8(), "Help");
  EXPECT_EQ(store.tips.GetStamp(), 2);
}

TEST(TipsStore, NamesAreCutToFifteenCharactersAndDefaultNamesCountTheTips) {
  Bytes table;
  for (sWORD n = 1; n <= 4; ++n) AppendEntry(table, "t" + std::to_string(n), n);
  TipStore store(table);
  const Bytes longName = PString("ABCDEFGHIJKLMNOPQRST");
  sLONG number = 0;
  ASSERT_TRUE(store.tips.CreateTip(number, longName.data(), nullptr, nullptr));
  EXPECT_EQ(number, 5) << "the first number no entry or text uses";
  VString name;
  ASSERT_TRUE(store.tips.GetTipName(number, name));
  EXPECT_EQ(name.ToUTF8(), "ABCDEFGHIJKLMNO");
  EXPECT_EQ(store.Table()[4 * 18], 15);
  EXPECT_EQ(Text(store.tips, number), "") << "no text: an empty text resource";
  VRefPtr<VQzLocalizationManager> texts = VRefPtr<VQzLocalizationManager>::Adopt(new VQzLocalizationManager());
  ASSERT_EQ(texts->LoadFile(QZ_SOURCE_DIR "/app/Resources/en.lproj/QzToolbox.xlf"), VE_OK);
  VQzLocalizationManager::SetApplicationManager(texts.Get());
  const bool made = store.tips.CreateTip(number, nullptr, nullptr, nullptr);
  VQzLocalizationManager::SetApplicationManager(nullptr);
  ASSERT_TRUE(made);
  ASSERT_TRUE(store.tips.GetTipName(number, name));
  EXPECT_EQ(name.ToUTF8(), "Tip 6") << "the localized text and the count of tips plus one";
}

TEST(TipsStore, DuplicateNumbersFailTheCheckAndRepairKeepsTheFirst) {
  Bytes table;
  AppendEntry(table, "one", 3);
  AppendEntry(table, "two", 3);
  AppendEntry(table, "three", 4);
  TipStore store(table);
  std::vector<VTipIntegrityRecord> duplicates;
  EXPECT_FALSE(store.tips.CheckIntegrity(false, duplicates));
  ASSERT_EQ(duplicates.size(), 1u);
  EXPECT_EQ(duplicates[0].name.ToUTF8(), "two");
  EXPECT_EQ(duplicates[0].tipNumber, 3);
  EXPECT_EQ(store.Table().size(), 54u) << "checking alone changes nothing";
  EXPECT_FALSE(store.tips.CheckIntegrity(true, duplicates));
  Bytes repaired = store.Table();
  ASSERT_EQ(repaired.size(), 36u);
  EXPECT_EQ(repaired[0], 3);
  EXPECT_EQ(std::string(repaired.begin() + 1, repaired.begin() + 4), "one");
  EXPECT_EQ(std::string(repaired.begin() + 19, repaired.begin() + 24), "three");
  EXPECT_TRUE(store.tips.CheckIntegrity(false, duplicates));
  EXPECT_TRUE(duplicates.empty());
}

TEST(TipsStore, RepairMakesAMissingTable) {
  TipStore store;
  store.resources.RemoveResource(kTipNamesType, 0);
  std::vector<VTipIntegrityRecord> duplicates;
  EXPECT_TRUE(store.tips.CheckIntegrity(true, duplicates));
  EXPECT_EQ(store.Table(), Bytes{0});
}

TEST(TipsStore, DeletingTheLastTipLeavesAnEmptyTableAndRemovesItsText) {
  TipStore store;
  sLONG number = 0;
  const Bytes text = PString("x");
  ASSERT_TRUE(store.tips.CreateTip(number, nullptr, text.data(), nullptr));
  EXPECT_FALSE(store.tips.DeleteTip(number + 1, nullptr));
  ASSERT_TRUE(store.tips.DeleteTip(number, nullptr));
  EXPECT_EQ(store.resources.GetResourceSize(kTipNamesType, 0), 0);
  EXPECT_EQ(store.tips.CountTips(true), 0);
  Bytes gone;
  EXPECT_FALSE(store.resources.GetResource(kTipTextType, number, gone));
}

TEST(TipsStore, SaveTipReplacesByExactNameOnly) {
  TipStore store;
  const sLONG first = store.tips.SaveTip(VString("Help"), VString("old"), true, nullptr);
  ASSERT_GT(first, 0);
  EXPECT_EQ(store.tips.SaveTip(VString("Help"), VString("new"), true, nullptr), first);
  EXPECT_EQ(Text(store.tips, first), "new");
  const sLONG other = store.tips.SaveTip(VString("help"), VString("lower"), true, nullptr);
  EXPECT_NE(other, first) << "letter case counts";
  EXPECT_EQ(store.tips.CountTips(true), 2);
  EXPECT_TRUE(store.tips.RenameTip(other, VString("Other"), nullptr));
  EXPECT_TRUE(store.tips.SetTipText(other, VString("text"), nullptr));
  EXPECT_FALSE(store.tips.SetTipText(99, VString("text"), nullptr)) << "no text resource: no tip";
  std::vector<VString> names;
  std::vector<sLONG> numbers;
  store.tips.FillTipLists(names, numbers);
  ASSERT_EQ(names.size(), 2u);
  EXPECT_EQ(names[1].ToUTF8(), "Other");
  EXPECT_EQ(numbers, (std::vector<sLONG>{first, other}));
}

TEST(TipsStore, ARefusedLockChangesNothing) {
  TipStore store;
  const sLONG kept = store.tips.SaveTip(VString("Kept"), VString("t"), false, nullptr);
  ASSERT_GT(kept, 0);
  VQzUserLock* other = store.locks->LockTips(0, nullptr, nullptr);
  ASSERT_NE(other, nullptr);
  const Bytes before = store.Table();
  const sLONG stamp = store.tips.GetStamp();
  sLONG number = 0;
  EXPECT_FALSE(store.tips.CreateTip(number, nullptr, nullptr, nullptr));
  EXPECT_EQ(number, -1);
  EXPECT_EQ(store.tips.SaveTip(VString("Kept"), VString("changed"), true, nullptr), 0);
  EXPECT_FALSE(store.tips.RenameTip(kept, VString("x"), nullptr));
  EXPECT_FALSE(store.tips.DeleteTip(kept, nullptr));
  // A repair refused the lock only reports: it neither removes a duplicate nor remakes a table.
  Bytes damaged = before;
  AppendEntry(damaged, "Twin", sWORD(kept));
  store.container->WriteResource(kTipNamesType, 0, damaged.data(), damaged.size());
  std::vector<VTipIntegrityRecord> duplicates;
  EXPECT_FALSE(store.tips.CheckIntegrity(true, duplicates));
  EXPECT_EQ(duplicates.size(), 1u);
  EXPECT_EQ(store.Table(), damaged);
  store.resources.RemoveResource(kTipNamesType, 0);
  EXPECT_TRUE(store.tips.CheckIntegrity(true, duplicates));
  Bytes none;
  EXPECT_FALSE(store.resources.GetResource(kTipNamesType, 0, none)) << "no table made";
  store.container->WriteResource(kTipNamesType, 0, before.data(), before.size());
  EXPECT_EQ(store.Table(), before);
  EXPECT_EQ(Text(store.tips, kept), "t");
  EXPECT_EQ(store.tips.GetStamp(), stamp);
  // The holder of the lock writes under it.
  EXPECT_TRUE(store.tips.SetTipText(kept, VString("by holder"), other));
  EXPECT_EQ(Text(store.tips, kept), "by holder");
  other->Release();
  EXPECT_TRUE(store.tips.RenameTip(kept, VString("Free"), nullptr));
}

TEST(TipsStore, AFailedTableWriteLeavesTheTipsAsStored) {
  Bytes table;
  AppendEntry(table, "one", 1);
  AppendEntry(table, "two", 2);
  AppendEntry(table, "twin", 2);
  TipStore store(table);
  for (sLONG n = 1; n <= 2; ++n) store.resources.WriteResource(kTipTextType, n, PString("t").data(), 2);
  store.store->failTable = true;
  VString name;
  EXPECT_FALSE(store.tips.RenameTip(1, VString("renamed"), nullptr));
  ASSERT_TRUE(store.tips.GetTipName(1, name));
  EXPECT_EQ(name.ToUTF8(), "one") << "a rename not written";
  EXPECT_FALSE(store.tips.DeleteTip(1, nullptr));
  EXPECT_TRUE(store.tips.GetTipName(1, name)) << "a delete not written";
  EXPECT_EQ(Text(store.tips, 1), "t");
  std::vector<VTipIntegrityRecord> duplicates;
  EXPECT_FALSE(store.tips.CheckIntegrity(true, duplicates));
  sLONG number = 0;
  VString third;
  ASSERT_TRUE(store.tips.GetTipAt(3, number, third, 0)) << "a repair not written keeps the duplicate";
  EXPECT_EQ(third.ToUTF8(), "twin");
  EXPECT_EQ(store.Table(), table);
  store.store->failTable = false;
  EXPECT_TRUE(store.tips.RenameTip(1, VString("renamed"), nullptr));
  ASSERT_TRUE(store.tips.GetTipName(1, name));
  EXPECT_EQ(name.ToUTF8(), "renamed");
}

TEST(TipsStore, SavingALongNameTwiceReplacesTheTipOfItsStoredName) {
  TipStore store;
  const VString longName("Twenty characters ok");
  const sLONG first = store.tips.SaveTip(longName, VString("old"), true, nullptr);
  ASSERT_GT(first, 0);
  EXPECT_EQ(store.tips.SaveTip(longName, VString("new"), true, nullptr), first);
  EXPECT_EQ(store.tips.CountTips(true), 1);
  EXPECT_EQ(Text(store.tips, first), "new");
}

TEST(TipsStore, TipReferencesGiveTheirTextInOrder) {
  TipStore store;
  const sLONG n = store.tips.SaveTip(VString("Named"), VString("The text"), false, nullptr);
  VString out;
  EXPECT_FALSE(store.tips.GetTipReference(VTipRef(), out));
  EXPECT_TRUE(store.tips.GetTipReference(VTipRef(n, 12, 4), out));
  EXPECT_EQ(out.ToUTF8(), ":12,4") << "a string-list reference wins over the numbered tip";
  EXPECT_TRUE(store.tips.GetTipReference(VTipRef(n, 0, 0), out));
  EXPECT_EQ(out.ToUTF8(), "Named");
  EXPECT_TRUE(store.tips.GetTipReference(VTipRef(-1, 0, 0, VString("literal")), out));
  EXPECT_EQ(out.ToUTF8(), "literal");
  EXPECT_TRUE(store.tips.ResolveTipText(VTipRef(n, 0, 0), out, nullptr));
  EXPECT_EQ(out.ToUTF8(), "The text");
  EXPECT_TRUE(store.tips.ResolveTipText(VTipRef(-1, 0, 0, VString("plain")), out, nullptr));
  EXPECT_EQ(out.ToUTF8(), "plain");
}

// --- stored forms of a tip reference ----------------------------------------------------------------

struct ChunkBytes {
  VHandle handle = VMemory::NewHandle(0);
  ~ChunkBytes() { VMemory::DisposeHandle(handle); }
};

// A FORM 'TEST' of one chunk 'Tips' written by the function.
template <class F>
Bytes WriteTipChunk(F write) {
  ChunkBytes memory;
  IFFFile* file = IFFOpenMemoryFile(memory.handle, 0);
  IFFGroupContext top, form;
  IFFOpenWrite(file, &top, kIFFSizeUnknown);
  IFFStartWriteGroup(&top, kIFF_FORM, kIFFSizeUnknown, IFFTag('T', 'E', 'S', 'T'), &form);
  IFFPutChunkHeader(&form, IFFTag('T', 'i', 'p', 's'), kIFFSizeUnknown);
  write(&form);
  IFFPutChunkEnd(&form);
  IFFEndWriteGroup(&form);
  IFFCloseFile(file);
  auto* p = static_cast<uBYTE*>(VMemory::LockHandle(memory.handle));
  Bytes out(p, p + VMemory::GetHandleSize(memory.handle));
  VMemory::UnlockHandle(memory.handle);
  return out;
}

struct TipFrame : IFFClientFrame {
  VTipRef* read = nullptr;
  sLONG error = 0;
  TipFrame() {
    form = [](IFFGroupContext* context) -> sLONG {
      auto* self = static_cast<TipFrame*>(context->frame);
      IFFGroupContext inside;
      sLONG err = IFFOpenReadGroup(context, &inside);
      if (err == 0 && IFFGetChunkHeader(&inside) > 0) self->read = VTipRef::ReadFromChunk(&inside, self->error);
      IFFCloseReadGroup(&inside);
      return 0;
    };
  }
  ~TipFrame() {
    if (read) read->Release();
  }
};

VTipRef* ReadBack(const Bytes& file, TipFrame& frame) {
  ChunkBytes memory;
  VMemory::DisposeHandle(memory.handle);
  memory.handle = VMemory::NewHandleFromData(file.data(), file.size());
  IFFFile* in = IFFOpenMemoryFile(memory.handle, 0);
  IFFReadFile(in, &frame);
  IFFCloseFile(in);
  return frame.read;
}

// The chunk's data: everything after FORM header, subtype and chunk header.
Bytes ChunkData(const Bytes& file) { return Bytes(file.begin() + 20, file.end()); }

TEST(TipRef, ChunkFormIsTheNumberThenForATextItsUnits) {
  const VTipRef text(-1, 7, 8, VString("Hi"));
  const Bytes file = WriteTipChunk([&](IFFGroupContext* c) { EXPECT_EQ(text.WriteToChunk(c), 0); });
  sWORD minus1 = -1, two = 2;
  UniChar h = u'H', i = u'i';
  Bytes expected(8);
  std::memcpy(&expected[0], &minus1, 2);
  std::memcpy(&expected[2], &two, 2);
  std::memcpy(&expected[4], &h, 2);
  std::memcpy(&expected[6], &i, 2);
  EXPECT_EQ(ChunkData(file), expected) << "host order; the string list id and index are not stored";
  TipFrame frame;
  VTipRef* read = ReadBack(file, frame);
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->GetTipNumber(), -1);
  EXPECT_EQ(read->GetText().ToUTF8(), "Hi");
  EXPECT_EQ(read->GetStringListID(), 0);
  EXPECT_EQ(VTipRef().WriteToChunk(nullptr), 0);
}

TEST(TipRef, OddChunkValuesReadAsTheSharedEmptyReference) {
  VTipRef* shared = VTipRef::RetainSharedEmpty();
  struct Case {
    const char* what;
    std::vector<sWORD> words;
    bool empty;
    sLONG number;
  } cases[] = {
      {"number -5 reads as 0", {-5}, true, 0},
      {"number 0", {0}, true, 0},
      {"-1 and a count of 0", {-1, 0}, true, 0},
      {"-1 and a count past the chunk", {-1, 4, 65}, true, 0},
      {"a numbered tip", {12}, false, 12},
  };
  for (const Case& c : cases) {
    const Bytes file = WriteTipChunk([&](IFFGroupContext* ctx) {
      for (sWORD w : c.words) IFFWriteWord(ctx, w);
    });
    TipFrame frame;
    VTipRef* read = ReadBack(file, frame);
    ASSERT_NE(read, nullptr) << c.what;
    EXPECT_EQ(read == shared, c.empty) << c.what;
    EXPECT_EQ(read->GetTipNumber(), c.number) << c.what;
  }
  // An empty chunk: nothing to read.
  TipFrame frame;
  EXPECT_EQ(ReadBack(WriteTipChunk([](IFFGroupContext*) {}), frame), shared);
  shared->Release();
}

TEST(TipRef, LegacyRecordsAndBags) {
  VTipRef* shared = VTipRef::RetainSharedEmpty();
  const sWORD numbered[] = {-2, 9, 0, 77};
  const uBYTE* cursor = reinterpret_cast<const uBYTE*>(numbered);
  const uBYTE* end = cursor + sizeof numbered;
  VTipRef* tip = VTipRef::ReadFromLegacyRecord(cursor, end);
  EXPECT_EQ(tip->GetTipNumber(), 9);
  EXPECT_EQ(cursor, reinterpret_cast<const uBYTE*>(numbered) + 6);
  tip->Release();
  VTipRef* none = VTipRef::ReadFromLegacyRecord(cursor, end);
  EXPECT_EQ(none, shared) << "any other word is no tip";
  EXPECT_EQ(cursor, end);
  none->Release();
  const sWORD cut[] = {-2, 9};
  cursor = reinterpret_cast<const uBYTE*>(cut);
  none = VTipRef::ReadFromLegacyRecord(cursor, cursor + sizeof cut);
  EXPECT_EQ(none, shared) << "a marker whose words lie past the record";
  none->Release();

  VValueBag bag;
  EXPECT_FALSE(VTipRef().SaveToBag(bag));
  EXPECT_EQ(bag.GetElementsCount(VString("help_tip")), 0);
  EXPECT_TRUE(VTipRef(5, 0, 0).SaveToBag(bag));
  EXPECT_TRUE(VTipRef(-1, 0, 0, VString("Save it")).SaveToBag(bag));
  EXPECT_EQ(bag.GetElementsCount(VString("help_tip")), 1) << "saving replaces";
  VTipRef* loaded = VTipRef::LoadFromBag(bag);
  EXPECT_EQ(loaded->GetTipNumber(), -1);
  EXPECT_EQ(loaded->GetText().ToUTF8(), "Save it");
  loaded->Release();
  VTipRef(5, 0, 0).SaveToBag(bag);
  loaded = VTipRef::LoadFromBag(bag);
  EXPECT_EQ(loaded->GetTipNumber(), 5);
  loaded->Release();
  // A number the 16-bit field cannot hold names no tip rather than another one.
  for (sLONG id : {70000, 32768, -1, -5, 0}) {
    VValueBag odd;
    odd.AddElement(VString("help_tip"))->SetLong(VString("id"), id);
    VTipRef* read = VTipRef::LoadFromBag(odd);
    EXPECT_EQ(read, shared) << id;
    read->Release();
    EXPECT_EQ(VTipRef(id, 0, 0).GetTipNumber(), id == -1 ? -1 : 0) << id;
  }
  EXPECT_EQ(VTipRef(32767, 0, 0).GetTipNumber(), 32767);
  VTipRef* missing = VTipRef::LoadFromBag(VValueBag());
  EXPECT_EQ(missing, shared);
  missing->Release();
  shared->Release();
}

}  // namespace
