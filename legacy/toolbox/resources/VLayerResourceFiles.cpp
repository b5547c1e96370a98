#include "legacy/toolbox/resources/VLayerResourceFiles.h"

#include <sys/stat.h>

#include "legacy/toolbox/core/VMemoryMgr.h"
#include "legacy/toolbox/files/VFile.h"
#include "legacy/toolbox/files/VPath.h"
#include "legacy/toolbox/resources/VMacRsrcFork.h"
#include "legacy/toolbox/strings/VUniString.h"
#include "platform/vuzorere/resources/ResourceManager.h"

namespace oldbox {

namespace {

using vuzorere::Handle;
using vuzorere::OSErr;
using vuzorere::ResType;
using vuzorere::noErr;

// A length-prefixed Mac text as the toolbox's string.
class MacText : public VText {
 public:
  explicit MacText(const unsigned char* pstring) {
    if (pstring) FromPString(pstring, kCharSetMac);
  }
};

// The layer's files: a manager instance of its own (its own table, chain and current file) on
// the toolbox's one reader and writer of the layout. Every call leaves its result for ResError.
class VLayerResourceFiles final : public vuzorere::ResourceFileKeeper {
 public:
  int16_t CurResFile() override {
    VMacResMgr& manager = Manager();
    fError = noErr;
    return manager.CurResFile();
  }

  void UseResFile(int16_t refNum) override {
    VMacResMgr& manager = Manager();
    manager.UseResFile(refNum);
    Settle(manager);
  }

  int16_t OpenResFile(const unsigned char* path) override { return OpenListed(Manager(), MacText(path), false); }

  int16_t FSpOpenResFile(const vuzorere::FSSpec& spec, int8_t permission) override {
    VMacResMgr& manager = Manager();
    const std::string path = vuzorere::FSSpecPath(spec);
    if (path.empty()) {
      fError = vuzorere::resFNotFound;
      return -1;
    }
    return OpenListed(manager, Utf8ToPathText(path), permission == 1);
  }

  void CreateResFile(const unsigned char* path) override {
    VMacResMgr& manager = Manager();
    manager.CreateResFile(MacText(path), false);
    Settle(manager);
  }

  void CloseResFile(int16_t refNum) override {
    VMacResMgr& manager = Manager();
    const sLONG saved = manager.UpdateResFile(refNum);
    const OSErr savedError = OSErr(manager.MapError());
    manager.CloseResFile(refNum);
    Settle(manager);
    if (saved != kMacResOK && fError == noErr) fError = savedError;
  }

  void UpdateResFile(int16_t refNum) override {
    VMacResMgr& manager = Manager();
    manager.UpdateResFile(refNum);
    Settle(manager);
  }

  void SetResourceSwapProc(int16_t refNum, vuzorere::ResourceSwapProc proc) override {
    VMacResMgr& manager = Manager();
    manager.SetSwapProc(refNum, proc);
    Settle(manager);
  }

  OSErr ResError() override { return fError; }
  void SetResError(OSErr error) override { fError = error; }

  void SetResLoad(bool load) override {
    Manager().SetResLoad(load);
    fError = noErr;
  }

  Handle GetResource(ResType type, int16_t id) override {
    VMacResMgr& manager = Manager();
    Handle found = manager.GetResource(type, id);
    Settle(manager);
    return found;
  }

  Handle Get1Resource(ResType type, int16_t id) override {
    VMacResMgr& manager = Manager();
    Handle found = manager.Get1Resource(type, id);
    Settle(manager);
    return found;
  }

  Handle GetNamedResource(ResType type, const unsigned char* name) override {
    VMacResMgr& manager = Manager();
    Handle found = manager.GetNamedResource(type, MacText(name));
    Settle(manager);
    return found;
  }

  Handle GetIndResource(ResType type, int16_t index) override {
    VMacResMgr& manager = Manager();
    // Files opened after the current one are not searched, as by GetResource.
    Handle found = manager.GetIndResource(type, index, true);
    Settle(manager);
    return found;
  }

  int16_t CountResources(ResType type) override {
    VMacResMgr& manager = Manager();
    const sLONG count = manager.CountResources(type, true);
    // A type that some files lack is no error of the count.
    fError = noErr;
    return int16_t(count);
  }

  int16_t Count1Types() override {
    VMacResMgr& manager = Manager();
    const sLONG count = manager.Count1Types();
    Settle(manager);
    return int16_t(count);
  }

  void Get1IndType(ResType* outType, int16_t index) override {
    VMacResMgr& manager = Manager();
    const uLONG type = manager.Get1IndType(index);
    Settle(manager);
    if (outType) *outType = type;
  }

  int16_t UniqueID(ResType type) override {
    VMacResMgr& manager = Manager();
    fError = noErr;
    return manager.UniqueID(type);
  }

  int16_t Unique1ID(ResType type) override {
    VMacResMgr& manager = Manager();
    const int16_t id = manager.Unique1ID(type);
    Settle(manager);
    return id;
  }

  void GetResInfo(Handle resource, int16_t* outId, ResType* outType, unsigned char* outName) override {
    VMacResMgr& manager = Manager();
    uLONG type = 0;
    sWORD id = 0;
    unsigned char name[256] = {};
    manager.GetResInfo(resource, &type, &id, name);
    Settle(manager);
    if (outId) *outId = id;
    if (outType) *outType = type;
    if (outName) vuzorere::BlockMove(name, outName, vuzorere::Size(name[0]) + 1);
  }

  void SetResInfo(Handle resource, int16_t id, const unsigned char* name) override {
    VMacResMgr& manager = Manager();
    manager.SetResInfo(resource, id, name);
    Settle(manager);
  }

  int16_t GetResAttrs(Handle resource) override {
    VMacResMgr& manager = Manager();
    const uBYTE attributes = manager.GetResAttrs(resource);
    Settle(manager);
    return attributes;
  }

  void AddResource(Handle data, ResType type, int16_t id, const unsigned char* name) override {
    VMacResMgr& manager = Manager();
    manager.AddResource(data, type, id, name);
    Settle(manager);
  }

  void RemoveResource(Handle resource) override {
    VMacResMgr& manager = Manager();
    const int16_t home = manager.HomeResFile(resource);
    if (home == -1 || home != manager.CurResFile()) {
      fError = home == -1 ? vuzorere::resNotFound : vuzorere::rmvResFailed;
      return;
    }
    manager.RemoveResource(resource);
    Settle(manager);
  }

  void ReleaseResource(Handle resource) override { OnHandle(&VMacResMgr::ReleaseResource, resource); }

  void DetachResource(Handle resource) override { OnHandle(&VMacResMgr::DetachResource, resource); }

  void LoadResource(Handle resource) override { OnHandle(&VMacResMgr::LoadResource, resource); }

  void ChangedResource(Handle resource) override { OnHandle(&VMacResMgr::ChangedResource, resource); }

  void WriteResource(Handle resource) override { OnHandle(&VMacResMgr::WriteResource, resource); }

  int32_t GetResourceSizeOnDisk(Handle resource) override {
    VMacResMgr& manager = Manager();
    sLONG size = -1;
    manager.GetResourceSizeOnDisk(resource, &size);
    Settle(manager);
    return size;
  }

  void CloseAll() override {
    if (!fManager) return;
    for (int16_t refNum = fManager->CurResFile(); refNum != -1;) {
      fManager->UpdateResFile(refNum);
      fManager->CloseResFile(refNum);
      const int16_t next = fManager->CurResFile();
      if (next == refNum) break;  // still held: the manager's end closes it
      refNum = next;
    }
    delete fManager;
    fManager = nullptr;
    if (VMemoryMgr::Get() == &fLayerMemory) VMemoryMgr::Install(nullptr);
    fError = noErr;
  }

 private:
  VMacResMgr& Manager() {
    if (!VMemoryMgr::Get()) VMemoryMgr::Install(&fLayerMemory);
    if (!fManager) fManager = new VMacResMgr;
    return *fManager;
  }

  // The manager's last result as the call's.
  void Settle(const VMacResMgr& manager) { fError = OSErr(manager.MapError()); }
  void OnHandle(sLONG (VMacResMgr::*operation)(VHandle), Handle resource) {
    VMacResMgr& manager = Manager();
    (manager.*operation)(resource);
    Settle(manager);
  }

  // The number of the fork already open on the file at the path, or -1.
  static int16_t OpenNumberOf(const VMacResMgr& manager, const VString& path) {
    struct stat wanted {};
    if (stat(ResolveToolboxPath(PathTextToUtf8(path)).c_str(), &wanted) != 0) return -1;
    for (sWORD refNum = VMacResMgr::kFirstRefNum; refNum <= VMacResMgr::kLastRefNum; ++refNum) {
      VMacRsrcFork* fork = manager.GetFork(refNum);
      struct stat open {};
      const bool same = fork && fork->GetFile() && stat(fork->GetFile()->GetNativePath().c_str(), &open) == 0 &&
                        open.st_dev == wanted.st_dev && open.st_ino == wanted.st_ino;
      if (fork) manager.ReleaseFork(fork);
      if (same) return refNum;
    }
    return -1;
  }

  // Read and write when the file allows it, else (or when asked) read only. A file open already
  // answers its number: a second fork would keep a map of its own and save over the first's.
  int16_t OpenListed(VMacResMgr& manager, const VString& path, bool readOnly) {
    const int16_t open = OpenNumberOf(manager, path);
    if (open != -1) {
      manager.UseResFile(open);
      Settle(manager);
      return open;
    }
    int16_t refNum = readOnly ? int16_t(-1) : manager.OpenResFile(path, 3);
    if (refNum == -1) refNum = manager.OpenResFile(path, 1);
    Settle(manager);
    // A file whose map does not load is listed, then closed again: it cannot be used.
    if (refNum != -1 && manager.ResError() != kMacResOK) {
      const OSErr damaged = fError;
      manager.CloseResFile(refNum);
      fError = damaged;
      return -1;
    }
    return refNum;
  }

  // The toolbox's handles are the layer's: its memory manager stands in when the toolbox has
  // not installed one.
  VMemoryMgr_Mac fLayerMemory;
  VMacResMgr* fManager = nullptr;
  OSErr fError = noErr;
};

}  // namespace

void InstallLayerResourceFiles() {
  // Never destroyed: the layer and the memory manager may point at it until the very end.
  static auto* keeper = new VLayerResourceFiles;
  if (!vuzorere::GetResourceFileKeeper()) vuzorere::SetResourceFileKeeper(keeper);
}

}  // namespace oldbox
