#pragma once
// How a selection list box reaches its rows and its highlighted rows: the selection context
// (the table's current selection in the process, or a named selection) and the set context
// (the highlight set, a named set of the process), made for each use; and the window of
// highlight flags kept beside the window of cached values. Positions are 0-based selection
// positions (row = position + 1).
#include <deque>

#include "platform/fundus/VObject.h"
#include "platform/fundus/VString.h"

namespace nexa {
class CDBQzSelection;
}
class VDBLanguageContext;
class VDBTableContext;
class VNamedSelection;
class VNamedSet;

class VGridSelectionContext : public nexa::VRefCountable {
 public:
  // Mode 0: the current selection of the table.
  VGridSelectionContext(VDBLanguageContext* context, nexa::sLONG tableNumber);
  // Mode 1: the named selection (its table is the selection's).
  VGridSelectionContext(VDBLanguageContext* context, const nexa::VString& selectionName);

  bool IsValid() const;
  nexa::sLONG GetMode() const { return fMode; }
  nexa::sLONG GetTableNumber() const { return fTable; }
  VDBLanguageContext* GetLanguageContext() const { return fContext; }
  VDBTableContext* GetTableContext() const;
  nexa::CDBQzSelection* GetSelection() const;
  nexa::sLONG GetCurrentPosition() const;
  nexa::uLONG GetChangeStamp() const;
  nexa::sLONG GetCount() const;
  // -1 outside the selection.
  nexa::sLONG GetRecordNumberAt(nexa::sLONG position) const;

 protected:
  ~VGridSelectionContext() override;

 private:
  nexa::sLONG fMode;
  VDBLanguageContext* fContext;  // retained
  nexa::sLONG fTable = -1;
  VNamedSelection* fSelection = nullptr;  // retained; mode 1
};

class VGridSetContext : public nexa::VRefCountable {
 public:
  // Retains the selection context.
  VGridSetContext(VDBLanguageContext* context, const nexa::VString& setName, VGridSelectionContext* selection);

  // 0 done, 35 the set is another table's, 39 no such set; 0 and nothing done without a name or
  // a valid selection context.
  nexa::sWORD AddRecordToSet(nexa::sLONG recordNumber);
  nexa::sWORD RemoveRecordFromSet(nexa::sLONG recordNumber);
  nexa::sWORD ClearSet();
  // The records at the selection positions first..last join the set.
  nexa::sWORD SetRangeInSet(nexa::sLONG first, nexa::sLONG last);
  bool IsRecordInSet(nexa::sLONG recordNumber) const;
  nexa::sLONG GetSetCount() const;
  nexa::uLONG GetSetStamp() const;
  // True when the set exists, or (with create) could be made for the table.
  bool EnsureSet(bool create);
  VGridSelectionContext* GetSelectionContext() const { return fSelection; }
  bool IsUsable() const;

 protected:
  ~VGridSetContext() override;

 private:
  VNamedSet* FindSet() const;

  VDBLanguageContext* fContext;  // retained
  nexa::VString fName;
  VGridSelectionContext* fSelection;  // retained
  mutable VNamedSet* fSet = nullptr;   // retained once found
};

class VGridSetCache {
 public:
  // The positions of first..last that lie in the window.
  void SetFlags(nexa::sLONG first, nexa::sLONG last, bool value);
  void ClearFlags();
  bool IsHighlighted(nexa::sLONG position) const;
  void ReloadFlags(nexa::sLONG slot, nexa::sLONG count, nexa::sLONG firstPosition, VGridSetContext* set);
  void ReloadAllFlags(VGridSetContext* set) { ReloadFlags(0, GetCount(), fFirst, set); }
  void ShiftFlags(nexa::sLONG m);
  // Moves the window to first..last, reading from the set only the positions it did not hold.
  void SetFlagRange(nexa::sLONG first, nexa::sLONG last, VGridSetContext* set);
  void ResetFlags();
  nexa::sLONG GetFirst() const { return fFirst; }
  nexa::sLONG GetCount() const { return nexa::sLONG(fFlags.size()); }

 private:
  nexa::sLONG fFirst = -1;
  std::deque<uint8_t> fFlags;
};
