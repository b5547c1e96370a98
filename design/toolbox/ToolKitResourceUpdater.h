#pragma once
// Page 9 of the toolbox: the Resources folder of the database. A tree of its folders, and for the
// folder chosen its files (of every folder below it too) as a list or as thumbnails; folders
// made, renamed and deleted, files opened, renamed, deleted, copied to the clipboard and
// dragged, files and folders dropped or pasted into it in chunked copies. On a client every
// change is asked of the server first and made here only once the server accepted it; the page
// rebuilds when the client's copy of the folder was brought up to date.
//
// The model is made of lists of the language: one tree of folder items, and a list of file items
// per folder. A folder item has "path" (its full path) and "files" (the number of its file list);
// a file list has "parid" (the number of its folder item); a file item has "lastmodif", "desc",
// "size", "thumbdirty", "ispict" and "fileico".
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "design/toolbox/ToolKit.h"
#include "platform/fundus/VObject.h"
#include "platform/fundus/VUUID.h"
#include "ui/dialogs/VAdvancedChooser.h"

class IQzRequestDatabase;
class VQzConnection;
class VQzRemoteClient;
class VResourceFolderClient;
class VTree;
class VTreeCustomData;
class VTreeItem;
class VFormObject;
class VDBLanguageContext;
class VDataSource_array;
namespace nexa {
class VScrap;
class VValueBag;
}

// Errors of the page's operations and copies (component 'nexa').
constexpr nexa::VError kResourceLocalFailure = nexa::MakeVError(nexa::kCOMPONENT_NEXA, 1);
constexpr nexa::VError kResourceBadEntry = nexa::MakeVError(nexa::kCOMPONENT_NEXA, 3);
constexpr nexa::VError kResourceCancelled = nexa::MakeVError(nexa::kCOMPONENT_NEXA, 6);
constexpr nexa::VError kResourceFileMissing = nexa::MakeVError(nexa::kCOMPONENT_NEXA, 600);
constexpr nexa::VError kResourceFolderInTheWay = nexa::MakeVError(nexa::kCOMPONENT_NEXA, 653);
// A name given to the page that holds a separator, is ".." or is absolute.
constexpr nexa::VError kResourceBadName = nexa::MakeVError(nexa::kCOMPONENT_NEXA, 654);

// The size of one chunk of a copy.
constexpr size_t kResourceCopyChunk = 8142;

// --- properties of the model's items and lists ----------------------------------------------------
// False (and out false) without a property bag or without the attribute; no bag is made.
bool GetBooleanProperty(const VTreeCustomData& holder, const nexa::VString& name, bool& out);
void SetBooleanProperty(VTreeCustomData& holder, const nexa::VString& name, bool value);
void SetBagStringCreating(VTreeCustomData& holder, const nexa::VString& name, const nexa::VString& text);
bool GetLong8Property(const VTreeCustomData& holder, const nexa::VString& name, nexa::sLONG8& out);
void SetLong8Property(VTreeCustomData& holder, const nexa::VString& name, nexa::sLONG8 value);

// A file of the model: its item and the item of the folder that holds it, both retained.
class ResExplorerFile {
 public:
  ResExplorerFile(VTreeItem* fileItem, VTreeItem* folderItem);
  ResExplorerFile(const ResExplorerFile& other);
  ResExplorerFile& operator=(const ResExplorerFile& other);
  ~ResExplorerFile();
  VTreeItem* GetFileItem() const { return fFile; }
  VTreeItem* GetFolderItem() const { return fFolder; }
  // The folder's "path" with the file's name; empty without a folder item.
  std::filesystem::path GetFullPath() const;

 private:
  VTreeItem* fFile = nullptr;
  VTreeItem* fFolder = nullptr;
};

// --- what the page shows ---------------------------------------------------------------------------
// Not "thumbs.db", no leading ".", not marked hidden.
bool IsShownResourceFile(const std::filesystem::path& file);
// Not marked hidden; directly in the Resources folder, not the client's "Cache".
bool IsShownResourceFolder(const std::filesystem::path& folder, bool inResourcesFolder);
// A name typed on the page for a file or a folder: one component, neither "." nor "..", no
// separator, no control character.
bool IsValidResourceName(const nexa::VString& name);
// A relative path of the Resources folder ("Images/Icons"): components that are valid names.
bool IsValidResourceRelativePath(const std::string& relative);

// --- copies ----------------------------------------------------------------------------------------
// The progress of a copy: the maximum and title at the start, the position after every chunk
// (false: the developer cancelled), the message of an import.
class IResourceCopyProgress {
 public:
  virtual void BeginSession(nexa::sLONG8 maximum, const nexa::VString& title) = 0;
  virtual bool Progress(nexa::sLONG8 position) = 0;
  virtual void EndSession() = 0;
  virtual void SetMessage(const nexa::VString& /*message*/) {}

 protected:
  ~IResourceCopyProgress() = default;
};

// The source into folder/relative in chunks of 8142 bytes: written under a temporary name beside
// the destination and renamed over it only when whole, with the source's times and mode, so a
// cancelled or failed copy leaves the destination as it was. 600 without the source, 653 when a
// folder is where the file would go, 6 when cancelled.
nexa::VError CopyFileInto(const std::filesystem::path& folder, const std::filesystem::path& source,
                          const std::filesystem::path& relative, IResourceCopyProgress* progress);
// The bytes into folder/relative, as CopyFileInto writes them.
nexa::VError WriteBlobInto(const std::filesystem::path& folder, const std::vector<char>& blob,
                           const std::filesystem::path& relative, IResourceCopyProgress* progress);

class VQzDatabase;
// The database's Resources folder holds the file at the relative URL path: 0; 1 without a
// Resources folder, 653 for a folder there, 600 when missing.
nexa::VError CheckResourceFile(VQzDatabase* database, const std::string& relativeURL);
// The file into the folder of the relative URL path of the database's Resources folder (on a
// client, to the server first); nothing when it is already there.
nexa::VError CopyFileIntoResources(VQzDatabase* database, const std::filesystem::path& source,
                                   const std::string& relativeFolderURL, IResourceCopyProgress* progress);
nexa::VError WriteBlobIntoResources(VQzDatabase* database, const std::vector<char>& blob, const nexa::VString& name,
                                    const std::string& relativeFolderURL, IResourceCopyProgress* progress);

// --- the server of a client -------------------------------------------------------------------------
// The requests a client's page sends; installed by the program once it connected. Null fields:
// no server can be asked, and every change is refused.
struct ResourceServerLink {
  IQzRequestDatabase* database = nullptr;
  VQzConnection* connection = nullptr;
};
using ResourceServerLinkProvider = std::function<ResourceServerLink()>;
void SetResourceServerLinkProvider(ResourceServerLinkProvider provider);
// Whether the page treats the database as a client (its own flag, else the database's).
void SetResourceClientOverride(int isClient);  // -1: the database says

// --- the clipboard kinds ------------------------------------------------------------------------------
// The page's own kinds, and the file list other programs of the desktop read ("text/uri-list").
extern const char* const kResourceScrapUUID;
extern const char* const kResourceScrapFolderID;
extern const char* const kResourceScrapFileSelection;
extern const char* const kResourceScrapURIList;
// "file://" URIs, one a line ended by CR LF, with the bytes outside the unreserved set escaped;
// and back (lines that are not local file URIs are left out).
std::string MakeFileURIList(const std::vector<std::string>& paths);
std::vector<std::string> ReadFileURIList(const std::string& text);

class ToolKitResourceUpdater;

// A cell of the thumbnail view: the file's thumbnail, name and tip.
class xResUpdateurChooserItem : public VAdvancedChooserItem {
 public:
  xResUpdateurChooserItem(VTreeItem* fileItem, VTreeItem* folderItem, const std::filesystem::path& resources);
  const nexa::VString* GetText() const override { return &fName; }
  void GetTip(nexa::VString& out) const override;
  const ResExplorerFile& GetFile() const { return fFile; }
  // The thumbnail: built once (while "thumbdirty" is false the item's icon is it).
  void BuildPicture(nexa::VPicture& out, nexa::sLONG width, nexa::sLONG height);
  void GetPicture(nexa::VPicture& out, nexa::sLONG side) override { BuildPicture(out, side, side); }
  bool InvalidatePicture();
  nexa::sLONG Compare(const xResUpdateurChooserItem& other) const;

 private:
  ResExplorerFile fFile;
  std::filesystem::path fResources;
  nexa::VString fName;
};

// The icon of a file: the desktop's icon theme's icon of its MIME type (by its extension), else
// the program's own file icon. Empty when neither reads.
void GetFileIconPicture(const std::filesystem::path& file, nexa::VPicture& out);
// The MIME type the desktop gives the file's extension; "application/octet-stream" when none.
std::string GetResourceMimeType(const std::filesystem::path& file);

class ToolKitResourceUpdater : public ToolKit, public IChooserDragDelegate, public IChooserItemDelegate {
 public:
  ToolKitResourceUpdater();
  ~ToolKitResourceUpdater() override;
  // The page open, or null.
  static ToolKitResourceUpdater* GetResourcesPage();

  nexa::sLONG GetPageNumber() const override { return 9; }
  void DialogCreated(VQzDialog* dialog) override;
  void DialogOpened(VQzDialog* dialog) override;
  void DialogClosing(VQzDialog* dialog) override;
  void HandleMouseEvent(VQzDialog* dialog, VFormObject* object, nexa::VMouseEvent* event) override;
  void ObjectClicked(VQzDialog* dialog, nexa::sLONG number, const nexa::VString& name) override;

  // --- the model ---
  void BuildFolderTree();
  void AddSubfolderItems(const std::filesystem::path& folder, VTree* subList);
  void FillFileList(const std::filesystem::path& folder, VTree* list, nexa::sLONG folderRef);
  void AddOrUpdateFileItem(VTree* list, const std::filesystem::path& folder, const nexa::VString& name,
                           nexa::sLONG folderRef);
  VTreeItem* FindOrAddSubfolderItem(VTreeItem* folderItem, const nexa::VString& name);  // retained
  std::filesystem::path RetainFolderOfItem(const VTreeItem* folderItem) const;         // empty: none
  std::filesystem::path RetainFolderOfFileItem(const VTreeItem* fileItem) const;
  std::filesystem::path NewFileOfFileItem(const VTreeItem* fileItem) const;
  VTree* RetainFileListOfFolderItem(const VTreeItem* folderItem) const;                  // retained
  VTreeItem* FindSubfolderItemByName(const VTreeItem* folderItem, const nexa::VString& name) const;  // retained
  bool FolderHasFileNamed(const VTreeItem* folderItem, const nexa::VString& name) const;
  bool FolderHasSubfolderNamed(const VTreeItem* folderItem, const nexa::VString& name) const;
  void RemoveFileItemNamed(VTreeItem* folderItem, const nexa::VString& name);
  void UpdateFolderItemPaths(VTreeItem* folderItem, const std::filesystem::path& folder);
  void ForgetFileLists(VTreeItem* folderItem);
  void RemoveFolderItem(VTreeItem* folderItem);
  VTree* GetFolderTree() const { return fFolderTree.Get(); }
  VTreeItem* GetRootItem() const;  // not retained
  // The folder item of a reference anywhere in the tree, retained; null for none.
  VTreeItem* RetainFolderItemByRef(nexa::sLONG ref) const;
  size_t CountRegisteredFileLists() const { return fFileLists.size(); }
  const std::filesystem::path& GetResourcesPath() const { return fResourcesPath; }

  // --- the views ---
  void ResizeAll(nexa::sLONG count);
  void FillFileArrays(VDataSource_array* const arrays[8], VTreeItem* folderItem, bool recursive, nexa::sLONG& counter);
  nexa::sLONG FillFileListView(VTreeItem* folderItem, bool recursive);
  void UpdateSelectionInfo(nexa::sLONG& outCount);
  nexa::sLONG CollectSelectedFiles(std::vector<ResExplorerFile>& out);
  void RefreshFileView(VTreeItem* folderItem, bool force);
  nexa::sLONG SetViewMode(nexa::sLONG mode);
  nexa::sLONG GetViewMode() const { return fViewMode; }
  void InvalidateFileView();
  void RevealFolderItem(VTreeItem* folderItem, bool refresh);
  void ExpandRootItem();
  bool DoFolderAction(nexa::sLONG action);
  void DoFileAction(nexa::sLONG action);
  void RebuildAll();
  VChooserItems& GetThumbnailItems() { return fThumbnails; }
  VFormObject* GetChooserObject() const { return fChooserObject; }
  VFormObject* GetFolderListObject() const { return fFolderListObject; }
  // The first selected folder of the folder list, else the root; retained.
  VTreeItem* RetainShownFolderItem() const;
  // The selection of the views as the page's tests and the form see it.
  void SelectFolderItem(VTreeItem* folderItem);
  void SelectFiles(const std::vector<nexa::sLONG>& fileRefs);

  // --- the operations (on the server first for a client) ---
  nexa::VError CreateResourceFolder(VTreeItem* parent, const nexa::VString& name);
  nexa::VError RenameResourceFolder(VTreeItem* folderItem, const nexa::VString& name);
  nexa::VError DeleteResourceFolder(VTreeItem* folderItem);
  nexa::VError RenameResourceFile(VTreeItem* fileItem, const nexa::VString& name);
  nexa::VError DeleteResourceFile(VTreeItem* folderItem, VTreeItem* fileItem, bool quiet);
  bool DeleteResourceFiles(const std::vector<ResExplorerFile>& files);
  nexa::VError MoveResourceFolder(VTreeItem* moved, VTreeItem* target);
  nexa::VError MoveResourceFile(const std::filesystem::path& file, VTreeItem* target, VTreeItem* source, bool overwrite);
  void NotifyResourcesChanged(bool now);
  void RequestResourcesSync();
  bool OpenWithSystem(const std::filesystem::path& path);
  bool IsRemote() const { return fRemote; }
  // The entry's path within the Resources folder; empty for one outside it.
  std::filesystem::path GetRelativePath(const std::filesystem::path& entry) const;
  // The entry's path as the server names it: relative to the Resources folder, a backslash first.
  nexa::VString GetServerPath(const std::filesystem::path& entry) const;

  // --- copies into the shown folder ---
  nexa::VError ImportFile(const std::filesystem::path& source, const std::filesystem::path& destination,
                          VTreeItem* folderItem, IResourceCopyProgress* progress);
  nexa::VError ImportFolder(const std::filesystem::path& source, const std::filesystem::path& destination,
                            VTreeItem* folderItem, IResourceCopyProgress* progress);
  nexa::VError ImportPath(const std::filesystem::path& path, const std::filesystem::path& destination,
                          VTreeItem* folderItem, IResourceCopyProgress* progress);

  // --- drag, drop and clipboard ---
  void PutFilesInScrap(const std::vector<ResExplorerFile>& files, nexa::VScrap* scrap, const nexa::VUUID& identifier);
  void GetFirstItemIcon(const std::vector<ResExplorerFile>& files, nexa::VPicture& out);
  bool CanAcceptDrop(nexa::VScrap* scrap);
  // The scrap's files copied into the folder shown as thumbnails; the number copied.
  nexa::sLONG PasteFromScrap(nexa::VScrap* scrap, IResourceCopyProgress* progress = nullptr);
  const nexa::VUUID& GetChooserIdentifier() const { return fChooserID; }
  const nexa::VUUID& GetPageIdentifier() const { return fPageID; }

  // --- IChooserDragDelegate: the thumbnail view's edit commands, drags and drops ---
  void PutItemsOnScrap(VAdvancedChooser* chooser, const VChooserItems& items, nexa::sLONG argument) override;
  void GetEditCommandFlags(VAdvancedChooser* chooser, const VChooserItems& items, nexa::uLONG& bits) override;
  void Paste(VAdvancedChooser* chooser, nexa::sLONG argument) override;
  void DeleteItems(VAdvancedChooser*, const VChooserItems&) override {}
  bool AcceptsDrop(VAdvancedChooser*, nexa::VScrap* scrap) override { return CanAcceptDrop(scrap); }
  void Drop(VAdvancedChooser*, nexa::VScrap* scrap) override { PasteFromScrap(scrap); }
  // --- IChooserItemDelegate ---
  nexa::sLONG CompareItems(VAdvancedChooser*, VAdvancedChooserItem* a, VAdvancedChooserItem* b) override;

  // The error of the last operation that failed (also shown through the runtime error dialog).
  nexa::VError GetLastError() const { return fLastError; }

 private:
  void Report(nexa::VError error);
  // The context menu's protocol with the form: the variable -2, form event 10, the action read
  // and run, the variable 0.
  void RunActionMenu(VQzDialog* dialog, const char* variable, const std::function<void(nexa::sLONG)>& run);
  nexa::VError RefuseName(const nexa::VString& name);
  // The client's cache name is refused directly in the Resources folder.
  nexa::VError RefuseFolderName(const std::filesystem::path& parent, const nexa::VString& name);
  static bool RenameEntry(const std::filesystem::path& from, const std::filesystem::path& to);
  // A change asked of the server first (on a client), then made on the disk, then in the model;
  // reported, and told to the notification manager, unless quiet.
  nexa::VError ApplyChange(const std::function<nexa::VError(const ResourceServerLink&)>& server,
                           const std::function<bool()>& local, const std::function<void()>& model, bool quiet = false);
  nexa::sLONG NextRef() { return ++fItemCounter; }
  VTree* NewFileList(nexa::sLONG folderRef);  // retained, registered
  void DeleteThumbnails();
  std::vector<ResExplorerFile> ThumbnailFiles(const VChooserItems& items) const;
  ResourceServerLink ServerLink() const;

  bool fRemote = false;
  std::filesystem::path fResourcesPath;
  nexa::VRefPtr<VTree> fFolderTree;
  std::vector<nexa::VRefPtr<VTree>> fFileLists;
  nexa::VPicture fFolderPicture;
  nexa::sLONG fItemCounter = 0;
  nexa::sLONG fViewMode = -1;
  nexa::sLONG fBusy = 0;
  VChooserItems fThumbnails;
  VAdvancedChooser* fChooser = nullptr;
  VFormObject* fChooserObject = nullptr;
  VFormObject* fListBoxObject = nullptr;
  VFormObject* fFolderListObject = nullptr;
  nexa::VRefPtr<VTreeItem> fListFolder, fThumbnailFolder, fSelectedFolder;
  std::vector<nexa::sLONG> fSelectedFiles;
  nexa::VUUID fPageID, fChooserID;
  nexa::VError fLastError = nexa::VE_OK;
  std::unique_ptr<class ToolKitResourceUpdaterSignalHandler> fSignalHandler;
};

// "res_folder_updated" of the host database rebuilds the page, in the page's task.
class ToolKitResourceUpdaterSignalHandler {
 public:
  explicit ToolKitResourceUpdaterSignalHandler(ToolKitResourceUpdater* page);
  ~ToolKitResourceUpdaterSignalHandler();
  ToolKitResourceUpdaterSignalHandler(const ToolKitResourceUpdaterSignalHandler&) = delete;
  ToolKitResourceUpdaterSignalHandler& operator=(const ToolKitResourceUpdaterSignalHandler&) = delete;

 private:
  ToolKitResourceUpdater* fPage;
  VQzDatabase* fDatabase;
};

// Page 9 made by the toolbox.
void InstallResourcesPage();

class VResourceFolderNotificationManager_Remote;

// The question a client with the policy "ask" is put when the server's Resources folder changed:
// the form "doconfirm" of the program's dialogs, opened without waiting; Yes updates the copy,
// No drops the changes pending. One at a time; it closes when the manager goes.
class ResourceUpdateQuestion final : public IQzDialogDelegate {
 public:
  explicit ResourceUpdateQuestion(VResourceFolderNotificationManager_Remote& manager) : fManager(&manager) {}
  virtual ~ResourceUpdateQuestion();
  ResourceUpdateQuestion(const ResourceUpdateQuestion&) = delete;
  ResourceUpdateQuestion& operator=(const ResourceUpdateQuestion&) = delete;
  // Opens the question (true), or keeps the one open; false when it cannot be shown.
  bool Ask();
  VQzDialog* GetDialog() const { return fDialog; }

  void DialogAccepted(VQzDialog* dialog) override;
  void DialogCancelled(VQzDialog* dialog) override;
  void DialogClosed(VQzDialog* dialog) override;

 private:
  VResourceFolderNotificationManager_Remote* fManager;  // null once the manager goes
  VQzDialog* fDialog = nullptr;
};

// Makes the question the confirmation of the client's manager, which keeps it; the question is
// answered for tests and callers through the pointer given back.
ResourceUpdateQuestion* InstallResourceUpdateQuestion(VResourceFolderClient& client);
