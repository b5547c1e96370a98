#include "database/VDatabaseStartupParameters.h"

#include <cctype>
#include <cstdio>

#include "platform/storex/DBQzSQLite.h"

using namespace nexa;

VDatabaseStartupParameters::VDatabaseStartupParameters(const VDatabaseStartupParameters& o)
    : VRefCountable(),
      fStructureOpeningMode(o.fStructureOpeningMode),
      fOpenLoginDialog(o.fOpenLoginDialog),
      fClearCacheFolder(o.fClearCacheFolder),
      fStructureFile(o.fStructureFile),
      fCreateStructureFile(o.fCreateStructureFile),
      fDataFile(o.fDataFile),
      fCreateDataFile(o.fCreateDataFile),
      fSkipOnStartupMethod(o.fSkipOnStartupMethod),
      fStructureConversionMode(o.fStructureConversionMode),
      fDataConversionMode(o.fDataConversionMode),
      fValue1(o.fValue1),
      fValue2(o.fValue2),
      fDataOpeningMode(o.fDataOpeningMode),
      fOpenTools(o.fOpenTools),
      fAllowNewerData(o.fAllowNewerData),
      fOpenPrimaryKeyAssistant(o.fOpenPrimaryKeyAssistant),
      fDefinitionImportFile(o.fDefinitionImportFile),
      fResourcesImportFile(o.fResourcesImportFile),
      fFilePath(o.fFilePath),
      fText(o.fText),
      fStructureVersion(o.fStructureVersion),
      fUserName(o.fUserName),
      fPassword(o.fPassword),
      fPasswordDigest(o.fPasswordDigest),
      fExtraBag(o.fExtraBag ? VRefPtr<VValueBag>::Adopt(new VValueBag(*o.fExtraBag)) : nullptr),
      fServerDatabaseName(o.fServerDatabaseName),
      fServerPath(o.fServerPath),
      fCacheFolderName(o.fCacheFolderName),
      fServerAddress(o.fServerAddress),
      fLegacyDataFiles(o.fLegacyDataFiles),
      fAttachedObject(o.fAttachedObject) {}

VValueBag* VDatabaseStartupParameters::GetExtraBag() {
  if (!fExtraBag) fExtraBag = VRefPtr<VValueBag>::Adopt(new VValueBag);
  return fExtraBag.Get();
}

void VDatabaseStartupParameters::SetServer(const VString& name, const VString& path, VRefCountable* address) {
  if (address != fServerAddress.Get()) fServerAddress = VRefPtr<VRefCountable>::Adopt(address);
  fServerDatabaseName = name;
  fServerPath = path;
}

void VDatabaseStartupParameters::SetCredentials(const VString& user, const VString& password, const VString& digest) {
  fUserName = user;
  fPassword = password;
  fPasswordDigest = digest;
}

void VDatabaseStartupParameters::GetCredentials(VString& user, VString& password, VString& digest) const {
  user = fUserName;
  password = fPassword;
  digest = fPasswordDigest;
}

bool VDatabaseStartupParameters::SetCredentialsFromBag(const VValueBag& bag) {
  VString user, password, digest;
  bag.GetString("user_name", user);
  bag.GetString("md5_password", digest);
  if (user.IsEmpty() && digest.IsEmpty()) return false;
  bag.GetString("password", password);
  SetCredentials(user, password, digest);
  return true;
}

VRefPtr<VDatabaseStartupParameters> VDatabaseStartupParameters::CopyForRestart() const {
  if (fServerDatabaseName.IsEmpty() && fStructureFile.IsEmpty()) return nullptr;
  VRefPtr<VDatabaseStartupParameters> copy = VRefPtr<VDatabaseStartupParameters>::Adopt(new VDatabaseStartupParameters);
  if (fServerDatabaseName.IsEmpty()) {
    copy->fStructureFile = fStructureFile;
    copy->fDataFile = fDataFile;
    copy->fStructureOpeningMode = fStructureOpeningMode;
  } else {
    copy->fServerDatabaseName = fServerDatabaseName;
    copy->fServerPath = fServerPath;
    copy->fServerAddress = fServerAddress;
    copy->fCacheFolderName = fCacheFolderName;
  }
  copy->SetCredentials(fUserName, fPassword, fPasswordDigest);
  return copy;
}

void VDatabaseStartupParameters::Reset() {
  VDatabaseStartupParameters defaults;
  fUserName.Clear();
  fPassword.Clear();
  fPasswordDigest.Clear();
  fServerDatabaseName.Clear();
  fServerPath.Clear();
  fServerAddress = nullptr;
  fExtraBag = nullptr;
  fStructureFile.Clear();
  fDataFile.Clear();
  fDefinitionImportFile.Clear();
  fResourcesImportFile.Clear();
  fStructureOpeningMode = defaults.fStructureOpeningMode;
  fOpenLoginDialog = defaults.fOpenLoginDialog;
  fClearCacheFolder = defaults.fClearCacheFolder;
  fCreateStructureFile = defaults.fCreateStructureFile;
  fCreateDataFile = defaults.fCreateDataFile;
  fSkipOnStartupMethod = defaults.fSkipOnStartupMethod;
  fStructureConversionMode = defaults.fStructureConversionMode;
  fDataConversionMode = defaults.fDataConversionMode;
  fDataOpeningMode = defaults.fDataOpeningMode;
  fOpenTools = defaults.fOpenTools;
  fAllowNewerData = defaults.fAllowNewerData;
  fOpenPrimaryKeyAssistant = defaults.fOpenPrimaryKeyAssistant;
}

void VDatabaseStartupParameters::ReadFromBag(const VValueBag& bag) {
  Reset();
  bool remote = false;
  bag.GetBool("is_remote", remote);
  bag.GetString("user_name", fUserName);
  bag.GetString("password", fPassword);
  bag.GetString("md5_password", fPasswordDigest);
  bag.GetLong("structure_opening_mode", fStructureOpeningMode);
  if (remote) {
    bag.GetString("server_database_name", fServerDatabaseName);
    bag.GetString("server_path", fServerPath);
    bag.GetBool("open_login_dialog", fOpenLoginDialog);
    bag.GetBool("clear_cache_folder", fClearCacheFolder);
    bag.GetString("cache_folder_name", fCacheFolderName);
    return;
  }
  auto readFile = [&](const char* key, VString& path) {
    VString url;
    if (bag.GetString(key, url) && !url.IsEmpty()) path = URLToFilePath(url);
  };
  bag.GetLong("data_opening_mode", fDataOpeningMode);
  bag.GetBool("create_structure_file", fCreateStructureFile);
  bag.GetBool("open_tools", fOpenTools);
  readFile("structure_file", fStructureFile);
  bag.GetBool("create_data_file", fCreateDataFile);
  readFile("data_file", fDataFile);
  bag.GetBool("skip_onstartup_method", fSkipOnStartupMethod);
  bag.GetLong("structure_conversion_mode", fStructureConversionMode);
  bag.GetLong("data_conversion_mode", fDataConversionMode);
  readFile("definition_import_file", fDefinitionImportFile);
  readFile("resources_import_file", fResourcesImportFile);
  bag.GetBool("allowed_to_open_one_version_more_recent_data", fAllowNewerData);
  bag.GetBool("open_primary_key_assistant", fOpenPrimaryKeyAssistant);
}

void VDatabaseStartupParameters::WriteToBag(VValueBag& bag) const {
  bool remote = !fServerDatabaseName.IsEmpty();
  if (remote) bag.SetBool("is_remote", true);
  // The clear password is never written.
  if (!fUserName.IsEmpty()) {
    bag.SetString("user_name", fUserName);
    if (!fPasswordDigest.IsEmpty()) bag.SetString("md5_password", fPasswordDigest);
  }
  if (fStructureOpeningMode != 0) bag.SetLong("structure_opening_mode", fStructureOpeningMode);
  if (remote) {
    if (!fServerDatabaseName.IsEmpty()) bag.SetString("server_database_name", fServerDatabaseName);
    if (!fServerPath.IsEmpty()) bag.SetString("server_path", fServerPath);
    if (!fCacheFolderName.IsEmpty()) bag.SetString("cache_folder_name", fCacheFolderName);
    if (fOpenLoginDialog) bag.SetBool("open_login_dialog", true);
    if (fClearCacheFolder) bag.SetBool("clear_cache_folder", true);
  }
  if (fStructureFile.IsEmpty()) return;
  if (fDataOpeningMode != 1) bag.SetLong("data_opening_mode", fDataOpeningMode);
  if (fCreateStructureFile) bag.SetBool("create_structure_file", true);
  if (fOpenTools) bag.SetBool("open_tools", true);
  bag.SetString("structure_file", FilePathToURL(fStructureFile));
  if (fCreateDataFile) bag.SetBool("create_data_file", true);
  if (!fDataFile.IsEmpty()) bag.SetString("data_file", FilePathToURL(fDataFile));
  if (fSkipOnStartupMethod) bag.SetBool("skip_onstartup_method", true);
  bag.SetLong("structure_conversion_mode", fStructureConversionMode);
  bag.SetLong("data_conversion_mode", fDataConversionMode);
  if (!fDefinitionImportFile.IsEmpty()) bag.SetString("definition_import_file", FilePathToURL(fDefinitionImportFile));
  if (!fResourcesImportFile.IsEmpty()) bag.SetString("resources_import_file", FilePathToURL(fResourcesImportFile));
  if (fAllowNewerData) bag.SetBool("allowed_to_open_one_version_more_recent_data", true);
  if (fOpenPrimaryKeyAssistant) bag.SetBool("open_primary_key_assistant", true);
}

VString FilePathToURL(const VString& path) { return VString(FileURLOf(path.ToUTF8()).c_str()); }

VString URLToFilePath(const VString& url) {
  std::string text = url.ToUTF8();
  const std::string prefix = "file://";
  if (text.compare(0, prefix.size(), prefix) != 0) return VString();
  std::string path;
  for (size_t i = prefix.size(); i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && std::isxdigit(uBYTE(text[i + 1])) && std::isxdigit(uBYTE(text[i + 2]))) {
      char c = char(std::stoi(text.substr(i + 1, 2), nullptr, 16));
      if (c == 0) return VString();  // no path holds a zero byte
      path += c;
      i += 2;
    } else {
      path += text[i];
    }
  }
  if (path.empty() || path[0] != '/') return VString();
  return VString(std::string_view(path));
}
