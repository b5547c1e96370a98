#pragma once
#include <vector>

#include "platform/fundus/VString.h"
#include "platform/fundus/VValueBag.h"

// Which database to open and how: a local structure and data file with their creation,
// conversion and opening options, or a database of a server, and the user's credentials.
// Travels between runs as a bag. Files are kept as paths and written as file URLs.
class VDatabaseStartupParameters : public nexa::VRefCountable {
 public:
  VDatabaseStartupParameters() = default;
  VDatabaseStartupParameters(const VDatabaseStartupParameters& other);
  VDatabaseStartupParameters& operator=(const VDatabaseStartupParameters&) = delete;

  nexa::VValueBag* GetExtraBag();  // made empty on first request

  void GetServerDatabaseName(nexa::VString& out) const { out = fServerDatabaseName; }
  bool IsRemote() const { return !fServerDatabaseName.IsEmpty(); }
  void SetCacheFolderName(const nexa::VString& name) { fCacheFolderName = name; }
  const nexa::VString& GetCacheFolderName() const { return fCacheFolderName; }
  const nexa::VString& GetServerPath() const { return fServerPath; }
  // The address is kept as given (its reference passes to the parameters).
  void SetServer(const nexa::VString& name, const nexa::VString& path, nexa::VRefCountable* address);
  nexa::VRefCountable* GetServerAddress() const { return fServerAddress.Get(); }

  void SetCredentials(const nexa::VString& user, const nexa::VString& password, const nexa::VString& digest);
  void GetCredentials(nexa::VString& user, nexa::VString& password, nexa::VString& digest) const;
  // "user_name" and "md5_password" (and "password"); false, nothing changed, when both are empty.
  bool SetCredentialsFromBag(const nexa::VValueBag& bag);

  nexa::VRefPtr<nexa::VRefCountable> RetainAttachedObject() const { return fAttachedObject; }
  void SetAttachedObject(nexa::VRefCountable* object) { fAttachedObject.Set(object); }

  // What a restart needs: the files (or the server) and the credentials; null when there is
  // neither a server database name nor a structure file.
  nexa::VRefPtr<VDatabaseStartupParameters> CopyForRestart() const;

  void CopyLegacyDataFiles(std::vector<nexa::VString>& out) const { out = fLegacyDataFiles; }
  void SetLegacyDataFiles(const std::vector<nexa::VString>& files) { fLegacyDataFiles = files; }

  void ReadFromBag(const nexa::VValueBag& bag);
  void WriteToBag(nexa::VValueBag& bag) const;

  // Plain settings; an empty path means no file.
  nexa::sLONG fStructureOpeningMode = 0;
  bool fOpenLoginDialog = false;
  bool fClearCacheFolder = false;
  nexa::VString fStructureFile;
  bool fCreateStructureFile = false;
  nexa::VString fDataFile;
  bool fCreateDataFile = false;
  bool fSkipOnStartupMethod = false;
  nexa::sLONG fStructureConversionMode = 0;
  nexa::sLONG fDataConversionMode = 0;
  nexa::sLONG fValue1 = 0, fValue2 = 0;  // copied, never written to a bag
  nexa::sLONG fDataOpeningMode = 1;      // 4: restore the data file from its last backup
  bool fOpenTools = false;
  bool fAllowNewerData = false;
  bool fOpenPrimaryKeyAssistant = false;
  nexa::VString fDefinitionImportFile;
  nexa::VString fResourcesImportFile;
  nexa::VString fFilePath;
  nexa::VString fText;
  // The version the engine reports for the structure file, set when it is opened; every bit set
  // marks a structure of the previous format, converted before it opens.
  nexa::uLONG8 fStructureVersion = 0;
  bool IsPreviousFormat() const { return fStructureVersion == ~nexa::uLONG8(0); }

 private:
  void Reset();

  nexa::VString fUserName, fPassword, fPasswordDigest;
  nexa::VRefPtr<nexa::VValueBag> fExtraBag;
  nexa::VString fServerDatabaseName, fServerPath, fCacheFolderName;
  nexa::VRefPtr<nexa::VRefCountable> fServerAddress;
  std::vector<nexa::VString> fLegacyDataFiles;
  nexa::VRefPtr<nexa::VRefCountable> fAttachedObject;
};

// A file path as a file URL ("file:///..." with reserved bytes escaped) and back; an empty
// text for anything that is not a file URL.
nexa::VString FilePathToURL(const nexa::VString& path);
nexa::VString URLToFilePath(const nexa::VString& url);
