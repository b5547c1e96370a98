#pragma once
// The server's cache of a synchronised folder (Plugins, Components, the extras, Resources): in its
// "Cache" sub-folder one ".qzarchive" folder archive per top-level item, and "Cache.xml"
// ("CacheFiles", version 11) naming for each archive its item, its kind and the contents stamp it
// was built from, and the folder's empty sub-folders. A client mirrors the cache folder and expands
// the archives that changed.
#include <string>
#include <vector>

#include "platform/fundus/VTime.h"
#include "resources/VXmlPrefs.h"

// The cache kind of a synchronised folder kind (20 and 21 give 21, 22 and 23 give 23, 24/25 25,
// 30/31 31, 32/33 33, 40/41 41); -1 for a kind synchronised file by file.
nexa::sLONG GetCacheFolderKind(nexa::sLONG kind);

// One archive of the description.
class VXmlCSCacheNode : public VXmlComplexNode {
 public:
  VXmlCSCacheNode() : VXmlComplexNode(nexa::VString("File"), 4) {}
  VXmlComplexNode* NewInstance() const override { return new VXmlCSCacheNode(); }
  bool GetItemName(nexa::sLONG index, nexa::VString& outName) const override;
  void GetItemValue(nexa::sLONG index, nexa::VString& outValue) const override;
  void SetItemValue(nexa::sLONG index, const nexa::VString& value) override;

  nexa::VString fArchiveName, fName, fType, fContents;
};

// One empty folder: its path from the synchronised folder ("/Images/Empty/") and its times.
class VXmlCSCacheDirectoryNode : public VXmlComplexNode {
 public:
  VXmlCSCacheDirectoryNode() : VXmlComplexNode(nexa::VString("Folder"), 3) {}
  // The folder of the synchronised folder, with its times.
  VXmlCSCacheDirectoryNode(const std::string& syncFolder, const std::string& folder);
  VXmlComplexNode* NewInstance() const override { return new VXmlCSCacheDirectoryNode(); }
  bool GetItemName(nexa::sLONG index, nexa::VString& outName) const override;
  void GetItemValue(nexa::sLONG index, nexa::VString& outValue) const override;
  void SetItemValue(nexa::sLONG index, const nexa::VString& value) override;
  // Made with its parents under the synchronised folder, with the stored times. A path that would
  // leave the folder (a "..", a NUL) makes nothing and answers false.
  bool CreateFolder(const std::string& syncFolder) const;

  nexa::VString fPath;
  nexa::VTime fCreation, fModification;
};

// The four lists of a description, one entry an archive.
struct FolderCacheEntries {
  std::vector<nexa::VString> archiveNames, names, types, contents;
  size_t size() const { return archiveNames.size(); }
  void Append(const nexa::VString& archive, const nexa::VString& name, const nexa::VString& type,
              const nexa::VString& stamp);
  void Erase(size_t index);
  // The index of a name (exact), -1 when it is not listed.
  long Find(const std::vector<nexa::VString>& list, const nexa::VString& value) const;
};

class VClientServerCache : public VXmlPrefsFile {
 public:
  explicit VClientServerCache(const nexa::VFilePath& file);
  void ReadEntries(FolderCacheEntries& out, std::vector<VXmlCSCacheDirectoryNode>* outFolders);
  void WriteEntries(const FolderCacheEntries& entries, const std::vector<VXmlCSCacheDirectoryNode>& folders);
};

// "Cache.xml" of a cache folder: null when the folder is not there, when the file does not parse
// or when it is of another version (the file is then deleted); an empty object, ready to be
// written, when there is no file yet. The caller owns it.
VClientServerCache* OpenClientServerCache(const std::string& cacheFolder);

// The archive name of an item: its last component without extension, leading dots and control
// characters, then "_N" from 1 while the name is in either list, then ".qzarchive".
void MakeFolderArchiveName(const std::vector<nexa::VString>& oldNames, nexa::VString& outName,
                           const std::vector<nexa::VString>& newNames, const std::string& itemPath);

// Contents stamps: a file's modification time, creation time and size; a folder's sums of the
// times of itself, its files and sub-folders and of their sizes and names' hashes (deep: at
// every depth). Their parts are separated by "|", so that two different stamps never read alike.
void ComputeFileContentsStamp(const std::string& itemPath, nexa::VString& out);
void ComputeFolderContentsStamp(const std::string& folderPath, nexa::VString& out, bool deep);

// The empty sub-folders (at any depth, hidden ones left out) of a synchronised folder.
void CollectEmptyFolders(const std::string& syncFolder, const std::string& folder,
                         std::vector<VXmlCSCacheDirectoryNode>& out);

// What one build did.
struct FolderCacheBuild {
  nexa::sLONG compressed = 0;  // archives written
  nexa::sLONG kept = 0;        // archives still current
  nexa::sLONG removed = 0;     // archives of items that are gone, and stray files
  nexa::sLONG failed = 0;      // items that could not be packed
};

// Brings the cache folder of a synchronised folder up to date (the folder's "Cache" unless
// given): stale archives deleted, changed and new items packed, the description rewritten (kept as
// it was after an error). Empty folders are recorded, and folder stamps deep, when asked.
// progress (done, total) may be null. Always true, as the server's callers expect.
bool BuildFolderCache(const std::string& syncFolder, const std::string& cacheFolder, bool withEmptyFolders,
                      FolderCacheBuild* outBuild = nullptr);

class VQzDatabase;
// The server's build of a cache kind's cache for the served database, under the database's cache
// lock: the application-level caches (23, 31) and the structure's Components (33) once a run, the
// others at every list; false for the Resources cache (41) while another build holds the lock.
bool EnsureFolderCache(VQzDatabase* database, nexa::sLONG cacheKind);
