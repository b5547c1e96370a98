#include "runtime/ResourceValues.h"

#include <cstring>

using nexa::OsType;
using nexa::sLONG;
using nexa::sWORD;

namespace {

constexpr sWORD kNoContainer = -1;
constexpr sWORD kNoResource = -2;
constexpr sWORD kTooShort = -3;

IPseudoResourceManager* sManager = nullptr;
bool (*sIsReadOnly)() = nullptr;

sWORD CopyOut(Handle resource, void* buffer, sLONG length) {
  if (length < 0 || GetHandleSizeOrZero(resource) < length) return kTooShort;
  if (length > 0) std::memcpy(buffer, *resource, size_t(length));
  return 0;
}

// A new handle holding the bytes; null with the memory error recorded when it cannot be made.
Handle NewHandleWithBytes(const void* buffer, sLONG length) {
  Handle data = NewHandleChecked(length < 0 ? 0 : length);
  if (data && length > 0) std::memcpy(*data, buffer, size_t(length));
  return data;
}

sWORD AllocationError() {
  sWORD err = GetLastMemoryError();
  return err ? err : sWORD(vuzorere::memFullErr);
}

}  // namespace

void SetPseudoResourceManager(IPseudoResourceManager* manager) { sManager = manager; }
void SetDatabaseReadOnlyQuery(bool (*isReadOnly)()) { sIsReadOnly = isReadOnly; }

sWORD ReadResourceBytes(IResourceContainer* container, OsType type, sWORD id, void* buffer, sLONG length) {
  if (!container) return kNoContainer;
  Handle resource = container->GetResource(type, id);
  if (!resource) return kNoResource;
  sWORD result = CopyOut(resource, buffer, length);
  container->ReleaseResource(resource);
  return result;
}

sWORD WriteResourceBytes(IResourceContainer* container, OsType type, sWORD id, const void* buffer, sLONG length) {
  if (!container) return kNoContainer;
  Handle data = NewHandleWithBytes(buffer, length);
  if (!data) return AllocationError();
  if (!container->AddResource(data, type, id)) {
    DisposeHandleChecked(data);
    return kNoResource;
  }
  if (sManager) sManager->SetHandleEntryFlag(data);
  return 0;
}

sWORD ReadPseudoResourceBytes(OsType type, sWORD id, void* buffer, sLONG length) {
  if (!sManager || !sManager->GetFirstContainer()) return kNoContainer;
  Handle resource = sManager->GetResource(type, id);
  if (!resource) return kNoResource;
  sManager->SetHandleEntryFlag(resource);
  return CopyOut(resource, buffer, length);
}

sWORD WritePseudoResourceBytes(OsType type, sWORD id, const void* buffer, sLONG length) {
  IResourceContainer* container = sManager ? sManager->GetFirstContainer() : nullptr;
  if (!container || (sIsReadOnly && sIsReadOnly())) return kNoContainer;
  Handle data = NewHandleWithBytes(buffer, length);
  if (!data) return AllocationError();
  if (!container->AddResource(data, type, id)) {
    DisposeHandleChecked(data);
    return kNoResource;
  }
  sManager->SetHandleEntryFlag(data);
  return 0;
}

sLONG ReadPseudoResourceLong(OsType type, sWORD id, sLONG defaultValue) {
  sLONG value;
  return ReadPseudoResourceBytes(type, id, &value, sizeof value) == 0 ? value : defaultValue;
}

sWORD WritePseudoResourceLong(OsType type, sWORD id, sLONG value) {
  return WritePseudoResourceBytes(type, id, &value, sizeof value);
}

void ReadPseudoResourcePString(OsType type, sWORD id, uint8_t* out256) {
  uint8_t length = 0;
  if (ReadPseudoResourceBytes(type, id, &length, 1) != 0 ||
      ReadPseudoResourceBytes(type, id, out256, sLONG(length) + 1) != 0)
    out256[0] = 0;
}
