#pragma once
// The window of a selection list box: consecutive selection positions around the visible rows
// whose records are loaded once, each column's value copied into its IGridDataCache, so that
// drawing never reads the database. Moving the window by less than its size reuses the slots
// that stay and loads only the positions that come in.
//
// Language code runs inside the window's work (the row event, expression columns): while one
// of the guarded operations runs, the others do nothing, so that code cannot change the column
// list or the window under it.
#include <functional>
#include <vector>

#include "platform/fundus/VObject.h"

class VDBTableContext;
class VGridData;
class VGridSelectionContext;

class VGridDataCache : public nexa::VObject {
 public:
  // (position, first position of the batch, last position of the batch); before the row's
  // values are copied, while its record is current.
  using RowLoaded = std::function<void(nexa::sLONG, nexa::sLONG, nexa::sLONG)>;
  using RowsLoaded = std::function<void(nexa::sLONG, nexa::sLONG)>;

  explicit VGridDataCache(VGridSelectionContext* selection);
  ~VGridDataCache() override;

  void SetCallbacks(RowLoaded rowLoaded, RowsLoaded rowsLoaded);
  // Only data that keep a window of rows register (retained).
  void AddColumn(VGridData* data);
  void RemoveColumn(VGridData* data);
  nexa::sLONG CountColumns() const { return nexa::sLONG(fColumns.size()); }
  void Invalidate();

  void SetWindowFirst(nexa::sLONG position);
  void SetWindowCount(nexa::sLONG count);
  void ShiftWindow(nexa::sLONG m);
  // The values of the record current in the table context go into one slot.
  void StoreCurrentRecord(nexa::sLONG slot);
  // The slot count; first and last -1 when the window is empty.
  nexa::sLONG GetWindow(nexa::sLONG* outFirst, nexa::sLONG* outLast) const;
  // A column registered since the last load has no slots yet.
  bool NeedsFullReload();

  // The window covers first..last with as few loads as possible.
  void SetRange(nexa::sLONG first, nexa::sLONG last, VGridSelectionContext* selection);
  // Slots a..b get the records at positions c, c + 1...
  void LoadRows(nexa::sLONG a, nexa::sLONG b, nexa::sLONG c, VGridSelectionContext* selection);
  // After the record of the position was written: its slot is read again.
  void RefreshRow(nexa::sLONG position, VGridSelectionContext* selection);

  // On a client of a server the list box lets the server forget the process's records some
  // time after an edit; everything here does nothing on a local database.
  void HoldTableContext(VDBTableContext* context);
  void ArmRelease(nexa::uLONG delay);
  void CheckRelease();
  bool IsReleasePending() const { return fReleasePending; }

  // Records loaded so far (each once per position it takes in the window).
  nexa::sLONG GetLoadCount() const { return fLoadCount; }

 private:
  struct Guard;

  std::vector<VGridData*> fColumns;  // retained
  nexa::sLONG fFirst = 0;
  nexa::sLONG fCount = 0;
  RowLoaded fRowLoaded;
  RowsLoaded fRowsLoaded;
  nexa::sLONG fOuter = 0;
  nexa::sLONG fInner = 0;
  bool fRemote = false;
  VDBTableContext* fHeld = nullptr;  // retained
  nexa::uLONG fDeadline = 0;
  bool fReleasePending = false;
  nexa::sLONG fLoadCount = 0;
};
