#include "design/VMethodListIterator.h"

#include "database/VQzDatabase.h"
#include "design/VMethodList.h"

using namespace nexa;

VMethodListIterator::VMethodListIterator(VQzDatabase* database, bool includeComponents)
    : fStart(database),
      fListDatabase(database),
      fList(database ? database->GetMethodList() : nullptr),
      fIncludeComponents(includeComponents),
      fHostPending(database && database->IsComponent()) {
  Next();
}

VMethodListIterator::VMethodListIterator(const VMethodList* list) : fList(list) { Next(); }

VMethodListIterator::~VMethodListIterator() {
  if (fCurrent) fCurrent->Release();
}

bool VMethodListIterator::TakeNextList() {
  if (!fIncludeComponents || !fStart) return false;
  if (!fStart->IsComponent()) {
    if (fComponent >= fStart->CountSubDatabases()) return false;
    fListDatabase = fStart->GetSubDatabase(++fComponent);
  } else {
    if (!fHostPending) return false;
    fHostPending = false;
    fListDatabase = fStart->GetHostDatabase();
  }
  fList = fListDatabase ? fListDatabase->GetMethodList() : nullptr;
  fSharedOnly = true;
  fPosition = 0;
  return true;
}

void VMethodListIterator::Next() {
  VMethodInfo* found = nullptr;
  for (;;) {
    if (fList && fPosition < fList->CountMethods()) {
      ++fPosition;
      if (!fSharedOnly) {
        found = fList->RetainMethodInfoAt(fPosition, fListDatabase);
      } else {
        found = fList->RetainNextSharedMethodInfo(fPosition, fListDatabase);
        if (!found) fPosition = fList->CountMethods();
      }
      // A record whose information cannot be made is passed over.
      if (found) break;
      continue;
    }
    if (!TakeNextList()) break;
  }
  if (fCurrent) fCurrent->Release();
  fCurrent = found;
}
