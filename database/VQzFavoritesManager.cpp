#include "database/VQzFavoritesManager.h"

#include <fstream>
#include <sstream>

#include "database/VDatabaseStartupParameters.h"
#include "platform/fundus/VValueBag.h"
#include "runtime/StandardFolder.h"

using namespace nexa;
namespace fs = std::filesystem;

namespace {

const char* const kRoot = "database_shortcut";
const char* const kExtension = ".QzLink";
const char* const kPackageSuffix = ".qzbase";

bool ReadBag(const fs::path& file, VValueBag& bag) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  std::stringstream text;
  text << in.rdbuf();
  const std::string bytes = text.str();
  VString root;
  return bag.LoadFromXMLBytes(bytes.data(), VSize(bytes.size()), &root) == VE_OK && root.EqualToString(VString(kRoot));
}

bool IsShortcut(const fs::directory_entry& entry) {
  std::error_code error;
  return entry.is_regular_file(error) && entry.path().extension() == kExtension;
}

}  // namespace

VQzFavoritesManager::VQzFavoritesManager(fs::path localFolder, fs::path remoteFolder) {
  fFolders[kLocal] = std::move(localFolder);
  fFolders[kRemote] = std::move(remoteFolder);
}

fs::path VQzFavoritesManager::Folder(EList list) const {
  if (!fFolders[list].empty()) return fFolders[list];
  return GetStandardFolder(list == kLocal ? 14 : 13, true, nullptr);
}

void VQzFavoritesManager::Refresh() {
  for (EList list : {kLocal, kRemote}) {
    if (!fEnabled[list]) continue;
    fLists[list].clear();
    ScanFolder(list);
    Prune(list);
  }
}

void VQzFavoritesManager::ScanFolder(EList list) {
  const fs::path folder = Folder(list);
  std::error_code error;
  if (folder.empty() || !fs::is_directory(folder, error)) return;
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(folder, error))
    if (IsShortcut(entry)) files.push_back(entry.path());
  for (const fs::path& file : files) {
    auto bag = VRefPtr<VValueBag>::Adopt(new VValueBag);
    if (!ReadBag(file, *bag)) {
      fs::remove(file, error);  // a broken shortcut goes
      continue;
    }
    VDatabaseStartupParameters parameters;
    parameters.ReadFromBag(*bag);
    const auto time = fs::last_write_time(file, error);
    Entry entry{VString(), file};
    if (list == kLocal) {
      const fs::path structure(parameters.fStructureFile.ToUTF8());
      if (structure.empty() || !fs::exists(structure, error)) {
        fs::remove(file, error);  // its database moved away
        continue;
      }
      const std::string parent = structure.parent_path().filename().string();
      const std::string suffix(kPackageSuffix);
      if (parent.size() > suffix.size() && parent.compare(parent.size() - suffix.size(), suffix.size(), suffix) == 0)
        entry.name = VString(parent.substr(0, parent.size() - suffix.size()).c_str());
      else
        entry.name = VString(structure.filename().string().c_str());
    } else {
      entry.name = VString((file.stem().string() + " - " + parameters.GetServerPath().ToUTF8()).c_str());
    }
    fLists[list].emplace(time, std::move(entry));
  }
}

void VQzFavoritesManager::Prune(EList list) {
  auto& entries = fLists[list];
  std::error_code error;
  while (sLONG(entries.size()) > fMaximum) {
    auto oldest = std::prev(entries.end());
    fs::remove(oldest->second.shortcut, error);
    entries.erase(oldest);
  }
}

void VQzFavoritesManager::GetNames(EList list, std::vector<VString>& out) const {
  out.clear();
  for (const auto& [time, entry] : fLists[list]) out.push_back(entry.name);
}

bool VQzFavoritesManager::GetShortcutPath(EList list, sLONG index, fs::path& out) const {
  out.clear();
  if (index < 1 || index > sLONG(fLists[list].size())) return false;
  out = std::next(fLists[list].begin(), index - 1)->second.shortcut;
  return true;
}

void VQzFavoritesManager::ClearFolder(const fs::path& folder) {
  std::error_code error;
  if (folder.empty() || !fs::is_directory(folder, error)) return;
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(folder, error))
    if (IsShortcut(entry)) files.push_back(entry.path());
  for (const fs::path& file : files) fs::remove(file, error);
}

bool SaveDatabaseShortcut(const VDatabaseStartupParameters& parameters, const fs::path& given) {
  VString serverName;
  parameters.GetServerDatabaseName(serverName);
  const bool local = serverName.IsEmpty();
  const fs::path folder = !given.empty() ? given : GetStandardFolder(local ? 14 : 13, true, nullptr);
  std::error_code error;
  if (folder.empty() || !fs::is_directory(folder, error)) return false;
  fs::path name = local ? fs::path(parameters.fStructureFile.ToUTF8()).filename() : fs::path(serverName.ToUTF8());
  if (name.empty()) return false;
  name.replace_extension(kExtension);
  auto bag = VRefPtr<VValueBag>::Adopt(new VValueBag);
  parameters.WriteToBag(*bag);
  VString user, password, digest;
  parameters.GetCredentials(user, password, digest);
  // The entry is there, always empty: the password itself never leaves the program.
  if (!user.IsEmpty()) bag->SetString(VString("password"), VString());
  VString xml;
  if (bag->DumpXML(xml, VString(kRoot), true) != VE_OK) return false;
  // A crash leaves the old shortcut or the new one.
  const fs::path target = folder / name;
  const fs::path temporary = target.string() + ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    const std::string bytes = xml.ToUTF8();
    if (!out || !out.write(bytes.data(), std::streamsize(bytes.size()))) return false;
  }
  fs::rename(temporary, target, error);
  return !error;
}

bool ReadShortcutLogin(const fs::path& shortcut, VString& user, VString& password, VString& digest) {
  auto bag = VRefPtr<VValueBag>::Adopt(new VValueBag);
  if (!ReadBag(shortcut, *bag)) return false;
  user.Clear();
  password.Clear();
  digest.Clear();
  bag->GetString(VString("user_name"), user);
  bag->GetString(VString("password"), password);
  bag->GetString(VString("md5_password"), digest);
  return !user.IsEmpty() || !digest.IsEmpty();
}

bool ReadShortcutServerTargets(std::vector<std::pair<VString, VString>>& outTargets, const fs::path& given) {
  const fs::path folder = !given.empty() ? given : GetStandardFolder(13, false, nullptr);
  std::error_code error;
  if (folder.empty() || !fs::is_directory(folder, error)) return false;
  std::map<std::string, std::pair<VString, VString>> byName;
  for (const auto& entry : fs::directory_iterator(folder, error)) {
    auto bag = VRefPtr<VValueBag>::Adopt(new VValueBag);
    if (!IsShortcut(entry) || !ReadBag(entry.path(), *bag)) continue;
    VString name, path;
    bag->GetString("server_database_name", name);
    bag->GetString("server_path", path);
    byName.emplace(name.ToUTF8(), std::make_pair(name, path));
  }
  outTargets.clear();
  for (auto& [key, target] : byName) outTargets.push_back(std::move(target));
  return true;
}
