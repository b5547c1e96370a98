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

  // GetUniqueID: an id unused in the structure's default store, whatever this file's store is.
  // ReleaseResource by type and id: resources are the store's, nothing to give back.
  QZ_RESOURCE_FILE_LOOKUP_OVERRIDES;
  QZ_RESOURCE_FILE_ACCESS_OVERRIDES;
  bool IsOpen() override;
  void BeginUse() override;
  void EndUse() override;
  sLONG GetCharSet() override { return 0; }

  // AddResource: the host adds a copy of the data (a name cut to 80 characters); id -1 lets it
  // choose. Flush: 401 when closed.
  QZ_RESOURCE_FILE_WRITE_OVERRIDES;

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
