#pragma once
// The object libraries open in the process: opened from a path (an open one is brought to the
// front), created empty, found by path, identifier or window. The built-in library lies in the
// program's Resources folder and is read-only.
#include <vector>

#include "platform/fundus/VObject.h"
#include "platform/fundus/VString.h"

class VObjectLibDoc;
class VQzDialog;

class VObjectLibManager : public nexa::VObject {
 public:
  VObjectLibManager();
  ~VObjectLibManager() override;
  VObjectLibManager(const VObjectLibManager&) = delete;
  VObjectLibManager& operator=(const VObjectLibManager&) = delete;

  // 0, or -38 when no file is there.
  nexa::sWORD OpenLibrary(const nexa::VString& path, bool restricted);
  void CloseLibrary(VObjectLibDoc* document);
  VObjectLibDoc* FindLibraryByPath(const nexa::VString& path) const;
  // Outdated only for a library of the previous format ('PRQZ' 0 marked so).
  static bool IsLibraryUpToDate(const nexa::VString& path);
  static bool ConvertLibrary(const nexa::VString& path, nexa::VString& outConverted);
  // An empty structure file that opens as a library.
  static bool CreateLibraryFile(const nexa::VString& path);
  // Asks for a new package's place; 0 when nothing was asked or made.
  nexa::sWORD NewLibrary();

  const std::vector<VObjectLibDoc*>& GetLibraries() const { return fLibraries; }

 private:
  std::vector<VObjectLibDoc*> fLibraries;  // retained
};

// One manager per process, from the host database's opening to its closing.
void CreateObjectLibraryManager();
void DeleteObjectLibraryManager();
VObjectLibManager* GetObjectLibraryManager();

void CloseObjectLibrary(VObjectLibDoc* document);
VObjectLibDoc* FindObjectLibraryByUUID(const nexa::VString& uuid);
VObjectLibDoc* FindObjectLibraryByDialog(const VQzDialog* dialog);
bool IsObjectLibraryOpen(const VObjectLibDoc* document);
// The built-in library's file; empty when the program's folders cannot be had.
void GetDefaultObjectLibraryPath(nexa::VString& out);
// Whether two paths name one library file: a link, "//" or "./" make no other library.
bool IsSameLibraryPath(const nexa::VString& a, const nexa::VString& b);
// Where the built-in library is looked for (tests); empty: the program's own folders.
void SetDefaultObjectLibraryPath(const nexa::VString& path);
bool IsObjectLibraryFile(const nexa::VString& path, bool& outIsPackage);
// Opens (or brings to the front) the library of a ".QIL" file or a ".QzLibrary" package; a path
// that names none, or a library that does not open, gives alert 600/10.
bool OpenObjectLibrary(const nexa::VString& path, bool restricted);
bool CanOpenObjectLibrary(const nexa::VString& path);
void ReleaseObjectLibraryWindow(const nexa::VString& path);
void OpenDefaultObjectLibrary();
bool ChooseAndOpenObjectLibrary();
bool CreateNewObjectLibrary();

// The package and file kinds' identifiers.
extern const char* const kObjectLibraryPackageKind;
extern const char* const kObjectLibraryFileKind;
