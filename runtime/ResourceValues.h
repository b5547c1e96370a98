#pragma once
// Small values kept as resources: bytes, longs and length-prefixed strings under a type and an
// id, read from and written to a resource container or the structure's pseudo-resources.
// Results: 0, -1 no container (or no manager, or a read-only database), -2 no such resource,
// -3 resource shorter than asked; a failed allocation gives the memory error.
#include "runtime/LegacyHandles.h"

// What the resource values need of a container of the resources layer.
class IResourceContainer {
 public:
  virtual ~IResourceContainer() = default;
  // The resource's handle, null when missing. Give it back with ReleaseResource.
  virtual Handle GetResource(nexa::OsType type, nexa::sWORD id) = 0;
  // Adds (or replaces) a resource; the container takes the handle. False when refused.
  virtual bool AddResource(Handle data, nexa::OsType type, nexa::sWORD id) = 0;
  virtual void ReleaseResource(Handle resource) = 0;
};

// The pseudo-resource manager of the application: the structure's resource chain.
class IPseudoResourceManager {
 public:
  virtual ~IPseudoResourceManager() = default;
  // From the first container of the chain that has it; null when none has.
  virtual Handle GetResource(nexa::OsType type, nexa::sWORD id) = 0;
  // Where new pseudo-resources go; may be null.
  virtual IResourceContainer* GetFirstContainer() = 0;
  // Flags the entry of the handle in the container that owns it; false when none does.
  virtual bool SetHandleEntryFlag(Handle resource) = 0;
};

// Installed by the resources layer when a structure opens; null when it closes.
void SetPseudoResourceManager(IPseudoResourceManager* manager);
// Installed by the database layer: whether the open database is read-only.
void SetDatabaseReadOnlyQuery(bool (*isReadOnly)());

nexa::sWORD ReadResourceBytes(IResourceContainer* container, nexa::OsType type, nexa::sWORD id, void* buffer,
                              nexa::sLONG length);
nexa::sWORD WriteResourceBytes(IResourceContainer* container, nexa::OsType type, nexa::sWORD id, const void* buffer,
                               nexa::sLONG length);
nexa::sWORD ReadPseudoResourceBytes(nexa::OsType type, nexa::sWORD id, void* buffer, nexa::sLONG length);
nexa::sWORD WritePseudoResourceBytes(nexa::OsType type, nexa::sWORD id, const void* buffer, nexa::sLONG length);
// The default on any error.
nexa::sLONG ReadPseudoResourceLong(nexa::OsType type, nexa::sWORD id, nexa::sLONG defaultValue);
nexa::sWORD WritePseudoResourceLong(nexa::OsType type, nexa::sWORD id, nexa::sLONG value);
// Into a 256-byte buffer; an empty string on error.
void ReadPseudoResourcePString(nexa::OsType type, nexa::sWORD id, uint8_t* out256);
