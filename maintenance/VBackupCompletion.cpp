#include "maintenance/VBackupCompletion.h"

#include <filesystem>

#include "database/VQzDatabase.h"
#include "maintenance/VBackupSettings.h"
#include "platform/fundus/VValueBag.h"
#include "platform/tagwork/VPreferences.h"
#include "resources/CPseudoResManager.h"

using namespace nexa;
namespace fs = std::filesystem;

namespace {

constexpr OsType kResType_LastBackupPath = MakeOsType('L', 'B', 'K', 'P');
constexpr OsType kResType_BackupSettingsPath = MakeOsType('B', 'X', 'P', 'P');
constexpr const char* kCompletionGroup = "internal_prefs_qz/backup";
constexpr const char* kCompletion = "completion";

VError WritePath(CPseudoResManager* resources, OsType type, const std::string& path) {
  if (!resources) return VE_INVALID_PARAMETER;
  std::vector<uBYTE> bytes = MakeStoredPath(path);
  return resources->WriteResource(type, 1, bytes.data(), bytes.size()) == 0 ? VE_OK : VE_FILE_CANNOT_WRITE;
}

VError ReadPath(CPseudoResManager* resources, OsType type, std::string& out) {
  out.clear();
  std::vector<uBYTE> bytes;
  if (!resources || !resources->GetResource(type, 1, bytes)) return VE_FILE_NOT_FOUND;
  // A length beyond the bytes held is a damaged resource, not a shorter path.
  if (bytes.empty() || size_t(bytes[0]) + 1 > bytes.size()) return VE_STREAM_BAD_DATA;
  out.assign(reinterpret_cast<const char*>(bytes.data() + 1), bytes[0]);
  return VE_OK;
}

std::string Attribute(const VValueBag& bag, const char* name) {
  VString text;
  bag.GetString(VString(name), text);
  return text.ToUTF8();
}

}  // namespace

std::vector<uBYTE> MakeStoredPath(const std::string& path) {
  size_t length = std::min<size_t>(path.size(), 255);
  while (length > 0 && length < path.size() && (uBYTE(path[length]) & 0xC0) == 0x80) --length;
  std::vector<uBYTE> bytes(1 + length);
  bytes[0] = uBYTE(length);
  std::copy(path.begin(), path.begin() + std::ptrdiff_t(length), bytes.begin() + 1);
  return bytes;
}

VError SetStoredLastBackupPath(CPseudoResManager* resources, const std::string& path) {
  return WritePath(resources, kResType_LastBackupPath, path);
}
VError GetStoredLastBackupPath(CPseudoResManager* resources, std::string& outPath) {
  return ReadPath(resources, kResType_LastBackupPath, outPath);
}
VError SetStoredSettingsPath(CPseudoResManager* resources, const std::string& path) {
  return WritePath(resources, kResType_BackupSettingsPath, path);
}
VError GetStoredSettingsPath(CPseudoResManager* resources, std::string& outPath) {
  return ReadPath(resources, kResType_BackupSettingsPath, outPath);
}

VError SetStoredLastBackupPath(VQzDatabase& database, const std::string& path) {
  return database.IsRemote() ? VE_OK : SetStoredLastBackupPath(database.GetPseudoResourceManager(), path);
}
VError SetStoredSettingsPath(VQzDatabase& database, const std::string& path) {
  return database.IsRemote() ? VE_OK : SetStoredSettingsPath(database.GetPseudoResourceManager(), path);
}

void RecordBackupCompletion(VPreferences& preferences, const std::string& archive, const std::string& structure,
                            const std::string& data, sLONG keepCount) {
  VValueBag* group = preferences.GetSettings()->GetElementByPath(VString(kCompletionGroup), true);
  VValueBag* entry = group->AddElement(VString(kCompletion));
  entry->SetString(VString("backup_path"), VString(archive.c_str()));
  entry->SetString(VString("structure_path"), VString(structure.c_str()));
  entry->SetString(VString("data_path"), VString(data.c_str()));
  const VIndex count = group->GetElementsCount(VString(kCompletion));
  if (keepCount <= 0 || count <= keepCount) return;
  std::vector<VIndex> same;  // the completions of this data file, oldest first
  for (VIndex i = 1; i <= count; ++i) {
    const VValueBag* e = group->GetElement(VString(kCompletion), i);
    if (Attribute(*e, "structure_path") == structure && Attribute(*e, "data_path") == data) same.push_back(i);
  }
  if (same.size() <= size_t(keepCount)) return;
  // From the last to remove back to the first: the indexes before it stay valid.
  for (size_t n = same.size() - size_t(keepCount); n-- > 0;) group->RemoveElement(VString(kCompletion), same[n]);
}

void GetBackupCompletions(const VPreferences& preferences, std::vector<std::string>& outArchives,
                          std::vector<std::string>& outStructures, std::vector<std::string>& outData) {
  outArchives.clear();
  outStructures.clear();
  outData.clear();
  const VValueBag* group = preferences.GetSettings()->GetElementByPath(VString(kCompletionGroup));
  if (!group) return;
  for (VIndex i = 1; i <= group->GetElementsCount(VString(kCompletion)); ++i) {
    const VValueBag* e = group->GetElement(VString(kCompletion), i);
    outArchives.push_back(Attribute(*e, "backup_path"));
    outStructures.push_back(Attribute(*e, "structure_path"));
    outData.push_back(Attribute(*e, "data_path"));
  }
}

VError GetLastBackupPath(CPseudoResManager* resources, const std::string& dataPath, std::string& outPath) {
  std::error_code ec;
  if (GetStoredLastBackupPath(resources, outPath) == VE_OK && !outPath.empty() && fs::is_regular_file(outPath, ec))
    return VE_OK;
  outPath.clear();
  std::string settingsPath;
  if (GetStoredSettingsPath(resources, settingsPath) != VE_OK || settingsPath.empty()) return VE_STREAM_CANNOT_OPEN;
  VBackupSettings settings;
  if (LoadBackupSettingsFile(settingsPath, fs::path(settingsPath).parent_path().string(), dataPath, settings) != VE_OK)
    return VE_STREAM_CANNOT_OPEN;
  outPath = settings.lastBackupPath;
  return VE_OK;
}

VError GetLastBackupPath(VQzDatabase& database, std::string& outPath) {
  outPath.clear();
  if (database.IsRemote()) return VE_STREAM_CANNOT_OPEN;
  return GetLastBackupPath(database.GetPseudoResourceManager(), database.GetDataFile().ToUTF8(), outPath);
}
