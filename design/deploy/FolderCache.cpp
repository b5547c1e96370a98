#include "design/deploy/FolderCache.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <filesystem>
#include <memory>
#include <set>

#include "legacy/toolbox/files/VFile.h"
#include "legacy/toolbox/files/VPath.h"
#include "legacy/toolbox/streams/VFileFolderStream.h"
#include "platform/fundus/VFile.h"
#include "platform/fundus/VTask.h"
#include "runtime/StandardFolder.h"
#include "database/VQzDatabase.h"

using namespace nexa;
namespace fs = std::filesystem;

namespace {

// The namespace of the description's root.
constexpr char kCacheNamespace[] = "http://www.qzdeskrun.com/reserved/2004/cache";
constexpr sLONG kCacheVersion = 11;

VString FolderCacheText(const std::string& text) { return VString(text.c_str()); }

// A time of the file system as the toolbox's time.
VTime FolderCacheTime(const struct timespec& when) {
  VTime time;
  time.FromUnixMilliseconds(sLONG8(when.tv_sec) * 1000 + when.tv_nsec / 1000000);
  return time;
}

// A file time as the Windows count of 100-nanosecond units.
uLONG8 FolderCacheTicks(const struct timespec& when) {
  return uLONG8(when.tv_sec) * 10000000ULL + uLONG8(when.tv_nsec) / 100ULL;
}

// The creation time where the file system keeps one, else the status change.
struct timespec FolderCacheBirth(const fs::path& path, const struct stat& st) {
  struct statx sx {};
  if (::statx(AT_FDCWD, path.c_str(), 0, STATX_BTIME, &sx) == 0 && (sx.stx_mask & STATX_BTIME))
    return timespec{sx.stx_btime.tv_sec, long(sx.stx_btime.tv_nsec)};
  return st.st_ctim;
}

bool FolderCacheIsHidden(const fs::path& path) {
  const std::string name = path.filename().string();
  return !name.empty() && name[0] == '.';
}

// What the server keeps for itself in a folder its clients mirror: the SQL server's private key
// (Resources/key.pem) and a passwords file. Never packed: every client would have them.
bool FolderCacheIsServerSecret(const fs::path& path) {
  return path.filename() == "key.pem" || path.extension() == ".qzpasswords";
}

}  // namespace

sLONG GetCacheFolderKind(sLONG kind) {
  switch (kind) {
    case 20:
    case 21:
      return 21;
    case 22:
    case 23:
      return 23;
    case 24:
    case 25:
      return 25;
    case 30:
    case 31:
      return 31;
    case 32:
    case 33:
      return 33;
    case 40:
    case 41:
      return 41;
    default:
      return -1;
  }
}

// --- description nodes ----------------------------------------------------------------------------

bool VXmlCSCacheNode::GetItemName(sLONG index, VString& outName) const {
  static const char* const kNames[] = {"ArchiveName", "Name", "Type", "Contents"};
  if (index < 1 || index > 4) return false;
  outName = VString(kNames[index - 1]);
  return true;
}

void VXmlCSCacheNode::GetItemValue(sLONG index, VString& outValue) const {
  const VString* fields[] = {&fArchiveName, &fName, &fType, &fContents};
  if (index >= 1 && index <= 4) outValue = *fields[index - 1];
}

void VXmlCSCacheNode::SetItemValue(sLONG index, const VString& value) {
  VString* fields[] = {&fArchiveName, &fName, &fType, &fContents};
  if (index >= 1 && index <= 4) *fields[index - 1] = value;
}

VXmlCSCacheDirectoryNode::VXmlCSCacheDirectoryNode(const std::string& syncFolder, const std::string& folder)
    : VXmlCSCacheDirectoryNode() {
  std::error_code ec;
  const fs::path relative = fs::path(folder).lexically_relative(syncFolder);
  if (!relative.empty()) fPath = FolderCacheText("/" + relative.generic_string() + "/");
  struct stat st {};
  if (::stat(folder.c_str(), &st) == 0) {
    fModification = FolderCacheTime(st.st_mtim);
    fCreation = FolderCacheTime(FolderCacheBirth(folder, st));
  }
}

bool VXmlCSCacheDirectoryNode::GetItemName(sLONG index, VString& outName) const {
  static const char* const kNames[] = {"Path", "Creation", "Modification"};
  if (index < 1 || index > 3) return false;
  outName = VString(kNames[index - 1]);
  return true;
}

void VXmlCSCacheDirectoryNode::GetItemValue(sLONG index, VString& outValue) const {
  if (index == 1) outValue = fPath;
  if (index == 2) outValue.FromLong8(fCreation.GetStamp());
  if (index == 3) outValue.FromLong8(fModification.GetStamp());
}

void VXmlCSCacheDirectoryNode::SetItemValue(sLONG index, const VString& value) {
  if (index == 1) fPath = value;
  if (index == 2) fCreation.FromStamp(value.GetLong8());
  if (index == 3) fModification.FromStamp(value.GetLong8());
}

bool VXmlCSCacheDirectoryNode::CreateFolder(const std::string& syncFolder) const {
  const std::string text = fPath.ToUTF8();
  fs::path target(syncFolder);
  std::string part;
  // Only names inside the folder: a path from the server never leads elsewhere.
  for (size_t i = 0; i <= text.size(); ++i) {
    const char c = i < text.size() ? text[i] : '/';
    if (c == '\0') return false;
    if (c != '/' && c != '\\') {
      part += c;
      continue;
    }
    if (part == "..") return false;
    if (!part.empty() && part != ".") target /= part;
    part.clear();
  }
  if (target == fs::path(syncFolder)) return false;
  std::error_code ec;
  fs::create_directories(target, ec);
  if (!fs::is_directory(target, ec)) return false;
  // Creation times cannot be set here; the modification time is.
  if (fModification.GetStamp() != 0) {
    const sLONG8 ms = fModification.GetUnixMilliseconds();
    struct timespec times[2] = {{ms / 1000, long(ms % 1000) * 1000000}, {ms / 1000, long(ms % 1000) * 1000000}};
    ::utimensat(AT_FDCWD, target.c_str(), times, 0);
  }
  return true;
}

// --- entries and the description -------------------------------------------------------------------

void FolderCacheEntries::Append(const VString& archive, const VString& name, const VString& type,
                                const VString& stamp) {
  archiveNames.push_back(archive);
  names.push_back(name);
  types.push_back(type);
  contents.push_back(stamp);
}

void FolderCacheEntries::Erase(size_t index) {
  if (index >= size()) return;
  archiveNames.erase(archiveNames.begin() + long(index));
  names.erase(names.begin() + long(index));
  types.erase(types.begin() + long(index));
  contents.erase(contents.begin() + long(index));
}

long FolderCacheEntries::Find(const std::vector<VString>& list, const VString& value) const {
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i].EqualToStringRaw(value)) return long(i);
  return -1;
}

VClientServerCache::VClientServerCache(const VFilePath& file) : VXmlPrefsFile(file, kCacheNamespace) {}

void VClientServerCache::ReadEntries(FolderCacheEntries& out, std::vector<VXmlCSCacheDirectoryNode>* outFolders) {
  out = FolderCacheEntries();
  std::vector<VXmlComplexNode*> nodes;
  GetNodeListAtPath("/CacheFiles", VString("File"), VXmlCSCacheNode(), nodes);
  for (VXmlComplexNode* node : nodes) {
    auto* file = static_cast<VXmlCSCacheNode*>(node);
    out.Append(file->fArchiveName, file->fName, file->fType, file->fContents);
    delete node;
  }
  if (!outFolders) return;
  outFolders->clear();
  nodes.clear();
  GetNodeListAtPath("/CacheFiles", VString("Folder"), VXmlCSCacheDirectoryNode(), nodes);
  for (VXmlComplexNode* node : nodes) {
    outFolders->push_back(*static_cast<VXmlCSCacheDirectoryNode*>(node));
    delete node;
  }
}

void VClientServerCache::WriteEntries(const FolderCacheEntries& entries,
                                      const std::vector<VXmlCSCacheDirectoryNode>& folders) {
  Clear();
  std::vector<VXmlCSCacheNode> files(entries.size());
  std::vector<const VXmlComplexNode*> list;
  for (size_t i = 0; i < files.size(); ++i) {
    files[i].fArchiveName = entries.archiveNames[i];
    files[i].fName = entries.names[i];
    files[i].fType = entries.types[i];
    files[i].fContents = entries.contents[i];
    list.push_back(&files[i]);
  }
  SetNodeListAtPath("/CacheFiles", list);
  SetLongAtPath("/CacheFiles/version", kCacheVersion);
  list.clear();
  for (const VXmlCSCacheDirectoryNode& folder : folders) list.push_back(&folder);
  SetNodeListAtPath("/CacheFiles", list);
}

VClientServerCache* OpenClientServerCache(const std::string& cacheFolder) {
  std::error_code ec;
  if (cacheFolder.empty() || !fs::is_directory(cacheFolder, ec)) return nullptr;
  const fs::path file = fs::path(cacheFolder) / "Cache.xml";
  auto cache = std::make_unique<VClientServerCache>(VFilePath(FolderCacheText(file.string())));
  if (!fs::exists(file, ec)) return cache.release();
  if (!cache->Load(true)) return nullptr;
  sLONG version = 0;
  if (!cache->GetLongAtPath("/CacheFiles/version", version) || version != kCacheVersion) {
    fs::remove(file, ec);
    return nullptr;
  }
  return cache.release();
}

// --- names and stamps -----------------------------------------------------------------------------

void MakeFolderArchiveName(const std::vector<VString>& oldNames, VString& outName, const std::vector<VString>& newNames,
                           const std::string& itemPath) {
  std::string path = itemPath;
  while (!path.empty() && (path.back() == '\\' || path.back() == '/')) path.pop_back();
  const size_t slash = path.find_last_of("/\\");
  std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  if (const size_t dot = base.find_last_of('.'); dot != std::string::npos) base.erase(dot);
  base.erase(0, base.find_first_not_of('.') == std::string::npos ? base.size() : base.find_first_not_of('.'));
  base.erase(std::remove_if(base.begin(), base.end(), [](char c) { return uBYTE(c) < 32; }), base.end());
  auto listed = [&](const VString& name) {
    for (const auto* list : {&oldNames, &newNames})
      for (const VString& n : *list)
        if (n.EqualToString(name, false)) return true;
    return false;
  };
  for (sLONG number = 0;; ++number) {
    std::string candidate = base + (number == 0 ? "" : "_" + std::to_string(number)) + ".qzarchive";
    outName = FolderCacheText(candidate);
    if (!listed(outName)) return;
  }
}

void ComputeFileContentsStamp(const std::string& itemPath, VString& out) {
  out.Clear();
  struct stat st {};
  if (::stat(itemPath.c_str(), &st) != 0) return;
  out.AppendLong8(sLONG8(FolderCacheTicks(st.st_mtim))).AppendCString("|");
  out.AppendLong8(sLONG8(FolderCacheTicks(FolderCacheBirth(itemPath, st)))).AppendCString("|");
  out.AppendLong8(sLONG8(st.st_size));
}

namespace {

struct FolderCacheSums {
  uLONG8 modification = 0, creation = 0, sizes = 0;
};

void FolderCacheAdd(const fs::path& path, FolderCacheSums& sums, bool deep, bool isRoot) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return;
  sums.modification += uLONG8(FolderCacheTime(st.st_mtim).GetStamp());
  sums.creation += uLONG8(FolderCacheTime(FolderCacheBirth(path, st)).GetStamp());
  if (!S_ISDIR(st.st_mode)) {
    sums.sizes += uLONG8(st.st_size);
    VTask::Yield();
    return;
  }
  sums.sizes += FolderCacheText(path.filename().string()).GetHashValue();
  VTask::Yield();
  if (!isRoot && !deep) return;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(path, ec)) FolderCacheAdd(entry.path(), sums, deep, false);
}

}  // namespace

void ComputeFolderContentsStamp(const std::string& folderPath, VString& out, bool deep) {
  FolderCacheSums sums;
  FolderCacheAdd(fs::path(folderPath), sums, deep, true);
  out.Clear();
  out.AppendLong8(sLONG8(sums.modification)).AppendCString("|");
  out.AppendLong8(sLONG8(sums.creation)).AppendCString("|");
  out.AppendLong8(sLONG8(sums.sizes));
}

void CollectEmptyFolders(const std::string& syncFolder, const std::string& folder,
                         std::vector<VXmlCSCacheDirectoryNode>& out) {
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    if (!entry.is_directory(ec) || entry.is_symlink(ec) || FolderCacheIsHidden(entry.path())) continue;
    if (fs::is_empty(entry.path(), ec))
      out.emplace_back(syncFolder, entry.path().string());
    else
      CollectEmptyFolders(syncFolder, entry.path().string(), out);
  }
}

// --- the build ------------------------------------------------------------------------------------

namespace {

// Packs one item unless its archive is current; 0 or the writer's status.
sWORD FolderCacheCompressItem(const fs::path& syncFolder, const fs::path& cacheFolder, const fs::path& item,
                              bool isFile, const VString& stamp, const FolderCacheEntries& old,
                              FolderCacheEntries& fresh, FolderCacheBuild& build) {
  VTask::Yield();
  const VString name = FolderCacheText(item.lexically_relative(syncFolder).string());
  std::error_code ec;
  const long listed = old.Find(old.names, name);
  if (listed >= 0 && old.contents[size_t(listed)].EqualToStringRaw(stamp) &&
      !old.archiveNames[size_t(listed)].IsEmpty() &&
      fs::is_regular_file(cacheFolder / old.archiveNames[size_t(listed)].ToUTF8(), ec)) {
    fresh.Append(old.archiveNames[size_t(listed)], old.names[size_t(listed)], old.types[size_t(listed)], stamp);
    ++build.kept;
    return 0;
  }
  VString archive;
  if (listed >= 0 && !old.archiveNames[size_t(listed)].IsEmpty())
    archive = old.archiveNames[size_t(listed)];
  else
    MakeFolderArchiveName(old.archiveNames, archive, fresh.archiveNames, item.string());
  fresh.Append(archive, name, VString(isFile ? "File" : "Folder"), stamp);
  const fs::path target = cacheFolder / archive.ToUTF8();
  // Written beside under another name, renamed when whole: a client never downloads half of it.
  const fs::path partial = cacheFolder / ("." + archive.ToUTF8() + ".partial");
  fs::remove(partial, ec);
  oldbox::VFileFolderStream writer;
  writer.SetBasePath(oldbox::Utf8ToPathText(syncFolder.string() + "/"));
  writer.SetCompression(1, false);
  sWORD status = writer.SetDestination(oldbox::Utf8ToPathText(partial.string()));
  if (status == 0)
    status = isFile ? writer.AddFile(oldbox::Utf8ToPathText(item.string()))
                    : writer.AddFolder(oldbox::Utf8ToPathText(item.string()));
  if (status == 0) status = writer.Write();
  if (status == 0) {
    fs::rename(partial, target, ec);
    if (ec) status = 100;
  }
  if (status != 0) {
    // The earlier archive is still whole and the old description still names it: keep it.
    fs::remove(partial, ec);
    fresh.archiveNames.back().Clear();
    fresh.contents.back().Clear();
    ++build.failed;
    return status;
  }
  ++build.compressed;
  return 0;
}

}  // namespace

bool BuildFolderCache(const std::string& syncFolderPath, const std::string& cacheFolderPath, bool withEmptyFolders,
                      FolderCacheBuild* outBuild) {
  FolderCacheBuild build;
  const fs::path syncFolder(syncFolderPath);
  const fs::path cacheFolder = cacheFolderPath.empty() ? syncFolder / "Cache" : fs::path(cacheFolderPath);
  std::error_code ec;
  const bool syncExists = fs::is_directory(syncFolder, ec);
  std::vector<VXmlCSCacheDirectoryNode> emptyFolders;
  if (syncExists && withEmptyFolders) {
    CollectEmptyFolders(syncFolder.string(), syncFolder.string(), emptyFolders);
    // The cache folder is the server's own, not one of the application's.
    emptyFolders.erase(std::remove_if(emptyFolders.begin(), emptyFolders.end(),
                                      [&](const VXmlCSCacheDirectoryNode& node) {
                                        return node.fPath.ToUTF8() == "/" + cacheFolder.lexically_relative(syncFolder).generic_string() + "/";
                                      }),
                       emptyFolders.end());
  }
  FolderCacheEntries old;
  std::unique_ptr<VClientServerCache> description(OpenClientServerCache(cacheFolder.string()));
  if (description) description->ReadEntries(old, nullptr);
  if (fs::is_directory(cacheFolder, ec)) {
    if (!description) {
      fs::remove_all(cacheFolder, ec);
    } else {
      std::vector<fs::path> files;
      for (const auto& entry : fs::directory_iterator(cacheFolder, ec)) files.push_back(entry.path());
      for (const fs::path& file : files) {
        std::string upper = file.filename().string();
        for (char& c : upper) c = char(std::toupper(uBYTE(c)));
        if (upper == "CACHE.XML") continue;
        long index = -1;
        for (size_t i = 0; i < old.size() && index < 0; ++i) {
          std::string listed = old.archiveNames[i].ToUTF8();
          for (char& c : listed) c = char(std::toupper(uBYTE(c)));
          if (!listed.empty() && listed == upper) index = long(i);
        }
        if (index < 0) {
          fs::remove_all(file, ec);
          ++build.removed;
          continue;
        }
        if (!syncExists) continue;
        const fs::path item = syncFolder / old.names[size_t(index)].ToUTF8();
        const bool folder = old.types[size_t(index)].EqualToStringRaw(VString("Folder"));
        if (folder ? !fs::is_directory(item, ec) : !fs::is_regular_file(item, ec)) {
          fs::remove(file, ec);
          old.Erase(size_t(index));
          ++build.removed;
        }
      }
    }
  }
  if (outBuild) *outBuild = build;
  if (!syncExists) return true;
  std::vector<fs::path> folders, files;
  for (const auto& entry : fs::directory_iterator(syncFolder, ec)) {
    if (entry.path() == cacheFolder) continue;
    if (entry.is_directory(ec))
      folders.push_back(entry.path());
    else if (entry.is_regular_file(ec) && !FolderCacheIsServerSecret(entry.path()))
      files.push_back(entry.path());
  }
  std::sort(folders.begin(), folders.end());
  std::sort(files.begin(), files.end());
  if (folders.empty() && files.empty()) {
    fs::remove_all(cacheFolder, ec);
    return true;
  }
  fs::create_directories(cacheFolder, ec);
  description.reset(OpenClientServerCache(cacheFolder.string()));
  if (!description) return true;
  FolderCacheEntries fresh;
  sWORD status = 0;
  for (auto it = folders.rbegin(); it != folders.rend() && status == 0; ++it) {
    VString stamp;
    ComputeFolderContentsStamp(it->string(), stamp, withEmptyFolders);
    status = FolderCacheCompressItem(syncFolder, cacheFolder, *it, false, stamp, old, fresh, build);
  }
  for (auto it = files.rbegin(); it != files.rend() && status == 0; ++it) {
    VString stamp;
    ComputeFileContentsStamp(it->string(), stamp);
    status = FolderCacheCompressItem(syncFolder, cacheFolder, *it, true, stamp, old, fresh, build);
  }
  if (status == 0) {
    description->WriteEntries(fresh, emptyFolders);
    description->Save();
  }
  if (outBuild) *outBuild = build;
  return true;
}

bool EnsureFolderCache(VQzDatabase* database, sLONG cacheKind) {
  // Sessions are fibers of one thread and the build yields on every file: a mutex would be taken
  // twice by that thread. One task owns the flag; the others give way until it clears.
  static std::atomic<bool> building{false};
  static std::set<sLONG> builtOnce;
  const sLONG kind = cacheKind - 1;
  if (GetCacheFolderKind(kind) != cacheKind || !database) return true;
  for (bool expected = false; !building.compare_exchange_weak(expected, true); expected = false) {
    if (cacheKind == 41) return false;
    // A thread of its own has no scheduler to yield through.
    const VTask* self = VTask::GetCurrent();
    if (self->GetStyle() == eTaskStyleFiber && !self->IsAdopted())
      VTask::Yield();
    else
      VTask::Sleep(10);
  }
  struct Release {
    std::atomic<bool>& flag;
    ~Release() { flag.store(false); }
  } release{building};
  const bool once = cacheKind == 23 || cacheKind == 31 || cacheKind == 33;
  if (once && builtOnce.count(cacheKind)) return true;
  const fs::path folder = GetStandardFolder(kind, false, database);
  const fs::path cache = GetStandardFolder(cacheKind, false, database);
  if (!folder.empty()) BuildFolderCache(folder.string(), cache.string(), cacheKind == 21 || cacheKind == 41);
  if (once) builtOnce.insert(cacheKind);
  return true;
}
