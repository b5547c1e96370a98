#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "ToolboxTestSupport.h"
#include "legacy/toolbox/collections/VTypedArrays.h"
#include "legacy/toolbox/files/VFile.h"
#include "legacy/toolbox/resources/VMacResFile_resmgr.h"
#include "legacy/toolbox/resources/VMacRsrcFork.h"

using namespace oldbox;

namespace {

uLONG ForkBE32(const std::string& bytes, size_t at) {
  return uLONG(uBYTE(bytes[at])) << 24 | uLONG(uBYTE(bytes[at + 1])) << 16 | uLONG(uBYTE(bytes[at + 2])) << 8 |
         uBYTE(bytes[at + 3]);
}
uWORD ForkBE16(const std::string& bytes, size_t at) { return uWORD(uBYTE(bytes[at]) << 8 | uBYTE(bytes[at + 1])); }

// A fork of its own over a file opened for reading and writing.
std::unique_ptr<VMacRsrcFork, void (*)(VMacRsrcFork*)> ForkOpen(const std::string& path) {
  auto* file = new VFile(Utf8ToPathText(path));
  EXPECT_EQ(file->Open(3), kFileOK);
  return {new VMacRsrcFork(file, 2), [](VMacRsrcFork* fork) { fork->Release(); }};
}

const uLONG kText = MakeFourCharCode('T', 'E', 'X', 'T');
const uLONG kPict = MakeFourCharCode('P', 'I', 'C', 'T');

std::string ForkHandleBytes(VHandle handle) { return std::string(*handle, size_t(VMemoryMgr::Get()->GetHandleSize(handle))); }

// The TEXT resource of that id, read, given `size` bytes of `fill` and marked changed.
VHandle ForkRefill(VMacRsrcFork& fork, sWORD id, size_t size, char fill) {
  VHandle handle = nullptr;
  EXPECT_EQ(fork.GetResource(kText, id, &handle), 0);
  if (!handle || !VMemoryMgr::Get()->SetHandleSize(handle, sLONG(size))) return nullptr;
  std::memset(*handle, fill, size);
  EXPECT_EQ(fork.ChangedResource(handle), 0);
  return handle;
}

// A new fork file holding one TEXT resource, of id 1.
std::string ForkWithOneText(const ToolboxTestFolder& folder, const std::string& name, const std::string& bytes) {
  const std::string path = folder / name;
  VMacResMgr::Get().CreateResFile(Utf8ToPathText(path), false);
  auto fork = ForkOpen(path);
  EXPECT_EQ(fork->AddResource(bytes.data(), sLONG(bytes.size()), kText, 1, nullptr), 0);
  EXPECT_EQ(fork->Save(), 0);
  return path;
}

class VMacRsrcForkTest : public ToolboxTest {
 protected:
  void TearDown() override {
    VMacResMgr::Shutdown();
    ToolboxTest::TearDown();
  }
};

}  // namespace

TEST_F(VMacRsrcForkTest, ANewFileSavesItsMapAfterTheData) {
  ToolboxTestFolder folder("qzfork");
  const std::string path = folder / "new.rsrc";
  VMacResMgr& manager = VMacResMgr::Get();
  EXPECT_EQ(manager.CreateResFile(Utf8ToPathText(path), false), -1);
  EXPECT_EQ(manager.ResError(), 0);
  EXPECT_EQ(ReadToolboxTestFile(path).size(), 288u);
  EXPECT_EQ(manager.CreateResFile(Utf8ToPathText(path), true), -1);  // it exists
  EXPECT_EQ(manager.ResError(), kMacResNoFile);
  {
    auto fork = ForkOpen(path);
    ASSERT_TRUE(fork->IsLoaded());
    sLONG count = -1;
    EXPECT_EQ(fork->CountTypes(&count), 0);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(fork->GetTypes(), nullptr);
    const std::string hello = "hello", more(300, 'm');
    const uBYTE name[] = "\x05Greet";
    EXPECT_EQ(fork->AddResource(hello.data(), 5, kText, 128, name), 0);
    EXPECT_EQ(fork->AddResource(more.data(), 300, kText, 129, nullptr), 0);
    EXPECT_EQ(fork->AddResource(hello.data(), 5, kPict, 1, nullptr), 0);
    EXPECT_EQ(fork->AddResource(hello.data(), 5, kText, 128, nullptr), kMacResIdTaken);
    EXPECT_EQ(fork->Save(), 0);
  }
  const std::string bytes = ReadToolboxTestFile(path);
  const uLONG dataOffset = ForkBE32(bytes, 0), mapOffset = ForkBE32(bytes, 4), dataLength = ForkBE32(bytes, 8);
  EXPECT_EQ(mapOffset, dataOffset + dataLength);
  EXPECT_EQ(dataLength, (5 + 4) + (300 + 4) + (5 + 4) + 0u);
  EXPECT_EQ(ForkBE16(bytes, mapOffset + 24), 28u);
  const size_t types = mapOffset + 28;
  EXPECT_EQ(sWORD(ForkBE16(bytes, types)), 1);  // two types
  EXPECT_EQ(ForkBE16(bytes, types + 2 + 6), 2u + 8 * 2);
  EXPECT_EQ(ForkBE16(bytes, types + 2 + 8 + 6), 2u + 8 * 2 + 12 * 2);
  EXPECT_EQ(bytes.size(), mapOffset + ForkBE32(bytes, 12));  // the file ends with the names
  EXPECT_EQ(ForkBE32(bytes, dataOffset), 5u);
  EXPECT_EQ(bytes.substr(dataOffset + 4, 5), "hello");

  auto again = ForkOpen(path);
  VHandle handle = nullptr;
  ASSERT_EQ(again->GetResource(kText, 129, &handle), 0);
  EXPECT_EQ(std::string(*handle, 300), std::string(300, 'm'));
  VText name;
  EXPECT_EQ(again->GetResourceName(name, kText, 128), 0);
  EXPECT_EQ(PathTextToUtf8(name), "Greet");
  sWORD id = 0;
  EXPECT_EQ(again->GetNamedResourceID(kText, Utf8ToPathText("Greet"), &id), 0);
  EXPECT_EQ(id, 128);
  // S more bytes of a new resource move the map by S + 4.
  const uLONG before = mapOffset;
  EXPECT_EQ(again->AddResource(std::string(77, 'x').data(), 77, kPict, 2, nullptr), 0);
  EXPECT_EQ(again->Save(), 0);
  EXPECT_EQ(ForkBE32(ReadToolboxTestFile(path), 4), before + 77 + 4);
}

TEST_F(VMacRsrcForkTest, RemovingAndRenamingKeepTheNamesInStep) {
  ToolboxTestFolder folder("qzfork");
  const std::string path = folder / "names.rsrc";
  VMacResMgr::Get().CreateResFile(Utf8ToPathText(path), false);
  {
    auto fork = ForkOpen(path);
    fork->AddResource("a", 1, kText, 1, reinterpret_cast<const uBYTE*>("\x03one"));
    fork->AddResource("b", 1, kText, 2, reinterpret_cast<const uBYTE*>("\x03two"));
    fork->AddResource("c", 1, kPict, 3, reinterpret_cast<const uBYTE*>("\x05three"));
    EXPECT_EQ(fork->RemoveResource(kText, 1), 0);
    EXPECT_EQ(fork->GetMap().names.size(), 4u + 6u);
    VHandle handle = nullptr;
    ASSERT_EQ(fork->GetResource(kText, 2, &handle), 0);
    EXPECT_EQ(fork->SetResInfo(handle, -1, nullptr), kMacResIdTaken);
    EXPECT_EQ(fork->RemoveResource(kText, 2), 0);  // the type goes with its last resource
    sLONG count = 0;
    EXPECT_EQ(fork->CountTypes(&count), 0);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(fork->Save(), 0);
  }
  auto fork = ForkOpen(path);
  VText name;
  EXPECT_EQ(fork->GetResourceName(name, kPict, 3), 0);
  EXPECT_EQ(PathTextToUtf8(name), "three");
  VHandle handle = nullptr;
  EXPECT_EQ(fork->GetResource(kText, 2, &handle), kMacResNoType);
}

TEST_F(VMacRsrcForkTest, ShortAndDamagedMapsDoNotLoad) {
  ToolboxTestFolder folder("qzfork");
  VMacResMgr& manager = VMacResMgr::Get();
  WriteToolboxTestFile(folder / "short.rsrc", "0123456789");
  const sWORD number = manager.OpenResFile(Utf8ToPathText(folder / "short.rsrc"), 1);
  EXPECT_GE(number, 2);
  EXPECT_EQ(manager.ResError(), kMacResNotLoaded);
  EXPECT_EQ(manager.MapError(), -199);
  EXPECT_EQ(manager.Get1Resource(kText, 1), nullptr);
  EXPECT_EQ(manager.ResError(), kMacResNotLoaded);
  manager.CloseResFile(number);

  // A map that claims a thousand types and reference lists beyond itself.
  const std::string path = folder / "damaged.rsrc";
  manager.CreateResFile(Utf8ToPathText(path), false);
  std::string bytes = ReadToolboxTestFile(path);
  bytes[256 + 28] = 0x03;
  bytes[256 + 29] = char(0xE7);
  WriteToolboxTestFile(path, bytes);
  auto fork = ForkOpen(path);
  EXPECT_FALSE(fork->IsLoaded());
  sLONG count = 0;
  EXPECT_EQ(fork->CountTypes(&count), kMacResNotLoaded);

  // Two types whose lists of 32,768 references each are the same bytes: no list fits the map.
  std::string shared = ReadToolboxTestFile(path);
  shared.resize(256 + 30);
  shared[256 + 28] = 0x00;
  shared[256 + 29] = 0x01;  // two types
  const char entries[16] = {'A', 'A', 'A', 'A', 0x7F, char(0xFF), 0, 18, 'B', 'B', 'B', 'B', 0x7F, char(0xFF), 0, 18};
  shared.append(entries, 16);
  shared.append(12, '\0');
  const uLONG mapLength = uLONG(shared.size() - 256);
  for (size_t at : {size_t(12), size_t(256 + 12)}) {
    shared[at] = char(mapLength >> 24);
    shared[at + 1] = char(mapLength >> 16);
    shared[at + 2] = char(mapLength >> 8);
    shared[at + 3] = char(mapLength);
  }
  shared[256 + 26] = char((mapLength) >> 8);
  shared[256 + 27] = char(mapLength);
  WriteToolboxTestFile(path, shared);
  auto overlapping = ForkOpen(path);
  EXPECT_FALSE(overlapping->IsLoaded());

  // An empty map whose data would start in the header: the first block added would lie under
  // the header the save writes. From byte 16 on it is data like any other.
  manager.CreateResFile(Utf8ToPathText(folder / "header.rsrc"), false);
  const std::string empty = ReadToolboxTestFile(folder / "header.rsrc");
  for (const char start : {0, 8, 15, 16}) {
    SCOPED_TRACE(int(start));
    std::string inHeader = empty;
    for (size_t at : {size_t(0), size_t(256)}) inHeader.replace(at, 4, std::string("\0\0\0", 3) + start);
    WriteToolboxTestFile(folder / "header.rsrc", inHeader);
    EXPECT_EQ(ForkOpen(folder / "header.rsrc")->IsLoaded(), start == 16);
  }
}

TEST_F(VMacRsrcForkTest, AResourceAddedWithoutAHandleIsSavedEmpty) {
  ToolboxTestFolder folder("qzfork");
  const std::string path = ForkWithOneText(folder, "nohandle.rsrc", "abcd");
  {
    auto fork = ForkOpen(path);
    ASSERT_EQ(fork->AddResource(VHandle(nullptr), kText, 2, nullptr), 0);
    ASSERT_EQ(fork->Save(), 0);
  }
  auto again = ForkOpen(path);
  ASSERT_TRUE(again->IsLoaded());
  for (const auto& [id, text] : {std::pair<sWORD, std::string>{1, "abcd"}, {2, ""}}) {
    VHandle handle = nullptr;
    ASSERT_EQ(again->GetResource(kText, id, &handle), 0) << id;
    EXPECT_EQ(ForkHandleBytes(handle), text) << id;
  }
}

TEST_F(VMacRsrcForkTest, AdditionsStopAtTheLayoutsLimits) {
  ToolboxTestFolder folder("qzfork");
  const std::string path = folder / "limits.rsrc";
  VMacResMgr::Get().CreateResFile(Utf8ToPathText(path), false);
  auto fork = ForkOpen(path);
  // Reference lists past 32 KiB could not be reached by their 16-bit offsets.
  sLONG added = 0;
  sLONG status = 0;
  for (sWORD id = 0; id < 3000 && (status = fork->AddResource("", 0, kText, id, nullptr)) == 0; ++id) ++added;
  EXPECT_EQ(status, kMacResNoMemory);
  EXPECT_EQ(added, (0x7FFF - 2 - 8) / 12);
  // Name offsets are 16-bit: 255 names of 255 characters fill the name list.
  ToolboxTestFolder named("qzfork");
  const std::string namesPath = named / "names.rsrc";
  VMacResMgr::Get().CreateResFile(Utf8ToPathText(namesPath), false);
  auto names = ForkOpen(namesPath);
  std::string name(256, 'n');
  name[0] = char(255);
  sLONG kept = 0;
  for (sWORD id = 0; id < 300; ++id) {
    status = names->AddResource("", 0, kPict, id, reinterpret_cast<const uBYTE*>(name.data()));
    if (status != 0) break;
    ++kept;
  }
  EXPECT_EQ(status, kMacResNoMemory);
  EXPECT_EQ(kept, 255);
  // Data offsets are 24-bit: after 16 MiB of data nothing more goes in.
  ToolboxTestFolder other("qzfork");
  const std::string big = other / "big.rsrc";
  VMacResMgr::Get().CreateResFile(Utf8ToPathText(big), false);
  auto large = ForkOpen(big);
  const std::string block(0x1000000, 'b');
  EXPECT_EQ(large->AddResource(block.data(), sLONG(block.size()), kText, 1, nullptr), 0);
  EXPECT_EQ(large->AddResource("x", 1, kText, 2, nullptr), kMacResNoMemory);
}

// A changed block that must move past the 16 MiB offsets can reach is refused at the save, with
// nothing written: masked to 24 bits its offset would name bytes of another block.
TEST_F(VMacRsrcForkTest, ABlockMovedPastTheOffsetsReachIsNotSaved) {
  ToolboxTestFolder folder("qzfork");
  const std::string path = folder / "moved.rsrc";
  VMacResMgr::Get().CreateResFile(Utf8ToPathText(path), false);
  const std::string block(0x1000000, 'b');
  {
    auto fork = ForkOpen(path);
    ASSERT_EQ(fork->AddResource("a", 1, kText, 1, nullptr), 0);
    ASSERT_EQ(fork->AddResource(block.data(), sLONG(block.size()), kText, 2, nullptr), 0);
    ASSERT_EQ(fork->Save(), 0);
  }
  const std::string saved = ReadToolboxTestFile(path);
  {
    auto fork = ForkOpen(path);
    VHandle small = nullptr;
    ASSERT_EQ(fork->GetResource(kText, 1, &small), 0);
    ASSERT_TRUE(VMemoryMgr::Get()->SetHandleSize(small, 100));
    std::memset(*small, 'z', 100);
    ASSERT_EQ(fork->ChangedResource(small), 0);
    const std::string name = std::string(1, char(3)) + "new";
    ASSERT_EQ(fork->SetResourceName(reinterpret_cast<const uBYTE*>(name.data()), kText, 1), 0);
    EXPECT_EQ(fork->Save(), kMacResNoMemory);
    EXPECT_EQ(fork->Save(), kMacResNoMemory);  // still to be saved, still refused
  }
  EXPECT_EQ(ReadToolboxTestFile(path), saved);
  auto again = ForkOpen(path);
  VHandle first = nullptr;
  ASSERT_EQ(again->GetResource(kText, 1, &first), 0);
  EXPECT_EQ(std::string(*first, VMemoryMgr::Get()->GetHandleSize(first)), "a");
}

// The last block grown by a write reaches the map; the save that must follow fails for another
// changed block (moved past the offsets' reach), and the file must still load as it was.
TEST_F(VMacRsrcForkTest, ALastBlockGrownOverTheMapWaitsForASaveThatCanBeDone) {
  ToolboxTestFolder folder("qzfork");
  const std::string path = folder / "grown.rsrc";
  VMacResMgr::Get().CreateResFile(Utf8ToPathText(path), false);
  const std::string block(0xFFFFEE, 'b');  // the third block then starts just below 16 MiB
  {
    auto fork = ForkOpen(path);
    ASSERT_EQ(fork->AddResource("a", 1, kText, 1, nullptr), 0);
    ASSERT_EQ(fork->AddResource(block.data(), sLONG(block.size()), kText, 2, nullptr), 0);
    ASSERT_EQ(fork->AddResource("c", 1, kText, 3, nullptr), 0);
    ASSERT_EQ(fork->Save(), 0);
  }
  const std::string saved = ReadToolboxTestFile(path);
  {
    auto fork = ForkOpen(path);
    VHandle first = nullptr;
    VHandle last = nullptr;
    ASSERT_EQ(fork->GetResource(kText, 1, &first), 0);
    ASSERT_EQ(fork->GetResource(kText, 3, &last), 0);
    for (VHandle handle : {first, last}) {
      ASSERT_TRUE(VMemoryMgr::Get()->SetHandleSize(handle, 100));
      std::memset(*handle, 'z', 100);
      ASSERT_EQ(fork->ChangedResource(handle), 0);
    }
    EXPECT_EQ(fork->WriteResource(last), kMacResNoMemory);
  }
  EXPECT_TRUE(ReadToolboxTestFile(path) == saved) << "the file changed";
  auto again = ForkOpen(path);
  ASSERT_TRUE(again->IsLoaded());
  VHandle last = nullptr;
  ASSERT_EQ(again->GetResource(kText, 3, &last), 0);
  EXPECT_EQ(std::string(*last, VMemoryMgr::Get()->GetHandleSize(last)), "c");
}

namespace {

// Writes past `limit` bytes of any file fail (EFBIG) while it lives, as on a device that fills.
class ForkFileSizeLimit {
 public:
  explicit ForkFileSizeLimit(rlim_t limit) {
    getrlimit(RLIMIT_FSIZE, &fBefore);
    fSignal = signal(SIGXFSZ, SIG_IGN);
    rlimit lower = fBefore;
    lower.rlim_cur = limit;
    EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &lower), 0);
  }
  ~ForkFileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &fBefore);
    signal(SIGXFSZ, fSignal);
  }
  ForkFileSizeLimit(const ForkFileSizeLimit&) = delete;
  ForkFileSizeLimit& operator=(const ForkFileSizeLimit&) = delete;

 private:
  rlimit fBefore{};
  sighandler_t fSignal = SIG_DFL;
};

}  // namespace

// The grown block and the new map lie over the old map's bytes: a save that stops after its
// first writes must leave the file as it was, still loading, and the change still to be saved.
TEST_F(VMacRsrcForkTest, ASaveCutShortLeavesTheFileAsItWas) {
  ToolboxTestFolder folder("qzfork");
  const std::string path = ForkWithOneText(folder, "cut.rsrc", "abcd");
  const std::string saved = ReadToolboxTestFile(path);
  ASSERT_EQ(saved.size(), 256u + 8 + 50);
  auto fork = ForkOpen(path);
  VHandle handle = ForkRefill(*fork, 1, 20, 'g');
  ASSERT_NE(handle, nullptr);
  {
    // The new map would end 16 bytes past the old file's end.
    ForkFileSizeLimit limit(saved.size());
    EXPECT_NE(fork->Save(), 0);
  }
  EXPECT_TRUE(ReadToolboxTestFile(path) == saved) << "the file changed";
  {
    auto other = ForkOpen(path);
    ASSERT_TRUE(other->IsLoaded());
    VHandle stored = nullptr;
    ASSERT_EQ(other->GetResource(kText, 1, &stored), 0);
    EXPECT_EQ(ForkHandleBytes(stored), "abcd");
  }
  EXPECT_EQ(fork->Save(), 0);
  auto again = ForkOpen(path);
  ASSERT_EQ(again->GetResource(kText, 1, &handle), 0);
  EXPECT_EQ(ForkHandleBytes(handle), std::string(20, 'g'));
}

// A save puts a new file in the old one's place: the fork then reads and writes that one, and
// the file keeps who may open it.
TEST_F(VMacRsrcForkTest, AForkGoesOnWithTheFileItsSavePutInPlace) {
  ToolboxTestFolder folder("qzfork");
  const std::string path = ForkWithOneText(folder, "kept.rsrc", "first");
  {
    auto fork = ForkOpen(path);
    ASSERT_EQ(fork->AddResource("second", 6, kText, 2, nullptr), 0);
    ASSERT_EQ(fork->Save(), 0);
  }
  ASSERT_EQ(chmod(path.c_str(), 0640), 0);
  auto fork = ForkOpen(path);
  VHandle first = ForkRefill(*fork, 1, 30, 'm');
  ASSERT_NE(first, nullptr);
  ASSERT_EQ(fork->Save(), 0);  // the first block moves after the second
  struct stat info {};
  ASSERT_EQ(stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  // Read again from where the save put it, in the file now under the name.
  ASSERT_EQ(fork->ReleaseResource(first), 0);
  ASSERT_EQ(fork->GetResource(kText, 1, &first), 0);
  EXPECT_EQ(ForkHandleBytes(first), std::string(30, 'm'));
  VHandle second = nullptr;
  ASSERT_EQ(fork->GetResource(kText, 2, &second), 0);
  std::memcpy(*second, "SECOND", 6);
  ASSERT_EQ(fork->ChangedResource(second), 0);
  ASSERT_EQ(fork->WriteResource(second), 0);  // in place
  fork.reset();
  auto again = ForkOpen(path);
  ASSERT_EQ(again->GetResource(kText, 2, &second), 0);
  EXPECT_EQ(ForkHandleBytes(second), "SECOND");
  ASSERT_EQ(again->GetResource(kText, 1, &first), 0);
  EXPECT_EQ(ForkHandleBytes(first), std::string(30, 'm'));
}

// A handle peeked at and marked changed before it was read still holds nothing of the caller's:
// loading it reads the stored bytes, which the save then keeps.
TEST_F(VMacRsrcForkTest, APeekedHandleMarkedChangedStillLoadsItsBytes) {
  ToolboxTestFolder folder("qzfork");
  const std::string path = ForkWithOneText(folder, "peeked.rsrc", "stored");
  {
    auto fork = ForkOpen(path);
    VHandle peeked = nullptr;
    ASSERT_EQ(fork->GetResource(kText, 1, &peeked, false), 0);
    ASSERT_EQ(VMemoryMgr::Get()->GetHandleSize(peeked), 0);
    ASSERT_EQ(fork->ChangedResource(peeked), 0);
    VHandle loaded = nullptr;
    ASSERT_EQ(fork->GetResource(kText, 1, &loaded), 0);
    EXPECT_EQ(loaded, peeked);
    EXPECT_EQ(std::string(*loaded, size_t(VMemoryMgr::Get()->GetHandleSize(loaded))), "stored");
    EXPECT_EQ(fork->Save(), 0);
  }
  auto again = ForkOpen(path);
  VHandle handle = nullptr;
  ASSERT_EQ(again->GetResource(kText, 1, &handle), 0);
  EXPECT_EQ(ForkHandleBytes(handle), "stored");
}

// A reference into bytes the data do not hold: space handed out later would land on it.
TEST_F(VMacRsrcForkTest, AMapWhoseBlockLiesPastTheDataDoesNotLoad) {
  ToolboxTestFolder folder("qzfork");
  const std::string path = ForkWithOneText(folder, "past.rsrc", "abcd");
  const std::string good = ReadToolboxTestFile(path);
  const uLONG mapOffset = ForkBE32(good, 4);
  const size_t reference = mapOffset + ForkBE16(good, mapOffset + 24) + 2 + 8;
  for (const uLONG offset : {0u, 4u, 5u, 8u, 100u}) {
    SCOPED_TRACE(offset);
    std::string bytes = good;
    bytes[reference + 5] = char(offset >> 16);
    bytes[reference + 6] = char(offset >> 8);
    bytes[reference + 7] = char(offset);
    WriteToolboxTestFile(path, bytes);
    auto fork = ForkOpen(path);
    // From 4 on, the length read there ("abcd") or the block's start already passes the data.
    EXPECT_EQ(fork->IsLoaded(), offset == 0);
  }
}

TEST_F(VMacRsrcForkTest, BlocksSharedOverlappingOrPastTheDataDoNotLoad) {
  // Two TEXT references, ids 1 and 2, to the one block "first!"; an unnamed "second" follows it.
  const std::string stored = ReadToolboxFixture("shared_block.rsrc");
  ASSERT_EQ(stored.size(), 338u);
  const uLONG dataOffset = ForkBE32(stored, 0);
  const uLONG mapOffset = ForkBE32(stored, 4);
  const size_t secondReference = mapOffset + ForkBE16(stored, mapOffset + 24) + 2 + 8 + 12;
  ASSERT_EQ(ForkBE16(stored, secondReference), 2);
  const struct {
    const char* what;
    uLONG secondAt;      // the second reference's block
    uLONG firstLength;   // the lengths stored in the two blocks
    uLONG secondLength;
    bool loads;
  } cases[] = {
      {"two references to one block, as stored", 0, 6, 6, false},
      {"each its own block", 10, 6, 6, true},
      {"a gap between them", 10, 5, 6, true},
      {"the first running into the second", 10, 7, 6, false},
      {"the second running past the data", 10, 6, 7, false},
  };
  ToolboxTestFolder folder("qzfork");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string bytes = stored;
    bytes[secondReference + 5] = char(c.secondAt >> 16);
    bytes[secondReference + 6] = char(c.secondAt >> 8);
    bytes[secondReference + 7] = char(c.secondAt);
    bytes[dataOffset + 3] = char(c.firstLength);
    bytes[dataOffset + 13] = char(c.secondLength);
    const std::string path = folder / "blocks.rsrc";
    WriteToolboxTestFile(path, bytes);
    {
      auto fork = ForkOpen(path);
      ASSERT_EQ(fork->IsLoaded(), c.loads);
      if (c.loads) {
        for (const auto& [id, text] : {std::pair<sWORD, std::string>{1, std::string("first!", c.firstLength)}, {2, "second"}}) {
          VHandle handle = nullptr;
          ASSERT_EQ(fork->GetResource(kText, id, &handle), 0);
          EXPECT_EQ(ForkHandleBytes(handle), text);
        }
        continue;
      }
    }
    // The manager refuses it as it refuses any damaged map.
    VMacResMgr& manager = VMacResMgr::Get();
    const sWORD number = manager.OpenResFile(Utf8ToPathText(path), 3);
    EXPECT_EQ(manager.ResError(), kMacResNotLoaded);
    EXPECT_EQ(manager.MapError(), -199);
    EXPECT_EQ(manager.Get1Resource(kText, 1), nullptr);
    manager.CloseResFile(number);
  }
}

TEST_F(VMacRsrcForkTest, TheManagerSearchesFromTheCurrentFileToTheOldest) {
  ToolboxTestFolder folder("qzfork");
  VMacResMgr& manager = VMacResMgr::Get();
  const sWORD older = manager.CreateResFile(Utf8ToPathText(folder / "older.rsrc"), true);
  ASSERT_GE(older, 2);
  VHandle data = Memory()->NewHandleFromData("old", 3);
  EXPECT_EQ(manager.AddResource(data, kText, 5, nullptr), 0);
  EXPECT_EQ(manager.UpdateResFile(older), 0);
  const sWORD newer = manager.CreateResFile(Utf8ToPathText(folder / "newer.rsrc"), true);
  ASSERT_GT(newer, older);
  EXPECT_EQ(manager.CurResFile(), newer);
  VHandle found = manager.GetResource(kText, 5);
  ASSERT_TRUE(found);
  EXPECT_EQ(std::string(*found, 3), "old");
  EXPECT_EQ(manager.HomeResFile(found), older);
  EXPECT_EQ(manager.Get1Resource(kText, 5), nullptr);
  VHandle mine = Memory()->NewHandleFromData("new", 3);
  manager.AddResource(mine, kPict, 9, nullptr);
  EXPECT_EQ(manager.UseResFile(older), 0);
  EXPECT_EQ(manager.GetResource(kPict, 9), nullptr);  // opened after the current file
  EXPECT_EQ(manager.CountTypes(), 2);
  EXPECT_EQ(manager.GetIndType(1), kPict);
  EXPECT_EQ(manager.GetIndType(0), 0u);
  EXPECT_EQ(manager.ResError(), kMacResBadIndex);
  EXPECT_EQ(manager.CloseResFile(older), 0);
  EXPECT_EQ(manager.CurResFile(), newer);
  EXPECT_EQ(manager.CloseResFile(newer), 0);
  EXPECT_EQ(manager.CurResFile(), -1);
  EXPECT_EQ(manager.CloseResFile(newer), kMacResNoFile);
}

TEST_F(VMacRsrcForkTest, NumbersTwoToOneHundredTwentyEightAndNoMore) {
  ToolboxTestFolder folder("qzfork");
  VMacResMgr& manager = VMacResMgr::Get();
  const std::string path = folder / "many.rsrc";
  manager.CreateResFile(Utf8ToPathText(path), false);
  std::vector<sWORD> numbers;
  for (int i = 0; i < 127; ++i) numbers.push_back(manager.OpenResFile(Utf8ToPathText(path), 1));
  EXPECT_EQ(numbers.front(), 2);
  EXPECT_EQ(numbers.back(), 128);
  EXPECT_EQ(manager.OpenResFile(Utf8ToPathText(path), 1), -1);
  EXPECT_EQ(manager.ResError(), kMacResNoFile);
  EXPECT_EQ(manager.MapError(), -193);
}

TEST_F(VMacRsrcForkTest, AResourceFileOverTheManagerSearchesAndRefusesChanges) {
  ToolboxTestFolder folder("qzfork");
  VMacResMgr& manager = VMacResMgr::Get();
  const sWORD older = manager.CreateResFile(Utf8ToPathText(folder / "older.rsrc"), true);
  VHandle data = Memory()->NewHandleFromData("old", 3);
  ASSERT_EQ(manager.AddResource(data, kText, 5, reinterpret_cast<const uBYTE*>("\x03Old")), 0);
  ASSERT_EQ(manager.UpdateResFile(older), 0);
  manager.CloseResFile(older);
  const sWORD newer = manager.CreateResFile(Utf8ToPathText(folder / "newer.rsrc"), true);
  VHandle mine = Memory()->NewHandleFromData("new!", 4);
  ASSERT_EQ(manager.AddResource(mine, kPict, 9, nullptr), 0);
  ASSERT_EQ(manager.UpdateResFile(newer), 0);
  manager.CloseResFile(newer);

  VMacResFile_resmgr oldFile(Utf8ToPathText(folder / "older.rsrc"));
  ASSERT_TRUE(oldFile.IsOpen());
  EXPECT_EQ(manager.CurResFile(), oldFile.GetRefNum());
  VMacResFile_resmgr_rw newFile(Utf8ToPathText(folder / "newer.rsrc"), false);
  ASSERT_TRUE(newFile.IsOpen());
  EXPECT_EQ(manager.CurResFile(), newFile.GetRefNum());
  // Through the older file's object the newer file, current, is searched first.
  VHandle found = oldFile.GetResource(kPict, 9, nullptr);
  ASSERT_TRUE(found);
  EXPECT_EQ(std::string(oldFile.LockResource(found), 4), "new!");
  oldFile.UnlockResource(found);
  EXPECT_EQ(oldFile.GetResourceSize(kPict, 9), 4);
  EXPECT_EQ(oldFile.GetResourceSize(kPict, 10), -1);
  EXPECT_EQ(newFile.GetNamedResourceID(kText, Utf8ToPathText("Old")), 5);
  VText name;
  newFile.GetResourceName(name, kText, 5);
  EXPECT_EQ(PathTextToUtf8(name), "Old");
  oldFile.BeginUse();
  EXPECT_EQ(oldFile.GetResource(kPict, 9, nullptr), nullptr);  // only it and older files now
  EXPECT_TRUE(oldFile.ResourceExists(kText, 5));
  oldFile.EndUse();
  EXPECT_EQ(manager.CurResFile(), newFile.GetRefNum());
  EXPECT_EQ(oldFile.AddResource(kText, 6, nullptr, "x", 1), -1);
  EXPECT_EQ(newFile.AddResource(kText, 6, nullptr, "x", 1), -1);
  EXPECT_EQ(newFile.Flush(), kMacResNoFile);
  EXPECT_FALSE(newFile.RemoveResource(kText, 5));
  ResourceFlipProc none = [](sLONG, uLONG, sLONG, void*) { return true; };
  EXPECT_NE(newFile.SetSwapProc(none), nullptr);  // the per-type flipper was there
  EXPECT_EQ(newFile.SetSwapProc(nullptr), none);
}

TEST_F(VMacRsrcForkTest, ARewrittenBlockStaysMovesOrGrowsAndEveryBlockReadsBack) {
  const struct {
    const char* what;
    sWORD id;        // of the three, 1 to 3, the one rewritten
    size_t size;     // its new size (each starts at 10)
    bool byWrite;    // WriteResource, else the save
    bool moves;      // placed after the others
  } cases[] = {
      {"a middle block shrinks in place", 2, 4, true, false},
      {"a middle block of the same size", 2, 10, false, false},
      {"a middle block grown moves to the end", 2, 11, true, true},
      {"the first block grown moves at the save", 1, 500, false, true},
      {"the last block grows where it is", 3, 300, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ToolboxTestFolder folder("qzfork");
    const std::string path = folder / "blocks.rsrc";
    VMacResMgr::Get().CreateResFile(Utf8ToPathText(path), false);
    {
      auto fork = ForkOpen(path);
      for (sWORD id = 1; id <= 3; ++id) ASSERT_EQ(fork->AddResource(std::string(10, char('0' + id)).data(), 10, kText, id, nullptr), 0);
      ASSERT_EQ(fork->Save(), 0);
    }
    const std::string before = ReadToolboxTestFile(path);
    const uLONG dataOffset = ForkBE32(before, 0);
    uLONG placedAt = 0;
    {
      auto fork = ForkOpen(path);
      VHandle handle = ForkRefill(*fork, c.id, c.size, 'n');
      ASSERT_NE(handle, nullptr);
      ASSERT_EQ(c.byWrite ? fork->WriteResource(handle) : fork->Save(), 0);
      EXPECT_EQ(fork->Save(), 0);
      for (const VForkReference& r : fork->GetMap().types[0].references)
        if (r.id == c.id) placedAt = r.dataOffset;
    }
    const std::string after = ReadToolboxTestFile(path);
    const uLONG dataLength = ForkBE32(after, 8);
    EXPECT_EQ(ForkBE32(after, 4), dataOffset + dataLength);  // the map follows the data
    EXPECT_EQ(after.size(), ForkBE32(after, 4) + ForkBE32(after, 12));
    EXPECT_EQ(placedAt, c.moves ? 3 * 14u : (c.id - 1) * 14u);
    EXPECT_EQ(ForkBE32(after, dataOffset + placedAt), c.size);
    auto again = ForkOpen(path);
    for (sWORD id = 1; id <= 3; ++id) {
      VHandle handle = nullptr;
      ASSERT_EQ(again->GetResource(kText, id, &handle), 0);
      const std::string expected = id == c.id ? std::string(c.size, 'n') : std::string(10, char('0' + id));
      EXPECT_EQ(ForkHandleBytes(handle), expected) << id;
      uBYTE attributes = 0xFF;
      again->GetResAttrs(handle, &attributes);
      EXPECT_EQ(attributes & (kMacResChanged | kMacResReload), 0) << "stored marks of the session";
    }
  }
}
