#pragma once
// The application's side of the legacy toolbox's host interface: one object in the process,
// made when the toolbox starts and removed when the application ends, forwarding each request
// to the application's services (its resource chain, localization, processes).
#include <memory>
#include <string>
#include <vector>

#include "app/VQzHostPictures.h"
#include "legacy/toolbox/engine/IEngineDelegate.h"
#include "legacy/toolbox/intl/VConverterTableFile.h"
#include "legacy/toolbox/intl/VLanguageTables.h"

class VQzResourceFile;

class VQzEngineDelegate : public oldbox::IEngineDelegate {
 public:
  VQzEngineDelegate();
  ~VQzEngineDelegate() override;
  VQzEngineDelegate(const VQzEngineDelegate&) = delete;
  VQzEngineDelegate& operator=(const VQzEngineDelegate&) = delete;

  // Deletes the current file and keeps the new one.
  void SetResourceFile(VQzResourceFile* file);
  // Disposes of the resource handles the file still holds (before the toolbox's memory
  // manager goes).
  void ReleaseHeldResources();

  oldbox::VResourceFile* GetResourceFile() override;
  // Where the build's table generator put the script table files (ScriptNN.ucvt).
  void SetConverterTableFolder(const std::string& folder) { fTableFolder = folder; }
  // The converter tables of a script from its table file, read once and kept; without a
  // readable file, the same tables built from ICU.
  bool GetConverterTables(oldbox::sLONG script, oldbox::VConverterDescriptor* outDescriptor) override;
  // The keyboard mapping file that GetKeyboardMapping reads.
  void SetKeyboardMappingFile(const std::string& file) { fKeyboardMappingFile = file; }
  oldbox::VHandle GetKeyboardMapping() override;
  oldbox::sLONG GetVersion() override;
  void YieldIfDue() override;
  void Yield() override;
  oldbox::sLONG GetCurrentProcess() override;
  // Asks the runtime: a task whose process has ended counts as stopped.
  bool ProcessExists(oldbox::sLONG process) override;
  bool IsQuitOrdered() override;
  // A form's window posts its events to the process showing it, and the keys wait there.
  void HandleQueuedKeys(const std::function<bool()>& more) override;
  bool GetIndexedString(oldbox::sLONG listId, oldbox::sLONG index, oldbox::VString& out) override;
  // The check of formulas typed by users: legacy code runs no other text.
  bool IsFormulaTextAllowed(const oldbox::VString& text) override;
  bool LocalizeKey(const oldbox::VString& key, oldbox::VString& out) override;

  // The open database: its flags (none open, -, compiled, client of a server, -), its name and
  // its structure file's, the number of its structure's store and its first resource file.
  void GetHostFlags(oldbox::uBYTE outFlags[5]) override;
  void GetDatabaseNames(oldbox::VString& outDatabase, oldbox::VString& outStructure) override;
  bool GetDesignResourceRefs(oldbox::sLONG* outFirst, oldbox::sLONG* outSecond) override;

  // The stores of the design resource manager (GetDesignResourceManager).
  oldbox::sWORD CountResources(oldbox::sLONG store, oldbox::uLONG type, oldbox::sLONG* outCount) override;
  oldbox::sWORD GetResourceInfo(oldbox::VHandle h, oldbox::uLONG* outType, oldbox::sWORD* outID,
                                oldbox::VString* outName, oldbox::sLONG* outSize) override;
  oldbox::sWORD GetResourceName(oldbox::sLONG store, oldbox::uLONG type, oldbox::sWORD id,
                                oldbox::VString& outName) override;
  oldbox::sWORD GetNamedResourceID(oldbox::sLONG store, oldbox::uLONG type, const oldbox::VString& name,
                                   oldbox::sWORD* outID) override;
  oldbox::sLONG GetResourceSize(oldbox::sLONG store, oldbox::uLONG type, oldbox::sWORD id,
                                oldbox::sLONG* outSize) override;
  oldbox::sWORD GetIndResource(oldbox::sLONG store, oldbox::uLONG type, oldbox::sLONG index,
                               oldbox::VHandle* outHandle) override;
  oldbox::sWORD SetResourceName(oldbox::sLONG store, oldbox::uLONG type, oldbox::sWORD id,
                                const oldbox::VString& name) override;
  oldbox::sWORD GetResource(oldbox::sLONG store, oldbox::uLONG type, oldbox::sWORD id,
                            oldbox::VHandle* outHandle) override;
  oldbox::sWORD GetNamedResource(oldbox::sLONG store, oldbox::uLONG type, const oldbox::VString& name,
                                 oldbox::VHandle* outHandle) override;
  oldbox::sWORD ReleaseResource(oldbox::VHandle h) override;
  oldbox::sWORD RemoveResource(oldbox::sLONG store, oldbox::uLONG type, oldbox::sWORD id) override;
  oldbox::sWORD RemoveResources(oldbox::sLONG store, oldbox::uLONG type) override;
  oldbox::sWORD GetResourceIDs(oldbox::sLONG store, oldbox::uLONG type, std::vector<oldbox::sWORD>& outIDs) override;

  // The built-in cursors are made once and kept until ReleaseHeldResources.
  oldbox::VHandle GetSystemCursor(oldbox::sLONG number) override;
  void SetCursor(oldbox::VHandle* cursor) override;
  void ShowCursor(oldbox::uBYTE flag) override;
  void CursorNotify() override;
  // The toolbox cursor kind SetCursor chose last (arrow 26) and whether it is shown.
  oldbox::sLONG GetCursorKind() const { return fCursorKind; }
  bool IsCursorShown() const { return fCursorShown; }

  nexa::VScrap* GetPublicScrap() override;
  oldbox::sLONG GetEventCaptureProcess() override;
  // A legacy window is known by its window reference until legacy windows have their own; one
  // the window manager does not know is left alone.
  void ActivateWindow(void* legacyWindow) override;
  bool PickColor(oldbox::sLONG* ioColor, const oldbox::VString* title) override;
  void PostNativeEvent(const oldbox::VNativeMessage& first, const oldbox::VNativeMessage& second, oldbox::uBYTE flag,
                       oldbox::sLONG process) override;
  void GetCurrentNativeEvent(void** outEvent, oldbox::VNativeMessage* outFirst, oldbox::VNativeMessage* outSecond,
                             oldbox::uBYTE* outFlag) override;
  void ReleaseNativeEvent(void* event) override;
  void GetProcessNativeEvent(oldbox::sLONG process, void** outEvent, oldbox::VNativeMessage* outFirst,
                             oldbox::VNativeMessage* outSecond, oldbox::uBYTE* outFlag) override;
  bool GetNativeEventRecord(void* event, oldbox::VEventRecord* outRecord) override;

  // The toolbox's host pictures (VQzHostPictures).
  oldbox::uLONG NewHostPicture(const void* data, oldbox::sLONG size) override { return fPictures.New(data, size); }
  void DisposeHostPicture(oldbox::uLONG picture) override { fPictures.Dispose(picture); }
  oldbox::VHandle FlattenHostPicture(oldbox::uLONG picture) override { return fPictures.Flatten(picture); }
  void SetHostPictureData(oldbox::uLONG picture, const void* data, oldbox::sLONG size) override {
    fPictures.SetData(picture, data, size);
  }
  void GetHostPictureSize(oldbox::uLONG picture, oldbox::sLONG* outWidth, oldbox::sLONG* outHeight) override {
    fPictures.GetSize(picture, outWidth, outHeight);
  }
  oldbox::sLONG DrawHostPicture(oldbox::uLONG picture, win32::DeviceContext* dc, const win32::RECT& rect,
                                oldbox::sWORD mode, oldbox::sWORD flags, bool) override {
    return fPictures.Draw(picture, dc, rect, mode, flags);
  }
  void* ConvertPictToMetafile(oldbox::VHandle pict, oldbox::uLONG targetType) override {
    if (targetType == oldbox::MakeFourCharCode('E', 'M', 'F', ' ')) return VQzHostPictures::PictToEmf(pict);
    if (targetType == oldbox::MakeFourCharCode('W', 'M', 'F', ' ')) return VQzHostPictures::PictToWmf(pict);
    return nullptr;
  }

 private:
  VQzHostPictures fPictures;
  std::unique_ptr<VQzResourceFile> fResourceFile;
  std::string fTableFolder;
  std::string fKeyboardMappingFile;
  std::unique_ptr<oldbox::VConverterTables> fTables[oldbox::kScriptCount];
  bool fTablesRead[oldbox::kScriptCount] = {};
  bool fTablesRefused[oldbox::kScriptCount] = {};
  oldbox::VHandle fSystemCursors[4] = {};
  oldbox::sLONG fCursorKind = 26;
  bool fCursorShown = true;
};

// Makes the one delegate and gives it the file, when there is none yet; false when there was one
// (the file is then the caller's still).
bool InstallEngineDelegate(VQzResourceFile* file);
VQzEngineDelegate* GetEngineDelegate();
void RemoveEngineDelegate();
