#include "platform/vuzorere/resources/ResourceManager.h"

#include <atomic>

namespace vuzorere {

namespace {

// Installed by whichever thread first opens a file through the toolbox.
std::atomic<ResourceFileKeeper*> gKeeper{nullptr};
ResourceCallWatcher gWatcher = nullptr;
OSErr gError = noErr;

// The keeper that answers the call, told to the watcher first; without one the call fails.
ResourceFileKeeper* Keeper(const char* call) {
  if (gWatcher) gWatcher(call);
  ResourceFileKeeper* keeper = gKeeper.load();
  gError = keeper ? noErr : resFNotFound;
  return keeper;
}

}  // namespace

ResourceFileKeeper* SetResourceFileKeeper(ResourceFileKeeper* keeper) {
  gError = noErr;
  return gKeeper.exchange(keeper);
}

ResourceFileKeeper* GetResourceFileKeeper() { return gKeeper.load(); }

ResourceCallWatcher SetResourceCallWatcher(ResourceCallWatcher watcher) {
  ResourceCallWatcher before = gWatcher;
  gWatcher = watcher;
  return before;
}

OSErr ResError() {
  ResourceFileKeeper* keeper = gKeeper.load();
  return keeper ? keeper->ResError() : gError;
}

void SetResError(OSErr error) {
  if (ResourceFileKeeper* keeper = gKeeper.load())
    keeper->SetResError(error);
  else
    gError = error;
}

int16_t CurResFile() {
  ResourceFileKeeper* keeper = Keeper("CurResFile");
  return keeper ? keeper->CurResFile() : int16_t(-1);
}

void UseResFile(int16_t refNum) {
  if (ResourceFileKeeper* keeper = Keeper("UseResFile")) keeper->UseResFile(refNum);
}

int16_t OpenResFile(const unsigned char* path) {
  ResourceFileKeeper* keeper = Keeper("OpenResFile");
  return keeper ? keeper->OpenResFile(path) : int16_t(-1);
}

int16_t FSpOpenResFile(const FSSpec& spec, int8_t permission) {
  ResourceFileKeeper* keeper = Keeper("FSpOpenResFile");
  return keeper ? keeper->FSpOpenResFile(spec, permission) : int16_t(-1);
}

void CreateResFile(const unsigned char* path) {
  if (ResourceFileKeeper* keeper = Keeper("CreateResFile")) keeper->CreateResFile(path);
}

void CloseResFile(int16_t refNum) {
  if (ResourceFileKeeper* keeper = Keeper("CloseResFile")) keeper->CloseResFile(refNum);
}

void UpdateResFile(int16_t refNum) {
  if (ResourceFileKeeper* keeper = Keeper("UpdateResFile")) keeper->UpdateResFile(refNum);
}

void SetResourceSwapProc(int16_t refNum, ResourceSwapProc proc) {
  if (ResourceFileKeeper* keeper = Keeper("SetResourceSwapProc")) keeper->SetResourceSwapProc(refNum, proc);
}

void SetResLoad(bool load) {
  if (ResourceFileKeeper* keeper = Keeper("SetResLoad")) keeper->SetResLoad(load);
}

Handle GetResource(ResType type, int16_t id) {
  ResourceFileKeeper* keeper = Keeper("GetResource");
  return keeper ? keeper->GetResource(type, id) : nullptr;
}

Handle Get1Resource(ResType type, int16_t id) {
  ResourceFileKeeper* keeper = Keeper("Get1Resource");
  return keeper ? keeper->Get1Resource(type, id) : nullptr;
}

Handle GetPicture(int16_t id) {
  constexpr ResType kPicture = ResType('P') << 24 | ResType('I') << 16 | ResType('C') << 8 | ResType('T');
  ResourceFileKeeper* keeper = Keeper("GetPicture");
  return keeper ? keeper->GetResource(kPicture, id) : nullptr;
}

Handle GetNamedResource(ResType type, const unsigned char* name) {
  ResourceFileKeeper* keeper = Keeper("GetNamedResource");
  return keeper ? keeper->GetNamedResource(type, name) : nullptr;
}

Handle GetIndResource(ResType type, int16_t index) {
  ResourceFileKeeper* keeper = Keeper("GetIndResource");
  return keeper ? keeper->GetIndResource(type, index) : nullptr;
}

int16_t CountResources(ResType type) {
  ResourceFileKeeper* keeper = Keeper("CountResources");
  return keeper ? keeper->CountResources(type) : int16_t(0);
}

int16_t Count1Types() {
  ResourceFileKeeper* keeper = Keeper("Count1Types");
  return keeper ? keeper->Count1Types() : int16_t(0);
}

void Get1IndType(ResType* outType, int16_t index) {
  if (ResourceFileKeeper* keeper = Keeper("Get1IndType")) keeper->Get1IndType(outType, index);
  else if (outType) *outType = 0;
}

int16_t UniqueID(ResType type) {
  ResourceFileKeeper* keeper = Keeper("UniqueID");
  return keeper ? keeper->UniqueID(type) : int16_t(0);
}

int16_t Unique1ID(ResType type) {
  ResourceFileKeeper* keeper = Keeper("Unique1ID");
  return keeper ? keeper->Unique1ID(type) : int16_t(0);
}

void GetResInfo(Handle resource, int16_t* outId, ResType* outType, unsigned char* outName) {
  if (ResourceFileKeeper* keeper = Keeper("GetResInfo")) {
    keeper->GetResInfo(resource, outId, outType, outName);
    return;
  }
  if (outId) *outId = 0;
  if (outType) *outType = 0;
  if (outName) outName[0] = 0;
}

void SetResInfo(Handle resource, int16_t id, const unsigned char* name) {
  if (ResourceFileKeeper* keeper = Keeper("SetResInfo")) keeper->SetResInfo(resource, id, name);
}

int16_t GetResAttrs(Handle resource) {
  ResourceFileKeeper* keeper = Keeper("GetResAttrs");
  return keeper ? keeper->GetResAttrs(resource) : int16_t(0);
}

void AddResource(Handle data, ResType type, int16_t id, const unsigned char* name) {
  if (ResourceFileKeeper* keeper = Keeper("AddResource")) keeper->AddResource(data, type, id, name);
}

void RemoveResource(Handle resource) {
  if (ResourceFileKeeper* keeper = Keeper("RemoveResource")) keeper->RemoveResource(resource);
}

void ReleaseResource(Handle resource) {
  if (ResourceFileKeeper* keeper = Keeper("ReleaseResource")) keeper->ReleaseResource(resource);
}

void DetachResource(Handle resource) {
  if (ResourceFileKeeper* keeper = Keeper("DetachResource")) keeper->DetachResource(resource);
}

void LoadResource(Handle resource) {
  if (ResourceFileKeeper* keeper = Keeper("LoadResource")) keeper->LoadResource(resource);
}

void ChangedResource(Handle resource) {
  if (ResourceFileKeeper* keeper = Keeper("ChangedResource")) keeper->ChangedResource(resource);
}

void WriteResource(Handle resource) {
  if (ResourceFileKeeper* keeper = Keeper("WriteResource")) keeper->WriteResource(resource);
}

int32_t GetResourceSizeOnDisk(Handle resource) {
  ResourceFileKeeper* keeper = Keeper("GetResourceSizeOnDisk");
  return keeper ? keeper->GetResourceSizeOnDisk(resource) : -1;
}

void CloseAllResFiles() {
  if (ResourceFileKeeper* keeper = gKeeper.load()) keeper->CloseAll();
  gError = noErr;
}

}  // namespace vuzorere
