#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <regex>

#include "design/deploy/FolderCache.h"
#include "design/deploy/FolderSync.h"
#include "database/VQzDatabase.h"
#include "database/tests/OpenTestSupport.h"
#include "design/deploy/tests/DeployClientFolders.h"
#include "design/deploy/tests/DeployTestFolder.h"
#include "platform/fundus/VErrorContext.h"
#include "platform/fundus/VErrorBase.h"
#include "legacy/toolbox/core/VMemoryMgr.h"
#include "legacy/toolbox/files/VFile.h"
#include "legacy/toolbox/files/VPath.h"
#include "legacy/toolbox/streams/VFileFolderStream.h"
#include "network/protocol/VRemoteFileInfo.h"
#include "platform/fundus/VValueBag.h"
#include "runtime/tests/SchedulerFixture.h"

using nexa::sLONG;
using nexa::VString;
namespace fs = std::filesystem;

namespace {

std::vector<std::string> FolderCacheTexts(const std::vector<VString>& list) {
  std::vector<std::string> out;
  for (const VString& v : list) out.push_back(v.ToUTF8());
  return out;
}

// The folder archive is of the legacy toolbox, which the program starts before serving.
class FolderCacheToolbox : public ::testing::Environment {
 public:
  void SetUp() override { oldbox::VMemoryMgr::Install(&fManager); }
  void TearDown() override { oldbox::VMemoryMgr::Install(nullptr); }

 private:
  oldbox::VMemoryMgr_Mac fManager;
};

[[maybe_unused]] ::testing::Environment* const gFolderCacheToolbox =
    ::testing::AddGlobalTestEnvironment(new FolderCacheToolbox);

// An older modification time, so that a rewrite within the same second still changes it.
void FolderCacheAge(const fs::path& file, int seconds) {
  fs::last_write_time(file, fs::last_write_time(file) - std::chrono::seconds(seconds));
}

}  // namespace

TEST(FolderCache, CacheKindsPairTheFolders) {
  const std::pair<sLONG, sLONG> cases[] = {{20, 21}, {21, 21}, {22, 23}, {24, 25}, {30, 31},
                                           {32, 33}, {40, 41}, {41, 41}, {18, -1}, {42, -1}};
  for (auto [kind, cache] : cases) EXPECT_EQ(GetCacheFolderKind(kind), cache) << kind;
}

TEST(FolderCache, DescriptionRoundTripsAndRefusesOtherVersions) {
  DeployTestFolder f;
  fs::create_directories(f.path / "Cache");
  // None yet: an empty, writable description.
  std::unique_ptr<VClientServerCache> cache(OpenClientServerCache((f.path / "Cache").string()));
  ASSERT_TRUE(cache);
  FolderCacheEntries entries;
  cache->ReadEntries(entries, nullptr);
  EXPECT_EQ(entries.size(), 0u);
  entries.Append(VString("a.qzarchive"), VString("a.txt"), VString("File"), VString("1|2|3"));
  entries.Append(VString("Images.qzarchive"), VString("Images"), VString("Folder"), VString("4|5|6"));
  entries.Append(VString(""), VString("broken.txt"), VString("File"), VString(""));
  std::vector<VXmlCSCacheDirectoryNode> folders(2);
  folders[0].fPath = VString("/Images/Empty/");
  folders[0].fCreation.FromStamp(63900000000000);
  folders[0].fModification.FromStamp(63900000001000);
  folders[1].fPath = VString("/Other/");
  cache->WriteEntries(entries, folders);
  ASSERT_EQ(cache->Save(), nexa::VE_OK);
  const std::string xml = f.Read("Cache/Cache.xml");
  EXPECT_TRUE(std::regex_search(xml, std::regex("<CacheFiles xmlns=\"[^\"]*/reserved/2004/cache\">"))) << xml;
  EXPECT_TRUE(std::regex_search(xml, std::regex("<version[^>]*>11</version>"))) << xml;
  EXPECT_TRUE(std::regex_search(xml, std::regex("<File[^>]*>\\s*<ArchiveName[^>]*>a.qzarchive</ArchiveName>\\s*"
                                                "<Name[^>]*>a.txt</Name>\\s*<Type[^>]*>File</Type>\\s*"
                                                "<Contents[^>]*>1\\|2\\|3</Contents>")))
      << xml;
  cache.reset(OpenClientServerCache((f.path / "Cache").string()));
  ASSERT_TRUE(cache);
  FolderCacheEntries read;
  std::vector<VXmlCSCacheDirectoryNode> readFolders;
  cache->ReadEntries(read, &readFolders);
  EXPECT_EQ(FolderCacheTexts(read.archiveNames), FolderCacheTexts(entries.archiveNames));
  EXPECT_EQ(FolderCacheTexts(read.names), FolderCacheTexts(entries.names));
  EXPECT_EQ(FolderCacheTexts(read.types), FolderCacheTexts(entries.types));
  EXPECT_EQ(FolderCacheTexts(read.contents), FolderCacheTexts(entries.contents));
  ASSERT_EQ(readFolders.size(), 2u);
  EXPECT_EQ(readFolders[0].fPath.ToUTF8(), "/Images/Empty/");
  EXPECT_EQ(readFolders[0].fCreation.GetStamp(), 63900000000000);
  EXPECT_EQ(readFolders[0].fModification.GetStamp(), 63900000001000);
  // Another version: deleted, and nothing to use.
  f.Write("Cache/Cache.xml", "<CacheFiles><version>10</version></CacheFiles>");
  EXPECT_EQ(OpenClientServerCache((f.path / "Cache").string()), nullptr);
  EXPECT_FALSE(fs::exists(f.path / "Cache" / "Cache.xml"));
  f.Write("Cache/Cache.xml", "<CacheFiles><version>11");
  EXPECT_EQ(OpenClientServerCache((f.path / "Cache").string()), nullptr);
  EXPECT_EQ(OpenClientServerCache((f.path / "None").string()), nullptr);
}

TEST(FolderCache, EmptyFoldersAreMadeInsideTheFolderOnly) {
  DeployTestFolder f;
  VXmlCSCacheDirectoryNode node;
  node.fPath = VString("/A/B/");
  node.fModification.FromUnixMilliseconds(1700000000000);
  ASSERT_TRUE(node.CreateFolder((f.path / "sync").string()));
  ASSERT_TRUE(fs::is_directory(f.path / "sync" / "A" / "B"));
  struct stat st {};
  ASSERT_EQ(::stat((f.path / "sync" / "A" / "B").c_str(), &st), 0);
  EXPECT_EQ(st.st_mtim.tv_sec, 1700000000);
  for (const char* path : {"/../escape/", "/A/../../escape/", "/", ""}) {
    node.fPath = VString(path);
    EXPECT_FALSE(node.CreateFolder((f.path / "sync").string())) << path;
  }
  EXPECT_FALSE(fs::exists(f.path / "escape"));
  // Collected relative to the folder, hidden ones left out.
  fs::create_directories(f.path / "sync" / "C" / "D");
  f.Write("sync/C/file.txt", "x");
  fs::create_directories(f.path / "sync" / ".hidden");
  std::vector<VXmlCSCacheDirectoryNode> empty;
  CollectEmptyFolders((f.path / "sync").string(), (f.path / "sync").string(), empty);
  std::vector<std::string> paths;
  for (const auto& n : empty) paths.push_back(n.fPath.ToUTF8());
  std::sort(paths.begin(), paths.end());
  EXPECT_EQ(paths, (std::vector<std::string>{"/A/B/", "/C/D/"}));
}

TEST(FolderCache, ArchiveNamesAreUniqueInBothLists) {
  struct Case {
    std::vector<const char*> old, fresh;
    const char* item;
    const char* expected;
  };
  const Case cases[] = {
      {{}, {}, "/r/logo.png", "logo.qzarchive"},
      {{}, {"logo.qzarchive"}, "/r/logo.jpg", "logo_1.qzarchive"},
      {{"logo.qzarchive"}, {"logo_1.qzarchive"}, "/r/logo.gif", "logo_2.qzarchive"},
      {{}, {}, "/r/Images/", "Images.qzarchive"},
      {{}, {}, "/r/..hidden.txt", "hidden.qzarchive"},
      {{}, {}, "/r/a\x01" "b.txt", "ab.qzarchive"},
  };
  for (const Case& c : cases) {
    std::vector<VString> old, fresh;
    for (const char* n : c.old) old.emplace_back(n);
    for (const char* n : c.fresh) fresh.emplace_back(n);
    VString name;
    MakeFolderArchiveName(old, name, fresh, c.item);
    EXPECT_EQ(name.ToUTF8(), c.expected) << c.item;
  }
}

TEST(FolderCache, StampsCarrySeparators) {
  DeployTestFolder f;
  const std::string file = f.Write("a.txt", "12345");
  VString stamp;
  ComputeFileContentsStamp(file, stamp);
  const std::string text = stamp.ToUTF8();
  ASSERT_EQ(std::count(text.begin(), text.end(), '|'), 2) << text;
  EXPECT_EQ(text.substr(text.rfind('|') + 1), "5");
  fs::create_directories(f.path / "F" / "G");
  f.Write("F/G/deep.txt", "x");
  VString shallow, deep;
  ComputeFolderContentsStamp((f.path / "F").string(), shallow, false);
  ComputeFolderContentsStamp((f.path / "F").string(), deep, true);
  const std::string shallowText = shallow.ToUTF8();
  EXPECT_EQ(std::count(shallowText.begin(), shallowText.end(), '|'), 2);
  EXPECT_NE(shallow.ToUTF8(), deep.ToUTF8());
  // A deep change shows in the deep stamp only.
  FolderCacheAge(f.path / "F" / "G" / "deep.txt", 100);
  f.Write("F/G/deep.txt", "xy");
  VString shallow2, deep2;
  ComputeFolderContentsStamp((f.path / "F").string(), shallow2, false);
  ComputeFolderContentsStamp((f.path / "F").string(), deep2, true);
  EXPECT_EQ(shallow.ToUTF8(), shallow2.ToUTF8());
  EXPECT_NE(deep.ToUTF8(), deep2.ToUTF8());
}

TEST(FolderCache, BuildPacksOnlyWhatChanged) {
  DeployTestFolder f;
  const fs::path sync = f.path / "Resources";
  f.Write("Resources/logo.png", "png bytes");
  f.Write("Resources/logo.jpg", "jpg bytes");
  f.Write("Resources/Images/a.txt", "a");
  fs::create_directories(sync / "Images" / "Empty");
  FolderCacheBuild build;
  ASSERT_TRUE(BuildFolderCache(sync.string(), "", true, &build));
  EXPECT_EQ(build.compressed, 3);
  std::unique_ptr<VClientServerCache> cache(OpenClientServerCache((sync / "Cache").string()));
  ASSERT_TRUE(cache);
  FolderCacheEntries entries;
  std::vector<VXmlCSCacheDirectoryNode> empty;
  cache->ReadEntries(entries, &empty);
  // Folders first, then files from the last name to the first.
  EXPECT_EQ(FolderCacheTexts(entries.archiveNames),
            (std::vector<std::string>{"Images.qzarchive", "logo.qzarchive", "logo_1.qzarchive"}));
  EXPECT_EQ(FolderCacheTexts(entries.names), (std::vector<std::string>{"Images", "logo.png", "logo.jpg"}));
  EXPECT_EQ(FolderCacheTexts(entries.types), (std::vector<std::string>{"Folder", "File", "File"}));
  ASSERT_EQ(empty.size(), 1u);
  EXPECT_EQ(empty[0].fPath.ToUTF8(), "/Images/Empty/");
  for (const char* archive : {"Images.qzarchive", "logo.qzarchive", "logo_1.qzarchive"})
    EXPECT_TRUE(fs::is_regular_file(sync / "Cache" / archive)) << archive;
  // The archive holds the item under its own name.
  oldbox::VFileFolderUnStream reader(true);
  ASSERT_EQ(reader.SetArchivePath(oldbox::Utf8ToPathText((sync / "Cache" / "logo.qzarchive").string()), true), 0);
  ASSERT_EQ(reader.SetDestinationFolder(oldbox::Utf8ToPathText((f.path / "out").string())), 0);
  ASSERT_EQ(reader.Extract(false), 0);
  EXPECT_EQ(f.Read("out/logo.png"), "png bytes");
  // Unchanged: nothing is compressed again.
  ASSERT_TRUE(BuildFolderCache(sync.string(), "", true, &build));
  EXPECT_EQ(build.compressed, 0);
  EXPECT_EQ(build.kept, 3);
  // One file changed, one gone, a stray file in the cache: only the changed one is packed.
  FolderCacheAge(sync / "logo.png", 100);
  f.Write("Resources/logo.png", "new png bytes");
  fs::remove(sync / "logo.jpg");
  f.Write("Resources/Cache/stray.bin", "?");
  ASSERT_TRUE(BuildFolderCache(sync.string(), "", true, &build));
  EXPECT_EQ(build.compressed, 1);
  EXPECT_EQ(build.kept, 1);
  EXPECT_EQ(build.removed, 2);
  EXPECT_FALSE(fs::exists(sync / "Cache" / "logo_1.qzarchive"));
  EXPECT_FALSE(fs::exists(sync / "Cache" / "stray.bin"));
  EXPECT_TRUE(fs::exists(sync / "Cache" / "Cache.xml"));
  cache.reset(OpenClientServerCache((sync / "Cache").string()));
  cache->ReadEntries(entries, nullptr);
  EXPECT_EQ(FolderCacheTexts(entries.names), (std::vector<std::string>{"Images", "logo.png"}));
  // Nothing left to serve: the cache goes.
  fs::remove_all(sync / "Images");
  fs::remove(sync / "logo.png");
  ASSERT_TRUE(BuildFolderCache(sync.string(), "", true, &build));
  EXPECT_FALSE(fs::exists(sync / "Cache"));
}

// The SQL server's key in the Resources folder, and a passwords file, are the server's alone: no
// client gets them.
TEST(FolderCache, TheServersSecretsAreNotPacked) {
  DeployTestFolder f;
  const fs::path sync = f.path / "Resources";
  f.Write("Resources/cert.pem", "certificate");
  f.Write("Resources/key.pem", "private key");
  f.Write("Resources/Shop.qzpasswords", "verifiers");
  FolderCacheBuild build;
  ASSERT_TRUE(BuildFolderCache(sync.string(), "", true, &build));
  std::unique_ptr<VClientServerCache> cache(OpenClientServerCache((sync / "Cache").string()));
  ASSERT_TRUE(cache);
  FolderCacheEntries entries;
  cache->ReadEntries(entries, nullptr);
  EXPECT_EQ(FolderCacheTexts(entries.names), (std::vector<std::string>{"cert.pem"}));
}

TEST(FolderCache, AFailedRepackKeepsTheEarlierArchive) {
  DeployTestFolder f;
  const fs::path sync = f.path / "Resources";
  f.Write("Resources/logo.png", "png bytes");
  ASSERT_TRUE(BuildFolderCache(sync.string(), "", true, nullptr));
  const fs::path archive = sync / "Cache" / "logo.qzarchive";
  ASSERT_TRUE(fs::is_regular_file(archive));
  const std::string before = f.Read(archive);
  FolderCacheAge(sync / "logo.png", 100);
  f.Write("Resources/logo.png", "new png bytes");
  // The new archive cannot be written whole: files may not grow past a few bytes meanwhile.
  FolderCacheBuild build;
  {
    struct rlimit was {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &was), 0);
    const auto signalWas = ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = was;
    small.rlim_cur = 16;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    BuildFolderCache(sync.string(), "", true, &build);
    ::setrlimit(RLIMIT_FSIZE, &was);
    ::signal(SIGXFSZ, signalWas);
  }
  EXPECT_EQ(build.failed, 1);
  EXPECT_EQ(f.Read(archive), before);
  std::unique_ptr<VClientServerCache> cache(OpenClientServerCache((sync / "Cache").string()));
  ASSERT_TRUE(cache);
  FolderCacheEntries entries;
  cache->ReadEntries(entries, nullptr);
  for (const VString& name : entries.archiveNames)
    EXPECT_TRUE(fs::is_regular_file(sync / "Cache" / name.ToUTF8())) << name.ToUTF8();
}

TEST(FolderSync, NamesFromTheServerStayInTheirFolder) {
  const std::pair<const char*, bool> cases[] = {{"logo.png", true},  {"Cache.xml", true}, {"a b.txt", true},
                                                {"", false},         {".", false},        {"..", false},
                                                {"../x", false},     {"a/b", false},      {"a\\b", false},
                                                {"/etc/passwd", false}, {"C:x", false},   {"a\nb", false}};
  for (auto [name, safe] : cases) EXPECT_EQ(IsSafeServerName(VString(name)), safe) << name;
  VString text("untouched");
  GetSyncFolderName(text, 40);
  EXPECT_EQ(text.ToUTF8(), "Resources");
  GetSyncFolderName(text, 24);
  EXPECT_EQ(text.ToUTF8(), "");
  text = VString("untouched");
  GetSyncFolderName(text, 99);
  EXPECT_EQ(text.ToUTF8(), "untouched");
  EXPECT_EQ(GetConnectionSyncKinds(), (std::vector<sLONG>{18, 22, 20, 24, 32, 30, 40}));
}

// The client's cache of its Resources lies inside the Resources folder: an item of the server
// named after it, in any case, or an archive that would write into it, is refused and the cache
// is left whole.
TEST(FolderSync, AServerItemNeverReachesTheClientsOwnCache) {
  DeployTestFolder f;
  // A server's folder packed into a cache kept elsewhere, so that "Cache" is an item of it.
  f.Write("served/Cache/Cache.xml", "hostile");
  f.Write("served/CACHE/x.txt", "hostile too");
  f.Write("served/logo.png", "png bytes");
  ASSERT_TRUE(BuildFolderCache((f.path / "served").string(), (f.path / "packed").string(), false));
  const fs::path resources = f.path / "client" / "Resources", cache = resources / "Cache";
  f.Write("client/Resources/Cache/Cache.xml", "the client's own");
  const std::string reserved = GetReservedItemName(resources.string(), cache.string());
  EXPECT_EQ(reserved, "Cache");
  EXPECT_EQ(GetReservedItemName((f.path / "client" / "Plugins").string(), cache.string()), "");
  for (const char* name : {"Cache", "cache", "CACHE"}) EXPECT_FALSE(IsAllowedServerItem(VString(name), reserved)) << name;
  EXPECT_TRUE(IsAllowedServerItem(VString("Caches"), reserved));
  EXPECT_TRUE(IsAllowedServerItem(VString("Cache"), ""));
  std::unique_ptr<VClientServerCache> description(OpenClientServerCache((f.path / "packed").string()));
  ASSERT_TRUE(description);
  FolderCacheEntries entries;
  description->ReadEntries(entries, nullptr);
  ASSERT_EQ(entries.size(), 3u);
  FolderSyncRun run;
  std::map<std::string, std::string> archives;
  for (size_t i = 0; i < entries.size(); ++i)
    archives[entries.names[i].ToUTF8()] = (f.path / "packed" / entries.archiveNames[i].ToUTF8()).string();
  for (const auto& [item, archive] : archives)
    EXPECT_EQ(ExpandServerArchive(archive, resources.string(), reserved, run), item == "logo.png") << item;
  EXPECT_EQ(f.Read("client/Resources/Cache/Cache.xml"), "the client's own");
  EXPECT_EQ(f.Read("client/Resources/logo.png"), "png bytes");
  EXPECT_FALSE(fs::exists(resources / "CACHE"));
  EXPECT_EQ(run.refused.size(), 2u);
  // Where the cache is not inside the folder, the same archive expands.
  FolderSyncRun elsewhere;
  EXPECT_TRUE(ExpandServerArchive(archives["Cache"], (f.path / "other").string(), "", elsewhere));
  EXPECT_EQ(f.Read("other/Cache/Cache.xml"), "hostile");
}

// A run that fails leaves -10517 with the folder's name on the process's error stack, unshown,
// and says what it did; a busy server's cache (the caller waits and tries again) leaves nothing.
TEST(FolderSync, AFailedRunLeavesTheFoldersNameOnTheErrorStack) {
  DeployTestFolder f;
  DeployClientFolders local(f.path);
  auto context = nexa::VRefPtr<nexa::VErrorContext>::Adopt(new nexa::VErrorContext());
  nexa::VTask::GetCurrent()->PushErrorContext(context.Get());
  FolderSyncRun run;
  run.refused.push_back("left from before");
  // No connection: the list cannot be asked.
  EXPECT_NE(SyncFolderWithServer(nullptr, nullptr, &local, 40, &run), nexa::VE_OK);
  nexa::VTask::GetCurrent()->PopErrorContext(context.Get());
  EXPECT_TRUE(run.refused.empty()) << "the run's own report";
  ASSERT_FALSE(context->IsEmpty());
  nexa::VErrorBase* error = context->GetLast();
  EXPECT_EQ(nexa::ErrorCode(error->GetError()), -10517);
  VString folder;
  ASSERT_TRUE(error->GetParameter("folder_name", folder));
  EXPECT_EQ(folder.ToUTF8(), "Resources");
}

// A local copy is current within 9 seconds of the server's time, whatever its other forks.
TEST(FolderSync, ACopyIsCurrentWithinNineSeconds) {
  DeployTestFolder f;
  const fs::path file = f.Write("logo.png", "12345");
  VRemoteFileInfo info(file);
  info.fResourceForkSize = 3;
  EXPECT_TRUE(info.IsSameAsFile(file));
  const nexa::sLONG8 stamp = info.fModificationTime.GetStamp();
  for (auto [offset, same] : {std::pair{9000, true}, {-9000, true}, {9999, true}, {10000, false}, {-10000, false}}) {
    info.fModificationTime.FromStamp(stamp + offset);
    EXPECT_EQ(info.IsSameAsFile(file), same) << offset;
  }
  info.fModificationTime.FromStamp(stamp);
  info.fName = VString("LOGO.PNG");
  EXPECT_TRUE(info.IsSameAsFile(file));
  info.fDataForkSize = 6;
  EXPECT_FALSE(info.IsSameAsFile(file));
  EXPECT_FALSE(VRemoteFileInfo(file).IsSameAsFile(f.path / "other.png"));
}

TEST(FolderSync, ADescriptionTravelsInABag) {
  DeployTestFolder f;
  VRemoteFileInfo info(f.Write("logo.png", "12345"));
  info.fAliasName = VString("alias.png");
  info.fResourceForkSize = 7;
  nexa::VValueBag bag;
  VString element;
  info.SaveToBag(bag, element);
  EXPECT_EQ(element.ToUTF8(), "remote_file_info");
  VRemoteFileInfo read;
  read.LoadFromBag(bag);
  EXPECT_TRUE(read == info);
  // Missing attributes leave their fields.
  nexa::VValueBag partial;
  partial.SetString(VString("name"), VString("other.png"));
  read.LoadFromBag(partial);
  EXPECT_EQ(read.fName.ToUTF8(), "other.png");
  EXPECT_EQ(read.fDataForkSize, 5);
  nexa::sLONG8 value = 0;
  EXPECT_FALSE(GetLong8FromBag(partial, VString("data_fork_size"), value));
  EXPECT_TRUE(GetLong8FromBag(bag, VString("resource_fork_size"), value));
  EXPECT_EQ(value, 7);
}

using FolderCacheSessions = SchedulerTest;

// Two sessions list the plug-ins at once: the second waits for the first's build instead of
// taking a lock its own thread already holds; the resources' list answers "not ready" meanwhile.
TEST_F(FolderCacheSessions, TwoSessionsListingAtOnceBothGetTheCache) {
  DeployTestFolder f;
  for (int i = 0; i < 4; ++i) f.Write("Plugins/p" + std::to_string(i) + ".bundle/Info.plist", "<plist/>");
  auto db = nexa::VRefPtr<VQzDatabase_application_impl>::Adopt(new VQzDatabase_application_impl(
      open_test::Parameters((f.path / "s.QZB").string(), "", false).Get(), false, false));
  std::vector<std::string> done;
  bool resourcesDuringBuild = true, started = false;
  for (int n = 0; n < 2; ++n)
    Spawn([&, n] {
      if (n == 0) started = true;
      while (n == 1 && !started) nexa::VTask::Yield();
      if (n == 1) resourcesDuringBuild = EnsureFolderCache(db.Get(), 41);
      EXPECT_TRUE(EnsureFolderCache(db.Get(), 21));
      done.push_back("session " + std::to_string(n));
    });
  for (int round = 0; round < 5000 && done.size() < 2; ++round) Rounds(1);
  EXPECT_EQ(done.size(), 2u);
  EXPECT_FALSE(resourcesDuringBuild);
  EXPECT_TRUE(fs::is_regular_file(GetStandardFolder(21, false, db.Get()) / "Cache.xml"));
}
