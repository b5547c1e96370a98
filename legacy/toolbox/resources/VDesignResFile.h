#pragma once
// The open database's design resources through the resource file interface. The file holds
// nothing itself: reads go to the engine delegate's resource operations on one of the host's
// pseudo-resource stores, changes to the host's design-resource services on its classic entry.
// Made by the engine bridge each time it reads the host's settings.
#include "legacy/toolbox/collections/VStacks.h"
#include "legacy/toolbox/resources/VResourceFile.h"
#include "plugins/sdk/QzPluginInterface.h"

namespace oldbox {

class IEngineDelegate;

class VDesignResFile : public VResourceFile_rw {
 public:
  // Store -1: no store, the file is closed (every lookup answers nothing).
  VDesignResFile(sWORD store, sWORD chainFileRef);
  VDesignResFile(const VDesignResFile&) = delete;
  VDesignResFile& operator=(const VDesignResFile&) = delete;

  sWORD GetStoreNumber() const { return fStore; }
  sWORD GetChainFileRef() const { return fChainFileRef; }

  VHandle GetNamedResource(uLONG type, const char* name, bool* outCopy = nullptr) override;
  VHandle GetNamedResource(uLONG type, const uBYTE* pname, bool* outCopy) override;
  VHandle GetNamedResource(uLONG type, const VString& name, bool* outCopy) override;
  VHandle GetResource(uLONG type, sWORD id, bool* outCopy) override;
  sWORD GetResourceID(VHandle resource) override;
  sWORD GetIndResourceID(uLONG type, sWORD index) override;
  sWORD GetNamedResourceID(uLONG type, const uBYTE* pname) override;
  sWORD GetNamedResourceID(uLONG type, const char* name) override;
  sWORD GetNamedResourceID(uLONG type, const VString& name) override;
  VArrayLong* GetResourceTypes() override;
  // An id unused in the structure's default store, whatever this file's store is.
  sWORD GetUniqueID(uLONG type) override;
  VArrayString* GetResourceNames(uLONG type) override;
  VArrayWord* GetResourceIDs(uLONG type) override;
  // Resources by type and id are the store's: nothing to give back.
  void ReleaseResource(uLONG type, sWORD id) override;
  void ReleaseResource(VHandle resource) override;
  VHandle GetIndResource(uLONG type, sWORD index, bool* outCopy) override;
  void GetResourceName(VString& out, uLONG type, sWORD id) override;
  void GetResourceName(VString& out, VHandle resource) override;
  bool IsOpen() override;
  sWORD CountResources(uLONG type) override;
  char* LockResource(VHandle resource) override;
  void UnlockResource(VHandle resource) override;
  sLONG GetResourceSize(VHandle resource) override;
  bool SetResourceSize(VHandle resource, sLONG size) override;
  VHandle DetachResource(VHandle resource) override;
  sLONG GetResourceSize(uLONG type, sWORD id) override;
  bool ResourceExists(uLONG type, sWORD id) override;
  void BeginUse() override;
  void EndUse() override;
  sLONG GetCharSet() override { return 0; }

  using VResourceFile_rw::AddResource;
  // The host adds a copy of the data (a name cut to 80 characters); id -1 lets it choose.
  sWORD AddResource(uLONG type, sWORD id, const VString* name, const void* data, sLONG size) override;
  bool RemoveResource(VHandle resource) override;
  bool RemoveResource(uLONG type, sWORD id) override;
  bool RemoveNamedResource(uLONG type, const VString& name) override;
  // 401 when closed.
  sLONG Flush() override;
  void ChangedResource(VHandle resource) override;
  bool RemoveResources(uLONG type) override;
  void SetResourceName(uLONG type, sWORD id, const VString& name) override;

 private:
  bool IsClosed() const { return fStore == -1; }
  // The delegate when the file has a store; null otherwise.
  IEngineDelegate* Delegate() const;
  // Calls the host's service with a block naming this file's store (or the given one).
  sWORD CallService(sWORD service, QzHostCallBlock& block) const;

  sWORD fStore;
  sWORD fChainFileRef;
  VWordStack fSavedStores;
};

}  // namespace oldbox
