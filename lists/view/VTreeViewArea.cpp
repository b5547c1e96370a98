#include <algorithm>
#include <cmath>
#include <memory>

#include "design/specs/VLayoutObjectFontSpec.h"
#include "forms/FormEvents.h"
#include "forms/VFormContext.h"
#include "lists/VTreeWalks.h"
#include "lists/view/VTreeView.h"
#include "platform/pictor/VFont.h"
#include "platform/pictor/VFontMetrics.h"
#include "platform/pictor/VGraphicContext.h"
#include "platform/pictor/VPicture.h"
#include "platform/fenestra/VApplication.h"
#include "platform/fenestra/VScrap.h"
#include "platform/fenestra/VToolTipsManager.h"
#include "platform/fundus/VSystem.h"

using namespace nexa;

namespace {

bool IsEditedItem(VTree* list, VTreeItem* item) {
  VTreeItem* edited = list->RetainEditedItem();
  if (edited) edited->Release();  // still held by the list
  return edited == item;
}

VRefPtr<VTreeItem> Hold(VTreeItem* retained) { return VRefPtr<VTreeItem>::Adopt(retained); }

// The band of the row under the mouse.
const nexa::VColor kHoverColor(232, 240, 252);

// The prefix typed into lists, one for every view of the program: keys further apart than this
// start a new one.
constexpr nexa::uLONG kTypeAheadTicks = 30;
struct TypeAheadState {
  VString buffer;
  nexa::uLONG lastMatch = 0;  // ticks of the last key that found an item; 0: none
  bool lastKeyFound = false;  // the last key was a prefix that found an item
};
TypeAheadState gTypeAhead;

// Whether the item sits in the list at any depth (the item's own lists walked upward).
bool IsInList(const VTreeItem* item, const VTree* list) {
  if (!item || !list) return false;
  const VTree* current = item->GetParentTree();
  for (sLONG guard = 0; current && guard < 100000; ++guard) {
    if (current == list) return true;
    if (current->CountParentItems() == 0) return false;
    VTreeItem* holder = current->RetainParentItem(1);
    current = holder->GetParentTree();
    holder->Release();
  }
  return false;
}

enum : sLONG {
  kEventClick = 4,
  kEventDoubleClick = 13,
  kEventDataChange = 20,
  kEventAfterEdit = 45,
  kEventSelectionChange = 31,
  kEventExpand = 43,
  kEventCollapse = 44,
  kEventDeleteAction = 58,
};

}  // namespace

// --- VTreeViewSelection ------------------------------------------------------------------------

VTreeViewSelection::VTreeViewSelection(const VTreeViewSelection& other) { *this = other; }

VTreeViewSelection& VTreeViewSelection::operator=(const VTreeViewSelection& other) {
  if (this == &other) return *this;
  Clear();
  fItems = other.fItems;
  for (VTreeItem* item : fItems) item->Retain();
  fMultiple = other.fMultiple;
  return *this;
}

VTreeViewSelection::~VTreeViewSelection() { Clear(); }

void VTreeViewSelection::Select(VTreeItem* item, bool select) {
  if (!item) return;
  auto found = std::find(fItems.begin(), fItems.end(), item);
  if (!select) {
    if (found != fItems.end()) {
      fItems.erase(found);
      item->Release();
    }
    return;
  }
  if (found != fItems.end()) {
    fItems.erase(found);  // selected again: it becomes the most recent
    fItems.push_back(item);
    return;
  }
  if (!fMultiple) Clear();
  item->Retain();
  fItems.push_back(item);
}

void VTreeViewSelection::Clear() {
  std::vector<VTreeItem*> items;
  items.swap(fItems);
  for (VTreeItem* item : items) item->Release();
}

void VTreeViewSelection::Prune(const VTree* list) {
  std::vector<VTreeItem*> kept;
  for (VTreeItem* item : fItems) {
    if (IsInList(item, list))
      kept.push_back(item);
    else
      item->Release();
  }
  fItems.swap(kept);
}

VTreeItem* VTreeViewSelection::RetainAt(sLONG n) const {
  if (n < 1 || n > GetCount()) return nullptr;
  fItems[size_t(n - 1)]->Retain();
  return fItems[size_t(n - 1)];
}

VTreeItem* VTreeViewSelection::RetainLast() const { return RetainAt(GetCount()); }

bool VTreeViewSelection::IsSelected(const VTreeItem* item) const {
  return std::find(fItems.begin(), fItems.end(), item) != fItems.end();
}

// --- VTreeViewStateManager ---------------------------------------------------------------------

bool VTreeViewStateManager::IsCollapsed(const VTreeItem* item) const {
  auto found = fStates.find(item);
  return found != fStates.end() ? found->second : item->IsCollapsed();
}

void VTreeViewStateManager::SetCollapsed(VTreeItem* item, bool collapsed) {
  if (!item) return;
  if (collapsed == item->IsCollapsed())
    fStates.erase(item);
  else
    fStates[item] = collapsed;
}

void VTreeViewStateManager::Prune(const VTree* list) {
  for (auto it = fStates.begin(); it != fStates.end();) {
    if (IsInList(it->first, list))
      ++it;
    else
      it = fStates.erase(it);
  }
}

// --- VTreeViewRowGeometry ----------------------------------------------------------------------

namespace {

// Closed on every side: a point on the border between two rows is in the first row tested.
bool Inside(const VRect& r, const VPoint& p) {
  return !r.IsEmpty() && p.GetX() >= r.GetLeft() && p.GetX() <= r.GetRight() && p.GetY() >= r.GetTop() &&
         p.GetY() <= r.GetBottom();
}

}  // namespace

sLONG VTreeViewRowGeometry::HitTest(const VPoint& point) const {
  if (Inside(boxRect, point)) return kTreeHitBox;
  if (Inside(iconRect, point)) return kTreeHitIcon;
  if (!editorRect.IsEmpty() && Inside(editorRect, point)) return kTreeHitEditor;
  if (Inside(textArea, point)) return kTreeHitText;
  if (Inside(rowRect, point)) return kTreeHitRow;
  return kTreeHitNone;
}

// --- VTreeViewArea -----------------------------------------------------------------------------

VTreeViewArea::VTreeViewArea(VTreeView* parent, VQzDatabase* database) : IDisplayLink(database), fParent(parent) {}

VTreeViewArea::~VTreeViewArea() {
  // Destroyed while editing: the text is dropped.
  if (fEditing && GetList()) GetList()->SetEditedItem(nullptr);
  fEditing = false;
  fSelection.Clear();
  fStates.Clear();
  fGeometry.clear();
  SetList(nullptr);
}

VString VTreeViewArea::GetObjectName() const {
  VString name;
  if (VFormObject_Tree* object = fParent ? fParent->GetFormObject() : nullptr) object->GetName(name);
  return name;
}

VFormContext* VTreeViewArea::GetDisplayFormContext() const {
  VFormObject_Tree* object = fParent ? fParent->GetFormObject() : nullptr;
  return object ? object->GetFormContext() : nullptr;
}

bool VTreeViewArea::IsDisplayLoaded() const {
  VFormObject_Tree* object = fParent ? fParent->GetFormObject() : nullptr;
  return object && object->IsLoaded();
}

bool VTreeViewArea::IsDisplayHidden() const {
  VFormObject_Tree* object = fParent ? fParent->GetFormObject() : nullptr;
  return !object || object->IsHidden();
}

bool VTreeViewArea::IsDisplayCurrentObject() const {
  VFormObject_Tree* object = fParent ? fParent->GetFormObject() : nullptr;
  return object && object->IsControllerCurrentObject();
}

void VTreeViewArea::ClearSelection() { fSelection.Clear(); }

void VTreeViewArea::SelectItem(VTreeItem* item, bool) {
  fSelection.Select(item, true);
  MarkGeometryStale();
}

void VTreeViewArea::SetItemCollapsed(VTreeItem* item, bool collapsed) {
  fStates.SetCollapsed(item, collapsed);
  fLayoutPending = true;
  MarkGeometryStale();
}

void VTreeViewArea::WalkRows(const VTree* list, bool all,
                             const std::function<bool(VTreeItem*, sLONG, sLONG)>& visit) const {
  sLONG row = 0;
  WalkTreeItems(
      list, [this, all](VTreeItem* item) { return all || !fStates.IsCollapsed(item); },
      [&](VTreeItem* item, sLONG level) { return visit(item, level, ++row); });
}

sLONG VTreeViewArea::CountRows(bool all, const VTree* list) const {
  sLONG count = 0;
  WalkRows(list ? list : GetList(), all, [&count](VTreeItem*, sLONG, sLONG) {
    ++count;
    return true;
  });
  return count;
}

sLONG VTreeViewArea::GetRowOfItem(VTreeItem* item) const {
  sLONG found = 0;
  if (item)
    WalkRows(GetList(), false, [&](VTreeItem* candidate, sLONG, sLONG row) {
      if (candidate != item) return true;
      found = row;
      return false;
    });
  return found;
}

VTreeItem* VTreeViewArea::RetainItemAtRow(sLONG row) const {
  VTreeItem* found = nullptr;
  if (row >= 1)
    WalkRows(GetList(), false, [&](VTreeItem* item, sLONG, sLONG r) {
      if (r != row) return true;
      found = item;
      return false;
    });
  if (found) found->Retain();
  return found;
}

void VTreeViewArea::RevealItem(VTreeItem* item) {
  VTreeItem* current = item;
  for (sLONG guard = 0; current && guard < 100000; ++guard) {
    VTree* holding = current->GetParentTree();
    if (!holding || holding == GetList() || holding->CountParentItems() == 0) return;
    VTreeItem* holder = holding->RetainParentItem(1);
    fStates.SetCollapsed(holder, false);
    fLayoutPending = true;
    current = holder;
    holder->Release();
  }
}

void VTreeViewArea::RedrawDisplay() {
  MarkGeometryStale();
  if (VFormObject_Tree* object = fParent ? fParent->GetFormObject() : nullptr) object->Invalidate(false, false);
}

VString VTreeViewArea::GetDisplayFontName() const { return GetLegacyFontName(nexa::sWORD(fFont)); }

void VTreeViewArea::ListChanged(VTree* list, VTreeItem* item, sLONG code, sLONG extra) {
  HandleListNotification(list, item, code, extra);
}

void VTreeViewArea::HandleListNotification(VTree* list, VTreeItem*, sLONG code, sLONG) {
  switch (code) {
    case kTreeNotifyRemoved:
    case kTreeNotifyCleared:
      fStates.Prune(GetList());
      fSelection.Prune(GetList());
      break;
    case kTreeNotifyDataChanged:
      if (list) ApplyPendingSelection(list);
      break;
    case kTreeNotifyUnlinked:
      fStates.Clear();
      fSelection.Clear();
      break;
    case kTreeNotifyInserted:
    case kTreeNotifyLinked: break;
    default: return;  // notices before a change
  }
  fLayoutPending = true;
  MarkGeometryStale();
  if (VFormObject_Tree* object = fParent ? fParent->GetFormObject() : nullptr) object->MarkChanged();
}

void VTreeViewArea::ApplyPendingSelection(VTree* list) {
  if (!list || list != GetList()) return;
  if (list->HasPendingReferences()) {
    for (sLONG i = 1; i <= list->CountPendingReferences(); ++i) {
      VRefPtr<VTreeItem> item = Hold(::RetainItemByRef(list, list->GetPendingReference(i)));
      fSelection.Select(item.Get(), true);
    }
  }
  if (list->HasPendingPositions()) {
    for (sLONG i = 1; i <= list->CountPendingPositions(); ++i) {
      const sLONG position = list->GetPendingPosition(i);
      if (position == -1) continue;
      VRefPtr<VTreeItem> item = Hold(RetainItemAtPosition(list, position, false));
      fSelection.Select(item.Get(), true);
    }
  }
  if (list->IsMultipleSelectionDefined()) fSelection.SetMultiple(list->GetMultipleSelection());
  list->ClearPendingSelection();
}

void VTreeViewArea::UpdateLayout() {
  fLayoutPending = false;
  VTree* list = GetList();
  if (!list) {
    fVirtualWidth = fVirtualHeight = 0;
    return;
  }
  sLONG rows = 0, parents = 0;
  WalkRows(list, false, [&](VTreeItem* item, sLONG, sLONG) {
    ++rows;
    if (item->HasChildren()) ++parents;
    return true;
  });
  fFlat = parents == 0;
  fIndent = fFlat ? 3 : 15;
  fBoxWidth = fBoxHeight = fFlat ? 0 : 16;
  fVirtualHeight = GReal(GetRowHeight()) * rows;
  if (fParent && fParent->GetHorizontalBarMode() != 0) {
    // Wide enough for the text of every item, those of collapsed sub-lists too.
    GReal width = fParent->GetContentBounds(false).GetWidth();
    WalkRows(list, true, [&](VTreeItem* item, sLONG level, sLONG) {
      const nexa::VPicture* icon = item->GetIconPicture();
      GReal text = 0, height = 0, additional = 0;
      MeasureItemText(item, &text, &height, &additional);
      width = std::max(width, level * fIndent + fBoxWidth + (icon ? icon->GetWidth() : 0) + 2 + text);
      return true;
    });
    fVirtualWidth = width;
    // Narrower texts than before: the view comes back as far as they end.
    SetVirtualPosition(fVirtualX, fVirtualY);
  }
  MarkGeometryStale();
}

sLONG VTreeViewArea::GetRowHeight() {
  VTree* list = GetList();
  if (list && list->GetLineHeight() > fRowHeight) fRowHeight = list->GetLineHeight();
  return fRowHeight;
}

void VTreeViewArea::SetRowHeight(sLONG height) {
  if (height == fRowHeight) return;
  sLONG h = height;
  if (VTree* list = GetList(); list && list->GetLineHeight() > h) h = list->GetLineHeight();
  const bool changed = h != fRowHeight;
  fRowHeight = h;
  if (!changed) return;
  UpdateLayout();
  MarkGeometryStale();
}

nexa::VFont* VTreeViewArea::RetainItemFont(const VTreeItem* item) const {
  sLONG font = fFont, style = fStyle, size = fSize;
  if (item && item->HasFlag(kTreeItemFontDefined)) font = item->GetFont();
  if (item && item->HasFlag(kTreeItemStyleDefined)) style = item->GetStyle();
  if (item && item->HasFlag(kTreeItemSizeDefined)) size = item->GetFontSize();
  nexa::uLONG face = 0;
  if (style & 1) face |= nexa::KFS_BOLD;
  if (style & 2) face |= nexa::KFS_ITALIC;
  if (style & 4) face |= nexa::KFS_UNDERLINE;
  return nexa::VFont::RetainFont(GetLegacyFontName(nexa::sWORD(font)), face, size == 0 ? 12 : size, 72);
}

void VTreeViewArea::ComputeRowHeight(nexa::VGraphicContext* context) {
  auto font = VRefPtr<nexa::VFont>::Adopt(RetainItemFont(nullptr));
  nexa::VFontMetrics metrics(font.Get(), context);
  SetRowHeight(sLONG(std::ceil(metrics.GetLineHeight())) + 5);
}

void VTreeViewArea::MarkGeometryStale() {
  fGeometryStale = true;
  fGeometry.clear();
}

VTreeItem* VTreeViewArea::RetainItemAtY(GReal y, sLONG* outRow, sLONG* outLevel) {
  if (outRow) *outRow = 0;
  if (outLevel) *outLevel = 0;
  const sLONG h = GetRowHeight();
  if (!GetList() || h <= 0 || y < 0) return nullptr;
  VTreeItem* found = nullptr;
  WalkRows(GetList(), false, [&](VTreeItem* item, sLONG level, sLONG row) {
    const GReal top = GReal(row - 1) * h, bottom = GReal(row) * h;
    if (y < top || y > bottom) return true;
    found = item;
    if (outRow) *outRow = row;
    if (outLevel) *outLevel = level;
    return false;
  });
  if (found) found->Retain();
  return found;
}

void VTreeViewArea::ScrollToRow(sLONG row, bool toTop) {
  RunLayoutIfPending();
  if (row == -1) {
    VRefPtr<VTreeItem> last = Hold(fSelection.RetainLast());
    if (last) row = GetRowOfItem(last.Get());
    if (row == 0) row = -1;
  }
  const GReal h = GetRowHeight();
  if (h <= 0 || !fParent) return;
  const GReal Y = std::floor(fVirtualY), V = std::floor(fParent->GetContentBounds().GetHeight());
  const GReal top = GReal(row - 1) * h, bottom = GReal(row) * h;
  GReal steps = 0;
  if (bottom > Y + V)
    steps = toTop ? std::ceil((top - Y) / h) : std::ceil((bottom - V - Y) / h);
  else if (top <= Y)
    steps = std::floor((top - Y) / h);
  else if (toTop)
    steps = std::trunc((top - Y) / h);
  if (steps != 0) SetVirtualPosition(fVirtualX, fVirtualY + steps * h);
}

sLONG VTreeViewArea::GetScrollPosition() {
  const sLONG h = GetRowHeight();
  if (!GetList() || GetList()->GetItemCount() == 0 || h <= 0) return 0;
  const sLONG y = sLONG(fVirtualY);
  return y % h == 0 ? y / h + 1 : y / h + 2;
}

VTreeItem* VTreeViewArea::RetainItemByRef(sLONG reference) const { return ::RetainItemByRef(GetList(), reference); }

bool VTreeViewArea::SelectAll() {
  if (fEditing) {
    fEditAllSelected = true;
    RedrawDisplay();
    return true;
  }
  WalkRows(GetList(), false, [this](VTreeItem* item, sLONG, sLONG) {
    fSelection.Select(item, true);
    return true;
  });
  RedrawDisplay();
  return true;
}

void VTreeViewArea::SendFormEvent(sLONG code) {
  VFormObject_Tree* object = fParent ? fParent->GetFormObject() : nullptr;
  if (!object) {
    if (ITreeViewOwner* owner = fParent ? fParent->GetOwner() : nullptr) owner->TreeViewNotified(code);
    return;
  }
  if (VTree* list = GetList()) list->SetEventSource(GetObjectName(), this);
  object->RaiseEvent(code, 0, true, true);
}

void VTreeViewArea::SetColumnBoundary(GReal x) {
  x = std::max<GReal>(0, x);
  if (x == fColumnBoundary) return;
  fColumnBoundary = x;
  MarkGeometryStale();
  // The owner redraws the titles over the columns.
  if (ITreeViewOwner* owner = fParent ? fParent->GetOwner() : nullptr) owner->TreeViewNotified(7);
}

void VTreeViewArea::SetFont(sLONG fontNumber, sLONG style, sLONG size) {
  if (fontNumber == fFont && style == fStyle && size == fSize) return;
  fFont = fontNumber;
  fStyle = style;
  fSize = size;
  MarkGeometryStale();
}

void VTreeViewArea::SetColors(const nexa::VColor& background, const nexa::VColor& text) {
  fBackground = background;
  fTextColor = text;
}

void VTreeViewArea::SetVirtualPosition(GReal x, GReal y) {
  const VRect content = fParent ? fParent->GetContentBounds() : VRect();
  const GReal maxY = std::max<GReal>(0, fVirtualHeight - content.GetHeight());
  const GReal clampedY = std::clamp<GReal>(y, 0, maxY);
  // With a horizontal bar, only as far right as the widest text needs.
  GReal clampedX = std::max<GReal>(0, x);
  if (fParent && fParent->GetHorizontalBarMode() != 0)
    clampedX = std::min(clampedX, std::max<GReal>(0, fVirtualWidth - content.GetWidth()));
  if (clampedX == fVirtualX && clampedY == fVirtualY) return;
  fVirtualX = clampedX;
  fVirtualY = clampedY;
  MarkGeometryStale();
}

void VTreeViewArea::CopyStateFrom(const VTreeViewArea& other) {
  fStates.CopyFrom(other.fStates);
  fSelection = other.fSelection;
  fEnterKeyMode = other.fEnterKeyMode;
  fFont = other.fFont, fStyle = other.fStyle, fSize = other.fSize;
  fBackground = other.fBackground, fTextColor = other.fTextColor;
  fIndent = other.fIndent, fBoxWidth = other.fBoxWidth, fBoxHeight = other.fBoxHeight, fFlat = other.fFlat;
  fVirtualWidth = other.fVirtualWidth, fVirtualHeight = other.fVirtualHeight;
  fVirtualX = other.fVirtualX, fVirtualY = other.fVirtualY;
  MarkGeometryStale();
}

// --- rows --------------------------------------------------------------------------------------

void VTreeViewArea::MeasureItemText(VTreeItem* item, GReal* outWidth, GReal* outHeight, GReal* outAdditional) {
  auto font = VRefPtr<nexa::VFont>::Adopt(RetainItemFont(item));
  nexa::VFontMetrics metrics(font.Get());
  *outWidth = std::ceil(metrics.GetTextWidth(item->GetDisplayText()));
  *outHeight = std::ceil(metrics.GetLineHeight());
  VString additional;
  *outAdditional = item->GetAdditionalText(additional) && !additional.IsEmpty()
                       ? std::trunc(metrics.GetTextWidth(additional))
                       : 0;
}

void VTreeViewArea::LayoutRow(VTreeItem* item, sLONG level, sLONG row, VTreeViewRowGeometry& out) {
  const sLONG h = GetRowHeight();
  VFormObject_Tree* object = fParent ? fParent->GetFormObject() : nullptr;
  out.focused = object ? object->IsControllerCurrentObject() : fParent && fParent->HasFocus();
  const GReal frameWidth = fParent ? fParent->GetContentBounds().GetWidth() : 100;
  out.rightEdge = sLONG(fVirtualX + frameWidth - 1);
  out.indentX = level * fIndent;
  out.top = (row - 1) * h;
  out.level = level;
  out.row = row;
  out.rowRect = VRect(0, out.top, out.rightEdge, h);
  out.boxRect = VRect(out.indentX, sLONG(out.top + h / 2.0 - fBoxHeight / 2.0), fBoxWidth, fBoxHeight);
  GReal iconWidth = 0, iconHeight = 0;
  if (const nexa::VPicture* icon = item->GetIconPicture()) {
    iconWidth = icon->GetWidth();
    iconHeight = icon->GetHeight();
  }
  out.iconRect = VRect(out.indentX + fBoxWidth, sLONG(out.top + h / 2.0 - iconHeight / 2.0), iconWidth, iconHeight);
  const GReal textLeft = out.indentX + fBoxWidth + iconWidth + 2;
  out.textArea = VRect(textLeft, out.top, std::max<GReal>(0, out.rightEdge - textLeft), h);
  GReal width = 0, height = 0, additional = 0;
  MeasureItemText(item, &width, &height, &additional);
  out.additionalTextWidth = additional;
  out.textRect = VRect(textLeft, out.top, width, h);
  out.visibleTextRect = out.textArea;
  out.secondColumn = VRect();
  if (fColumnBoundary > 0) {
    // The additional text has a column of its own: the main text keeps what is left of it.
    const GReal boundary = fVirtualX + fColumnBoundary;
    out.visibleTextRect.SetWidth(std::max<GReal>(0, std::min(width, boundary - 2 - textLeft)));
    out.secondColumn = VRect(boundary + 2, out.top, std::max<GReal>(0, out.rightEdge - 2 - boundary - 2), h);
  } else if (!GetList() || !GetList()->GetItemDrawer()) {
    if (additional == 0) {
      if (width < out.visibleTextRect.GetWidth()) out.visibleTextRect.SetWidth(width);
    } else {
      const GReal room = std::max<GReal>(0, out.textArea.GetWidth() - additional - 3);
      out.visibleTextRect.SetWidth(std::min(room, width));
    }
  }
  out.truncated = out.visibleTextRect.GetWidth() < width;
  out.item = VRefPtr<VTreeItem>(item);
  out.selected = fSelection.IsSelected(item);
  out.area = this;
  out.editorRect = VRect();
}

sLONG VTreeViewArea::HitTestCachedRows(const VPoint& point, VTreeViewRowGeometry* outRow) const {
  if (!GetList() || !IsGeometryValid()) return 0;
  for (const VTreeViewRowGeometry& row : fGeometry) {
    const sLONG part = row.HitTest(point);
    if (part == kTreeHitNone) continue;
    if (outRow) *outRow = row;
    return part;
  }
  return 0;
}

void VTreeViewArea::DrawRows(nexa::VGraphicContext* context) {
  VTree* list = GetList();
  if (!list || !fParent) return;
  RunLayoutIfPending();
  const sLONG h = GetRowHeight();
  const GReal visible = fParent->GetContentBounds().GetHeight();
  const bool rebuild = fCacheEnabled;
  if (rebuild) fGeometry.clear();
  WalkRows(list, false, [&](VTreeItem* item, sLONG level, sLONG row) {
    if (GReal(row) * h >= fVirtualY && GReal(row - 1) * h <= fVirtualY + visible) {
      VTreeViewRowGeometry geometry;
      LayoutRow(item, level, row, geometry);
      geometry.collapsed = fStates.IsCollapsed(item);
      DrawRow(context, geometry);
      if (rebuild) fGeometry.push_back(std::move(geometry));
    }
    return GReal(row - 1) * h <= fVirtualY + visible;
  });
  fGeometryStale = false;
}

void VTreeViewArea::DrawRow(nexa::VGraphicContext* context, const VTreeViewRowGeometry& row) {
  // The area draws in its virtual coordinates; the view has moved the origin.
  VTreeItem* item = row.item.Get();
  const bool selected = fSelection.IsSelected(item);
  const bool separator = item->GetLongProperty(VString("Qz_separator")) == 1;
  if (selected) {
    VRect band = row.rowRect;
    if (fVirtualWidth > band.GetWidth()) band.SetWidth(fVirtualWidth);
    band.SetLeft(1);
    context->SetFillColor(row.focused ? nexa::VColor(51, 119, 212) : nexa::VColor(212, 212, 212));
    context->FillRect(separator ? row.textArea : band);
  } else if (item == fHoveredItem.Get() && !separator) {
    VRect band = row.rowRect;
    if (fVirtualWidth > band.GetWidth()) band.SetWidth(fVirtualWidth);
    band.SetLeft(1);
    context->SetFillColor(kHoverColor);
    context->FillRect(band);
  }
  if (!item->IsHideCollapseExpand() && (item->HasChildren() || item->IsFakeParenthood()) && !row.boxRect.IsEmpty() &&
      !UsesThemedBoxes()) {
    // The list's own pair of pictures (collapsed, then expanded), or the program's.
    const VTree* list = GetList();
    const sLONG first = list->GetIcon() != 0 ? list->GetIcon() : list->GetAppearance() == 1 ? kAppearanceBoxPicture : 0;
    if (first != 0) DrawNodePicture(context, row.collapsed ? first : first + 1, row.boxRect);
  } else if (!item->IsHideCollapseExpand() && (item->HasChildren() || item->IsFakeParenthood()) && !row.boxRect.IsEmpty()) {
    // A triangle pointing right when collapsed, down when expanded.
    const VRect& b = row.boxRect;
    const GReal cx = b.GetLeft() + b.GetWidth() / 2, cy = b.GetTop() + b.GetHeight() / 2;
    nexa::VPolygon triangle;
    if (row.collapsed) {
      triangle.AddPoint(VPoint(cx - 3, cy - 5));
      triangle.AddPoint(VPoint(cx + 3, cy));
      triangle.AddPoint(VPoint(cx - 3, cy + 5));
    } else {
      triangle.AddPoint(VPoint(cx - 5, cy - 3));
      triangle.AddPoint(VPoint(cx + 5, cy - 3));
      triangle.AddPoint(VPoint(cx, cy + 3));
    }
    const bool boxHovered = item == fHoveredItem.Get() && fHoveredPart == kTreeHitBox;
    context->SetFillColor(selected && row.focused ? nexa::VColor(255, 255, 255)
                          : boxHovered            ? nexa::VColor(0, 0, 0)
                                                  : nexa::VColor(96, 96, 96));
    context->FillPolygon(triangle);
  }
  if (const nexa::VPicture* icon = item->GetIconPicture(); icon && !row.iconRect.IsEmpty())
    context->DrawPicture(*icon, row.iconRect);
  if (TreeItemDrawer drawer = GetList() ? GetList()->GetItemDrawer() : nullptr) {
    VTreeViewRowGeometry copy = row;
    drawer(copy);
    return;
  }
  if (separator) {
    const GReal y = std::trunc(row.top + GetRowHeight() / 2.0);
    context->SetLineColor(nexa::VColor(0, 0, 0));
    context->DrawLine(row.textArea.GetLeft(), y, row.textArea.GetRight(), y);
    return;
  }
  if (fEditing && GetList() && IsEditedItem(GetList(), item)) {
    // The editor: a white box framed in black over the text, the text being typed, a caret.
    VRect box = row.textArea;
    box.SetWidth(std::max<GReal>(40, std::min(row.textArea.GetWidth(), row.textRect.GetWidth() + 20)));
    box.Inset(0, 1);
    context->SetFillColor(nexa::VColor(255, 255, 255));
    context->FillRect(box);
    context->SetLineColor(nexa::VColor(0, 0, 0));
    context->FrameRect(box);
    auto font = VRefPtr<nexa::VFont>::Adopt(RetainItemFont(item));
    context->SetFont(font.Get());
    VRect inner = box;
    inner.Inset(2, 0);
    if (fEditAllSelected && !fEditText.IsEmpty()) {
      context->SetFillColor(nexa::VColor(180, 210, 255));
      context->FillRect(VRect(inner.GetLeft(), inner.GetTop() + 2, std::min(inner.GetWidth(), context->GetTextWidth(fEditText)),
                              inner.GetHeight() - 4));
    }
    context->SetTextColor(nexa::VColor(0, 0, 0));
    context->DrawTextBox(fEditText, nexa::AL_LEFT, nexa::AL_CENTER, inner);
    const GReal caret = inner.GetLeft() + context->GetTextWidth(fEditText) + 1;
    context->DrawLine(caret, inner.GetTop() + 3, caret, inner.GetBottom() - 3);
    return;
  }
  nexa::VColor color = fTextColor;
  if (item->GetColor() > 0)
    color = nexa::VColor(nexa::uBYTE(item->GetColor() >> 16), nexa::uBYTE(item->GetColor() >> 8), nexa::uBYTE(item->GetColor()));
  if (selected) color = row.focused ? nexa::VColor(255, 255, 255) : nexa::VColor(0, 0, 0);
  auto font = VRefPtr<nexa::VFont>::Adopt(RetainItemFont(item));
  context->SetFont(font.Get());
  context->SetTextColor(color);
  context->DrawTextBox(item->GetDisplayText(), nexa::AL_LEFT, nexa::AL_CENTER, row.visibleTextRect);
  if (row.textRect.GetRight() > fVirtualWidth) fVirtualWidth = row.textRect.GetRight();
  VString additional;
  if (item->GetAdditionalText(additional) && !additional.IsEmpty()) {
    if (row.secondColumn.IsEmpty())
      context->DrawTextBox(additional, nexa::AL_RIGHT, nexa::AL_CENTER, row.textArea);
    else if (row.secondColumn.GetWidth() > 0)
      context->DrawTextBox(additional, nexa::AL_LEFT, nexa::AL_CENTER, row.secondColumn);
  }
  if (item == fDragOverItem.Get()) {
    // Where a drop would land.
    context->SetLineColor(nexa::VColor(0, 0, 128));
    context->FrameRect(row.visibleTextRect);
  }
}

bool VTreeViewArea::UsesThemedBoxes() const {
  const VTree* list = GetList();
  return !list || (list->GetIcon() == 0 && (list->GetAppearance() == 0 || list->GetAppearance() == 2));
}

void VTreeViewArea::DrawNodePicture(nexa::VGraphicContext* context, sLONG number, const VRect& rect) {
  VQzDatabase* database = nullptr;
  if (VFormObject_Tree* object = fParent ? fParent->GetFormObject() : nullptr) database = object->GetContextDatabase();
  if (!database && GetList()) database = GetList()->GetDatabase();
  std::unique_ptr<nexa::VPicture> picture(MakeTreeBoxPicture(database, number));
  if (picture && !picture->IsEmpty()) context->DrawPicture(*picture, rect);
}

// --- hover, tooltips, drags --------------------------------------------------------------------

void VTreeViewArea::DoMouseMoved(const VPoint& point) {
  if (!GetList()) return;
  VTreeViewRowGeometry row;
  const sLONG part = fGeometry.empty() ? 0 : HitTestCachedRows(point, &row);
  VTreeItem* item = part != 0 ? row.item.Get() : nullptr;
  // A tip belongs to the text of one item: leaving it closes the tip.
  if (part != kTreeHitEditor && (part != kTreeHitText || item != fTooltipItem.Get())) {
    if (fTooltipItem) nexa::VToolTipsManager::CloseTip();
    fTooltipItem = nullptr;
  }
  if (item == fHoveredItem.Get() && part == fHoveredPart) return;
  fHoveredItem = VRefPtr<VTreeItem>(item);
  fHoveredPart = part;
  if (VFormObject_Tree* object = fParent ? fParent->GetFormObject() : nullptr) object->Invalidate(false, false);
}

void VTreeViewArea::ClearHover() {
  if (fTooltipItem) nexa::VToolTipsManager::CloseTip();
  fTooltipItem = nullptr;
  if (!fHoveredItem && fHoveredPart == 0) return;
  fHoveredItem = nullptr;
  fHoveredPart = 0;
  if (VFormObject_Tree* object = fParent ? fParent->GetFormObject() : nullptr) object->Invalidate(false, false);
}

bool VTreeViewArea::GetTooltip(const VPoint& point, VRect& outRect, VString& outText) {
  if (!GetList() || !IsGeometryValid()) return false;
  for (const VTreeViewRowGeometry& row : fGeometry) {
    if (row.HitTest(point) != kTreeHitText) continue;
    if (!row.item->GetTip(outText)) {
      if (!row.truncated) {
        fTooltipItem = nullptr;
        return false;
      }
      outText = row.item->GetDisplayText();
    }
    outRect = row.textRect;
    fTooltipItem = row.item;
    return true;
  }
  return false;
}

void VTreeViewArea::TrackDragOver(const VPoint& point, bool inside) {
  fDragOverItem = nullptr;
  if (inside) fDragOverItem = Hold(RetainItemAtY(point.GetY(), nullptr, nullptr));
  MarkGeometryStale();
}

void VTreeViewArea::ReceiveDrag() {
  fDropTargetItem = fDragOverItem;
  fDragOverItem = nullptr;
}

void VTreeViewArea::EndDrag() {
  fDragOverItem = nullptr;
  fDropTargetItem = nullptr;
  MarkGeometryStale();
}

sLONG VTreeViewArea::GetDropRow() const {
  if (fDragOverItem) return GetRowOfItem(fDragOverItem.Get());
  if (fDropTargetItem) return GetRowOfItem(fDropTargetItem.Get());
  return -1;
}

// --- mouse and keys ----------------------------------------------------------------------------

void VTreeViewArea::ToggleItem(VTreeItem* item) {
  if (!item || !item->HasChildren()) return;
  const bool wasExpanded = !fStates.IsCollapsed(item);
  fStates.SetCollapsed(item, wasExpanded);
  if (!wasExpanded && item->IsExclusiveExpandable()) {
    if (VTree* siblings = item->GetParentTree())
      for (sLONG i = 1; i <= siblings->GetItemCount(); ++i)
        if (siblings->GetItemAt(i) != item) fStates.SetCollapsed(siblings->GetItemAt(i), true);
  }
  fLayoutPending = true;
  MarkGeometryStale();
  SendFormEvent(wasExpanded ? kEventCollapse : kEventExpand);
}

void VTreeViewArea::SelectRange(VTreeItem* from, VTreeItem* to) {
  const sLONG a = GetRowOfItem(from), b = GetRowOfItem(to);
  fSelection.Clear();
  // From the clicked row to the anchor's, so that the anchor ends up the current item.
  const sLONG step = a <= b ? 1 : -1;
  for (sLONG row = a; a != 0 && b != 0; row += step) {
    VRefPtr<VTreeItem> item = Hold(RetainItemAtRow(row));
    fSelection.Select(item.Get(), true);
    if (row == b) break;
  }
}

void VTreeViewArea::DoMouseDown(const VPoint& point, sLONG clicks, bool shift, bool command, bool right) {
  VTree* list = GetList();
  if (!list) return;
  VTreeViewRowGeometry row;
  sLONG part = HitTestCachedRows(point, &row);
  if (part == 0) {
    sLONG rowNumber = 0, level = 0;
    VRefPtr<VTreeItem> item = Hold(RetainItemAtY(point.GetY(), &rowNumber, &level));
    if (item) {
      LayoutRow(item.Get(), level, rowNumber, row);
      row.collapsed = fStates.IsCollapsed(item.Get());
      part = row.HitTest(point);
    }
  }
  VTreeItem* item = row.item.Get();
  VFormObject_Tree* object = fParent ? fParent->GetFormObject() : nullptr;
  if (fEditing) {
    // A click on the text being edited stays in the editor; any other commits it first.
    if (item && IsEditedItem(list, item) && (part == kTreeHitText || part == kTreeHitEditor)) return;
    EndEditing(false);
  }
  if (!item) {
    const bool had = fSelection.GetCount() > 0;
    fSelection.Clear();
    if (object) object->MarkChanged();
    MarkGeometryStale();
    if (had) SendFormEvent(kEventSelectionChange);
    SendFormEvent(right && clicks > 1 ? kEventDoubleClick : kEventClick);
    return;
  }
  if (item->IsCollapseExpandOnFullItem()) part = kTreeHitBox;
  if (part == kTreeHitNone || (part == kTreeHitRow && !right)) return;
  if (right) {
    if (!fSelection.IsSelected(item)) {
      fSelection.Clear();
      fSelection.Select(item, true);
      MarkGeometryStale();
      SendFormEvent(kEventSelectionChange);
      if (object) object->Invalidate(false, false);
    }
    SendFormEvent(clicks > 1 ? kEventDoubleClick : kEventClick);
    return;
  }
  const bool doubleClick = clicks > 1;
  bool scheduleEdit = false;
  if ((part == kTreeHitText || part == kTreeHitIcon) && !doubleClick && fParent && fParent->StartItemDrag(item)) return;
  if (part == kTreeHitText) {
    // A slow second click on the selected item's text edits it, when the list lets users edit
    // and the item is enterable.
    const nexa::uLONG now = nexa::VSystem::GetTickCount();
    const bool slow = fLastClickTime != 0 && now - fLastClickTime >= nexa::uLONG(nexa::VEventMgr::GetDoubleClickTime());
    const bool editable = list->GetEditableByUser() && item->IsEnterable();
    fLastClickTime = now;
    // The editor opens at idle time once a double-click can no longer follow, so that a
    // double-click on the item never edits it.
    scheduleEdit = !shift && !command && !doubleClick && editable && slow && fSelection.IsSelected(item);
    fEditScheduled = scheduleEdit;
  } else if (doubleClick && part == kTreeHitIcon) {
    fEditScheduled = false;
  }
  const bool toggle = part == kTreeHitBox || (doubleClick && list->GetDoubleClickToggles());
  // Selection by the modifiers.
  bool changed = true;
  if (command) {
    fSelection.Toggle(item);
  } else if (shift) {
    VRefPtr<VTreeItem> anchor = Hold(fSelection.RetainLast());
    if (!anchor) anchor = VRefPtr<VTreeItem>(item);
    if (fSelection.IsMultiple()) {
      SelectRange(item, anchor.Get());
    } else {
      fSelection.Clear();
      fSelection.Select(anchor.Get(), true);
    }
  } else if (fSelection.GetCount() == 1 && fSelection.IsSelected(item)) {
    changed = false;
  } else {
    fSelection.Clear();
    fSelection.Select(item, true);
  }
  MarkGeometryStale();
  if (toggle && item->HasChildren()) ToggleItem(item);
  if (changed) SendFormEvent(kEventSelectionChange);
  SendFormEvent(doubleClick ? kEventDoubleClick : kEventClick);
  // The text to edit starts at the left edge.
  if (scheduleEdit && fVirtualX != 0) SetVirtualPosition(0, fVirtualY);
  if (object) object->Invalidate(false, false);
}

void VTreeViewArea::Idle() {
  if (fEditing || !fEditScheduled) return;
  const nexa::uLONG now = nexa::VSystem::GetTickCount();
  if (now - fLastClickTime < nexa::uLONG(nexa::VEventMgr::GetDoubleClickTime())) return;
  fEditScheduled = false;
  if (fVirtualX != 0) SetVirtualPosition(0, fVirtualY);
  VRefPtr<VTreeItem> current = Hold(fSelection.RetainLast());
  BeginEditing(current.Get());
}

bool VTreeViewArea::DoKeyDown(sLONG keyCode, nexa::UniChar character, bool shift) {
  VTree* list = GetList();
  if (!list) return false;
  VFormObject_Tree* object = fParent ? fParent->GetFormObject() : nullptr;
  // A key typed once no double-click can follow the slow click goes to the edit that click asked
  // for, whether or not an idle turn has opened it yet.
  Idle();
  if (fEditing) {
    switch (keyCode) {
      case kTreeKeyReturn:
      case kTreeKeyEnter:
      case 9: EndEditing(false); break;
      case 27: EndEditing(true); break;
      case kTreeKeyBackspace:
      case kTreeKeyDelete:
        if (fEditAllSelected)
          fEditText.Clear();
        else if (fEditText.GetLength() > 0)
          fEditText.Truncate(fEditText.GetLength() - 1);
        fEditAllSelected = false;
        break;
      case kTreeKeyUp:
      case kTreeKeyDown: EndEditing(false); return DoKeyDown(keyCode, character, shift);
      default:
        if (character >= 32) {
          VString text = fEditAllSelected ? VString() : fEditText;
          text.AppendUniChar(character);
          EditorTextChanged(text);
        }
    }
    MarkGeometryStale();
    if (object) object->Invalidate(false, false);
    return true;
  }
  VRefPtr<VTreeItem> current = Hold(fSelection.RetainLast());
  auto selectOnly = [&](VTreeItem* item, bool extend) {
    if (!item) return;
    if (!extend) fSelection.Clear();
    fSelection.Select(item, true);
    ScrollToRow(GetRowOfItem(item), false);
    MarkGeometryStale();
  };
  switch (keyCode) {
    case kTreeKeyUp:
    case kTreeKeyDown: {
      const sLONG r = current ? GetRowOfItem(current.Get()) : 0;
      VRefPtr<VTreeItem> next = Hold(RetainItemAtRow(keyCode == kTreeKeyUp ? r - 1 : r + 1));
      if (!next) return true;
      selectOnly(next.Get(), shift && fSelection.IsMultiple());
      SendFormEvent(kEventClick);
      SendFormEvent(kEventSelectionChange);
      break;
    }
    case kTreeKeyLeft:
    case kTreeKeyRight:
      if (current && current->HasChildren()) {
        SendFormEvent(kEventClick);
        ToggleItem(current.Get());
      }
      break;
    case kTreeKeyHome:
    case kTreeKeyEnd: {
      VRefPtr<VTreeItem> target = Hold(RetainItemAtRow(keyCode == kTreeKeyHome ? 1 : CountRows(false)));
      if (!target) return true;
      selectOnly(target.Get(), false);
      SendFormEvent(kEventSelectionChange);
      break;
    }
    case kTreeKeyPageUp:
    case kTreeKeyPageDown: {
      // A page further; the item at the new top (or bottom) of the band becomes the selection.
      const GReal page = fParent ? fParent->GetContentBounds().GetHeight() : 0;
      const bool up = keyCode == kTreeKeyPageUp;
      SetVirtualPosition(fVirtualX, fVirtualY + (up ? -page : page));
      const GReal y = up ? fVirtualY + 1 : fVirtualY + page - 1;
      VRefPtr<VTreeItem> target = Hold(RetainItemAtY(y, nullptr, nullptr));
      if (target) {
        fSelection.Clear();
        fSelection.Select(target.Get(), true);
        MarkGeometryStale();
        SendFormEvent(kEventSelectionChange);
      }
      break;
    }
    case kTreeKeyReturn:
    case kTreeKeyEnter:
      if (fEnterKeyMode == 2 && current) SendFormEvent(kEventDoubleClick);
      break;
    case kTreeKeyBackspace:
    case kTreeKeyDelete:
      if (fSelection.GetCount() > 0) SendFormEvent(kEventDeleteAction);
      break;
    default: {
      if (character < 32) return false;
      VString typed;
      typed.AppendUniChar(character);
      // Keys typed in quick succession make one prefix, unless a key between them was not one.
      gTypeAhead.lastKeyFound = TypeAhead(typed, !gTypeAhead.lastKeyFound);
      if (object) object->Invalidate(false, false);
      return true;
    }
  }
  gTypeAhead.lastKeyFound = false;
  if (object) object->Invalidate(false, false);
  return true;
}

// --- typed prefix ------------------------------------------------------------------------------

namespace {

bool StartsWith(const VTreeItem* item, const VString& prefix) {
  const VString text = item->GetDisplayText();
  return text.GetLength() >= prefix.GetLength() &&
         text.GetSubString(1, prefix.GetLength()).EqualToString(prefix, false);
}

}  // namespace

bool VTreeViewArea::FindItemWithPrefix(const VTree* list, sLONG start, const VString& prefix,
                                       VRefPtr<VTreeItem>& outItem) const {
  outItem = nullptr;
  // Depth first from the start, entering the sub-lists this view shows expanded (the walk keeps
  // its own stack: any depth of expanded lists is searched).
  auto expanded = [this](VTreeItem* item) { return !fStates.IsCollapsed(item); };
  auto match = [&](VTreeItem* item, sLONG) {
    if (!StartsWith(item, prefix)) return true;
    outItem = VRefPtr<VTreeItem>(item);
    return false;
  };
  for (sLONG i = std::max<sLONG>(start, 1); list && i <= list->GetItemCount() && !outItem.Get(); ++i) {
    VTreeItem* item = list->GetItemAt(i);
    match(item, 0);
    if (!outItem.Get() && item->HasChildren() && expanded(item)) WalkTreeItems(item->GetSubList(), expanded, match);
  }
  return outItem.Get() != nullptr;
}

bool VTreeViewArea::FindNextItemWithPrefix(VTreeItem* current, const VString& prefix,
                                           VRefPtr<VTreeItem>& outItem) const {
  if (!current) return FindItemWithPrefix(GetList(), 1, prefix, outItem);
  bool found = current->HasChildren() && !fStates.IsCollapsed(current)
                   ? FindItemWithPrefix(current->GetSubList(), 1, prefix, outItem)
                   : FindItemWithPrefix(current->GetParentTree(), current->GetPositionInParent() + 1, prefix, outItem);
  // Then after each item the current one shows under, and once more from the top.
  for (VRefPtr<VTreeItem> above = Hold(current->RetainParentItem()); !found && above;
       above = Hold(above->RetainParentItem()))
    found = FindItemWithPrefix(above->GetParentTree(), above->GetPositionInParent() + 1, prefix, outItem);
  return found || FindItemWithPrefix(GetList(), 1, prefix, outItem);
}

bool VTreeViewArea::TypeAhead(const VString& typed, bool reset) {
  if (fEditing || !GetList()) return false;
  TypeAheadState& state = gTypeAhead;
  if (reset) {
    state.buffer.Clear();
    state.lastMatch = 0;
  }
  const nexa::uLONG now = nexa::VSystem::GetCurrentTicks();
  if (now - state.lastMatch > kTypeAheadTicks) state.buffer.Clear();
  state.buffer += typed;
  VRefPtr<VTreeItem> current = Hold(fSelection.RetainLast());
  if (current && state.buffer.GetLength() > 1 && StartsWith(current.Get(), state.buffer)) {
    state.lastMatch = now;
    return true;
  }
  VRefPtr<VTreeItem> found;
  if (!FindNextItemWithPrefix(current.Get(), state.buffer, found)) {
    state.lastMatch = 0;
    state.buffer.Clear();
    return false;
  }
  fSelection.Clear();
  fSelection.Select(found.Get(), true);
  ScrollToRow(GetRowOfItem(found.Get()), false);
  MarkGeometryStale();
  SendFormEvent(kEventSelectionChange);
  state.lastMatch = now;
  return true;
}

// --- edit commands ------------------------------------------------------------------------------

void VTreeViewArea::EditorTextChanged(const VString& text) {
  fUndoText = fEditText;
  fRedoText.reset();
  fEditText = text;
  fEditAllSelected = false;
  MarkGeometryStale();
  SendFormEvent(kEventAfterEdit);
  RedrawDisplay();
}

bool VTreeViewArea::StepTextHistory(std::optional<VString>& from, std::optional<VString>& to) {
  if (!fEditing || !from) return false;
  to = fEditText;
  fEditText = *from;
  from.reset();
  fEditAllSelected = false;
  MarkGeometryStale();
  SendFormEvent(kEventAfterEdit);
  RedrawDisplay();
  return true;
}

bool VTreeViewArea::Undo() { return StepTextHistory(fUndoText, fRedoText); }
bool VTreeViewArea::Redo() { return StepTextHistory(fRedoText, fUndoText); }

bool VTreeViewArea::Copy() {
  nexa::VScrap* scrap = nexa::VScrap::GetPublicScrap();
  if (!fEditing || !fEditAllSelected || fEditText.IsEmpty() || !scrap) return false;
  return scrap->PutText(fEditText);
}

bool VTreeViewArea::Cut() {
  if (!Copy()) return fEditing;
  EditorTextChanged(VString());
  return true;
}

bool VTreeViewArea::Paste() {
  nexa::VScrap* scrap = nexa::VScrap::GetPublicScrap();
  VString pasted;
  if (!fEditing) return false;
  if (!scrap || !scrap->GetText(pasted)) return true;
  // One line: the editor takes no line ends.
  for (nexa::VIndex i = pasted.GetLength(); i >= 1; --i)
    if (pasted[i - 1] == '\r' || pasted[i - 1] == '\n') pasted.Remove(i, 1);
  VString text = fEditAllSelected ? VString() : fEditText;
  text.AppendString(pasted);
  EditorTextChanged(text);
  return true;
}

bool VTreeViewArea::Clear() {
  if (!fEditing) {
    SendFormEvent(kEventDeleteAction);
    return true;
  }
  EditorTextChanged(VString());
  return true;
}

void VTreeViewArea::SetEditText(const VString& text) {
  if (!fEditing) return;
  fEditText = text;
  fEditAllSelected = false;
  MarkGeometryStale();
  RedrawDisplay();
}

bool VTreeViewArea::CanPaste() const {
  nexa::VScrap* scrap = nexa::VScrap::GetPublicScrap();
  return fEditing && scrap && scrap->HasText();
}

void VTreeViewArea::GetEditCommandStatus(uint8_t* states) const {
  // Positions: 1 undo, 2 redo, 3 cut, 4 copy, 5 paste, 6 clear, 7 select all.
  const bool textSelected = fEditing && fEditAllSelected && !fEditText.IsEmpty();
  states[1] = fEditing && fUndoText.has_value();
  states[2] = fEditing && fRedoText.has_value();
  states[3] = textSelected;
  states[4] = textSelected;
  states[5] = CanPaste();
  states[6] = fEditing || fSelection.GetCount() > 0;
  states[7] = 1;
}

// --- in-place editing --------------------------------------------------------------------------

void VTreeViewArea::BeginEditing(VTreeItem* item) {
  if (fEditing) EndEditing(false);
  VTree* list = GetList();
  if (!item || !list) return;
  ScrollToRow(GetRowOfItem(item), false);
  list->SetEditedItem(item);
  // The stored text, not the localized one shown.
  fEditText = item->GetTextRef();
  fEditAllSelected = true;
  fUndoText.reset();
  fRedoText.reset();
  fEditing = true;
  MarkGeometryStale();
  if (VFormObject_Tree* object = fParent ? fParent->GetFormObject() : nullptr) {
    object->MarkChanged();
    object->Invalidate(false, false);
  }
}

void VTreeViewArea::EndEditing(bool cancel) {
  if (!fEditing) return;
  VTree* list = GetList();
  VRefPtr<VTreeItem> item = Hold(list ? list->RetainEditedItem() : nullptr);
  fEditing = false;
  if (list) list->SetEditedItem(nullptr);
  if (!cancel && item) item->SetText(fEditText);
  fEditText.Clear();
  MarkGeometryStale();
  if (!cancel && item) SendFormEvent(kEventDataChange);
  if (VFormObject_Tree* object = fParent ? fParent->GetFormObject() : nullptr) object->Invalidate(false, false);
}
