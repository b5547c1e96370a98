#pragma once
// Walks the project methods of a database in list order and, when asked, goes on with the
// methods the host database and its components share: from the host, each component's shared
// methods in turn; from a component, the host's shared ones. Trashed and invisible methods are
// not skipped (callers test IsUsable).
//
//   for (VMethodListIterator it(database, true); it.GetCurrent(); it.Next()) ...
#include "platform/fundus/Kernel.h"

class VMethodInfo;
class VMethodList;
class VQzDatabase;

class VMethodListIterator {
 public:
  VMethodListIterator(VQzDatabase* database, bool includeComponents);
  // That list alone.
  explicit VMethodListIterator(const VMethodList* list);
  ~VMethodListIterator();
  VMethodListIterator(const VMethodListIterator&) = delete;
  VMethodListIterator& operator=(const VMethodListIterator&) = delete;

  void Next();
  // Not retained for the caller; null at the end.
  VMethodInfo* GetCurrent() const { return fCurrent; }

 private:
  // The next list to walk past the first; false when the walk is over.
  bool TakeNextList();

  VQzDatabase* fStart = nullptr;  // not retained
  VQzDatabase* fListDatabase = nullptr;
  nexa::sLONG fComponent = 0;
  const VMethodList* fList = nullptr;
  nexa::sLONG fPosition = 0;
  VMethodInfo* fCurrent = nullptr;
  bool fIncludeComponents = false;
  bool fHostPending = false;
  bool fSharedOnly = false;
};
