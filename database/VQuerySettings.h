#pragma once
// Where a search puts what it found and how it searches: the destination (the current
// selection, a named set, a named selection or a variable that receives the count), a record
// limit, whether found records are locked, and whether the search runs in the whole table or in
// the current selection.
#include "platform/fundus/VObject.h"
#include "platform/fundus/VString.h"

class VDataSource;

enum : nexa::sLONG {
  kQueryTo_CurrentSelection = 0,
  kQueryTo_NamedSet = 1,
  kQueryTo_NamedSelection = 2,
  kQueryTo_Variable = 3,
};

enum : nexa::uBYTE {
  kSearchIn_Table = 0,
  kSearchIn_Selection = 1,             // among the selected records
  kSearchIn_SelectionCombined = 2,     // among them, then combined with the selection
  kSearchIn_TableAddedToSelection = 3, // the whole table, the result added to the selection
};

class VQuerySettings : public nexa::VObject {
 public:
  VQuerySettings() = default;
  ~VQuerySettings() override;
  VQuerySettings(const VQuerySettings&) = delete;
  VQuerySettings& operator=(const VQuerySettings&) = delete;

  // The current selection keeps neither name nor variable; a variable keeps no name.
  void SetDestination(nexa::sLONG kind, const nexa::VString& name, VDataSource* variable);
  nexa::sLONG GetDestinationKind() const { return fKind; }
  const nexa::VString& GetDestinationName() const { return fName; }
  VDataSource* GetDestinationVariable() const { return fVariable; }

  void SetRecordLimit(nexa::sLONG limit) { fLimit = limit < 0 ? 0 : limit; }
  nexa::sLONG GetRecordLimit() const { return fLimit; }
  void SetLockFound(bool lock) { fLockFound = lock ? 1 : 0; }
  bool GetLockFound() const { return fLockFound != 0; }
  void SetSearchIn(nexa::uBYTE mode) { fSearchIn = mode; }
  nexa::uBYTE GetSearchIn() const { return fSearchIn; }

  // A search within the selection when there is none finds nothing without running.
  bool SkipsSearch(bool hasSelection) const;

  // Counts the changes, so that holders of a copy can tell theirs is stale.
  void IncrementChangeCount() { ++fChangeCount; }
  nexa::sLONG GetChangeCount() const { return fChangeCount; }
  // Takes the other's destination, limit, lock flag and search mode (not its change count).
  void CopyFrom(const VQuerySettings& other);

 private:
  nexa::sLONG fKind = kQueryTo_CurrentSelection;
  nexa::VString fName;
  VDataSource* fVariable = nullptr;  // retained
  nexa::sLONG fLimit = 0;
  nexa::uBYTE fLockFound = 0;
  nexa::uBYTE fSearchIn = kSearchIn_Table;
  nexa::sLONG fChangeCount = 0;
};
