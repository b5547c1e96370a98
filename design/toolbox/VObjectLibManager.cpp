#include "design/toolbox/VObjectLibManager.h"

#include <algorithm>
#include <filesystem>

#include "database/DatabaseFileHelpers.h"
#include "database/VQzDatabase_Library.h"
#include "design/formeditor/VFormEditorWindow.h"
#include "design/toolbox/VObjectLibDoc.h"
#include "platform/fenestra/VFileDialog.h"
#include "platform/fundus/VFileKind.h"
#include "platform/storex/CDBQzBase.h"
#include "platform/storex/CDBQzManager.h"
#include "resources/CPseudoResDBQz.h"
#include "resources/QzResourceTypes.h"
#include "runtime/QzAlerts.h"
#include "runtime/QzStringLists.h"
#include "runtime/StandardFolder.h"
#include "ui/dialogs/VQzDialog.h"

using namespace nexa;

const char* const kObjectLibraryPackageKind = "com.qz.qz.objectLibrary-package";
const char* const kObjectLibraryFileKind = "com.qz.qz.objectLibrary";

namespace {

VObjectLibManager* gManager = nullptr;
VString gDefaultPath;  // set by tests

namespace fs = std::filesystem;

fs::path LibraryPathOf(const VString& text) { return fs::path(text.ToUTF8()); }
VString LibraryPathText(const fs::path& path) { return VString(path.string().c_str()); }

bool HasExtension(const fs::path& path, const char* extension) {
  std::string ext = path.extension().string();
  std::string want = extension;
  std::transform(ext.begin(), ext.end(), ext.begin(), ::tolower);
  std::transform(want.begin(), want.end(), want.begin(), ::tolower);
  return ext == want;
}

constexpr sLONG kStringsLibrary = 600;

}  // namespace

VObjectLibManager::VObjectLibManager() {
  VFileKindManager::Get()->RegisterPrivateFileKind(VString(kObjectLibraryPackageKind), VString("Qz Object Library Package"),
                                                   {}, {VString("QzLibrary")}, {});
}

VObjectLibManager::~VObjectLibManager() {
  std::vector<VObjectLibDoc*> libraries;
  libraries.swap(fLibraries);
  for (VObjectLibDoc* document : libraries) document->Release();
}

sWORD VObjectLibManager::OpenLibrary(const VString& path, bool restricted) {
  std::error_code error;
  if (path.IsEmpty() || !fs::is_regular_file(LibraryPathOf(path), error)) return -38;
  VObjectLibDoc* document = FindLibraryByPath(path);
  const bool added = !document;
  if (added) document = new VObjectLibDoc(path, restricted);
  // A file that is there but does not open (damaged, not a structure, locked) is an error.
  if (!document->Show()) {
    if (added) document->Release();
    else CloseLibrary(document);
    return -39;
  }
  if (added) fLibraries.push_back(document);
  return 0;
}

void VObjectLibManager::CloseLibrary(VObjectLibDoc* document) {
  auto it = std::find(fLibraries.begin(), fLibraries.end(), document);
  if (it == fLibraries.end()) return;
  fLibraries.erase(it);
  document->Release();
}

VObjectLibDoc* VObjectLibManager::FindLibraryByPath(const VString& path) const {
  for (VObjectLibDoc* document : fLibraries)
    if (IsSameLibraryPath(document->GetPath(), path)) return document;
  return nullptr;
}

bool IsSameLibraryPath(const VString& a, const VString& b) {
  if (a == b) return true;
  if (a.IsEmpty() || b.IsEmpty()) return false;
  std::error_code error;
  const fs::path left = fs::weakly_canonical(LibraryPathOf(a), error);
  if (error) return false;
  const fs::path right = fs::weakly_canonical(LibraryPathOf(b), error);
  return !error && left == right;
}

bool VObjectLibManager::IsLibraryUpToDate(const VString& path) {
  VError err = VE_OK;
  VRefPtr<CDBQzBase> base = CDBQzManager::RetainManager()->OpenBase(path.ToUTF8(), false, err);
  if (!base || err != VE_OK) return true;
  auto container = VRefPtr<CPseudoResContainer>::Adopt(new CPseudoResDBQz(base.Get(), true));
  std::vector<uBYTE> mark;
  const bool found = container->GetResourceData(kResType_Parameters, 0, mark, nullptr) == 0;
  container = nullptr;
  base->Close();
  if (!found || mark.size() < 78) return true;
  // The mark is read in either byte order: the previous format was written by both platforms.
  const bool marked = uWORD(mark[10] << 8 | mark[11]) == 4444 || uWORD(mark[11] << 8 | mark[10]) == 4444;
  return !(marked && mark[4] != 20);
}

bool VObjectLibManager::ConvertLibrary(const VString&, VString& outConverted) {
  // No converter of the previous format's structure files is part of this program.
  outConverted.Clear();
  return false;
}

bool VObjectLibManager::CreateLibraryFile(const VString& path) {
  VError err = VE_OK;
  VRefPtr<CDBQzBase> base = CDBQzManager::RetainManager()->CreateBase(path.ToUTF8(), DBQzBaseOptions(), err);
  if (!base || err != VE_OK) return false;
  {
    auto container = VRefPtr<CPseudoResContainer>::Adopt(new CPseudoResDBQz(base.Get(), false));
    if (!WriteDefaultStructureResources(*container)) return false;
  }
  base->Close();
  return bool(::OpenLibrary(path, false));
}

sWORD VObjectLibManager::NewLibrary() {
  VPutFileDialog dialog;
  dialog.SetFlags(0x400000);
  dialog.SetFileTypes({"QzLibrary"});
  VString name;
  if (!LookupIndexedString(name, 163, 2)) name = VString("New Library");
  dialog.SetDefaultFileName(name);
  VFilePath chosen;
  if (!dialog.Run(chosen) || chosen.IsEmpty()) return 0;
  fs::path package = LibraryPathOf(chosen.GetPath());
  const std::string base = package.stem().string();
  if (!HasExtension(package, ".QzLibrary")) package += ".QzLibrary";
  std::error_code error;
  // An existing package is left as it is.
  if (fs::exists(package, error)) return 0;
  if (!fs::create_directory(package, error)) return 0;
  const VString file = LibraryPathText(package / (base + ".QIL"));
  if (!CreateLibraryFile(file)) return 0;
  return OpenLibrary(file, false);
}

void CreateObjectLibraryManager() {
  if (!gManager) gManager = new VObjectLibManager();
}

void DeleteObjectLibraryManager() {
  delete gManager;
  gManager = nullptr;
}

VObjectLibManager* GetObjectLibraryManager() { return gManager; }

void CloseObjectLibrary(VObjectLibDoc* document) {
  if (gManager && document) gManager->CloseLibrary(document);
}

VObjectLibDoc* FindObjectLibraryByUUID(const VString& uuid) {
  if (!gManager || uuid.IsEmpty()) return nullptr;
  for (VObjectLibDoc* document : gManager->GetLibraries())
    if (document->GetLibraryDatabase() && document->GetLibraryUUID().EqualToString(uuid, false)) return document;
  return nullptr;
}

VObjectLibDoc* FindObjectLibraryByDialog(const VQzDialog* dialog) {
  if (!gManager || !dialog) return nullptr;
  for (VObjectLibDoc* document : gManager->GetLibraries())
    if (document->GetWindow() == dialog) return document;
  return nullptr;
}

bool IsObjectLibraryOpen(const VObjectLibDoc* document) {
  if (!gManager || !document) return false;
  const auto& libraries = gManager->GetLibraries();
  return std::find(libraries.begin(), libraries.end(), document) != libraries.end();
}

void SetDefaultObjectLibraryPath(const VString& path) { gDefaultPath = path; }

void GetDefaultObjectLibraryPath(VString& out) {
  if (!gDefaultPath.IsEmpty()) {
    out = gDefaultPath;
    return;
  }
  out.Clear();
  const fs::path inside = fs::path("ObjectLib.QzLibrary") / "ObjectLib.QIL";
  const fs::path resources = GetProcessFolder(MakeOsType('R', 'S', 'R', 'C'));
  std::error_code error;
  if (!resources.empty() && fs::exists(resources / inside, error)) {
    out = LibraryPathText(resources / inside);
    return;
  }
  // A build keeps the library it makes beside the program, its Resources folder being the
  // source tree's.
  const fs::path program = GetProcessFolder(MakeOsType('E', 'X', 'E', 'C'));
  if (!program.empty()) out = LibraryPathText(program / inside);
  else if (!resources.empty()) out = LibraryPathText(resources / inside);
}

bool IsObjectLibraryFile(const VString& path, bool& outIsPackage) {
  outIsPackage = false;
  if (path.IsEmpty() || path[path.GetLength() - 1] == u'/') return false;
  const fs::path file = LibraryPathOf(path);
  outIsPackage = HasExtension(file, ".QzLibrary");
  return outIsPackage || HasExtension(file, ".QIL");
}

namespace {

// The library file a path names (a package's own file inside it); false when it names none.
bool LibraryFileOfPath(const VString& path, VString& text) {
  text = path;
  bool package = false;
  if (text.GetLength() > 1 && text[text.GetLength() - 1] == u'/' &&
      HasExtension(LibraryPathOf(text.GetSubString(1, text.GetLength() - 1)), ".QzLibrary"))
    text = text.GetSubString(1, text.GetLength() - 1);
  if (!IsObjectLibraryFile(text, package)) return false;
  // The library file inside a package bears the package's name.
  if (package) text = LibraryPathText(LibraryPathOf(text) / (LibraryPathOf(text).stem().string() + ".QIL"));
  return true;
}

// The end user's editor runs where no design environment made the manager: it is made for the
// editor's library and goes with it.
bool gManagerForUserEditor = false;

void DropManagerMadeForUserEditor() {
  if (!gManagerForUserEditor || (gManager && !gManager->GetLibraries().empty())) return;
  DeleteObjectLibraryManager();
  gManagerForUserEditor = false;
}

bool IsLibraryPathNew(const VString& path) {
  VString text;
  if (!LibraryFileOfPath(path, text)) text = path;
  return !gManager || !gManager->FindLibraryByPath(text);
}

bool OpenLibraryBesideUserEditor(const VString& path) {
  if (!gManager) {
    CreateObjectLibraryManager();
    gManagerForUserEditor = true;
  }
  // Read only for the end user, without the forms that carry object methods.
  const bool opened = OpenObjectLibrary(path, true);
  if (!opened) DropManagerMadeForUserEditor();
  return opened;
}

void CloseLibraryBesideUserEditor(const VString& path) {
  VString text;
  if (!LibraryFileOfPath(path, text)) text = path;
  if (VObjectLibDoc* document = gManager ? gManager->FindLibraryByPath(text) : nullptr) gManager->CloseLibrary(document);
  DropManagerMadeForUserEditor();
}

[[maybe_unused]] const bool kUserEditorLibrariesInstalled =
    (VFormEditorMgr::SetObjectLibraries({&IsLibraryPathNew, &OpenLibraryBesideUserEditor, &CloseLibraryBesideUserEditor}),
     true);

}  // namespace

bool OpenObjectLibrary(const VString& path, bool restricted) {
  if (!gManager) return false;
  VString text;
  if (!LibraryFileOfPath(path, text)) {
    ShowIndexedAlert(0, kStringsLibrary, 10);
    return false;
  }
  if (VObjectLibDoc* open = gManager->FindLibraryByPath(text)) return open->Show();
  std::error_code error;
  if (fs::is_regular_file(LibraryPathOf(text), error) && !VObjectLibManager::IsLibraryUpToDate(text)) {
    if (!AskIndexedConfirmation(0, kStringsLibrary, 11)) return true;
    VString converted;
    if (!VObjectLibManager::ConvertLibrary(text, converted)) {
      ShowIndexedAlert(0, kStringsLibrary, 10);
      return false;
    }
    text = converted;
  }
  const sWORD code = gManager->OpenLibrary(text, restricted);
  if (code != 0) ShowIndexedAlert(0, kStringsLibrary, 10);
  return code == 0;
}

bool CanOpenObjectLibrary(const VString& path) {
  bool package = false;
  return gManager && IsObjectLibraryFile(path, package) && !gManager->FindLibraryByPath(path);
}

void ReleaseObjectLibraryWindow(const VString& path) {
  if (VObjectLibDoc* document = gManager ? gManager->FindLibraryByPath(path) : nullptr) document->SetWindow(nullptr);
}

void OpenDefaultObjectLibrary() {
  VString path;
  GetDefaultObjectLibraryPath(path);
  std::error_code error;
  if (!path.IsEmpty() && fs::is_regular_file(LibraryPathOf(path), error)) {
    OpenObjectLibrary(path, false);
    return;
  }
  VString text(".The library \"");
  text.AppendString(path);
  text.AppendCString("\" could not be opened.");
  ShowAlert(text, 0);
}

bool ChooseAndOpenObjectLibrary() {
  if (!gManager) return false;
  VGetFileDialog dialog;
  dialog.SetFlags(0x410000);
  dialog.SetFileTypes({"QIL"});
  VFilePath chosen;
  if (!dialog.Run(chosen) || chosen.IsEmpty()) return false;
  return OpenObjectLibrary(chosen.GetPath(), false);
}

bool CreateNewObjectLibrary() {
  if (!gManager) return false;
  const sWORD code = gManager->NewLibrary();
  if (code != 0) ShowIndexedAlert(0, kStringsLibrary, 9);
  return code == 0;
}
