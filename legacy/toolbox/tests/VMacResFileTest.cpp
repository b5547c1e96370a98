#include <dirent.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ToolboxTestSupport.h"
#include "legacy/toolbox/collections/VTypedArrays.h"
#include "legacy/toolbox/files/VPath.h"
#include "legacy/toolbox/resources/VMacResFile.h"
#include "legacy/toolbox/resources/VMacRsrcFork.h"
#include "platform/vuzorere/resources/ResourceManager.h"
#include "resources/VLegacyResourceFile.h"

using namespace oldbox;

namespace {

const uLONG kLayerText = MakeFourCharCode('T', 'E', 'X', 'T');
const uLONG kLayerPict = MakeFourCharCode('P', 'I', 'C', 'T');

bool Exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

std::vector<unsigned char> PName(const std::string& text) {
  // Sized at once: GCC 12 optimising takes an insert after a sized head for a copy past its end
  // (-Warray-bounds), which cannot happen.
  std::vector<unsigned char> name(1 + text.size(), static_cast<unsigned char>(text.size()));
  std::copy(text.begin(), text.end(), name.begin() + 1);
  return name;
}

// A resource file made through the layer, closed again.
void MakeLayerFile(const std::string& path, const std::vector<std::pair<uLONG, std::string>>& resources) {
  vuzorere::CreateResFile(PName(path).data());
  ASSERT_EQ(vuzorere::ResError(), 0);
  const int16_t refNum = vuzorere::OpenResFile(PName(path).data());
  ASSERT_NE(refNum, -1);
  int16_t id = 128;
  for (const auto& [type, data] : resources) {
    vuzorere::Handle handle = vuzorere::NewHandle(vuzorere::Size(data.size()));
    std::memcpy(*handle, data.data(), data.size());
    vuzorere::AddResource(handle, type, id++, nullptr);
    ASSERT_EQ(vuzorere::ResError(), 0);
  }
  vuzorere::CloseResFile(refNum);
  ASSERT_EQ(vuzorere::ResError(), 0);
}

std::vector<std::string> gCalls;
void RecordCall(const char* call) { gCalls.emplace_back(call); }

class VMacResFileTest : public ToolboxTest {
 protected:
  void TearDown() override {
    vuzorere::SetResourceCallWatcher(nullptr);
    vuzorere::CloseAllResFiles();
    ToolboxTest::TearDown();
  }
};

}  // namespace

TEST_F(VMacResFileTest, ItsResourcesLiveUnderTheNameWithTheExtensionRSR) {
  ToolboxTestFolder folder("qzlayerres");
  const struct {
    const char* given;
    const char* opened;
  } cases[] = {
      {"data.bin", "data.RSR"},           {"report.text", "report.text.RSR"}, {"noext", "noext.RSR"},
      {"a.b", "a.RSR"},                   {"x.RSR", "x.RSR"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.given);
    {
      VMacResFile absent(Utf8ToPathText(folder / c.given), false);
      EXPECT_FALSE(absent.IsOpen());
      EXPECT_EQ(absent.Flush(), 401);
      EXPECT_EQ(absent.AddResource(kLayerText, 1, nullptr, "x", 1), 0);
      EXPECT_EQ(absent.GetResource(kLayerText, 1, nullptr), nullptr);
    }
    EXPECT_FALSE(Exists(folder / c.opened));
    {
      VMacResFile made(Utf8ToPathText(folder / c.given), true);
      ASSERT_TRUE(made.IsOpen());
      EXPECT_EQ(made.AddResource(kLayerText, 5, nullptr, "hello", 5), 5);
    }
    EXPECT_TRUE(Exists(folder / c.opened));
    VMacResFile again(Utf8ToPathText(folder / c.given), false);
    ASSERT_TRUE(again.IsOpen());
    EXPECT_EQ(again.GetResourceSize(kLayerText, 5), 5);
  }
  EXPECT_FALSE(Exists(folder / "data.bin"));
}

TEST_F(VMacResFileTest, EveryCallLeavesTheLayersCurrentFileAsItWas) {
  ToolboxTestFolder folder("qzlayerres");
  MakeLayerFile(folder / "mine.RSR", {{kLayerText, "mine"}, {kLayerPict, std::string(40, 'p')}});
  MakeLayerFile(folder / "other.RSR", {{kLayerText, "other"}});
  VMacResFile mine(Utf8ToPathText(folder / "mine.RSR"), false);
  const int16_t other = vuzorere::OpenResFile(PName(folder / "other.RSR").data());
  ASSERT_TRUE(mine.IsOpen());
  ASSERT_NE(other, -1);
  ASSERT_EQ(vuzorere::CurResFile(), other);

  vuzorere::SetResourceCallWatcher(RecordCall);
  gCalls.clear();
  VHandle picture = mine.GetResource(kLayerPict, 129, nullptr);
  ASSERT_TRUE(picture);
  EXPECT_EQ(gCalls, (std::vector<std::string>{"CurResFile", "UseResFile", "GetPicture", "UseResFile"}));
  gCalls.clear();
  VHandle text = mine.GetResource(kLayerText, 128, nullptr);
  ASSERT_TRUE(text);
  EXPECT_EQ(std::string(mine.LockResource(text), 4), "mine");  // this file's, not the current one's
  mine.UnlockResource(text);
  EXPECT_EQ(gCalls[2], "GetResource");
  vuzorere::SetResourceCallWatcher(nullptr);

  EXPECT_EQ(vuzorere::CurResFile(), other);
  EXPECT_EQ(mine.CountResources(kLayerPict), 1);
  EXPECT_TRUE(mine.ResourceExists(kLayerText, 128));
  EXPECT_EQ(mine.GetResourceSize(kLayerPict, 129), 40);
  VArrayLong* types = mine.GetResourceTypes();
  ASSERT_TRUE(types);
  EXPECT_EQ(types->GetCount(), 2);
  delete types;
  EXPECT_EQ(mine.AddResource(kLayerText, 200, nullptr, "z", 1), 200);
  mine.ChangedResource(text);
  EXPECT_EQ(vuzorere::CurResFile(), other);

  mine.BeginUse();
  mine.BeginUse();
  EXPECT_EQ(vuzorere::CurResFile(), mine.GetRefNum());
  mine.EndUse();
  mine.EndUse();
  EXPECT_EQ(vuzorere::CurResFile(), other);
  mine.EndUse();  // nothing saved: nothing changes
  EXPECT_EQ(vuzorere::CurResFile(), other);
  vuzorere::CloseResFile(other);
}

TEST_F(VMacResFileTest, AChangedResourceIsOnDiskBeforeTheFlush) {
  ToolboxTestFolder folder("qzlayerres");
  const std::string path = folder / "changed.RSR";
  MakeLayerFile(path, {{kLayerText, "first"}, {kLayerText, "second"}});
  VMacResFile file(Utf8ToPathText(path), false);
  VHandle resource = file.GetResource(kLayerText, 128, nullptr);
  ASSERT_TRUE(resource);
  std::memcpy(file.LockResource(resource), "FIRST", 5);
  file.UnlockResource(resource);
  EXPECT_EQ(ReadToolboxTestFile(path).find("FIRST"), std::string::npos);
  file.ChangedResource(resource);
  EXPECT_NE(ReadToolboxTestFile(path).find("FIRST"), std::string::npos);
  // Resized, it is changed but not written: released by its handle it stays, with its bytes.
  ASSERT_TRUE(file.SetResourceSize(resource, 300));
  std::memset(file.LockResource(resource), 'g', 300);
  file.UnlockResource(resource);
  file.ReleaseResource(resource);
  ASSERT_EQ(file.GetResource(kLayerText, 128, nullptr), resource);
  EXPECT_EQ(file.GetResourceSize(resource), 300);
  // Grown past the next block, it moves after it at the flush; both read back whole.
  EXPECT_EQ(file.Flush(), 0);
  VMacResFile again(Utf8ToPathText(path), false);
  VHandle moved = again.GetResource(kLayerText, 128, nullptr);
  ASSERT_TRUE(moved);
  EXPECT_EQ(std::string(again.LockResource(moved), 300), std::string(300, 'g'));
  again.UnlockResource(moved);
  VHandle next = again.GetResource(kLayerText, 129, nullptr);
  ASSERT_TRUE(next);
  EXPECT_EQ(std::string(again.LockResource(next), 6), "second");
  again.UnlockResource(next);
}

TEST_F(VMacResFileTest, AdditionsReplaceTheirIdAndFindFreshOnes) {
  ToolboxTestFolder folder("qzlayerres");
  MakeLayerFile(folder / "older.RSR", {{kLayerText, "older"}});  // TEXT 128
  VMacResFile older(Utf8ToPathText(folder / "older.RSR"), false);
  VMacResFile file(Utf8ToPathText(folder / "new.bin"), true);
  ASSERT_TRUE(file.IsOpen());
  EXPECT_EQ(file.AddResource(kLayerText, 7, nullptr, "one", 3), 7);
  const VText name = Utf8ToPathText("Named");
  EXPECT_EQ(file.AddResource(kLayerText, 7, &name, "two!", 4), 7);  // replaces it
  EXPECT_EQ(file.CountResources(kLayerText), 2);                    // with the older file's
  EXPECT_EQ(file.GetNamedResourceID(kLayerText, name), 7);
  EXPECT_EQ(file.GetResourceSize(kLayerText, 7), 4);
  VText read;
  file.GetResourceName(read, kLayerText, 7);
  EXPECT_EQ(PathTextToUtf8(read), "Named");
  // Another file's resource of that id stays where it is.
  EXPECT_EQ(file.AddResource(kLayerText, 128, nullptr, "mine", 4), 128);
  EXPECT_EQ(older.GetResourceSize(kLayerText, 128), 5);
  for (int i = 0; i < 20; ++i) {
    const sWORD fresh = file.AddResource(kLayerText, -1, nullptr, "f", 1);
    ASSERT_NE(fresh, -1);
    EXPECT_NE(fresh, 128);
    EXPECT_NE(fresh, 7);
    EXPECT_TRUE(file.RemoveResource(kLayerText, fresh));
  }
  // A name nobody has names no resource, not the one whose id is -1.
  file.BeginUse();
  vuzorere::Handle minusOne = vuzorere::NewHandle(1);
  vuzorere::AddResource(minusOne, kLayerText, -1, nullptr);
  file.EndUse();
  ASSERT_TRUE(file.ResourceExists(kLayerText, -1));
  const VText nobody = Utf8ToPathText("Nobody");
  EXPECT_EQ(file.GetNamedResource(kLayerText, nobody, nullptr), nullptr);
  EXPECT_FALSE(file.RemoveNamedResource(kLayerText, nobody));
  EXPECT_TRUE(file.ResourceExists(kLayerText, -1));
  EXPECT_TRUE(file.RemoveNamedResource(kLayerText, name));
  EXPECT_FALSE(file.ResourceExists(kLayerText, 7));
  EXPECT_FALSE(file.RemoveResource(kLayerText, 7));
}

TEST_F(VMacResFileTest, TheLayerRefusesDamagedFilesAndOtherFilesRemovals) {
  ToolboxTestFolder folder("qzlayerres");
  std::ofstream(folder / "short.RSR") << std::string(20, 'x');
  EXPECT_EQ(vuzorere::OpenResFile(PName(folder / "short.RSR").data()), -1);
  EXPECT_EQ(vuzorere::ResError(), vuzorere::mapReadErr);
  EXPECT_EQ(vuzorere::OpenResFile(PName(folder / "missing.RSR").data()), -1);
  EXPECT_EQ(vuzorere::ResError(), vuzorere::resFNotFound);
  vuzorere::CreateResFile(PName(folder / "short.RSR").data());  // there already
  EXPECT_NE(vuzorere::ResError(), 0);
  EXPECT_EQ(ReadToolboxTestFile(folder / "short.RSR"), std::string(20, 'x'));

  MakeLayerFile(folder / "a.RSR", {{kLayerText, std::string(50, 'a')}});
  MakeLayerFile(folder / "b.RSR", {});
  const int16_t a = vuzorere::OpenResFile(PName(folder / "a.RSR").data());
  const int16_t b = vuzorere::OpenResFile(PName(folder / "b.RSR").data());
  vuzorere::SetResLoad(false);
  vuzorere::Handle peeked = vuzorere::GetResource(kLayerText, 128);
  vuzorere::SetResLoad(true);
  ASSERT_TRUE(peeked);
  EXPECT_EQ(vuzorere::GetHandleSize(peeked), 0);
  EXPECT_EQ(vuzorere::GetResourceSizeOnDisk(peeked), 50);
  vuzorere::RemoveResource(peeked);  // a's, while b is current
  EXPECT_EQ(vuzorere::ResError(), vuzorere::rmvResFailed);
  vuzorere::LoadResource(peeked);
  EXPECT_EQ(vuzorere::GetHandleSize(peeked), 50);
  EXPECT_EQ(std::string(*peeked, 50), std::string(50, 'a'));
  vuzorere::UseResFile(a);
  vuzorere::RemoveResource(peeked);
  EXPECT_EQ(vuzorere::ResError(), 0);
  EXPECT_EQ(vuzorere::GetResource(kLayerText, 128), nullptr);
  EXPECT_EQ(vuzorere::ResError(), vuzorere::resNotFound);
  vuzorere::CloseResFile(a);
  vuzorere::CloseResFile(b);
  EXPECT_EQ(vuzorere::CurResFile(), -1);
  const int16_t reopened = vuzorere::OpenResFile(PName(folder / "a.RSR").data());
  EXPECT_EQ(vuzorere::CountResources(kLayerText), 0);  // the removal was written at the close
  vuzorere::CloseResFile(reopened);
}

// A path cut to the layer's 255 Mac Roman characters, or with characters it has not, would
// open or make another file.
TEST_F(VMacResFileTest, APathTheLayerCannotHoldWholeOpensNothing) {
  ToolboxTestFolder folder("qzlayerres");
  const std::string base = folder / "";
  for (const std::string& name : {std::string(260 - base.size(), 'n'), std::string(252 - base.size(), 'm') + ".txt",
                                  std::string("\xE6\x96\x87.data"), std::string("caf\xC3\xA9\xCE\xB1")}) {
    SCOPED_TRACE(name);
    VMacResFile made(Utf8ToPathText(base + name), true);
    EXPECT_FALSE(made.IsOpen());
  }
  DIR* listing = opendir(base.c_str());
  ASSERT_TRUE(listing);
  std::vector<std::string> left;
  while (const dirent* entry = readdir(listing))
    if (std::string(entry->d_name) != "." && std::string(entry->d_name) != "..") left.emplace_back(entry->d_name);
  closedir(listing);
  EXPECT_TRUE(left.empty()) << left.front();
  VMacResFile accented(Utf8ToPathText(base + "caf\xC3\xA9"), true);  // Mac Roman has it
  EXPECT_TRUE(accented.IsOpen());
  VMacResFile longest(Utf8ToPathText(base + std::string(251 - base.size(), 'k') + ".txt"), true);
  EXPECT_TRUE(longest.IsOpen()) << "255 characters are whole";
}

// The count and the indexed lookup see what GetResource sees: the current file and the older
// ones, never a file opened after it.
TEST_F(VMacResFileTest, CountAndIndexWalkFromTheCurrentFile) {
  ToolboxTestFolder folder("qzlayerres");
  MakeLayerFile(folder / "older.RSR", {{kLayerText, "old"}});
  MakeLayerFile(folder / "newer.RSR", {{kLayerText, "new1"}, {kLayerText, "new2"}});
  const int16_t older = vuzorere::OpenResFile(PName(folder / "older.RSR").data());
  const int16_t newer = vuzorere::OpenResFile(PName(folder / "newer.RSR").data());
  ASSERT_NE(older, -1);
  ASSERT_NE(newer, -1);
  EXPECT_EQ(vuzorere::CountResources(kLayerText), 3);
  vuzorere::UseResFile(older);
  EXPECT_EQ(vuzorere::CountResources(kLayerText), 1);
  vuzorere::Handle first = vuzorere::GetIndResource(kLayerText, 1);
  ASSERT_TRUE(first);
  EXPECT_EQ(std::string(*first, size_t(vuzorere::GetHandleSize(first))), "old");
  EXPECT_EQ(vuzorere::GetIndResource(kLayerText, 2), nullptr);
  VMacResFile mine(Utf8ToPathText(folder / "older.RSR"), false);
  EXPECT_EQ(mine.GetRefNum(), older);
  EXPECT_EQ(mine.CountResources(kLayerText), 1);
  vuzorere::CloseResFile(newer);
  vuzorere::CloseResFile(older);
}

// Two forks on one file would each save their own map over the other's additions.
TEST_F(VMacResFileTest, ASecondOpenOfAnOpenFileAnswersItsNumber) {
  ToolboxTestFolder folder("qzlayerres");
  const std::string path = folder / "twice.RSR";
  MakeLayerFile(path, {{kLayerText, "first"}});
  MakeLayerFile(folder / "other.RSR", {{kLayerText, "other"}});
  const int16_t first = vuzorere::OpenResFile(PName(path).data());
  const int16_t other = vuzorere::OpenResFile(PName(folder / "other.RSR").data());
  const int16_t second = vuzorere::OpenResFile(PName(folder / "./twice.RSR").data());
  ASSERT_NE(first, -1);
  EXPECT_EQ(vuzorere::ResError(), 0);
  EXPECT_EQ(second, first);
  EXPECT_NE(other, first);
  EXPECT_EQ(vuzorere::CurResFile(), second);
  for (const auto& [refNum, id] : {std::pair{first, int16_t(300)}, std::pair{second, int16_t(301)}}) {
    vuzorere::UseResFile(refNum);
    vuzorere::Handle handle = vuzorere::NewHandle(2);
    std::memcpy(*handle, "ab", 2);
    vuzorere::AddResource(handle, kLayerText, id, nullptr);
    ASSERT_EQ(vuzorere::ResError(), 0);
  }
  vuzorere::CloseResFile(first);
  if (second != first) vuzorere::CloseResFile(second);
  vuzorere::CloseResFile(other);
  const int16_t reopened = vuzorere::OpenResFile(PName(path).data());
  EXPECT_EQ(vuzorere::CountResources(kLayerText), 3);
  vuzorere::CloseResFile(reopened);
}

TEST_F(VMacResFileTest, TheLayersFilesAndTheResourceLayersReadEachOther) {
  ToolboxTestFolder temporary("qzforklayer");
  const std::string folder = temporary.Path();
  const nexa::OsType text = 'T' << 24 | 'E' << 16 | 'X' << 8 | 'T';
  auto pname = [](const std::string& path) {
    std::vector<unsigned char> name(1, static_cast<unsigned char>(path.size()));
    name.insert(name.end(), path.begin(), path.end());
    return name;
  };
  // Written by the layer, read by the resource layer.
  const std::string byLayer = folder + "/layer.rsrc";
  vuzorere::CreateResFile(pname(byLayer).data());
  ASSERT_EQ(vuzorere::ResError(), 0);
  const int16_t refNum = vuzorere::OpenResFile(pname(byLayer).data());
  ASSERT_NE(refNum, -1);
  vuzorere::Handle handle = vuzorere::NewHandle(5);
  std::memcpy(*handle, "layer", 5);
  vuzorere::AddResource(handle, text, 300, reinterpret_cast<const unsigned char*>("\x04Name"));
  ASSERT_EQ(vuzorere::ResError(), 0);
  vuzorere::CloseResFile(refNum);
  ASSERT_EQ(vuzorere::ResError(), 0);
  nexa::VRefPtr<VLegacyResourceFile> read;
  ASSERT_EQ(VLegacyResourceFile::Open(byLayer, read), 0);
  std::vector<nexa::uBYTE> data;
  nexa::VString name;
  ASSERT_TRUE(read->GetResource(text, 300, data, &name));
  EXPECT_EQ(std::string(data.begin(), data.end()), "layer");
  EXPECT_TRUE(name.EqualToString(nexa::VString("Name")));
  // Written by the resource layer, read by the layer.
  const std::string byResources = folder + "/resources.rsrc";
  {
    VLegacyResourceFile layer;
    layer.SetReadOnly(false);
    ASSERT_EQ(layer.AddResource(text, 12, nexa::VString("Twelve"), "twelve", 6), 0);
    const std::vector<nexa::uBYTE> bytes = layer.Flatten();
    std::ofstream(byResources, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }
  const int16_t again = vuzorere::OpenResFile(pname(byResources).data());
  ASSERT_NE(again, -1);
  vuzorere::Handle found = vuzorere::GetNamedResource(text, reinterpret_cast<const unsigned char*>("\x06Twelve"));
  ASSERT_TRUE(found);
  EXPECT_EQ(std::string(*found, size_t(vuzorere::GetHandleSize(found))), "twelve");
  int16_t id = 0;
  vuzorere::GetResInfo(found, &id, nullptr, nullptr);
  EXPECT_EQ(id, 12);
  vuzorere::CloseResFile(again);
}

// The layer keeps no files of its own: without the toolbox's keeper its calls find and make
// nothing and fail; the toolbox's, installed as the toolbox starts, answers them.
TEST_F(VMacResFileTest, WithoutTheToolboxsKeeperTheLayersCallsFindNothing) {
  ToolboxTestFolder folder("qzlayernone");
  const std::string path = folder / "none.rsrc";
  vuzorere::ResourceFileKeeper* toolbox = vuzorere::SetResourceFileKeeper(nullptr);
  ASSERT_NE(toolbox, nullptr) << "the toolbox installed its keeper";
  vuzorere::CreateResFile(PName(path).data());
  EXPECT_EQ(vuzorere::ResError(), vuzorere::resFNotFound);
  EXPECT_EQ(vuzorere::OpenResFile(PName(path).data()), -1);
  EXPECT_EQ(vuzorere::GetResource(kLayerText, 1), nullptr);
  EXPECT_EQ(vuzorere::ResError(), vuzorere::resFNotFound);
  EXPECT_EQ(vuzorere::CurResFile(), -1);
  EXPECT_FALSE(Exists(path)) << "nothing made";
  EXPECT_EQ(vuzorere::SetResourceFileKeeper(toolbox), nullptr);
  vuzorere::CreateResFile(PName(path).data());
  EXPECT_EQ(vuzorere::ResError(), 0);
  EXPECT_TRUE(Exists(path));
}
