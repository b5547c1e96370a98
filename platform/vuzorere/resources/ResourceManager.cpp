#include "platform/vuzorere/resources/ResourceManager.h"

#include <sys/stat.h>

#include "legacy/toolbox/core/VMemoryMgr.h"
#include "legacy/toolbox/files/VFile.h"
#include "legacy/toolbox/files/VPath.h"
#include "legacy/toolbox/resources/VMacRsrcFork.h"
#include "legacy/toolbox/strings/VUniString.h"

namespace vuzorere {

namespace {

using oldbox::VMacResMgr;

// The toolbox's handles are the layer's: its memory manager stands in when the toolbox has not
// installed one.
oldbox::VMemoryMgr_Mac gLayerMemory;
VMacResMgr* gManager = nullptr;
OSErr gError = noErr;
ResourceCallWatcher gWatcher = nullptr;

VMacResMgr& Manager(const char* call) {
  if (gWatcher) gWatcher(call);
  if (!oldbox::VMemoryMgr::Get()) oldbox::VMemoryMgr::Install(&gLayerMemory);
  if (!gManager) gManager = new VMacResMgr;
  return *gManager;
}

// The manager's last result as the call's.
void Settle(const VMacResMgr& manager) { gError = OSErr(manager.MapError()); }

// A length-prefixed Mac text as the toolbox's string.
class MacText : public oldbox::VText {
 public:
  explicit MacText(const unsigned char* pstring) {
    if (pstring) FromPString(pstring, oldbox::kCharSetMac);
  }
};

}  // namespace

ResourceCallWatcher SetResourceCallWatcher(ResourceCallWatcher watcher) {
  ResourceCallWatcher before = gWatcher;
  gWatcher = watcher;
  return before;
}

int16_t CurResFile() {
  VMacResMgr& manager = Manager("CurResFile");
  gError = noErr;
  return manager.CurResFile();
}

void UseResFile(int16_t refNum) {
  VMacResMgr& manager = Manager("UseResFile");
  manager.UseResFile(refNum);
  Settle(manager);
}

// The number of the fork already open on the file at the path, or -1.
static int16_t OpenNumberOf(const VMacResMgr& manager, const oldbox::VString& path) {
  struct stat wanted {};
  if (stat(oldbox::ResolveToolboxPath(oldbox::PathTextToUtf8(path)).c_str(), &wanted) != 0) return -1;
  for (oldbox::sWORD refNum = VMacResMgr::kFirstRefNum; refNum <= VMacResMgr::kLastRefNum; ++refNum) {
    oldbox::VMacRsrcFork* fork = manager.GetFork(refNum);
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
static int16_t OpenListed(VMacResMgr& manager, const oldbox::VString& path, bool readOnly) {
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
  if (refNum != -1 && manager.ResError() != oldbox::kMacResOK) {
    const OSErr damaged = gError;
    manager.CloseResFile(refNum);
    gError = damaged;
    return -1;
  }
  return refNum;
}

int16_t OpenResFile(const unsigned char* path) { return OpenListed(Manager("OpenResFile"), MacText(path), false); }

int16_t FSpOpenResFile(const FSSpec& spec, int8_t permission) {
  VMacResMgr& manager = Manager("FSpOpenResFile");
  const std::string path = FSSpecPath(spec);
  if (path.empty()) {
    gError = resFNotFound;
    return -1;
  }
  return OpenListed(manager, oldbox::Utf8ToPathText(path), permission == 1);
}

void CreateResFile(const unsigned char* path) {
  VMacResMgr& manager = Manager("CreateResFile");
  manager.CreateResFile(MacText(path), false);
  Settle(manager);
}

void CloseResFile(int16_t refNum) {
  VMacResMgr& manager = Manager("CloseResFile");
  const oldbox::sLONG saved = manager.UpdateResFile(refNum);
  const OSErr savedError = OSErr(manager.MapError());
  manager.CloseResFile(refNum);
  Settle(manager);
  if (saved != oldbox::kMacResOK && gError == noErr) gError = savedError;
}

void UpdateResFile(int16_t refNum) {
  VMacResMgr& manager = Manager("UpdateResFile");
  manager.UpdateResFile(refNum);
  Settle(manager);
}

void SetResourceSwapProc(int16_t refNum, ResourceSwapProc proc) {
  VMacResMgr& manager = Manager("SetResourceSwapProc");
  manager.SetSwapProc(refNum, proc);
  Settle(manager);
}

OSErr ResError() { return gError; }

void SetResLoad(bool load) {
  Manager("SetResLoad").SetResLoad(load);
  gError = noErr;
}

Handle GetResource(ResType type, int16_t id) {
  VMacResMgr& manager = Manager("GetResource");
  Handle found = manager.GetResource(type, id);
  Settle(manager);
  return found;
}

Handle Get1Resource(ResType type, int16_t id) {
  VMacResMgr& manager = Manager("Get1Resource");
  Handle found = manager.Get1Resource(type, id);
  Settle(manager);
  return found;
}

Handle GetPicture(int16_t id) {
  constexpr ResType kPicture = ResType('P') << 24 | ResType('I') << 16 | ResType('C') << 8 | ResType('T');
  VMacResMgr& manager = Manager("GetPicture");
  Handle found = manager.GetResource(kPicture, id);
  Settle(manager);
  return found;
}

Handle GetNamedResource(ResType type, const unsigned char* name) {
  VMacResMgr& manager = Manager("GetNamedResource");
  Handle found = manager.GetNamedResource(type, MacText(name));
  Settle(manager);
  return found;
}

Handle GetIndResource(ResType type, int16_t index) {
  VMacResMgr& manager = Manager("GetIndResource");
  // Files opened after the current one are not searched, as by GetResource.
  Handle found = manager.GetIndResource(type, index, true);
  Settle(manager);
  return found;
}

int16_t CountResources(ResType type) {
  VMacResMgr& manager = Manager("CountResources");
  const oldbox::sLONG count = manager.CountResources(type, true);
  // A type that some files lack is no error of the count.
  gError = noErr;
  return int16_t(count);
}

int16_t Count1Types() {
  VMacResMgr& manager = Manager("Count1Types");
  const oldbox::sLONG count = manager.Count1Types();
  Settle(manager);
  return int16_t(count);
}

void Get1IndType(ResType* outType, int16_t index) {
  VMacResMgr& manager = Manager("Get1IndType");
  const oldbox::uLONG type = manager.Get1IndType(index);
  Settle(manager);
  if (outType) *outType = type;
}

int16_t UniqueID(ResType type) {
  VMacResMgr& manager = Manager("UniqueID");
  gError = noErr;
  return manager.UniqueID(type);
}

int16_t Unique1ID(ResType type) {
  VMacResMgr& manager = Manager("Unique1ID");
  const int16_t id = manager.Unique1ID(type);
  Settle(manager);
  return id;
}

void GetResInfo(Handle resource, int16_t* outId, ResType* outType, unsigned char* outName) {
  VMacResMgr& manager = Manager("GetResInfo");
  oldbox::uLONG type = 0;
  oldbox::sWORD id = 0;
  unsigned char name[256] = {};
  manager.GetResInfo(resource, &type, &id, name);
  Settle(manager);
  if (outId) *outId = id;
  if (outType) *outType = type;
  if (outName) BlockMove(name, outName, Size(name[0]) + 1);
}

void SetResInfo(Handle resource, int16_t id, const unsigned char* name) {
  VMacResMgr& manager = Manager("SetResInfo");
  manager.SetResInfo(resource, id, name);
  Settle(manager);
}

int16_t GetResAttrs(Handle resource) {
  VMacResMgr& manager = Manager("GetResAttrs");
  const oldbox::uBYTE attributes = manager.GetResAttrs(resource);
  Settle(manager);
  return attributes;
}

void AddResource(Handle data, ResType type, int16_t id, const unsigned char* name) {
  VMacResMgr& manager = Manager("AddResource");
  manager.AddResource(data, type, id, name);
  Settle(manager);
}

void RemoveResource(Handle resource) {
  VMacResMgr& manager = Manager("RemoveResource");
  const int16_t home = manager.HomeResFile(resource);
  if (home == -1 || home != manager.CurResFile()) {
    gError = home == -1 ? resNotFound : rmvResFailed;
    return;
  }
  manager.RemoveResource(resource);
  Settle(manager);
}

void ReleaseResource(Handle resource) {
  VMacResMgr& manager = Manager("ReleaseResource");
  manager.ReleaseResource(resource);
  Settle(manager);
}

void DetachResource(Handle resource) {
  VMacResMgr& manager = Manager("DetachResource");
  manager.DetachResource(resource);
  Settle(manager);
}

void LoadResource(Handle resource) {
  VMacResMgr& manager = Manager("LoadResource");
  manager.LoadResource(resource);
  Settle(manager);
}

void ChangedResource(Handle resource) {
  VMacResMgr& manager = Manager("ChangedResource");
  manager.ChangedResource(resource);
  Settle(manager);
}

void WriteResource(Handle resource) {
  VMacResMgr& manager = Manager("WriteResource");
  manager.WriteResource(resource);
  Settle(manager);
}

int32_t GetResourceSizeOnDisk(Handle resource) {
  VMacResMgr& manager = Manager("GetResourceSizeOnDisk");
  oldbox::sLONG size = -1;
  manager.GetResourceSizeOnDisk(resource, &size);
  Settle(manager);
  return size;
}

void CloseAllResFiles() {
  if (!gManager) return;
  for (int16_t refNum = gManager->CurResFile(); refNum != -1;) {
    gManager->UpdateResFile(refNum);
    gManager->CloseResFile(refNum);
    const int16_t next = gManager->CurResFile();
    if (next == refNum) break;  // still held: the manager's end closes it
    refNum = next;
  }
  delete gManager;
  gManager = nullptr;
  if (oldbox::VMemoryMgr::Get() == &gLayerMemory) oldbox::VMemoryMgr::Install(nullptr);
  gError = noErr;
}

}  // namespace vuzorere
