#pragma once
// A store of pseudo-resources: bytes and a name under a type and an id. The structure's resource
// container keeps them in the resources table of the engine's structure file.
#include <utility>
#include <vector>

#include "platform/fundus/VString.h"
#include "platform/storex/CDBQzBase.h"

class CPseudoResContainer : public nexa::VRefCountable {
 public:
  CPseudoResContainer(nexa::CDBQzBase* base, bool readOnly);

  nexa::CDBQzBase* GetBase() const { return fBase.Get(); }
  bool IsReadOnly() const { return fReadOnly || fClosed; }
  bool IsClosed() const { return fClosed; }
  // The container takes no more reads or writes; with closeFlag its owner is done with the file.
  void Close(bool closeFlag);

  void SetTypeAndCreator(nexa::OsType type, nexa::OsType creator);
  nexa::OsType GetFileType() const { return fType; }
  nexa::OsType GetFileCreator() const { return fCreator; }

  // 0; kResErr_NotFound when absent; kResErr_Refused when the store cannot be read.
  nexa::sWORD GetResource(nexa::OsType type, nexa::sLONG id, std::vector<nexa::uBYTE>& out,
                          nexa::VString* outName = nullptr) const;
  bool HasResource(nexa::OsType type, nexa::sLONG id) const;
  // 0 or kResErr_Refused. The name stays as it was unless one is given. Bytes equal to the stored
  // ones are not written again, so that reading a structure never changes its file.
  nexa::sWORD WriteResource(nexa::OsType type, nexa::sLONG id, const void* data, size_t size,
                            const nexa::VString* name = nullptr);
  nexa::sWORD RemoveResource(nexa::OsType type, nexa::sLONG id);  // 0, kResErr_NotFound or kResErr_Refused
  nexa::sWORD SetResourceName(nexa::OsType type, nexa::sLONG id, const nexa::VString& name);

  nexa::sLONG CountResources() const;  // every type
  nexa::sLONG CountResourcesOfType(nexa::OsType type) const;
  std::vector<nexa::sLONG> GetResourceIDs(nexa::OsType type) const;  // ascending
  std::vector<nexa::OsType> GetResourceTypes() const;
  nexa::sLONG8 GetResourceStamp(nexa::OsType type, nexa::sLONG id) const;  // 0 when absent
  // An id of that type not in use: one above the highest, 1 for a type without resources.
  nexa::sLONG UniqueID(nexa::OsType type) const;
  // The resources known to be damaged, each (type, id).
  void ListDamagedResources(std::vector<std::pair<nexa::OsType, nexa::sLONG>>& out) const;

 private:
  ~CPseudoResContainer() override;

  nexa::VRefPtr<nexa::CDBQzBase> fBase;
  bool fReadOnly;
  bool fClosed = false;
  nexa::OsType fType = 0;
  nexa::OsType fCreator = 0;
};
