#include "forms/VFormListContext.h"

#include <algorithm>
#include <cmath>

#include "database/QzValueTypes.h"
#include "database/TableProxyHelpers.h"
#include "database/VDBTableContext.h"
#include "database/VNamedSet.h"
#include "forms/SaisierecEntryHooks.h"
#include "forms/records/VFormRecords.h"
#include "forms/saisierec.h"
#include "language/values/ValueCell.h"
#include "platform/fenestra/VApplication.h"
#include "platform/fundus/VSystem.h"
#include "platform/pictor/VColor.h"
#include "platform/pictor/VGraphicContext.h"
#include "platform/winsys/WindowServerKeys.h"
#include "runtime/QzAlerts.h"
#include "runtime/QzStringLists.h"

using namespace nexa;

namespace {

constexpr sLONG kLoadForList = kLoad_ManyToOne | kLoad_ReadOnly | kLoad_Quiet;
constexpr sLONG kLoadForEntry = kLoad_OneToMany | kLoad_ManyToOne;
constexpr sLONG kEventClick = 4, kEventHeader = 5, kEventDisplayDetail = 8, kEventDoubleClick = 13;
constexpr sLONG kEventOpenDetail = 25, kEventCloseDetail = 26, kEventSelectionChange = 31;
constexpr sLONG kEventRowEntered = 40;
// Typed characters further apart than this start a new search (ticks).
constexpr uLONG kTypeAheadTicks = 45;
const VColor kHighlight(181, 213, 255);

VFormListContext::RowEditor gRowEditor = nullptr;

bool InBand(const VFormContext& context, const VObjectRecord& record, sLONG band) {
  return static_cast<const VFormListContext&>(context).GetBandOf(record) == band;
}

// A row below the last record shows what the detail band draws without a record: its shapes
// and texts, not its fields and controls.
bool DrawsInEmptyRows(const VFormContext& context, const VObjectRecord& record, sLONG) {
  return InBand(context, record, VFormListContext::kDetailBand) && record.kind != kRecordActive &&
         record.kind != kRecordSubform && record.kind != kRecordListBox;
}

}  // namespace

VFormListContext::VFormListContext(VQzDatabase* database, VDBLanguageContext* context, VDBQzTableProxy* table,
                                   sLONG flags)
    : VFormContext(database, context, table, flags ? flags : 1) {}

VFormListContext::~VFormListContext() = default;

void VFormListContext::SetRowEditor(RowEditor editor) { gRowEditor = editor; }

sLONG VFormListContext::GetDoubleClickTicks() {
  // The toolkit keeps the time in milliseconds; the list counts in ticks like the rest.
  return sLONG(VEventMgr::GetDoubleClickTime() * 60 / 1000);
}

void VFormListContext::FormLoaded(sWORD geometry[23]) {
  VFormContext::FormLoaded(geometry);
  InvalidateContentSize();
}

sLONG VFormListContext::GetRecordCount() const { return fTableContext ? fTableContext->GetSelectionCount() : 0; }

sLONG VFormListContext::RecordNumberAt(sLONG row) const {
  return fTableContext && row >= 0 && row < GetRecordCount() ? fTableContext->GetSelectedRecordNumber(row) : -1;
}

VUserSet* VFormListContext::GetHighlightSet(bool create) const {
  return fTableContext ? fTableContext->GetUserSet(create) : nullptr;
}

bool VFormListContext::CancelPendingEntry(sLONG) {
  if (fEnteredRow == -1) return false;
  LeaveRow(false);
  return true;
}

// --- bands -------------------------------------------------------------------------------------------

VRect VFormListContext::GetHeaderBandRect() const {
  const VRect frame = VFormContext::GetFrameRect();
  const GReal h = std::max<GReal>(0, GetMarker(kHeaderMarker));
  return VRect(frame.GetLeft(), frame.GetTop(), frame.GetWidth(), std::min(h, frame.GetHeight()));
}

VRect VFormListContext::GetDetailBandRect() const {
  const VRect frame = VFormContext::GetFrameRect();
  const GReal below = GetMarker(kFooterMarker) - GetMarker(kDetailMarker);
  const GReal top = std::min(frame.GetBottom(), frame.GetTop() + GetMarker(kHeaderMarker));
  const GReal bottom = std::max(top, frame.GetBottom() - below);
  return VRect::FromEdges(frame.GetLeft(), top, frame.GetRight(), bottom);
}

VRect VFormListContext::GetBreakBandRect() const {
  const VRect frame = VFormContext::GetFrameRect();
  const GReal height = GetMarker(kBreakMarker) - GetMarker(kDetailMarker);
  const GReal bottom = std::max(frame.GetBottom() - (GetMarker(kFooterMarker) - GetMarker(kBreakMarker)),
                                frame.GetTop() + height);
  return VRect::FromEdges(frame.GetLeft(), bottom - height, frame.GetRight(), bottom);
}

VRect VFormListContext::GetFooterBandRect() const {
  const VRect frame = VFormContext::GetFrameRect();
  const GReal height = GetMarker(kFooterMarker) - GetMarker(kBreakMarker);
  if (frame.GetTop() + height > frame.GetBottom()) return VRect(frame.GetLeft(), frame.GetBottom(), 0, 0);
  return VRect::FromEdges(frame.GetLeft(), frame.GetBottom() - height, frame.GetRight(), frame.GetBottom());
}

GReal VFormListContext::GetRowHeight() const {
  return std::max<GReal>(1, GetMarker(kDetailMarker) - GetMarker(kHeaderMarker));
}

VRect VFormListContext::GetRowRect(sLONG row) const {
  const VRect detail = GetDetailBandRect();
  VRect r(detail.GetLeft(), detail.GetTop() + GReal(row) * GetRowHeight() - GetVerticalScroll(), detail.GetWidth(),
          GetRowHeight());
  if (!r.Intersect(detail)) return VRect(detail.GetLeft(), detail.GetTop(), 0, 0);
  return r;
}

void VFormListContext::GetVisibleRows(const VRect& rect, sLONG n, sLONG* outFirst, sLONG* outCount,
                                      sLONG* outRowsInRect, sLONG* outFirstFull) const {
  sLONG h = sWORD(GetMarker(kDetailMarker) - GetMarker(kHeaderMarker));
  if (h == 0) h = 1;
  const GReal detailTop = GetDetailBandRect().GetTop();
  const sLONG first = sLONG((rect.GetTop() - detailTop + GetVerticalScroll()) / h);
  const sLONG offset = sLONG(rect.GetTop() - (detailTop + GReal(h) * first - GetVerticalScroll()));
  sLONG m = sLONG((rect.GetHeight() + h - 1) / h);
  if (sLONG(GReal(h) * m - rect.GetHeight()) < offset) ++m;
  sLONG count = m;
  if (first >= n)
    count = 0;
  else if (first + m - 1 >= n)
    count = n - first;
  if (outFirst) *outFirst = first;
  if (outCount) *outCount = count;
  if (outRowsInRect) *outRowsInRect = m;
  if (outFirstFull) *outFirstFull = offset != 0 && first + 1 < n ? first + 1 : first;
}

VFormListContext::EBand VFormListContext::GetBandOf(const VObjectRecord& record) const {
  const sLONG top = std::min(record.bounds.top, record.bounds.bottom);
  if (top < GetMarker(kHeaderMarker)) return kHeaderBand;
  if (top < GetMarker(kDetailMarker)) return kDetailBand;
  return kBreakBand;
}

sLONG VFormListContext::PointQuery(const VPoint& where, sLONG* outRow) const {
  if (outRow) *outRow = -1;
  const VRect detail = GetDetailBandRect();
  if (!detail.HitTest(where)) return 0;
  const GReal d = where.GetY() - detail.GetTop() + GetVerticalScroll();
  if (d >= 0 && d < GReal(GetRecordCount()) * GetRowHeight()) {
    if (outRow) *outRow = sLONG(d / GetRowHeight());
    return 1;
  }
  return 2;
}

// --- the form context's operations -------------------------------------------------------------

void VFormListContext::ConvertRect(VRect& out, const LegacyRect& formRect) const {
  const LegacyRect r = formRect.Normalized();
  const VRect frame = VFormContext::GetFrameRect();
  const GReal x = frame.GetLeft() - GetHorizontalScroll() + r.left;
  const sLONG H = GetMarker(kHeaderMarker), D = GetMarker(kDetailMarker), B = GetMarker(kBreakMarker),
              F = GetMarker(kFooterMarker);
  const GReal width = r.right - r.left;
  GReal height = r.bottom - r.top;
  // A rectangle from the header (or the top of the detail band) down into the break band grows
  // with the rows, its bottom following the break band.
  const GReal stretch = GetBreakBandRect().GetBottom() - frame.GetTop() - B;
  GReal y = 0;
  if (r.top < H) {
    y = frame.GetTop() + r.top;
    if (r.bottom > D) height += stretch;
  } else if (r.top < D) {
    if (r.top == H && r.bottom > D && r.bottom <= B) {
      y = frame.GetTop() + r.top;
      height += stretch;
    } else if (fDrawingRow < 0) {
      const VRect detail = GetDetailBandRect();
      out.Assign(x, detail.GetTop(), width, detail.GetHeight());
      return;
    } else {
      y = frame.GetTop() + r.top + GReal(fDrawingRow) * (D - H) - GetVerticalScroll();
    }
  } else if (r.top < B) {
    y = GetBreakBandRect().GetBottom() - B + r.top;
  } else {
    y = frame.GetBottom() - F + r.top;
  }
  out.Assign(x, y, width, height);
}

VRect VFormListContext::GetFrameRect() const { return GetDetailBandRect(); }

void VFormListContext::GetContentSize(sLONG* outWidth, sLONG* outHeight) {
  sWORD width = 0;
  GetSize(&width, nullptr);
  if (outWidth) *outWidth = width;
  if (outHeight) *outHeight = sLONG(GReal(GetRecordCount()) * GetRowHeight());
}

void VFormListContext::ObjectsMoved(sLONG dx, sLONG dy, bool update) {
  // A row entered in place cannot follow the rows as they move.
  if (dy != 0) LeaveRow(true);
  VFormContext::ObjectsMoved(dx, dy, update);
}

void VFormListContext::Draw(VGraphicContext* gc, const VRect& area) { DrawList(gc, area, true, false); }

// --- drawing -----------------------------------------------------------------------------------

bool VFormListContext::LoadRow(sLONG row) {
  // A record that could not be loaded is not tried again until the selection changes.
  if (!fTableContext || fUnloadable.count(row)) return false;
  ++fRowLoads;
  if (fTableContext->GotoSelectedRecord(row, kLoadForList)) return true;
  fUnloadable.insert(row);
  return false;
}

sLONG VFormListContext::SendBandEvent(EBand band, sLONG code) {
  saisierec* controller = GetInputController();
  if (controller) ++controller->deliveryDepth;
  sLONG result = 0;
  for (VObjectRecord* record = GetCurrentObjects(); record && result == 0; record = record->next) {
    sLONG delivered = code;
    if (GetBandOf(*record) == band && IsObjectEventEnabled(*record, code, &delivered))
      result = CallObjectMethod(*record, delivered);
  }
  if (result == 0 && IsFormEventWanted(GetFormDefinition(), code)) result = CallFormMethod(code);
  if (controller) --controller->deliveryDepth;
  return result;
}

void VFormListContext::RestoreCurrentRecord(sLONG index) {
  if (!fTableContext || fEnteredRow >= 0) return;
  if (index == fTableContext->GetSelectedRecordIndex() && fTableContext->HasCurrentRecord()) return;
  fTableContext->UnloadRecord(true);
  if (index >= 0 && index < GetRecordCount()) fTableContext->GotoSelectedRecord(index, kLoadForList);
}

void VFormListContext::DrawList(VGraphicContext* gc, const VRect& area, bool full, bool printing) {
  if (!gc || area.IsEmpty() || !IsLoaded()) return;
  saisierec* controller = GetInputController();
  // A record entered in place, or a form over the list, keeps the table's current record: no
  // record is loaded, the other rows show the values their objects kept when last drawn.
  const bool background = fEnteredRow >= 0 || (controller && controller->suspended);
  gc->SaveClip();
  gc->ClipRect(area);
  DrawBackground(gc, area);
  if (full && !background && !fStopEvents && SendBandEvent(kHeaderBand, kEventHeader) != 0) fStopEvents = true;
  const sLONG savedRow = fDrawingRow;
  fDrawingRow = -1;
  VRect header = GetHeaderBandRect();
  if (header.Intersect(area)) DrawObjects(gc, header, 1, InBand, kHeaderBand, true);
  VRect lower = GetBreakBandRect();
  lower.SetBottom(printing ? 32000 : std::max(lower.GetBottom(), GetFooterBandRect().GetBottom()));
  if (lower.Intersect(area)) DrawObjects(gc, lower, 1, InBand, kBreakBand, true);
  VRect detail = GetDetailBandRect();
  if (detail.Intersect(area)) {
    gc->SaveClip();
    gc->ClipRect(detail);
    const sLONG n = GetRecordCount();
    sLONG first = 0, rows = 0;
    GetVisibleRows(detail, n, &first, nullptr, &rows, nullptr);
    const sLONG kept = fTableContext ? fTableContext->GetSelectedRecordIndex() : -1;
    bool rowEvents = full && !fStopEvents;
    for (sLONG row = std::max<sLONG>(0, first); row < first + rows; ++row) {
      VRect place = GetRowRect(row);
      if (!place.Intersect(detail)) continue;
      fDrawingRow = row;
      if (row >= n) {
        DrawObjects(gc, place, 0, DrawsInEmptyRows, 0, true);
        continue;
      }
      if (IsRowSelected(row) && row != fEnteredRow) {
        gc->SaveContext();
        gc->SetFillColor(kHighlight);
        gc->FillRect(place);
        gc->RestoreContext();
      }
      if (!background) {
        if (!LoadRow(row)) continue;
        // The detail's methods prepare each row once its record is loaded, until one answers.
        if (rowEvents && SendBandEvent(kDetailBand, kEventDisplayDetail) != 0) {
          rowEvents = false;
          fStopEvents = true;
        }
      }
      DrawObjects(gc, place, 1, InBand, kDetailBand, true);
    }
    gc->RestoreClip();
    if (!background) RestoreCurrentRecord(kept);
  }
  fDrawingRow = savedRow;
  gc->RestoreClip();
}

bool VFormListContext::IsInBackground() const {
  const saisierec* controller = GetInputController();
  return (fEnteredRow >= 0 || (controller && controller->suspended)) && fDrawingRow != fEnteredRow;
}

void VFormListContext::InvalidateRow(sLONG row) {
  const VRect place = GetRowRect(row);
  if (!place.IsEmpty()) InvalidateRect(place);
}

void VFormListContext::InvalidateDetail() { InvalidateRect(GetDetailBandRect()); }

// --- the selection ---------------------------------------------------------------------------

bool VFormListContext::IsRowSelected(sLONG row) const {
  if (row < 0) return false;
  switch (selectionMode) {
    case 0: return row == fEnteredRow;
    case 1: return row == fSelectedRow;
    default: {
      VUserSet* set = GetHighlightSet(false);
      return set && row < GetRecordCount() && set->ContainsRecord(RecordNumberAt(row));
    }
  }
}

bool VFormListContext::IsSelectionEmpty() const {
  if (selectionMode == 0) return fEnteredRow == -1;
  if (selectionMode == 1) return fSelectedRow == -1;
  VUserSet* set = GetHighlightSet(false);
  return !set || set->CountRecords() == 0;
}

sLONG VFormListContext::GetFirstSelectedRow() const {
  if (selectionMode == 0) return fEnteredRow;
  if (selectionMode == 1) return fSelectedRow;
  VUserSet* set = GetHighlightSet(false);
  if (!set || set->CountRecords() == 0 || !fTableContext) return -1;
  const sLONG n = GetRecordCount();
  if (set->CountRecords() == 1) {
    for (sLONG row = 0; row < n; ++row)
      if (set->ContainsRecord(RecordNumberAt(row))) return row;
    return -1;
  }
  for (sLONG row = 0; row < n; ++row)
    if (set->ContainsRecord(RecordNumberAt(row))) return row;
  return n;
}

sLONG VFormListContext::GetLastSelectedRow() const {
  if (selectionMode != 2) return GetFirstSelectedRow();
  VUserSet* set = GetHighlightSet(false);
  if (!set || set->CountRecords() == 0 || !fTableContext) return -1;
  for (sLONG row = GetRecordCount() - 1; row >= 0; --row)
    if (set->ContainsRecord(RecordNumberAt(row))) return row;
  return -1;
}

sLONG VFormListContext::ChangeSelection(sLONG row, sLONG kind, bool send) {
  bool changed = false;
  const sLONG n = GetRecordCount();
  if (selectionMode == 2) {
    VUserSet* set = GetHighlightSet(true);
    if (set && row >= 0 && row < n) {
      const bool ours = set->GetStamp() == fHighlightStamp;
      const sLONG record = RecordNumberAt(row);
      if (kind == 1) {
        if (set->ContainsRecord(record))
          set->RemoveRecord(record);
        else
          set->AddRecord(record);
        InvalidateRow(row);
        changed = true;
      } else if (kind == 2 && set->CountRecords() > 0) {
        const sLONG anchor = std::min(GetFirstSelectedRow(), n - 1);
        set->ClearRecords();
        for (sLONG r = std::min(anchor, row); r <= std::max(anchor, row); ++r) set->AddRecord(RecordNumberAt(r));
        InvalidateDetail();
        changed = true;
      } else if (!(set->CountRecords() == 1 && set->ContainsRecord(record))) {
        set->ClearRecords();
        set->AddRecord(record);
        InvalidateDetail();
        changed = true;
      }
      if (ours || changed) fHighlightStamp = set->GetStamp();
    }
  } else if (selectionMode == 1 && fTableContext) {
    if (row == fSelectedRow) {
      if (kind == 1) {
        ClearSelection(true);
        changed = true;
      } else if (row >= 0) {
        fTableContext->GotoSelectedRecord(row, kLoadForList);
      }
    } else if (row >= 0 && row < n) {
      if (fSelectedRow >= 0) fTableContext->UnloadRecord(false);
      InvalidateRow(fSelectedRow);
      InvalidateRow(row);
      fSelectedRow = row;
      fTableContext->GotoSelectedRecord(row, kLoadForList);
      changed = true;
    }
  }
  if (changed) fUnloadable.clear();
  if (!send) return 0;
  if (changed) DeliverListEvent(kEventSelectionChange);
  return DeliverListEvent(kEventClick);
}

void VFormListContext::ClearSelection(bool invalidate) {
  if (selectionMode == 2) {
    if (VUserSet* set = GetHighlightSet(false)) {
      set->ClearRecords();
      fHighlightStamp = set->GetStamp();
    }
    if (invalidate) InvalidateDetail();
  } else if (fSelectedRow >= 0 || (selectionMode == 0 && fEnteredRow >= 0)) {
    if (fTableContext && selectionMode == 1) fTableContext->UnloadRecord(false);
    if (invalidate) InvalidateRow(fSelectedRow);
    fSelectedRow = -1;
  }
  fUnloadable.clear();
}

bool VFormListContext::SelectAll() {
  if (!LeaveRow(true)) return false;
  if (selectionMode != 2) return false;
  VUserSet* set = GetHighlightSet(true);
  if (!set) return false;
  set->ClearRecords();
  for (sLONG row = 0; row < GetRecordCount(); ++row) set->AddRecord(RecordNumberAt(row));
  fHighlightStamp = set->GetStamp();
  InvalidateDetail();
  fUnloadable.clear();
  DeliverListEvent(kEventSelectionChange);
  DeliverListEvent(kEventClick);
  return true;
}

bool VFormListContext::SyncWithSelection() {
  if (!fTableContext) return false;
  bool changed = false, refresh = false;
  sLONG kind = 0, target = -1;
  const sLONG stamp = fTableContext->GetSelectionChangeCount();
  const bool newSelection = stamp != fSelectionStamp;
  if (newSelection) {
    fSelectionStamp = stamp;
    fUnloadable.clear();
    InvalidateContentSize();
    UpdateContentSize(false);
  }
  if (selectionMode == 0) {
    if (newSelection) changed = refresh = true, kind = 3, target = 1;
  } else if (selectionMode == 1) {
    changed = newSelection;
    const sLONG index = fTableContext->HasCurrentRecord() ? fTableContext->GetSelectedRecordIndex() : -1;
    if (index != fSelectedRow) {
      if (!changed) {
        InvalidateRow(fSelectedRow);
        InvalidateRow(index);
      }
      fSelectedRow = index >= 0 && index < GetRecordCount() ? index : -1;
    }
  } else if (VUserSet* set = GetHighlightSet(true)) {
    if (set->GetStamp() == fHighlightStamp) {
      if (newSelection) changed = refresh = true, kind = 3, target = 1;
    } else {
      fHighlightStamp = set->GetStamp();
      changed = true;
      kind = 1;
    }
  }
  if (changed || fPendingScrollKind) {
    fHasPendingClick = false;
    if (changed) InvalidateRect(VFormContext::GetFrameRect());
    if (refresh && selectionMode != 2) ClearSelection(false);
  }
  if (fPendingScrollKind) {
    kind = fPendingScrollKind;
    target = fPendingScrollRow;
    fPendingScrollKind = 0;
    fPendingScrollRow = -1;
  }
  if (kind == 1) {
    ScrollToSelection();
  } else if (kind == 2 || kind == 3) {
    if (target < 0) target = GetFirstSelectedRow() + 1;
    if (kind == 2 && target > 0) ScrollToRow(target - 1);
    if (kind == 3 && target > 0 && target <= GetRecordCount())
      SetVerticalScroll(sLONG(GReal(target - 1) * GetRowHeight()), true, false);
  }
  return changed;
}

void VFormListContext::RequestScroll(sLONG row, bool top) {
  fPendingScrollRow = row;
  fPendingScrollKind = top ? 3 : row == -1 ? 1 : 2;
}

void VFormListContext::ScrollToRow(sLONG row) {
  if (row < 0 || row > GetRecordCount()) return;
  UpdateContentSize(false);
  const VRect detail = GetDetailBandRect();
  const GReal top = detail.GetTop() + GReal(row) * GetRowHeight() - GetVerticalScroll();
  const GReal bottom = top + GetRowHeight();
  if (top >= detail.GetTop() && bottom <= detail.GetBottom()) return;
  ScrollVerticallyToShow(sLONG(top), sLONG(bottom), sLONG(detail.GetTop()), sLONG(detail.GetBottom()));
  InvalidateDetail();
}

void VFormListContext::ScrollToSelection() {
  if (selectionMode == 1) {
    if (fSelectedRow >= 0) ScrollToRow(fSelectedRow);
    return;
  }
  if (selectionMode != 2) return;
  sLONG first = 0, count = 0;
  GetVisibleRows(GetDetailBandRect(), GetRecordCount(), &first, &count, nullptr, nullptr);
  const VRect detail = GetDetailBandRect();
  for (sLONG row = first; row < first + count; ++row) {
    const GReal top = detail.GetTop() + GReal(row) * GetRowHeight() - GetVerticalScroll();
    if (IsRowSelected(row) && top >= detail.GetTop() && top + GetRowHeight() <= detail.GetBottom()) return;
  }
  const sLONG target = IsSelectionEmpty() ? 0 : GetFirstSelectedRow();
  if (target < 0 || target >= std::max<sLONG>(1, GetRecordCount())) return;
  UpdateContentSize(false);
  SetVerticalScroll(sLONG(GReal(target) * GetRowHeight()), true, false);
}

// --- the user's input ------------------------------------------------------------------------

sLONG VFormListContext::DeliverListEvent(sLONG code) {
  saisierec* controller = GetInputController();
  if (!controller) return 0;
  return controller->CallFormEventMethods(code, nullptr, nullptr, this, true, nullptr, true);
}

bool VFormListContext::MouseDown(const VListMouse& mouse) {
  if (SyncWithSelection()) return true;
  sLONG row = -1;
  const sLONG where = PointQuery(mouse.where, &row);
  // A press replaces the click kept for a second one.
  const bool hadPending = fHasPendingClick;
  fHasPendingClick = false;
  // The objects of a row entered in place take their own clicks.
  if (where == 0 || (where == 1 && row == fEnteredRow)) return false;
  if (where == 2) {
    ClickOutsideRows(mouse);
    return true;
  }
  if (mouse.clicks >= 2 && !mouse.control) {
    DoubleClickOnRow(row);
  } else if (ClickOnRow(mouse, row, hadPending)) {
    fHasPendingClick = true;
    fPendingClick = mouse;
    fPendingClickTime = VSystem::GetMilliseconds();
  }
  return true;
}

bool VFormListContext::ClickOnRow(const VListMouse& mouse, sLONG row, bool alreadySelected) {
  if (!LeaveRow(true)) return false;
  if (mouse.shift && selectionMode == 2) {
    ChangeSelection(row, 2, true);
  } else if (mouse.control) {
    ChangeSelection(row, 1, true);
  } else if (enterableInList) {
    const bool onlyThisOne = IsRowSelected(row) && (selectionMode != 2 || GetHighlightSet(false)->CountRecords() == 1);
    if (selectionMode != 0 && !onlyThisOne) {
      ChangeSelection(row, 0, true);
    } else if (!alreadySelected && selectionMode != 0) {
      // A second click may follow: the row is entered once the double-click time has passed.
      return true;
    } else {
      EnterRowForEditing(row);
    }
  } else {
    ChangeSelection(row, 0, true);
  }
  return false;
}

void VFormListContext::CheckPendingClick(uLONG8 now) {
  if (!fHasPendingClick) return;
  if (GReal(now - fPendingClickTime) <= TicksToMilliseconds(GetDoubleClickTicks())) return;
  const VListMouse click = fPendingClick;
  fHasPendingClick = false;
  sLONG row = -1;
  if (PointQuery(click.where, &row) == 1) ClickOnRow(click, row, true);
}

bool VFormListContext::DoubleClickOnRow(sLONG row) {
  saisierec* controller = GetInputController();
  const bool wanted = IsFormEventWanted(GetFormDefinition(), kEventDoubleClick) ||
                      (controller && controller->GetFormContext() &&
                       IsFormEventWanted(controller->GetFormContext()->GetFormDefinition(), kEventDoubleClick));
  if (wanted && fTableContext && fTableContext->GotoSelectedRecord(row, kLoadForList)) {
    DeliverListEvent(kEventDoubleClick);
    if (controller && controller->rejected) return false;
  }
  switch (doubleClickAction) {
    case kActionOpenForModification:
    case kActionOpenReadOnly: return OpenRow(row, doubleClickAction == kActionOpenForModification);
    case kActionEnterInList: return EnterRowForEditing(row);
    default: return false;
  }
}

void VFormListContext::ClickOutsideRows(const VListMouse& mouse) {
  if (!LeaveRow(true)) return;
  if (!IsSelectionEmpty()) {
    ClearSelection(true);
    DeliverListEvent(kEventSelectionChange);
  }
  if (mouse.clicks < 2) {
    DeliverListEvent(kEventClick);
    return;
  }
  if (IsFormEventWanted(GetFormDefinition(), kEventDoubleClick)) DeliverListEvent(kEventDoubleClick);
  if (emptyAreaAction == kActionAddInDetail || emptyAreaAction == kActionAddInDetailToo)
    AddRecordInDetail();
  else if (emptyAreaAction == kActionAddInList)
    AddRecordInList();
}

bool VFormListContext::KeyDown(uLONG key, UniChar character, bool shift, uLONG tick) {
  fHasPendingClick = false;
  if (SyncWithSelection()) return true;
  const sLONG n = GetRecordCount();
  const GReal page = std::max<GReal>(GetRowHeight(), GetDetailBandRect().GetHeight() - GetRowHeight());
  switch (key) {
    case kKeyBackspace:
    case kKeyDelete:
      if (!deleteKey) return false;
      DeleteSelection(true);
      return true;
    case kKeyUp:
    case kKeyDown: {
      if (selectionMode == 0) {
        SetVerticalScroll(GetVerticalScroll() + sLONG((key == kKeyUp ? -1 : 1) * GetRowHeight()), true, false);
        return true;
      }
      if (n == 0 || !LeaveRow(true)) return false;
      const sLONG kind = shift && selectionMode == 2 ? 2 : 0;
      const sLONG r = key == kKeyUp ? GetFirstSelectedRow() : GetLastSelectedRow();
      sLONG target = -1;
      if (key == kKeyUp)
        target = r == -1 ? n - 1 : r > 0 ? r - 1 : -1;
      else if (r == n - 1)
        ScrollToRow(n);
      else
        target = r == -1 ? 0 : r + 1;
      if (target >= 0) {
        ChangeSelection(target, kind, true);
        ScrollToRow(target);
      }
      return true;
    }
    case kKeyPageUp: SetVerticalScroll(GetVerticalScroll() - sLONG(page), true, false); return true;
    case kKeyPageDown: SetVerticalScroll(GetVerticalScroll() + sLONG(page), true, false); return true;
    case kKeyHome: SetVerticalScroll(0, true, false); return true;
    case kKeyEnd: SetVerticalScroll(GetMaxVerticalScroll(), true, false); return true;
    case kKeyLeft: SetHorizontalScroll(GetHorizontalScroll() - 10, true, false); return true;
    case kKeyRight: SetHorizontalScroll(GetHorizontalScroll() + 10, true, false); return true;
    default: break;
  }
  if (tick - fLastKeyTick > kTypeAheadTicks) fTypedText.Clear();
  if (character < 32) return false;
  fLastKeyTick = tick;
  fTypedText.AppendUniChar(character);
  TypeAhead(fTypedText);
  return true;
}

bool VFormListContext::TypeAhead(const VString& text) {
  if (text.IsEmpty() || !fTableContext || fTableContext->IsSubTable()) return false;
  VDBQzTableProxy* table = fTableContext->GetTableProxy();
  for (VObjectRecord* record = GetCurrentObjects(); record; record = record->next) {
    auto* active = dynamic_cast<VActiveObjectRecord*>(record);
    if (!active || !active->IsField() || GetBandOf(*record) != kDetailBand) continue;
    if (active->tableNumber != 0 && active->tableNumber != fTableContext->GetTableNumber()) continue;
    if (!IsFieldIndexed(table, active->fieldNumber)) continue;
    ValueCell value{};
    value.type = VT_UNDEFINED;
    switch (GetFieldValueType(table, active->fieldNumber, nullptr, 0)) {
      case kQzType_Alpha:
      case kQzType_Text: {
        // Longer texts search what starts with them.
        VString wanted = text;
        if (text.GetLength() > 2) wanted.AppendUniChar('@');
        StringToTextCell(wanted, &value);
        break;
      }
      case kQzType_Real:
      case kQzType_Integer:
      case kQzType_Longint: {
        // A number only when it reads back as typed.
        const GReal number = text.GetReal();
        VString back;
        back.FromReal(number);
        if (!back.EqualToString(text)) continue;
        value.type = VT_REAL;
        value.u.real = number;
        break;
      }
      default: continue;
    }
    sLONG found = -1;
    const bool hit = fTableContext->FindInField(active->fieldNumber, &value, true, nullptr, &found);
    ClearValueCell(&value);
    const sLONG row = hit && found >= 0 ? fTableContext->FindRecordInSelection(found) : -1;
    if (row < 0) continue;
    ScrollToRow(row);
    ChangeSelection(row, 0, true);
    return true;
  }
  return false;
}

// --- entering a row in place -------------------------------------------------------------------

bool VFormListContext::EnterRow(sLONG row) {
  if (!fTableContext) return false;
  fRowBeingEntered = row;
  ChangeSelection(row, 0, true);
  // The rows show their records once more before this one keeps its record loaded for entry.
  InvalidateRow(row);
  UpdateNow();
  fTableContext->UnloadRecord(true);
  const bool loaded = fTableContext->GotoSelectedRecord(row, kLoadForEntry);
  if (loaded) {
    fEnteredRow = fDrawingRow = row;
    BroadcastEvent(kEventRowEntered);
    InvalidateRow(row);
  }
  fRowBeingEntered = -1;
  return loaded;
}

bool VFormListContext::EnterRowForEditing(sLONG row) {
  if (row < 0 || row >= GetRecordCount() || !LeaveRow(true)) return false;
  ScrollToRow(row);
  if (!EnterRow(row)) return false;
  saisierec* controller = GetInputController();
  if (!controller) return true;
  for (VObjectRecord* record = GetCurrentObjects(); record; record = record->next)
    if (record->kind == kRecordActive && GetBandOf(*record) == kDetailBand) {
      if (const auto setFocusTo = GetSaisierecEntryHooks().setFocusTo) setFocusTo(*controller, record, 3);
      break;
    }
  return true;
}

bool VFormListContext::LeaveRow(bool save) {
  if (fEnteredRow < 0) return true;
  saisierec* controller = GetInputController();
  const auto setFocusTo = GetSaisierecEntryHooks().setFocusTo;
  if (controller && controller->GetCurrentObject() && setFocusTo && !setFocusTo(*controller, nullptr, 0)) return false;
  if (save) SaveEnteredRecord();
  const sLONG row = fEnteredRow;
  // The row still shows that record unless a method changed the selection meanwhile.
  const bool dropAdded = !save && fRecordAddedInPlace >= 0 && RecordNumberAt(row) == fRecordAddedInPlace;
  fRecordAddedInPlace = -1;
  if (fTableContext) fTableContext->UnloadRecord(true);
  fEnteredRow = fDrawingRow = -1;
  InvalidateRow(row);
  // The record was written when its row was added: a row added and given up leaves no record.
  if (dropAdded && DeleteRecordAt(row)) AfterDelete();
  return true;
}

void VFormListContext::SaveEnteredRecord() {
  if (!fTableContext || fTableContext->IsSubTable() || !fTableContext->HasCurrentRecord()) return;
  saisierec* controller = GetInputController();
  if (controller && !controller->editable) return;
  if (fTableContext->IsCurrentRecordNew() || fTableContext->IsCurrentRecordModified(false))
    fTableContext->SaveCurrentRecord(0);
}

// --- records -----------------------------------------------------------------------------------

bool VFormListContext::DeleteRecordAt(sLONG row) {
  if (!fTableContext || row < 0 || row >= GetRecordCount()) return false;
  if (fTableContext->DeleteSelectedRecord(row, 1)) return true;
  // A record in use elsewhere stays.
  ShowIndexedAlert(0, 154, 2);
  return false;
}

bool VFormListContext::DeleteSelection(bool ask) {
  if (!fTableContext) return false;
  const sLONG count =
      selectionMode == 2 ? (GetHighlightSet(false) ? sLONG(GetHighlightSet(false)->CountRecords()) : 0)
                         : (GetFirstSelectedRow() >= 0 ? 1 : 0);
  if (count < 1 || !LeaveRow(true)) return false;
  if (ask) {
    VString message;
    if (!LookupIndexedString(message, 27, count == 1 ? 11 : 10))
      message = VString(count == 1 ? "Delete the selected record?" : "Delete the %d selected records?");
    VString number;
    number.FromLong(count);
    if (VIndex at = message.FindRawString(VString("%d"))) message.Replace(number, at, 2);
    if (!AskConfirmation(0, message)) return false;
  }
  bool deleted = false;
  if (selectionMode == 2) {
    sLONG locked = 0;
    deleted = fTableContext->DeleteRecordsOfSet(0, GetHighlightSet(false), &locked);
    if (deleted && locked > 0) ShowIndexedAlert(0, 154, count == 1 ? 2 : 1);
  } else {
    deleted = DeleteRecordAt(GetFirstSelectedRow());
  }
  if (deleted) AfterDelete();
  return deleted;
}

void VFormListContext::AfterDelete() {
  ClearSelection(false);
  InvalidateContentSize();
  UpdateContentSize(false);
  SetVerticalScroll(GetVerticalScroll(), true, false);
  InvalidateRect(VFormContext::GetFrameRect());
  DeliverListEvent(kEventSelectionChange);
}

bool VFormListContext::AddRecordInList() {
  if (!fTableContext || !LeaveRow(true)) return false;
  if (fTableContext->IsSubTable()) {
    // A subrecord joins the parent's record at once and is written with it.
    fTableContext->UnloadRecord(true);
    if (!fTableContext->AddNewRecord()) return false;
  } else {
    if (!fTableContext->CreateRecord(3) || !fTableContext->SaveCurrentRecord(0)) return false;
    fTableContext->AddRecordToSelection(fTableContext->GetLoadedRecordNumber());
  }
  SyncWithSelection();
  const sLONG last = GetRecordCount() - 1;
  if (last < 0 || !EnterRowForEditing(last)) return false;
  if (!fTableContext->IsSubTable()) fRecordAddedInPlace = RecordNumberAt(last);
  return true;
}

bool VFormListContext::PrepareRowRecord(sLONG row, bool modify) {
  if (!fTableContext) return false;
  fTableContext->UnloadRecord(true);
  if (!fTableContext->GotoSelectedRecord(row, modify ? kLoadForEntry : kLoadForEntry | kLoad_ReadOnly)) return false;
  DeliverListEvent(kEventOpenDetail);
  return true;
}

bool VFormListContext::PrepareNewRecord() {
  if (!fTableContext) return false;
  fTableContext->UnloadRecord(true);
  if (!fTableContext->CreateRecord(3)) return false;
  DeliverListEvent(kEventOpenDetail);
  return true;
}

bool VFormListContext::OpenRow(sLONG row, bool modify) {
  if (row < 0 || row >= GetRecordCount()) return false;
  return EditRow(row, modify, 0);
}

bool VFormListContext::AddRecordInDetail() { return AddRow(0); }

bool VFormListContext::GotoRow(sLONG row, bool modeFlag, bool refresh) {
  if (row < 0 || row >= GetRecordCount()) return false;
  // Refreshed, the list lets go of the row entered in place first (saving it).
  if (refresh && !LeaveRow(true)) return false;
  return PrepareRowRecord(row, modeFlag);
}

bool VFormListContext::NewRow(bool refresh) {
  if (refresh && !LeaveRow(true)) return false;
  return PrepareNewRecord();
}

bool VFormListContext::EditRow(sLONG row, bool modeFlag, sLONG option) {
  return gRowEditor && gRowEditor(*this, false, row, modeFlag, 0, option);
}

bool VFormListContext::AddRow(sLONG option) { return gRowEditor && gRowEditor(*this, true, -1, true, 0, option); }

void VFormListContext::RecordFormClosed(bool added) {
  if (fTableContext) fTableContext->UnloadRecord(true);
  DeliverListEvent(kEventCloseDetail);
  if (added)
    SyncWithSelection();
  else
    fUnloadable.clear();
  InvalidateRect(VFormContext::GetFrameRect());
}
