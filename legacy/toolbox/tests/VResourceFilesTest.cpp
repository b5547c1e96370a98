// Resource files: the memory block file byte for byte, the string services every file gets,
// the byte-order primitives and the per-type flipper.
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "ToolboxTestSupport.h"
#include "legacy/toolbox/collections/VTypedArrays.h"
#include "legacy/toolbox/engine/IEngineDelegate.h"
#include "legacy/toolbox/engine/VEngine.h"
#include "legacy/toolbox/resources/VByteOrder.h"
#include "legacy/toolbox/files/VPath.h"
#include "legacy/toolbox/resources/VMemResFile.h"
#include "legacy/toolbox/resources/VWinResFile.h"
#include "legacy/toolbox/strings/VUniString.h"
#include "legacy/toolbox/system/VSystem.h"

using namespace oldbox;

namespace {

constexpr uLONG kXKEY = MakeFourCharCode('X', 'K', 'E', 'Y');
constexpr uLONG kSTRList = MakeFourCharCode('S', 'T', 'R', '#');
constexpr uLONG kSTR = MakeFourCharCode('S', 'T', 'R', ' ');
constexpr uLONG kDATA = MakeFourCharCode('D', 'A', 'T', 'A');

std::vector<uBYTE> HandleBytes(VHandle handle) {
  const auto* data = reinterpret_cast<const uBYTE*>(*handle);
  return std::vector<uBYTE>(data, data + VMemoryMgr::Get()->GetHandleSize(handle));
}

std::string ResText(const VString& text) {
  char buffer[300];
  text.ToCString(buffer, sizeof buffer, kCharSetAnsi);
  return buffer;
}

void PushBE32(std::vector<uBYTE>& out, uLONG v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uBYTE(v >> shift));
}

void PushBE16(std::vector<uBYTE>& out, uWORD v) {
  out.push_back(uBYTE(v >> 8));
  out.push_back(uBYTE(v));
}

// A block as a big-endian machine writes it: 'XKEY' 128 named "Keys" with two records, and a
// 'DATA' 5 of three bytes.
std::vector<uBYTE> BigEndianBlock() {
  std::vector<uBYTE> block;
  PushBE32(block, 0x56524553);
  PushBE32(block, 0x30313030);
  PushBE32(block, 2);
  const std::vector<uBYTE> xkey = {0, 2, 0x11, 0x22, 0x33, 0x44, 0, 1, 0x55, 0x66, 0x77, 0x88, 0, 2};
  auto record = [&block](uLONG type, const char* name, sWORD id, const std::vector<uBYTE>& data) {
    PushBE32(block, 0x8E8EA1A1);
    PushBE32(block, type);
    uBYTE stored[32] = {};
    stored[0] = uBYTE(std::strlen(name));
    std::memcpy(stored + 1, name, stored[0]);
    block.insert(block.end(), stored, stored + 32);
    PushBE32(block, uLONG(data.size()));
    PushBE16(block, uWORD(id));
    PushBE16(block, 0);
    block.insert(block.end(), data.begin(), data.end());
    while (block.size() % 4) block.push_back(0);
  };
  record(kXKEY, "Keys", 128, xkey);
  record(kDATA, "", 5, {1, 2, 3});
  return block;
}

class ResourceFilesTest : public ToolboxTest {};

TEST_F(ResourceFilesTest, AnEmptyFileFlushesToItsTwelveByteHeader) {
  VHandle block = Memory()->NewEmptyHandle();
  {
    VMemResFile file(block, true);
    EXPECT_TRUE(file.IsOpen());
    EXPECT_EQ(file.Flush(), 0);
  }
  const std::vector<uBYTE> expected = {0x53, 0x45, 0x52, 0x56, 0x30, 0x30, 0x31, 0x30, 0, 0, 0, 0};
  EXPECT_EQ(HandleBytes(block), expected);
  Memory()->DisposeHandle(block);
  VMemResFile closed(nullptr, false);
  EXPECT_FALSE(closed.IsOpen());
  EXPECT_EQ(closed.Flush(), 400);
  EXPECT_EQ(closed.AddResource(kDATA, 1, nullptr, "x", 1), -1);
}

TEST_F(ResourceFilesTest, ResourcesGoThroughABlockByteForByteAndBack) {
  VHandle block = Memory()->NewEmptyHandle();
  {
    VMemResFile file(block, true);
    VStr<63> name;
    name.SetAnsiCString("A name of forty characters, cut to 31!!!");
    EXPECT_EQ(file.AddResource(kDATA, 7, &name, "abcde", 5), 7);
    EXPECT_EQ(file.AddResource(kDATA, -3, nullptr, "z", 1), -3);
    EXPECT_EQ(file.AddResource(kXKEY, 2, nullptr, "", 0), 2);
    EXPECT_EQ(file.Flush(), 0);
    EXPECT_FALSE(file.IsDirty());
  }
  std::vector<uBYTE> bytes = HandleBytes(block);
  // Header, then 'DATA' -3, 'DATA' 7, 'XKEY' 2 (types in unsigned order, ids signed).
  ASSERT_EQ(bytes.size(), size_t(12 + (48 + 4) + (48 + 8) + 48));
  uLONG count;
  std::memcpy(&count, &bytes[8], 4);
  EXPECT_EQ(count, 3u);
  sWORD id;
  std::memcpy(&id, &bytes[12 + 44], 2);
  EXPECT_EQ(id, -3);
  std::memcpy(&id, &bytes[12 + 52 + 44], 2);
  EXPECT_EQ(id, 7);
  EXPECT_EQ(bytes[12 + 52 + 8], 31);  // the name's length byte
  EXPECT_EQ(std::memcmp(&bytes[12 + 52 + 48], "abcde", 5), 0);

  VMemResFile reread(block, false);
  EXPECT_TRUE(reread.IsOpen());
  EXPECT_FALSE(reread.IsDirty()) << "reading must not make the block be rewritten";
  EXPECT_EQ(reread.CountResources(kDATA), 2);
  EXPECT_EQ(reread.GetIndResourceID(kDATA, 1), -3);
  EXPECT_EQ(reread.GetIndResourceID(kDATA, 2), 7);
  EXPECT_EQ(reread.GetIndResourceID(kDATA, 0), -1);
  EXPECT_EQ(reread.GetIndResourceID(kDATA, 3), -1);
  VStr<63> stored;
  reread.GetResourceName(stored, kDATA, 7);
  EXPECT_EQ(ResText(stored), "A name of forty characters, cut");
  EXPECT_EQ(reread.GetNamedResourceID(kDATA, stored), 7);
  EXPECT_EQ(reread.GetNamedResourceID(kDATA, "a NAME of forty characters, cut"), 7);  // the legacy comparison
  VStr<15> number;
  number.SetAnsiCString("-3");
  VHandle byNumber = reread.GetNamedResource(kDATA, number, nullptr);
  ASSERT_NE(byNumber, nullptr);
  EXPECT_EQ(reread.GetResourceID(byNumber), -3);
  reread.ReleaseResource(byNumber);
  // The same handle while held; valid until released as often as fetched.
  bool copy = true;
  VHandle first = reread.GetResource(kDATA, 7, &copy);
  EXPECT_FALSE(copy);
  VHandle second = reread.GetResource(kDATA, 7, nullptr);
  EXPECT_EQ(first, second);
  EXPECT_EQ(reread.GetResourceSize(first), 5);
  reread.ReleaseResource(first);
  EXPECT_EQ(std::memcmp(reread.LockResource(second), "abcde", 5), 0);
  reread.UnlockResource(second);
  reread.ReleaseResource(second);
  EXPECT_EQ(reread.GetResourceSize(second), 0) << "given back: no longer known by handle";
  EXPECT_FALSE(reread.IsDirty());
  Memory()->DisposeHandle(block);
}

TEST_F(ResourceFilesTest, ADuplicateIdGetsAFreshOneAndNothingIsReplaced) {
  VHandle block = Memory()->NewEmptyHandle();
  {
    VMemResFile file(block, true);
    EXPECT_EQ(file.AddResource(kDATA, 9, nullptr, "one", 3), 9);
    std::set<sWORD> ids = {9};
    for (int i = 0; i < 50; ++i) {
      sWORD id = file.AddResource(kDATA, 9, nullptr, "two", 3);
      EXPECT_GE(id, 1);
      EXPECT_LE(id, 31999);
      EXPECT_TRUE(ids.insert(id).second);
    }
    VHandle kept = file.GetResource(kDATA, 9, nullptr);
    EXPECT_EQ(std::memcmp(file.LockResource(kept), "one", 3), 0);
    file.UnlockResource(kept);
    file.ReleaseResource(kept);
    EXPECT_EQ(file.CountResources(kDATA), 51);
    EXPECT_TRUE(file.RemoveResources(kDATA));
    EXPECT_EQ(file.CountResources(kDATA), 0);
    EXPECT_EQ(file.GetResourceTypes(), nullptr);
  }
  Memory()->DisposeHandle(block);
}

TEST_F(ResourceFilesTest, ABigEndianBlockOpensNativeAndFlushesNative) {
  const std::vector<uBYTE> stored = BigEndianBlock();
  VHandle block = Memory()->NewHandleFromData(stored.data(), sLONG(stored.size()));
  {
    VMemResFile file(block, false);
    ASSERT_TRUE(file.IsOpen());
    EXPECT_TRUE(file.IsForeignOrder());
    EXPECT_TRUE(file.IsDirty()) << "a foreign block is written again in native order";
    EXPECT_TRUE(file.ResourceExists(kXKEY, 128));
    EXPECT_EQ(file.GetResourceSize(kXKEY, 128), 14);
    EXPECT_EQ(file.GetNamedResourceID(kXKEY, "Keys"), 128);
    VHandle keys = file.GetResource(kXKEY, 128, nullptr);
    ASSERT_NE(keys, nullptr);
    const std::vector<uBYTE> native = {2, 0, 0x44, 0x33, 0x22, 0x11, 0, 1, 0x88, 0x77, 0x66, 0x55, 0, 2};
    EXPECT_EQ(HandleBytes(keys), native);
    file.ReleaseResource(keys);
    EXPECT_EQ(file.Flush(), 0);
    EXPECT_FALSE(file.IsForeignOrder());
  }
  std::vector<uBYTE> bytes = HandleBytes(block);
  uLONG tag;
  std::memcpy(&tag, bytes.data(), 4);
  EXPECT_EQ(tag, VMemResFile::kTag);
  {
    VMemResFile again(block, false);
    EXPECT_FALSE(again.IsForeignOrder());
    EXPECT_FALSE(again.IsDirty());
    VHandle keys = again.GetResource(kXKEY, 128, nullptr);
    ASSERT_NE(keys, nullptr);
    EXPECT_EQ(HandleBytes(keys)[0], 2);  // the data were written native, from the old block
    again.ReleaseResource(keys);
    EXPECT_EQ(again.GetResourceSize(kDATA, 5), 3);
  }
  Memory()->DisposeHandle(block);
}

TEST_F(ResourceFilesTest, DamagedBlocksAreReadOnlyAsFarAsTheyHold) {
  std::vector<uBYTE> stored = BigEndianBlock();
  // A count of 9 for two records, garbage before the first marker, the last record cut short.
  stored[11] = 9;
  stored.insert(stored.begin() + 12, {0xDE, 0xAD, 0xBE, 0xEF});
  stored.resize(stored.size() - 2);
  VMemResFile fixed(stored.data(), sLONG(stored.size()));
  ASSERT_TRUE(fixed.IsOpen());
  EXPECT_TRUE(fixed.ResourceExists(kXKEY, 128));
  EXPECT_FALSE(fixed.ResourceExists(kDATA, 5)) << "a record beyond the block is not read";
  // A fixed buffer refuses every change.
  EXPECT_EQ(fixed.AddResource(kDATA, 1, nullptr, "x", 1), -1);
  EXPECT_FALSE(fixed.RemoveResource(kXKEY, 128));
  EXPECT_EQ(fixed.Flush(), 0);
  const std::vector<uBYTE> notATag = {'J', 'U', 'N', 'K', 0, 0, 0, 0, 0, 0, 0, 0};
  VMemResFile junk(notATag.data(), sLONG(notATag.size()));
  EXPECT_FALSE(junk.IsOpen());
  EXPECT_EQ(junk.GetResourceTypes(), nullptr);
}

TEST_F(ResourceFilesTest, AFlushWritesHeldDataFromTheirHandlesAndTheRestFromTheBlock) {
  VHandle block = Memory()->NewEmptyHandle();
  {
    VMemResFile file(block, true);
    file.AddResource(kDATA, 1, nullptr, "aaaa", 4);
    file.AddResource(kDATA, 2, nullptr, "bbbb", 4);
    file.Flush();
  }
  {
    VMemResFile file(block, false);
    VHandle one = file.GetResource(kDATA, 1, nullptr);
    ASSERT_TRUE(file.SetResourceSize(one, 6));
    std::memcpy(file.LockResource(one), "AAAAAA", 6);
    file.UnlockResource(one);
    file.ChangedResource(one);
    EXPECT_TRUE(file.IsDirty());
    file.ReleaseResource(one);  // changed: the handle is kept for the flush
    VHandle owned = file.DetachResource(file.GetResource(kDATA, 2, nullptr));
    EXPECT_EQ(HandleBytes(owned), std::vector<uBYTE>({'b', 'b', 'b', 'b'}));
    Memory()->DisposeHandle(owned);
  }
  {
    VMemResFile file(block, false);
    VHandle one = file.GetResource(kDATA, 1, nullptr);
    EXPECT_EQ(HandleBytes(one), std::vector<uBYTE>({'A', 'A', 'A', 'A', 'A', 'A'}));
    file.ReleaseResource(one);
    VHandle two = file.GetResource(kDATA, 2, nullptr);
    EXPECT_EQ(HandleBytes(two), std::vector<uBYTE>({'b', 'b', 'b', 'b'}));
    file.ReleaseResource(two);
  }
  VHandle data = Memory()->NewHandleFromData("handle", 6);
  {
    VMemResFile file(block, false);
    EXPECT_EQ(file.AddResource(data, kDATA, 3, nullptr), 3);
    EXPECT_EQ(data, nullptr);
  }
  VHandle refused = Memory()->NewHandleFromData("x", 1);
  {
    VMemResFile readOnly(*block, Memory()->GetHandleSize(block));
    EXPECT_EQ(readOnly.AddResource(refused, kDATA, 4, nullptr), -1);
    EXPECT_EQ(refused, nullptr) << "consumed whatever the answer";
    EXPECT_EQ(readOnly.GetResourceSize(kDATA, 3), 6);
  }
  Memory()->DisposeHandle(block);
}

// A delegate with one localization key and one host string.
class StringRefDelegate : public IEngineDelegate {
 public:
  explicit StringRefDelegate(VResourceFile* file) : fFile(file) {}
  VResourceFile* GetResourceFile() override { return fFile; }
  bool GetConverterTables(sLONG, VConverterDescriptor*) override { return false; }
  bool GetIndexedString(sLONG listId, sLONG index, VString& out) override {
    if (listId != 8 || index != 1) return false;
    out.SetAnsiCString("host eight");
    return true;
  }
  bool LocalizeKey(const VString& key, VString& out) override {
    if (ResText(key) != "known.key") return false;
    out.SetAnsiCString("Localized");
    return true;
  }

 private:
  VResourceFile* fFile;
};

// Counts the file's string-list fetches.
class CountingMemResFile : private FakeResourceBlock, public VMemResFile {
 public:
  CountingMemResFile() : VMemResFile(fTestBlock, true) {}
  VHandle GetResource(uLONG type, sWORD id, bool* outCopy) override {
    if (type == kSTRList) ++listFetches;
    return VMemResFile::GetResource(type, id, outCopy);
  }
  int listFetches = 0;
};

std::vector<uBYTE> StringListBytes(std::initializer_list<const char*> items) {
  std::vector<uBYTE> bytes(2);
  sWORD count = sWORD(items.size());
  std::memcpy(bytes.data(), &count, 2);
  for (const char* item : items) {
    bytes.push_back(uBYTE(std::strlen(item)));
    bytes.insert(bytes.end(), item, item + std::strlen(item));
  }
  return bytes;
}

TEST_F(ResourceFilesTest, StringServicesReadListsOnceAndResolveReferences) {
  CountingMemResFile file;
  const std::vector<uBYTE> list = StringListBytes({"one", "two", "three"});
  file.AddResource(kSTRList, 7, nullptr, list.data(), sLONG(list.size()));
  file.AddResource(kSTR, 7, nullptr, "\x06single", 7);
  VStr<255> out;
  file.GetIndString(out, 7, 3);
  EXPECT_EQ(ResText(out), "three");
  file.GetIndString(out, 7, 1);
  EXPECT_EQ(ResText(out), "one");
  EXPECT_EQ(file.listFetches, 1) << "the same list is read once";
  file.GetIndString(out, 7, 4);
  EXPECT_EQ(ResText(out), "");
  file.GetIndString(out, 7, 0);
  EXPECT_EQ(ResText(out), "single");
  VArrayString* strings = file.GetStringList(7);
  ASSERT_NE(strings, nullptr);
  EXPECT_EQ(strings->GetCount(), 3);
  delete strings;
  EXPECT_EQ(file.GetStringList(99), nullptr);

  VArrayString saved;
  saved.AppendStringPtr(new VText(out), false);
  EXPECT_EQ(file.PutStringList(saved, 7, nullptr, kSTRList), 7);
  file.GetIndString(out, 7, 1);
  EXPECT_EQ(ResText(out), "single") << "the replaced list, not the cached one";

  // References: plain text, keys, list items from the host first, else this file's.
  auto ref = [&file](const char* text) {
    uBYTE pstring[256];
    pstring[0] = uBYTE(std::strlen(text));
    std::memcpy(pstring + 1, text, pstring[0]);
    VStr<255> resolved;
    file.ResolveStringRef(resolved, pstring);
    return ResText(resolved);
  };
  const std::vector<uBYTE> abc = StringListBytes({"a", "b", "c"});
  file.AddResource(kSTRList, 9, nullptr, abc.data(), sLONG(abc.size()));
  EXPECT_EQ(ref("no colon"), "no colon");
  EXPECT_EQ(ref(":9,3"), "c") << "no engine: this file's list";
  VResourceFile* hostBefore = GetHostResourceFile();
  IEngineDelegate* delegateBefore = VEngine::GetEngineDelegate();
  StringRefDelegate delegate(hostBefore);
  {
    VToolboxInitRecord init;
    VEngine engine(init, &delegate);
    EXPECT_EQ(ref(":xliff:unknown.key"), ":xliff:unknown.key");
    EXPECT_EQ(ref(":xliff:known.key"), "Localized");
    EXPECT_EQ(ref(":9,3"), "c") << "the host has no string: this file's";
    EXPECT_EQ(ref(":8,1"), "host eight");
    EXPECT_EQ(ref(":7"), "single") << "no index: the 'STR ' resource";
  }
  SetHostResourceFile(hostBefore);
  VEngine::SetEngineDelegate(delegateBefore);
}

TEST_F(ResourceFilesTest, AForeignBlocksStringListCountAndAttributesComeNative) {
  // A big-endian block with 'STR#' 200 ("ab", "c") whose attributes are 0x0102.
  std::vector<uBYTE> block;
  PushBE32(block, 0x56524553);
  PushBE32(block, 0x30313030);
  PushBE32(block, 1);
  PushBE32(block, 0x8E8EA1A1);
  PushBE32(block, kSTRList);
  block.insert(block.end(), 32, 0);
  const std::vector<uBYTE> list = {0, 2, 2, 'a', 'b', 1, 'c'};
  PushBE32(block, uLONG(list.size()));
  PushBE16(block, 200);
  PushBE16(block, 0x0102);
  block.insert(block.end(), list.begin(), list.end());
  while (block.size() % 4) block.push_back(0);
  VHandle handle = Memory()->NewHandleFromData(block.data(), sLONG(block.size()));
  {
    VMemResFile file(handle, false);
    ASSERT_TRUE(file.IsForeignOrder());
    VStr<255> text;
    file.GetIndString(text, 200, 2);
    EXPECT_EQ(ResText(text), "c") << "the list's count read in host order";
    EXPECT_EQ(file.Flush(), 0);
  }
  const std::vector<uBYTE> flushed = HandleBytes(handle);
  ASSERT_GE(flushed.size(), size_t(12 + 48 + 2));
  uWORD attributes, count;
  std::memcpy(&attributes, flushed.data() + 12 + 46, 2);
  std::memcpy(&count, flushed.data() + 12 + 48, 2);
  EXPECT_EQ(attributes, 0x0102) << "written native, as the rest of the record";
  EXPECT_EQ(count, 2);
  Memory()->DisposeHandle(handle);
}

TEST_F(ResourceFilesTest, ARangeTableWithANegativeWidthOrAHugeRangeStopsTheWalk) {
  // 'umac': width, count, then ranges of (first, last) and their entries.
  std::vector<uBYTE> negative = {0xFF, 0xFE, 0, 1, 0, 0, 0, 1, 9, 9, 9, 9};
  const std::vector<uBYTE> before = negative;
  FlipResource(1, MakeFourCharCode('u', 'm', 'a', 'c'), sLONG(negative.size()), negative.data());
  EXPECT_EQ(std::vector<uBYTE>(negative.begin() + 8, negative.end()), std::vector<uBYTE>(before.begin() + 8, before.end()))
      << "entries are not converted back and forth";
  // 65536 entries of 32768 bytes: measured without overflowing, the walk ends.
  std::vector<uBYTE> huge = {0x7F, 0xFF, 0, 2, 0x80, 0x00, 0x7F, 0xFF, 1, 2, 3, 4};
  FlipResource(1, MakeFourCharCode('u', 'm', 'a', 'c'), sLONG(huge.size()), huge.data());
  EXPECT_EQ(huge[8], 1);
}

TEST_F(ResourceFilesTest, TheFlipperKnowsItsTypesAndStaysInsideTheData) {
  std::vector<uBYTE> xkey = {0, 2, 0x11, 0x22, 0x33, 0x44, 0, 1, 0x55, 0x66, 0x77, 0x88, 0, 2};
  const std::vector<uBYTE> original = xkey;
  EXPECT_TRUE(FlipResource(1, kXKEY, sLONG(xkey.size()), xkey.data()));
  EXPECT_EQ(xkey[0], 2);
  EXPECT_EQ(xkey[2], 0x44);
  EXPECT_EQ(xkey[8], 0x88);
  EXPECT_EQ(xkey[6], 0) << "bytes outside the named fields stay";
  EXPECT_TRUE(FlipResource(0, kXKEY, sLONG(xkey.size()), xkey.data()));
  EXPECT_EQ(xkey, original);
  // A count beyond the records: stops at the end; a field cut by the end is not touched.
  std::vector<uBYTE> cut = {0, 9, 1, 2, 3, 4, 0, 0, 5, 6};
  EXPECT_TRUE(FlipResource(1, kXKEY, sLONG(cut.size()), cut.data()));
  EXPECT_EQ(cut, std::vector<uBYTE>({9, 0, 4, 3, 2, 1, 0, 0, 5, 6}));
  std::vector<uBYTE> list = {0, 1, 1, 'x'};
  EXPECT_FALSE(FlipResource(1, kSTRList, 4, list.data()));
  EXPECT_EQ(list, std::vector<uBYTE>({0, 1, 1, 'x'}));
  // 'MACU': 65,535 words from 12 with width 2, else 255.
  std::vector<uBYTE> macu(12 + 2 * 65536, 0xAB);
  macu[8] = 0, macu[9] = 2;
  macu[12] = 1, macu[13] = 2;
  macu[12 + 2 * 65535] = 7, macu[12 + 2 * 65535 + 1] = 8;
  EXPECT_TRUE(FlipResource(1, MakeFourCharCode('M', 'A', 'C', 'U'), sLONG(macu.size()), macu.data()));
  EXPECT_EQ(macu[12], 2);
  EXPECT_EQ(macu[12 + 2 * 65535], 7) << "the 65,536th word is not converted";
  std::vector<uBYTE> narrow(12 + 2 * 300, 0);
  narrow[8] = 0, narrow[9] = 1;
  narrow[12 + 2 * 254] = 1, narrow[12 + 2 * 255] = 1;
  FlipResource(1, MakeFourCharCode('M', 'A', 'C', 'U'), sLONG(narrow.size()), narrow.data());
  EXPECT_EQ(narrow[12 + 2 * 254 + 1], 1);
  EXPECT_EQ(narrow[12 + 2 * 255], 1) << "width 1: 255 words only";
  std::vector<uBYTE> xmbr(68, 0);
  xmbr[64] = 1;
  EXPECT_TRUE(FlipResource(1, MakeFourCharCode('X', 'M', 'B', 'R'), 68, xmbr.data()));
  EXPECT_EQ(xmbr[65], 1);
  // A resource shorter than its fixed header.
  std::vector<uBYTE> shortBut = {1, 2, 3, 4, 5, 6};
  EXPECT_TRUE(FlipResource(1, MakeFourCharCode('X', 'B', 'U', 'T'), 6, shortBut.data()));
  EXPECT_EQ(shortBut, std::vector<uBYTE>({4, 3, 2, 1, 5, 6}));
}

TEST_F(ResourceFilesTest, BytePrimitivesExtendedRealsAndHexDigits) {
  const double one = 1.0;
  uBYTE extended[10];
  DoubleToExtended80(&one, extended);
  const uBYTE expected[10] = {0x3F, 0xFF, 0x80, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(std::memcmp(extended, expected, 10), 0);
  double back = 0;
  Extended80ToDouble(extended, &back);
  EXPECT_EQ(back, 1.0);
  EXPECT_EQ(HexDigitValue('A'), 10);
  EXPECT_EQ(HexDigitValue('a'), 10);
  EXPECT_EQ(HexDigitValue('9'), 9);
  EXPECT_EQ(HexDigitValue('G'), 255);
  EXPECT_EQ(HexDigitValue(0xC0), -1);
  uWORD words[2] = {0x0102, 0x0304};
  SwapArray16(words, 0);
  EXPECT_EQ(words[0], 0x0102);
  SwapArray16(words, 2);
  EXPECT_EQ(words[1], 0x0403);
  uint64_t wide = 0x0102030405060708ULL;
  StoreBigEndian64(&wide);
  EXPECT_EQ(reinterpret_cast<uBYTE*>(&wide)[0], 1);
}

TEST_F(ResourceFilesTest, RandomStaysInItsRange) {
  for (int i = 0; i < 500; ++i) {
    sLONG a = VSystem::Random(10, 20), b = VSystem::Random(20, 10);
    EXPECT_TRUE(a >= 10 && a <= 19) << a;
    EXPECT_TRUE(b >= 20 && b <= 29) << b;
    EXPECT_EQ(VSystem::Random(7, 7), 7);
    sLONG wide = VSystem::Random(-2147483647 - 1, 2147483647);
    EXPECT_LE(wide, 2147418111);
  }
}

// --- a module's resources, files of the folder beside it ---

class ModuleResourcesTest : public ResourceFilesTest {
 protected:
  void SetUp() override {
    ResourceFilesTest::SetUp();
    Write("TEXT/Readme", "hello");
    Write("TEXT/12", "twelve");
    Write("TEXT/A name of exactly thirty chara", "cut");
    Write("_1234/One", "x");
    Write("secret", "outside the types");
  }
  void Write(const std::string& name, const std::string& data) {
    const std::filesystem::path path = fFolder / "Tool.resources" / name;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << data;
  }
  std::string ModulePath() const { return (fFolder / "Tool.so").string(); }
  ToolboxTestFolder fTemporary{"qzmodule"};
  const std::filesystem::path fFolder{fTemporary.Path()};
};

constexpr uLONG kTextType = MakeFourCharCode('T', 'E', 'X', 'T');
constexpr uLONG kDigitsType = MakeFourCharCode('1', '2', '3', '4');

std::string NameAt(VArrayString& names, sLONG index) {
  char text[64];
  names.GetStringPtr(index)->ToCString(text, sizeof text, kCharSetAnsi);
  return text;
}

TEST_F(ModuleResourcesTest, ResourcesAreFoundByNameOnly) {
  VWinResFile file(Utf8ToPathText(ModulePath()));
  ASSERT_TRUE(file.IsOpen());
  EXPECT_EQ(file.GetFolder(), (fFolder / "Tool.resources").string());
  EXPECT_EQ(file.GetResource(kTextType, 1, nullptr), nullptr);
  bool copy = false;
  VHandle h = file.GetNamedResource(kTextType, "Readme", &copy);
  ASSERT_NE(h, nullptr);
  EXPECT_TRUE(copy);
  EXPECT_EQ(file.GetResourceSize(h), 5);
  EXPECT_EQ(std::string(file.LockResource(h), 5), "hello");
  VHandle mine = file.DetachResource(h);
  ASSERT_NE(mine, nullptr);
  file.ReleaseResource(h);
  EXPECT_EQ(std::string(*mine, size_t(Memory()->GetHandleSize(mine))), "hello") << "the copy outlives the record";
  Memory()->DisposeHandle(mine);
  // Names go to the ANSI code page and are cut at 30 characters.
  h = file.GetNamedResource(kTextType, "A name of exactly thirty characters and more");
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(std::string(file.LockResource(h), 3), "cut");
  file.ReleaseResource(h);
  const uBYTE pname[] = {2, '1', '2'};
  h = file.GetNamedResource(kTextType, pname, nullptr);
  EXPECT_EQ(file.GetResourceSize(h), 6);
  file.ReleaseResource(h);
  h = file.GetNamedResource(kTextType, "#12");  // as the names are listed
  EXPECT_EQ(file.GetResourceSize(h), 6);
  file.ReleaseResource(h);
  // Nothing outside the type's folder is reached.
  for (const char* name : {"Missing", "../secret", "..", "", "/etc/passwd"})
    EXPECT_EQ(file.GetNamedResource(kTextType, name), nullptr) << name;
  EXPECT_EQ(file.GetNamedResourceID(kTextType, "Readme"), -1);
  EXPECT_EQ(file.GetUniqueID(kTextType), -1);
  EXPECT_EQ(file.GetResourceSize(kTextType, 1), 0);
  EXPECT_FALSE(file.ResourceExists(kTextType, 1));
  EXPECT_EQ(file.GetCharSet(), 1);
  // A record never given back goes with the file.
  file.GetNamedResource(kTextType, "Readme");
}

// A counted name is read in the module's character set (ANSI), as a C string is: 0xE9 is an
// e acute there, not the Mac set's capital E grave.
TEST_F(ModuleResourcesTest, CountedNamesAreReadInTheModulesCharacterSet) {
  Write("DATA/\xE9t\xE9", "summer");
  VWinResFile file(Utf8ToPathText(ModulePath()));
  const uBYTE pname[] = {3, 0xE9, 't', 0xE9};
  const uLONG data = MakeFourCharCode('D', 'A', 'T', 'A');
  VHandle h = file.GetNamedResource(data, pname, nullptr);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(std::string(file.LockResource(h), 6), "summer");
  file.ReleaseResource(h);
  h = file.GetNamedResource(data, "\xE9t\xE9");
  ASSERT_NE(h, nullptr) << "the C string names the same resource";
  file.ReleaseResource(h);
}

TEST_F(ModuleResourcesTest, ListsInTheFoldersOrder) {
  VWinResFile file(Utf8ToPathText(ModulePath()));
  EXPECT_EQ(file.CountResources(kTextType), 3);
  EXPECT_EQ(file.CountResources(MakeFourCharCode('N', 'O', 'N', 'E')), 0);
  VHandle first = file.GetIndResource(kTextType, 1, nullptr);
  EXPECT_EQ(file.GetResourceSize(first), 6) << "12 sorts first";
  file.ReleaseResource(first);
  EXPECT_EQ(file.GetIndResource(kTextType, 4, nullptr), nullptr);
  EXPECT_EQ(file.GetIndResource(kTextType, 0, nullptr), nullptr);
  std::unique_ptr<VArrayString> names(file.GetResourceNames(kTextType));
  ASSERT_NE(names, nullptr);
  ASSERT_EQ(names->GetCount(), 3);
  EXPECT_EQ(NameAt(*names, 1), "#12");
  EXPECT_EQ(NameAt(*names, 2), "A name of exactly thirty chara");
  EXPECT_EQ(NameAt(*names, 3), "Readme");
  std::unique_ptr<VArrayLong> types(file.GetResourceTypes());
  ASSERT_NE(types, nullptr);
  ASSERT_EQ(types->GetCount(), 2);
  EXPECT_EQ(uLONG(types->ElementAt(1)), kTextType);
  EXPECT_EQ(uLONG(types->ElementAt(2)), kDigitsType);
  EXPECT_EQ(std::string(file.LockResource(file.GetNamedResource(kDigitsType, "One")), 1), "x");
}

TEST_F(ModuleResourcesTest, TypeFolderNames) {
  EXPECT_EQ(VWinResFile::TypeFolderName(kDigitsType), "_1234");
  EXPECT_EQ(VWinResFile::TypeOfFolderName("_1234"), kDigitsType);
  EXPECT_EQ(VWinResFile::TypeFolderName(kTextType), "TEXT");
  EXPECT_EQ(VWinResFile::TypeOfFolderName("TEXT"), kTextType);
  EXPECT_EQ(VWinResFile::TypeOfFolderName("65535"), 0xFFFFFFFFu) << "a number, sign-extended from 16 bits";
  EXPECT_EQ(VWinResFile::TypeOfFolderName("ab"), 0u);
}

TEST_F(ModuleResourcesTest, AModuleWithoutItsFolderIsClosed) {
  VWinResFile file(Utf8ToPathText((fFolder / "Other.so").string()));
  EXPECT_FALSE(file.IsOpen());
  EXPECT_EQ(file.GetResourceTypes(), nullptr);
  EXPECT_EQ(file.GetResourceNames(kTextType), nullptr);
  EXPECT_EQ(file.CountResources(kTextType), 0);
  EXPECT_EQ(file.GetNamedResource(kTextType, "Readme"), nullptr);
}

}  // namespace
