#include "legacy/toolbox/collections/VStacks.h"

#include "legacy/toolbox/core/VMemoryMgr.h"

namespace oldbox {

VStack::~VStack() {
  if (fHandle) {
    VMemoryMgr::Get()->UnlockHandle(fHandle);
    VMemoryMgr::Get()->DisposeHandle(fHandle);
  }
}

bool VStack::PushRoom() {
  if (fCount + 1 > fCapacity) {
    VMemoryMgr* memory = VMemoryMgr::Get();
    sLONG capacity = fCapacity + 10;
    sLONG bytes = capacity * fItemSize;
    if (fHandle) {
      memory->UnlockHandle(fHandle);
      bool grown = memory->SetHandleSizeClear(fHandle, bytes);
      fData = memory->LockHandle(fHandle);
      if (!grown) return false;
    } else {
      VHandle handle = memory->NewClearedHandle(bytes, 0);
      if (!handle) return false;
      fHandle = handle;
      fData = memory->LockHandle(fHandle);
    }
    fCapacity = capacity;
  }
  ++fCount;
  return true;
}

VObjectStack::~VObjectStack() {
  for (sLONG i = 1; i <= fCount; ++i) delete *reinterpret_cast<VObject**>(ItemAt(i));
  fCount = 0;
}

void VQueue::Put(VObject* object) {
  auto* link = new VObjectLink(object);
  if (fLast)
    fLast->fNext = link;
  else
    fFirst = link;
  fLast = link;
  ++fCount;
}

VObject* VQueue::Get() {
  VObjectLink* link = fFirst;
  if (!link) return nullptr;
  fFirst = link->fNext;
  if (!fFirst) fLast = nullptr;
  --fCount;
  VObject* object = link->fObject;
  delete link;
  return object;
}

void VQueue::Clear() {
  while (fFirst) delete Get();
  fCount = 0;
}

}  // namespace oldbox
