#include "design/deploy/FolderSync.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <memory>
#include <set>

#include "design/deploy/FolderCache.h"
#include "legacy/toolbox/files/VFile.h"
#include "legacy/toolbox/files/VPath.h"
#include "legacy/toolbox/streams/VFileFolderStream.h"
#include "network/protocol/QzServerFileTransfer.h"
#include "network/protocol/VRemoteFileInfo.h"
#include "platform/fundus/VFile.h"
#include "platform/fundus/VTask.h"
#include "runtime/StandardFolder.h"
#include "runtime/VErrorQz_generic.h"

using namespace nexa;
namespace fs = std::filesystem;

namespace {

constexpr VError kFolderSyncLocalFailure = MakeVError(kCOMPONENT_NEXA, 1);

// The server's file of that name, whole, into the folder: written beside under a temporary
// name, renamed over it, and given the server's time so that the next run finds it current.
VError FolderSyncDownload(IQzRequestDatabase* database, VQzConnection* connection, sLONG kind, const fs::path& folder,
                          const VRemoteFileInfo& info) {
  const VString& remote = info.fAliasName.IsEmpty() ? info.fName : info.fAliasName;
  std::vector<char> data;
  VError err = DownloadServerFile(database, connection, kind, remote, data);
  if (err != VE_OK) return err;
  const fs::path target = folder / info.fName.ToUTF8();
  const fs::path partial = folder / ("." + info.fName.ToUTF8() + ".download");
  VFile file{VFilePath(VString(partial.string().c_str()))};
  std::error_code ec;
  if (file.SetContent(data.data(), VSize(data.size())) != VE_OK) {
    fs::remove(partial, ec);
    return kFolderSyncLocalFailure;
  }
  if (info.fModificationTime.GetStamp() != 0) {
    const sLONG8 ms = info.fModificationTime.GetUnixMilliseconds();
    struct timespec times[2] = {{ms / 1000, long(ms % 1000) * 1000000}, {ms / 1000, long(ms % 1000) * 1000000}};
    ::utimensat(AT_FDCWD, partial.c_str(), times, 0);
  }
  fs::rename(partial, target, ec);
  if (ec) {
    fs::remove(partial, ec);
    return kFolderSyncLocalFailure;
  }
  return VE_OK;
}

// The remote list by name, names the server should not give left out.
VError FolderSyncList(IQzRequestDatabase* database, VQzConnection* connection, sLONG kind,
                      std::map<std::string, VRemoteFileInfo>& outFiles, FolderSyncRun& run) {
  std::vector<VRemoteFileInfo> files;
  VError err = RequestServerFileList(database, connection, kind, files);
  if (err != VE_OK) return err;
  for (const VRemoteFileInfo& info : files) {
    if (!IsSafeServerName(info.fName) || (!info.fAliasName.IsEmpty() && !IsSafeServerName(info.fAliasName))) {
      run.refused.push_back(info.fName.ToUTF8());
      continue;
    }
    outFiles[info.fName.ToUTF8()] = info;
  }
  return VE_OK;
}

// Every name of the set fetched; the last error.
VError FolderSyncDownloadSet(IQzRequestDatabase* database, VQzConnection* connection, sLONG kind, const fs::path& folder,
                             const std::map<std::string, VRemoteFileInfo>& files, const std::set<std::string>& names,
                             FolderSyncRun& run) {
  VError result = VE_OK;
  for (const std::string& name : names) {
    auto it = files.find(name);
    if (it == files.end()) continue;
    result = FolderSyncDownload(database, connection, kind, folder, it->second);
    if (result == VE_OK) run.downloaded.push_back(name);
    VTask::Yield();
  }
  return result;
}

// The local item an entry of the description restores (only a safe name).
bool FolderSyncEntryItem(const FolderCacheEntries& entries, const VString& archive, const fs::path& folder,
                         const std::string& reserved, fs::path& outItem, bool& outIsFile) {
  const long index = entries.Find(entries.archiveNames, archive);
  if (index < 0 || !IsAllowedServerItem(entries.names[size_t(index)], reserved)) return false;
  outItem = folder / entries.names[size_t(index)].ToUTF8();
  outIsFile = entries.types[size_t(index)].EqualToStringRaw(VString("File"));
  return true;
}

bool FolderSyncFiles(IQzRequestDatabase* database, VQzConnection* connection, const IStandardFolderDatabase* local,
                     sLONG kind, FolderSyncRun& run, VError& outError) {
  std::map<std::string, VRemoteFileInfo> files;
  outError = FolderSyncList(database, connection, kind, files, run);
  if (outError != VE_OK) return false;
  // Nothing on the server and no copy here: no folder is made for it.
  if (files.empty() && GetStandardFolder(kind, false, local).empty()) return true;
  const fs::path folder = GetStandardFolder(kind, true, local);
  if (folder.empty()) {
    outError = kFolderSyncLocalFailure;
    return false;
  }
  std::set<std::string> wanted;
  for (const auto& [name, info] : files) wanted.insert(name);
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    if (!entry.is_regular_file(ec)) continue;
    const std::string name = entry.path().filename().string();
    auto it = files.find(name);
    if (it != files.end() && it->second.IsSameAsFile(entry.path())) {
      wanted.erase(name);
    } else if (!fs::remove(entry.path(), ec)) {
      outError = kFolderSyncLocalFailure;
      return false;
    }
  }
  outError = FolderSyncDownloadSet(database, connection, kind, folder, files, wanted, run);
  return outError == VE_OK;
}

}  // namespace

bool IsSafeServerName(const VString& name) {
  const std::string text = name.ToUTF8();
  if (text.empty() || text == "." || text == "..") return false;
  for (unsigned char c : text)
    if (c == '/' || c == '\\' || c == ':' || c < 0x20) return false;
  return true;
}

std::string GetReservedItemName(const std::string& folder, const std::string& cache) {
  const fs::path c(cache);
  return c.parent_path().lexically_normal() == fs::path(folder).lexically_normal() ? c.filename().string() : std::string();
}

bool IsAllowedServerItem(const VString& name, const std::string& reserved) {
  if (!IsSafeServerName(name)) return false;
  if (reserved.empty()) return true;
  VString a(name), b(reserved.c_str());
  a.ToLowerCase();
  b.ToLowerCase();
  return !a.EqualToStringRaw(b);
}

namespace {

// The top-level names the archive's entries would take ("./NAME/..." gives NAME).
bool FolderSyncArchiveTops(const fs::path& archive, std::set<std::string>& outTops) {
  oldbox::VFileFolderUnStream reader(true);
  if (reader.SetArchivePath(oldbox::Utf8ToPathText(archive.string()), true) != 0) return false;
  // No destination: the archive is only read through.
  if (reader.Extract(false) != 0) return false;
  for (std::string name : reader.GetEntryNames()) {
    if (const size_t marker = name.find("::"); marker != std::string::npos) name.resize(marker);
    for (char& c : name)
      if (c == '\\') c = '/';
    size_t start = name.compare(0, 2, "./") == 0 ? 2 : 0;
    while (start < name.size() && name[start] == '/') ++start;
    outTops.insert(name.substr(start, name.find('/', start) - start));
  }
  return true;
}

}  // namespace

bool ExpandServerArchive(const std::string& archivePath, const std::string& folderPath, const std::string& reserved,
                         FolderSyncRun& run) {
  const fs::path archive(archivePath), folder(folderPath);
  std::error_code ec;
  if (!fs::is_regular_file(archive, ec)) return false;
  if (!reserved.empty()) {
    // An archive that would write into the client's own cache is not expanded at all.
    std::set<std::string> tops;
    if (!FolderSyncArchiveTops(archive, tops)) return false;
    for (const std::string& top : tops)
      if (!IsAllowedServerItem(VString(top.c_str()), reserved)) {
        run.refused.push_back(archive.filename().string());
        return false;
      }
  }
  fs::create_directories(folder, ec);
  // The reader keeps every entry inside its destination and writes no file half.
  oldbox::VFileFolderUnStream reader(true);
  if (reader.SetArchivePath(oldbox::Utf8ToPathText(archive.string()), true) != 0) return false;
  if (reader.SetDestinationFolder(oldbox::Utf8ToPathText(folder.string())) != 0) return false;
  return reader.Extract(false) == 0;
}

void GetSyncFolderName(VString& out, sLONG kind) {
  const char* name = nullptr;
  switch (kind) {
    case 0: case 1: name = "Application"; break;
    case 2: name = "Data"; break;
    case 3: case 39: case 43: name = "Structure"; break;
    case 4: case 6: case 42: name = "Preferences"; break;
    case 7: name = "Qz Extensions"; break;
    case 8: case 9: case 30: case 31: case 32: case 33: name = "Components"; break;
    case 10: name = "DTD"; break;
    case 11: name = "XSD"; break;
    case 12: name = "XSL"; break;
    case 13: case 14: name = "Favorites"; break;
    case 16: name = "UpgradeQzClient"; break;
    case 17: name = "$TempoQzClient"; break;
    case 18: name = "WinQzX"; break;
    case 19: name = "MacQzX"; break;
    case 20: case 21: case 22: case 23: name = "Plugins"; break;
    case 24: case 25: name = ""; break;
    case 34: case 35: case 36: case 37: case 38: case 40: case 41: name = "Resources"; break;
    case 44: name = "Logs"; break;
    case 45: name = "Cache"; break;
    case 46: name = "php executable"; break;
    default: return;
  }
  out = VString(name);
}

const std::vector<sLONG>& GetConnectionSyncKinds() {
  static const std::vector<sLONG> kinds = {18, 22, 20, 24, 32, 30, 40};
  return kinds;
}

namespace {

VError SyncFolderWithServerRun(IQzRequestDatabase* database, VQzConnection* connection,
                               const IStandardFolderDatabase* local, sLONG kind, FolderSyncRun* outRun);

}  // namespace

VError SyncFolderWithServer(IQzRequestDatabase* database, VQzConnection* connection,
                            const IStandardFolderDatabase* local, sLONG kind, FolderSyncRun* outRun) {
  FolderSyncRun run;
  const VError err = SyncFolderWithServerRun(database, connection, local, kind, &run);
  if (outRun) *outRun = run;
  // A failure (a busy server's cache aside, which the caller waits for) stays on the process's
  // error stack with the folder's name, unshown: the caller reports it as it sees fit.
  if (err != VE_OK && err != MakeVError(kCOMPONENT_NEXA, 5)) {
    VString folder;
    GetSyncFolderName(folder, kind);
    auto* error = new VErrorQz_generic(-10517, VString(), folder, VString());
    error->SetParameter("folder_name", folder);
    VTask::GetCurrent()->PushRetainedError(error);
  }
  return err;
}

namespace {

VError SyncFolderWithServerRun(IQzRequestDatabase* database, VQzConnection* connection,
                               const IStandardFolderDatabase* local, sLONG kind, FolderSyncRun* outRun) {
  FolderSyncRun run;
  VError err = VE_OK;
  const sLONG cacheKind = GetCacheFolderKind(kind);
  if (cacheKind == -1) {
    if (!FolderSyncFiles(database, connection, local, kind, run, err) && err == VE_OK) err = kFolderSyncLocalFailure;
    if (outRun) *outRun = run;
    return err;
  }
  std::map<std::string, VRemoteFileInfo> files;
  err = FolderSyncList(database, connection, cacheKind, files, run);
  if (err != VE_OK) {
    if (outRun) *outRun = run;
    return err;
  }
  std::error_code ec;
  const fs::path folder = GetStandardFolder(kind, false, local);
  if (files.empty() && GetStandardFolder(cacheKind, false, local).empty()) {
    if (outRun) *outRun = run;
    return VE_OK;
  }
  const fs::path cache = GetStandardFolder(cacheKind, true, local);
  if (cache.empty()) {
    if (outRun) *outRun = run;
    return kFolderSyncLocalFailure;
  }
  FolderCacheEntries entries;
  {
    std::unique_ptr<VClientServerCache> description(OpenClientServerCache(cache.string()));
    if (description) description->ReadEntries(entries, nullptr);
  }
  // Nothing known of the local copy: it is made again from every archive.
  if (!folder.empty() && entries.size() == 0) {
    for (const auto& entry : fs::directory_iterator(folder, ec))
      if (entry.path() != cache) fs::remove_all(entry.path(), ec);
  }
  std::set<std::string> wanted;
  for (const auto& [name, info] : files) wanted.insert(name);
  const fs::path localFolder = folder.empty() ? GetStandardFolder(kind, true, local) : folder;
  const std::string reserved = GetReservedItemName(localFolder.string(), cache.string());
  std::vector<fs::path> cached;
  for (const auto& entry : fs::directory_iterator(cache, ec))
    if (entry.is_regular_file(ec)) cached.push_back(entry.path());
  for (const fs::path& file : cached) {
    const std::string name = file.filename().string();
    auto it = files.find(name);
    if (it != files.end() && it->second.IsSameAsFile(file)) {
      wanted.erase(name);
      fs::path item;
      bool isFile = true;
      // A current archive whose item went missing locally restores it.
      if (file.extension() == ".qzarchive" &&
          FolderSyncEntryItem(entries, VString(name.c_str()), localFolder, reserved, item, isFile) &&
          !fs::exists(item, ec)) {
        if (!ExpandServerArchive(file.string(), localFolder.string(), reserved, run)) err = kFolderSyncLocalFailure;
        else run.expanded.push_back(name);
      }
      continue;
    }
    // Gone from the server or changed: the item it restored goes, the file is fetched again.
    fs::path item;
    bool isFile = true;
    if (FolderSyncEntryItem(entries, VString(name.c_str()), localFolder, reserved, item, isFile)) fs::remove_all(item, ec);
    if (it == files.end()) fs::remove(file, ec);
  }
  if (err == VE_OK && !wanted.empty()) err = FolderSyncDownloadSet(database, connection, cacheKind, cache, files, wanted, run);
  if (err == VE_OK) {
    std::unique_ptr<VClientServerCache> description(OpenClientServerCache(cache.string()));
    FolderCacheEntries fresh;
    std::vector<VXmlCSCacheDirectoryNode> emptyFolders;
    if (description) description->ReadEntries(fresh, &emptyFolders);
    for (const VXmlCSCacheDirectoryNode& node : emptyFolders) node.CreateFolder(localFolder.string());
    for (size_t i = 0; i < fresh.size(); ++i) {
      // An item the server could not pack, or one that names a place outside the folder.
      if (fresh.archiveNames[i].IsEmpty() || !IsSafeServerName(fresh.archiveNames[i]) ||
          !IsAllowedServerItem(fresh.names[i], reserved)) {
        run.refused.push_back(fresh.names[i].ToUTF8());
        err = kFolderSyncLocalFailure;
      }
    }
    for (const std::string& name : wanted) {
      if (err != VE_OK) break;
      if (fs::path(name).extension() != ".qzarchive") continue;
      if (!ExpandServerArchive((cache / name).string(), localFolder.string(), reserved, run)) {
        err = kFolderSyncLocalFailure;
        break;
      }
      run.expanded.push_back(name);
    }
  }
  if (outRun) *outRun = run;
  return err;
}

}  // namespace
