#pragma once
// The pseudo-resources of a database (or of the application): a chain of containers searched
// from the current one on, newest first, under one lock. The main container is the structure's.
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "resources/CPseudoResContainer.h"

namespace nexa {
class CDBQzBase;
class CDBQzBaseContext;
class CDBQzContext;
}

class CPseudoResManager : public nexa::VObject {
 public:
  using Handle = vuzorere::Handle;

  CPseudoResManager();
  ~CPseudoResManager() override;

  // The resource container of a structure opened by the engine (retained for the caller); null
  // when the base is missing or closed.
  static nexa::VRefPtr<CPseudoResContainer> OpenDBQz(const nexa::VString& structurePath, nexa::CDBQzBase* base,
                                                     bool readOnly);
  // A resource file of the platform's own format, opened read-only and pushed first in the
  // chain; null (and the open's error, or -108) when it cannot be opened.
  CPseudoResContainer* OpenFileContainer(const std::string& path, nexa::sWORD* outError = nullptr);

  // --- the chain ---
  void PushContainer(CPseudoResContainer* container);  // first, and current
  void RemoveContainer(CPseudoResContainer* container);
  // Current when in the chain; null: no current container; a container outside: nothing.
  void SetCurrentContainer(CPseudoResContainer* container);
  CPseudoResContainer* GetCurrentContainer() const { return fCurrent; }
  // Records the database's structure container and gives it the kind 'BAS5'; one not yet in the
  // chain is pushed (the open sequence counts on finding it there).
  void SetMainContainer(CPseudoResContainer* container);
  CPseudoResContainer* GetMainContainer() const { return fMain; }
  // The engine context that owns the design locks taken on the structure's objects when no
  // process gives its own; null without a structure base. Made on first use.
  nexa::CDBQzBaseContext* GetDesignLockOwner();
  // Pushes a container unless it is in the chain already.
  void AddContainer(CPseudoResContainer* container);
  // The chain, first to last.
  const std::vector<nexa::VRefPtr<CPseudoResContainer>>& GetContainers() const { return fChain; }
  // Closes and forgets every container of the chain.
  void CloseAll(bool save);

  void RegisterContainer(CPseudoResContainer* container);
  // A store by its number, as legacy code names one: only the low 16 bits count; 0 is the
  // default store (the structure's, else the head of the chain), n the store of this manager
  // whose place number (GetPseudoResContainerAt) is n; null for a negative number or none.
  CPseudoResContainer* GetStore(nexa::sLONG number) const;
  // The number under which GetStore finds the container (its place number); -1 when it is not
  // one of this manager's.
  nexa::sLONG GetStoreNumber(const CPseudoResContainer* container) const;
  void UnregisterContainer(CPseudoResContainer* container);
  void RegisterServerReference(nexa::sWORD reference, CPseudoResContainer* container);
  void UnregisterServerReference(CPseudoResContainer* container);
  CPseudoResContainer* FindServerReference(nexa::sWORD reference) const;

  // --- searches from the current container on ---
  // Null with -5 on an empty chain; otherwise the last asked container's error.
  Handle GetResource(nexa::OsType type, nexa::sLONG id, nexa::sWORD* outError);
  // The bytes of the first container that has it; false (and the error) when none.
  bool GetResource(nexa::OsType type, nexa::sLONG id, std::vector<nexa::uBYTE>& out, nexa::sWORD* outError = nullptr,
                   nexa::VString* outName = nullptr);
  nexa::sWORD GetResourceName(nexa::OsType type, nexa::sLONG id, nexa::VString& outName);
  nexa::sLONG GetResourceIDByName(nexa::OsType type, const nexa::VString& name);
  nexa::sWORD SetResourceName(nexa::OsType type, nexa::sLONG id, const nexa::VString& name);
  // The first non-negative size; -1 on an empty chain.
  nexa::sLONG GetResourceSize(nexa::OsType type, nexa::sLONG id);
  nexa::sWORD ApplyToResource(nexa::OsType type, nexa::sLONG id, IPseudoResFunctor& functor);
  CPseudoResContainer* FindContainerOf(nexa::OsType type, nexa::sLONG id) const;
  Handle GetLoadedResource(nexa::OsType type, nexa::sLONG id);
  nexa::sWORD RemoveResource(nexa::OsType type, nexa::sLONG id);  // -5 when none has it
  // -3 and a cleared stamp when none has it.
  nexa::sWORD GetResourceStamp(nexa::OsType type, nexa::sLONG id, nexa::sLONG8& outStamp);
  // The stamp, or -3 when none has it; the container that has it when asked.
  nexa::sLONG8 GetResourceStamp(nexa::OsType type, nexa::sLONG id, const CPseudoResContainer** outContainer = nullptr);
  bool GetResourceTime(nexa::OsType type, nexa::sLONG id, nexa::VTime& outTime);

  // --- the current container only ---
  nexa::sWORD WriteResource(Handle h, nexa::OsType type, nexa::sLONG id, bool flag);  // -4 without one
  // Writes the bytes at once into the current container; -4 without one.
  nexa::sWORD WriteResource(nexa::OsType type, nexa::sLONG id, const void* data, size_t size,
                            const nexa::VString* name = nullptr);
  std::vector<nexa::sLONG> GetResourceIDs(nexa::OsType type) const;
  nexa::sLONG CountResourcesOfType(nexa::OsType type) const;

  // --- by handle, among the registered containers ---
  CPseudoResContainer* FindContainerOfHandle(Handle h);
  nexa::sWORD ChangedResource(Handle h);  // -3 when no container owns it
  bool LoadResource(Handle h);
  bool LockResource(Handle h);
  bool UnlockResource(Handle h);
  bool MakeResourceNonPurgeable(Handle h);
  bool DetachResource(Handle h);
  bool SetHandleEntryFlag(Handle h);  // purgeable
  bool GetResourceInfo(Handle h, nexa::sLONG& outID, nexa::OsType& outType);

  // Asks the containers to release loaded data, at growing levels, until 4 x amount is freed.
  nexa::sLONG PurgeMemory(nexa::sLONG amount);

 private:
  // Calls f with the registered container that owns the handle; false when none does.
  template <class F>
  bool ForOwnerOf(Handle h, F f);
  // The chain from the current container on (a copy: callbacks may change the chain).
  std::vector<nexa::VRefPtr<CPseudoResContainer>> SearchOrder() const;

  mutable std::recursive_mutex fLock;
  CPseudoResContainer* fCurrent = nullptr;
  CPseudoResContainer* fMain = nullptr;
  std::vector<nexa::VRefPtr<CPseudoResContainer>> fChain;
  std::vector<CPseudoResContainer*> fRegistered;
  std::map<nexa::sWORD, CPseudoResContainer*> fServerReferences;
  nexa::VRefPtr<nexa::CDBQzContext> fLockContext;
  nexa::VRefPtr<nexa::CDBQzBaseContext> fLockOwner;
};

// The application's manager, made at start-up.
CPseudoResManager* CreatePseudoResManager();
