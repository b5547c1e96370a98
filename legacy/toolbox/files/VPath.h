#pragma once
// A file or folder of the local file system. The path is held as UTF-16 text with '/'
// separators; a folder's path ends with '/'. Relative paths are taken from the toolbox's own
// current folder, never the process's: other threads and processes of the program run beside
// the legacy code and must not see it change.
#include <string>

#include "legacy/toolbox/files/VFileError.h"
#include "legacy/toolbox/strings/VUniString.h"

namespace oldbox {

class VArrayString;
class VDate;
class VHour;
class VFolder;

// The codes every file, folder and iterator operation answers.
enum EFileError : sLONG {
  kFileOK = 0,
  kFileOtherError = -1,
  kFileBadMode = -2,
  kFileNoMemory = 100,
  kFileEndOfFile = 200,
  kFileNotOpen = 201,
  kFileAlreadyOpen = 202,
  kFileDiskFull = 203,
  kFileNotFound = 208,
  kFileCannotCreateFolder = 209,
  kFileCannotDelete = 210,
  kFileCannotOpen = 211,
  kFileCannotClose = 212,
  kFileNotOpenForWriting = 213,
  kFileHookRefused = 215,
  kFileFolderNotEmpty = 216,
  kFileAlreadyExists = 217,
  kFileBadName = 219,
  kFileNoFolderId = 401,
};

// What a path knows of its item: 0 not yet asked, 1 missing, 2 of the other kind, 3 there; a
// file 4 to 7 while open (read, write, read and write, shared read and write).
enum EPathState : sLONG {
  kPathUnknown = 0,
  kPathMissing = 1,
  kPathOtherKind = 2,
  kPathExists = 3,
  kPathOpenRead = 4,
  kPathOpenWrite = 5,
  kPathOpenReadWrite = 6,
  kPathOpenShared = 7,
};

// UTF-8 forms of legacy texts, for the system calls.
std::string PathTextToUtf8(const VString& text);
void Utf8ToPathText(const std::string& utf8, VString& out);
VText Utf8ToPathText(const std::string& utf8);
// The toolbox's current folder (absolute, ending with '/'); starts as the process's.
std::string GetToolboxCurrentFolder();
void SetToolboxCurrentFolder(const std::string& absoluteFolder);
// A relative path made absolute against the toolbox's current folder.
std::string ResolveToolboxPath(const std::string& path);

class VPath : public VObject {
 public:
  VPath() = default;
  VPath(const VPath& other);
  VPath(const char* text, sLONG charSet);
  VPath(const uBYTE* pstring, sLONG charSet);
  explicit VPath(const UniChar* text);
  explicit VPath(const VString& text);
  VPath(const VPath& folder, const VString& name);
  VPath& operator=(const VPath&) = delete;
  ~VPath() override;

  // The state is a cache: only state 0 asks the file system.
  virtual bool Exists();
  virtual bool ExistsAsOtherKind();
  virtual void GetName(VString& out) const;
  virtual void GetFullPath(VString& out) const = 0;
  // A new folder the caller owns, or null.
  virtual VFolder* GetParentFolder() const { return nullptr; }
  virtual bool IsFolder() const = 0;
  virtual bool KeepsExtension() const { return false; }
  // Opens the item to every user: 0, or -1 when the system refused.
  virtual sLONG GrantEveryoneFullAccess();
  virtual bool CanWrite();

  const VText& GetPath() const { return fPath; }
  sLONG GetState();
  void ResetState() { fState = kPathUnknown; }
  void SplitExtension();
  void GetPathWithExtension(VString& out) const;
  void GetPathWithExtensionAnsi(char* buffer, sLONG capacity, sLONG charSet) const;
  void GetPathWithExtensionUni(UniChar* buffer, sLONG capacity) const;
  // The path with extension in UTF-8, made absolute against the toolbox's current folder.
  std::string GetNativePath() const;
  void GetExtension(VString& out) const;
  void GetNameWithExtension(VString& out) const;
  // In Greenwich time; zeros when the item cannot be asked.
  void GetModificationDateTime(VDate& date, VHour& time) const;
  void GetCreationDateTime(VDate& date, VHour& time) const;
  void GetLastAccessDateTime(VDate& date, VHour& time) const;
  // There is no shell to show an item in: false.
  bool RevealInShell(bool descend);

  // The text before the last separator that precedes the last character (kind 1 ':', any
  // other '/'); the whole path when there is none or it is the first character.
  static void ExtractParentPath(const VString& path, VString& out, sLONG separatorKind);
  // The text before the last '/', empty without one.
  static void ExtractFolderPart(const VString& path, VString& out);

  // A new list of the full paths of the files below this folder (or the given path), the
  // caller owns it.
  VArrayString* ListFilePaths(bool recursive, const VString* path);
  void ListFiles(sLONG flags, bool recursive, VArrayString& fullPaths, VArrayString& builtPaths);

 protected:
  void SetPathText(const VString& text) { fPath.AssignValue(text); }
  void SetPathUtf8(const std::string& utf8);
  std::string GetPathUtf8() const { return PathTextToUtf8(fPath); }
  // Kind 1 modification, 2 creation (the status change here), 3 last access.
  void GetItemDateTime(sLONG kind, VDate& date, VHour& time) const;

  sLONG fState = kPathUnknown;
  VText fPath;
  VText* fExtension = nullptr;
};

}  // namespace oldbox
