#pragma once
// A store of pseudo-resources: bytes with a name, a stamp and a time under a four-character type
// and an id. Every store is a container; the operations below answer the store's defaults when a
// store does not support them, so that a manager can walk a chain of mixed stores.
//
// Loaded data is a legacy relocatable handle owned by the container that gave it; the by-handle
// operations find the resource again through it.
#include <utility>
#include <vector>

#include "platform/fundus/VString.h"
#include "platform/fundus/VTime.h"
#include "platform/vuzorere/MacMemory.h"
#include "resources/VResourceInfo.h"

class CPseudoResManager;
namespace nexa {
class CDBQzBase;
}

// Called by ApplyToResource with the resource's bytes; its answer is passed back.
class IPseudoResFunctor {
 public:
  virtual ~IPseudoResFunctor() = default;
  virtual nexa::sWORD Apply(class CPseudoResContainer* container, nexa::OsType type, nexa::sLONG id,
                            const nexa::uBYTE* data, size_t size) = 0;
};

// Called with (done, total); a non-zero answer cancels.
using PseudoResProgress = nexa::sLONG (*)(nexa::sLONG done, nexa::sLONG total, void* userData);

// The copy filter of CopyResourcesFrom: answers whether to copy; may substitute the handle (the
// copy disposes it afterwards) or the type, or clear the continue flag.
using PseudoResCopyFilter = bool (*)(void* filterData, nexa::OsType type, nexa::sLONG id, bool isProtected,
                                     vuzorere::Handle& ioHandle, nexa::OsType& ioType, bool& ioContinue);

// The writing and naming of resources by a container of its own kind, declared at once in its
// class.
#define QZ_PSEUDO_RES_WRITE_OVERRIDES                                                                                  \
  nexa::sWORD WriteResourceData(const void* data, nexa::sLONG length, nexa::OsType type, nexa::sLONG id,               \
                                const VResourceInfo* info, nexa::sLONG8* outStamp, bool flag) override;                \
  nexa::sWORD AddResource(Handle h, nexa::OsType type, nexa::sLONG id, const VResourceInfo* info, bool flag) override; \
  nexa::sLONG GetResourceIDByName(nexa::OsType type, const nexa::VString& name) override;                              \
  nexa::sWORD GetResourceName(nexa::OsType type, nexa::sLONG id, nexa::VString& outName) override;                     \
  nexa::sWORD SetResourceName(nexa::OsType type, nexa::sLONG id, const nexa::VString& name) override

// The resources a container of its own kind holds as handles: found, applied to, removed,
// counted and loaded; declared at once in its class.
#define QZ_PSEUDO_RES_HANDLE_OVERRIDES                                                                 \
  Handle GetResourceAt(nexa::OsType type, nexa::sLONG index) override;                                 \
  nexa::sWORD ApplyToResource(nexa::OsType type, nexa::sLONG id, IPseudoResFunctor& functor) override; \
  nexa::sWORD RemoveResource(nexa::OsType type, nexa::sLONG id) override;                              \
  nexa::sWORD RemoveType(nexa::OsType type) override;                                                  \
  bool WasResourcePurgeable(Handle h) override;                                                        \
  nexa::sLONG CountTypes() override;                                                                   \
  Handle GetLoadedResource(nexa::OsType type, nexa::sLONG id) override;                                \
  bool GetResourceInfo(Handle h, nexa::sLONG& outID, nexa::OsType& outType) override;                  \
  bool LoadResource(Handle h) override

// The stamps, times, counts and free ids of the resources of a container of its own kind,
// declared at once in its class.
#define QZ_PSEUDO_RES_COUNT_OVERRIDES                                                               \
  nexa::sWORD GetResourceStamp(nexa::OsType type, nexa::sLONG id, nexa::sLONG8& outStamp) override; \
  bool GetResourceTime(nexa::OsType type, nexa::sLONG id, nexa::VTime& outTime) override;           \
  nexa::sLONG CountResources() const override;                                                      \
  nexa::sLONG CountResourcesOfType(nexa::OsType type) const override;                               \
  nexa::sLONG UniqueID(nexa::OsType type, nexa::sWORD* outError = nullptr) override;                \
  nexa::sLONG ReserveUniqueID(nexa::OsType type, nexa::sWORD* outError = nullptr) override

class CPseudoResContainer : public nexa::VRefCountable {
 public:
  using Handle = vuzorere::Handle;

  // The manager may be null; with one, the container is registered with it.
  CPseudoResContainer(bool readOnly, CPseudoResManager* manager);

  // --- the container interface, in its slot order ---
  virtual nexa::sWORD Open(bool addToChain, bool second);
  virtual nexa::sWORD WriteResourceData(const void* data, nexa::sLONG length, nexa::OsType type, nexa::sLONG id,
                                        const VResourceInfo* info, nexa::sLONG8* outStamp, bool flag);
  virtual nexa::sWORD AddResource(Handle h, nexa::OsType type, nexa::sLONG id, const VResourceInfo* info, bool flag);
  virtual nexa::sLONG GetResourceIDByName(nexa::OsType type, const nexa::VString& name);
  virtual nexa::sWORD GetResourceName(nexa::OsType type, nexa::sLONG id, nexa::VString& outName);
  virtual nexa::sWORD SetResourceName(nexa::OsType type, nexa::sLONG id, const nexa::VString& name);
  virtual Handle GetResourceNames(nexa::OsType type);
  virtual nexa::sWORD AppendResourceIDs(nexa::OsType type, std::vector<nexa::sLONG>& ioIDs);
  // Empty when the type has none (or the store cannot say).
  virtual std::vector<nexa::sLONG> GetResourceIDs(nexa::OsType type) const;
  virtual nexa::sWORD GetResourceIDsChangedSince(nexa::OsType type, nexa::sLONG8 stamp, std::vector<nexa::sLONG>& ioIDs);
  virtual std::vector<nexa::OsType> GetResourceTypes() const;
  virtual nexa::sLONG GetResourceSize(nexa::OsType type, nexa::sLONG id);
  virtual nexa::OsType GetTypeAt(nexa::sLONG index);
  virtual Handle GetResource(nexa::OsType type, nexa::sLONG id, nexa::sWORD* outError);
  virtual nexa::sWORD GetResourceData(nexa::OsType type, nexa::sLONG id, std::vector<nexa::uBYTE>& out,
                                      bool* outNeedsSwap);
  virtual Handle GetResourceAt(nexa::OsType type, nexa::sLONG index);
  virtual nexa::sWORD ApplyToResource(nexa::OsType type, nexa::sLONG id, IPseudoResFunctor& functor);
  virtual nexa::sWORD RemoveResource(nexa::OsType type, nexa::sLONG id);
  virtual nexa::sWORD RemoveType(nexa::OsType type);
  virtual bool WasResourcePurgeable(Handle h);
  virtual nexa::sLONG CountTypes();
  virtual Handle GetLoadedResource(nexa::OsType type, nexa::sLONG id);
  virtual bool GetResourceInfo(Handle h, nexa::sLONG& outID, nexa::OsType& outType);
  virtual bool LoadResource(Handle h);
  virtual Handle GetResourceList();
  virtual nexa::sWORD ChangedResource(Handle h);
  virtual nexa::sWORD ReplaceResourceData(nexa::OsType type, nexa::sLONG id, const void* data, nexa::sLONG length,
                                          nexa::sLONG8* outStamp);
  virtual bool HasResource(nexa::OsType type, nexa::sLONG id) const;
  virtual nexa::sLONG PurgeResources(nexa::sLONG bytesWanted, nexa::sLONG level);
  // Flushes when asked (stores override to release their files first); the container takes no
  // reads or writes afterwards. The nested container is closed with it.
  virtual void Close(bool save);
  virtual bool OwnsHandle(Handle h);
  virtual bool IsResourceProtected(Handle h);
  bool LockResource(Handle h) { return SetResourceState(h, 1); }
  bool UnlockResource(Handle h) { return SetResourceState(h, 2); }
  bool MakeResourcePurgeable(Handle h) { return SetResourceState(h, 3); }
  bool MakeResourceNonPurgeable(Handle h) { return SetResourceState(h, 4); }
  virtual nexa::sWORD SetResourcePurgeable(nexa::OsType type, nexa::sLONG id, bool flag);
  bool DetachResource(Handle h) { return SetResourceState(h, 5); }
  virtual nexa::uWORD GetResourceAttributesAt(nexa::OsType type, nexa::sLONG index, nexa::sLONG& outID);
  virtual nexa::sWORD GetResourceStamp(nexa::OsType type, nexa::sLONG id, nexa::sLONG8& outStamp);
  virtual bool GetResourceTime(nexa::OsType type, nexa::sLONG id, nexa::VTime& outTime);
  virtual nexa::sLONG CountResources() const;
  virtual nexa::sLONG CountResourcesOfType(nexa::OsType type) const;
  // An id the type does not use; 0 with -9 when there is none.
  virtual nexa::sLONG UniqueID(nexa::OsType type, nexa::sWORD* outError = nullptr);
  virtual nexa::sLONG ReserveUniqueID(nexa::OsType type, nexa::sWORD* outError = nullptr);
  virtual Handle GetDuplicateResources(PseudoResProgress progress, void* userData);
  virtual bool CheckIntegrity(PseudoResProgress progress, void* userData);
  virtual bool RemoveAllResources();
  virtual nexa::sLONG8 GetStamp();
  virtual nexa::OsType GetContainerKind() const;
  virtual nexa::sLONG GetNativeFlag(nexa::sLONG argument);
  // 1 lock, 2 unlock, 3 purgeable, 4 not purgeable, 5 detach, 6 store-specific.
  virtual bool SetResourceState(Handle h, nexa::sLONG operation);

  // --- shared by every store ---
  // Copies every resource of the source into this container; false when the source gave a
  // damaged resource (reported with an alert) or the filter stopped the copy.
  bool CopyResourcesFrom(CPseudoResContainer& source, PseudoResCopyFilter filter = nullptr, void* filterData = nullptr);

  // The bytes and name of a resource: 0, -5 when absent, or the store's error.
  // Reading loads only caches: callers that hold a const container may read too.
  nexa::sWORD GetResource(nexa::OsType type, nexa::sLONG id, std::vector<nexa::uBYTE>& out,
                          nexa::VString* outName = nullptr) const;
  // Writes at once; the name stays as it was unless one is given.
  nexa::sWORD WriteResource(nexa::OsType type, nexa::sLONG id, const void* data, size_t size,
                            const nexa::VString* name = nullptr);
  // 0 when absent.
  nexa::sLONG8 GetResourceStamp(nexa::OsType type, nexa::sLONG id) const;
  // The resources known to be damaged, each (type, id).
  virtual void ListDamagedResources(std::vector<std::pair<nexa::OsType, nexa::sLONG>>& out);

  // The engine database of a database-table store; null for the other stores.
  virtual nexa::CDBQzBase* GetBase() const { return nullptr; }
  bool IsReadOnly() const { return fReadOnly || fClosed; }
  bool IsClosed() const { return fClosed; }
  nexa::OsType GetKind() const { return fKind; }
  void SetKind(nexa::OsType kind) { fKind = kind; }
  void SetTypeAndCreator(nexa::OsType type, nexa::OsType creator);
  nexa::OsType GetFileType() const { return fFileType; }
  nexa::OsType GetFileCreator() const { return fFileCreator; }
  CPseudoResManager* GetManager() const { return fManager; }
  void DetachFromManager() { fManager = nullptr; }
  // A container put in a manager's chain belongs to it from then on.
  void AttachToManager(CPseudoResManager* manager) {
    if (!fManager) fManager = manager;
  }
  CPseudoResContainer* GetNested() const { return fNested.Get(); }
  void SetNested(CPseudoResContainer* nested) { fNested.Set(nested); }
  CPseudoResContainer* GetNext() const { return fNext; }
  void SetNext(CPseudoResContainer* next) { fNext = next; }
  bool IsNativeOrder() const { return fNative; }
  nexa::sWORD GetPlaceNumber() const { return fPlace; }

  // The byte swapper of stored data of one type, between the stored and the machine's order.
  // Both answer true when nothing needed swapping.
  static bool SwapToNative(bool needsSwap, nexa::OsType type, nexa::sLONG length, void* data);
  static bool SwapToStored(bool needsSwap, nexa::OsType type, nexa::sLONG length, void* data);

 protected:
  ~CPseudoResContainer() override;

  bool fReadOnly;
  bool fNative = true;
  bool fClosed = false;

 private:
  nexa::sWORD ReadResource(nexa::OsType type, nexa::sLONG id, std::vector<nexa::uBYTE>& out, nexa::VString* outName);

  CPseudoResManager* fManager;
  nexa::OsType fKind = 0;
  nexa::OsType fFileType = 0, fFileCreator = 0;
  nexa::VRefPtr<CPseudoResContainer> fNested;
  CPseudoResContainer* fNext = nullptr;
  nexa::sWORD fPlace = 0;
};

// The container at a 1-based place of the program's container list; null for 0, negative
// numbers, numbers past the end and places of destroyed containers.
CPseudoResContainer* GetPseudoResContainerAt(nexa::sLONG number);
