#include "listbox/VLayoutGridController.h"

#include <algorithm>

#include "design/VLayoutFrame.h"
#include "listbox/VGridColumn.h"
#include "listbox/VGridData.h"
#include "listbox/VGridView.h"
#include "platform/fenestra/VCellColumn.h"
#include "platform/fenestra/VEvent.h"
#include "platform/fundus/VValueBag.h"
#include "platform/pictor/VGraphicContext.h"
#include "runtime/QzStringLists.h"

using namespace nexa;

namespace {

// Guards against the view's callbacks while the view follows a change the list box made itself.
class StQuiet {
 public:
  explicit StQuiet(bool& flag) : fFlag(flag), fWas(flag) { fFlag = true; }
  ~StQuiet() { fFlag = fWas; }

 private:
  bool& fFlag;
  bool fWas;
};

VBagArray* StoredColumns(VLayoutGrid& listBox) {
  return listBox.view ? listBox.view->RetainElements(VString("column")) : nullptr;
}

}  // namespace

VLayoutGridController::VLayoutGridController(VLayoutGrid& listBox) : fListBox(listBox) {
  const LegacyRect r = listBox.bounds.Normalized();
  fView = VRefPtr<VGridView>::Adopt(new VGridView(VRect(0, 0, r.right - r.left, r.bottom - r.top), this));
  listBox.SyncViewFromParts();
  if (listBox.view) {
    StQuiet quiet(fQuiet);
    fView->LoadFromDefinition(*listBox.view, nullptr, true);
  }
  fView->SetRowCount(kDesignRows);
  for (auto& selection : fSelection) selection.assign(size_t(fView->GetColumnCount()), false);
  // Whatever the editor had selected among the parts shows as selected.
  for (sLONG kind = kColumnPart; kind <= kFooterPart; ++kind)
    for (sLONG c = 1; c <= fView->GetColumnCount(); ++c)
      if (VGridSubObject* part = listBox.GetPart(kind, c)) Selection(kind)[size_t(c - 1)] = part->selected != 0;
}

VLayoutGridController::~VLayoutGridController() { fView->DetachController(); }

bool VLayoutGridController::IsSelected(sLONG kind, sLONG column) const {
  if (kind < kColumnPart || kind > kFooterPart) return false;
  const std::vector<bool>& s = Selection(kind);
  return column >= 1 && column <= sLONG(s.size()) && s[size_t(column - 1)];
}

bool VLayoutGridController::HasSelection(sLONG kind) const {
  const std::vector<bool>& s = Selection(kind);
  return std::find(s.begin(), s.end(), true) != s.end();
}

void VLayoutGridController::SelectParts(sLONG first, sLONG count, sLONG mode, sLONG kind) {
  if (kind < kColumnPart || kind > kFooterPart) return;
  std::vector<bool>& s = Selection(kind);
  if (mode == kSelectExactly) std::fill(s.begin(), s.end(), false);
  first = std::max<sLONG>(first, 1);
  const sLONG last = std::min<sLONG>(first + count - 1, sLONG(s.size()));
  for (sLONG c = first; c <= last; ++c) s[size_t(c - 1)] = mode != kSelectRemove;
  MarkParts();
}

void VLayoutGridController::DeselectAll(sLONG kind) {
  if (kind < kColumnPart || kind > kFooterPart) return;
  std::vector<bool>& s = Selection(kind);
  std::fill(s.begin(), s.end(), false);
  MarkParts();
}

void VLayoutGridController::ClickPart(sLONG kind, sLONG column, bool shift, bool shortcut) {
  if (kind < kColumnPart || kind > kFooterPart || column < 1 || column > fView->GetColumnCount()) return;
  for (sLONG other = kColumnPart; other <= kFooterPart; ++other) {
    if (other == kind || !HasSelection(other)) continue;
    fCurrent = 1;
    DeselectAll(other);
  }
  if (shift) {
    const sLONG from = std::min(fCurrent, column), to = std::max(fCurrent, column);
    SelectParts(from, to - from + 1, kSelectExactly, kind);
  } else if (shortcut) {
    SelectParts(column, 1, IsSelected(kind, column) ? kSelectRemove : kSelectAdd, kind);
    fCurrent = column;
  } else {
    SelectParts(column, 1, kSelectExactly, kind);
    fCurrent = column;
  }
  Redraw();
}

VString VLayoutGridController::GetCellText(sLONG column, sLONG row) const {
  const VGridColumn* c = fView->GetColumnAt(column);
  if (!c || row != 1) return VString();
  if (const VGridData* data = c->GetData()) {
    VString text;
    data->GetSourceText(text);
    if (text.IsEmpty()) {
      text = VString("\"");
      text += c->GetObjectName();
      text += UniChar('"');
    }
    return text;
  }
  VString undefined;
  if (!LookupIndexedString(undefined, 809, 5) || undefined.IsEmpty()) undefined = "Undefined Data Source";
  return undefined;
}

sLONG VLayoutGridController::DrawCell(VGraphicContext* gc, Pane*, sLONG col, sLONG row, const VRect& rect) {
  if (!fView->GetColumnAt(col)) return kGridHandled;
  const bool selected = IsSelected(kColumnPart, col);
  if (selected || !fView->IsTransparent()) {
    gc->SetFillColor(selected ? VGridView::GetSelectionColor() : VColor(255, 255, 255));
    gc->FillRect(rect);
  }
  const VString text = GetCellText(col, row);
  if (!text.IsEmpty()) {
    // The column part's own font colour, as the designer chose it.
    VColor ink(0, 0, 0);
    if (const VGridSubObject* part = fListBox.GetPart(kColumnPart, col)) {
      const sLONG rgb = part->drawingSpec.lineColor.Resolve().GetRGB();
      ink = VColor(uBYTE(rgb >> 16), uBYTE(rgb >> 8), uBYTE(rgb));
    }
    gc->SetTextColor(selected ? VColor(255, 255, 255) : ink);
    VRect box = rect;
    box.Inset(2, 2);
    gc->SaveClip();
    gc->ClipRect(box);
    gc->DrawTextBox(text, AL_LEFT, AL_TOP, box);
    gc->RestoreClip();
  }
  return kGridHandled;
}

std::vector<LayoutListBoxPartArea> VLayoutGridController::LayOutParts(const VRect& bounds) const {
  std::vector<LayoutListBoxPartArea> out;
  const GReal header = fView->HasColHeaders() ? std::min(fView->GetColHeaderHeight(), bounds.GetHeight()) : 0;
  const GReal footer =
      fView->HasColFooters() ? std::min(fView->GetColFooterHeight(), bounds.GetHeight() - header) : 0;
  const GReal body = bounds.GetHeight() - header - footer;
  GReal left = bounds.GetX();
  for (sLONG c = 1; c <= fView->GetColumnCount() && left < bounds.GetRight(); ++c) {
    // A column hidden in the view (its own visibility off) takes no room.
    if (!fView->GetColumn(c)->IsVisible()) continue;
    const GReal width = std::min(fView->GetColumnWidth(c), bounds.GetRight() - left);
    if (header > 0) out.push_back({kHeaderPart, c, VRect(left, bounds.GetY(), width, header)});
    if (body > 0) out.push_back({kColumnPart, c, VRect(left, bounds.GetY() + header, width, body)});
    if (footer > 0) out.push_back({kFooterPart, c, VRect(left, bounds.GetBottom() - footer, width, footer)});
    left += fView->GetColumnWidth(c);
  }
  return out;
}

void VLayoutGridController::DrawInto(VGraphicContext& gc, const VRect& bounds) {
  gc.SaveClip();
  gc.ClipRect(bounds);
  const GReal row = std::max<GReal>(fView->GetRowHeight(), 1);
  for (const LayoutListBoxPartArea& part : LayOutParts(bounds)) {
    const VRect& cell = part.area;
    const sLONG c = part.column;
    if (part.kind == kColumnPart) {
      gc.SaveClip();
      gc.ClipRect(cell);
      for (sLONG r = 1; cell.GetY() + (r - 1) * row < cell.GetBottom(); ++r)
        DrawCell(&gc, nullptr, c, r, VRect(cell.GetX(), cell.GetY() + (r - 1) * row, cell.GetWidth(), row));
      gc.RestoreClip();
      continue;
    }
    const bool selected = IsSelected(part.kind, c);
    gc.SetFillColor(selected ? VGridView::GetSelectionColor() : VColor(230, 230, 230));
    gc.FillRect(cell);
    gc.SetFillColor(VColor(160, 160, 160));
    gc.FillRect(VRect(cell.GetRight() - 1, cell.GetY(), 1, cell.GetHeight()));
    // The footer's line above the rows, the header's below them.
    gc.FillRect(VRect(cell.GetX(), part.kind == kHeaderPart ? cell.GetBottom() - 1 : cell.GetY(), cell.GetWidth(), 1));
    if (part.kind == kHeaderPart) {
      gc.SetTextColor(selected ? VColor(255, 255, 255) : VColor(0, 0, 0));
      VRect box = cell;
      box.Inset(2, 2);
      gc.DrawTextBox(fView->GetColumnAt(c)->GetHeader()->GetTitle(), AL_LEFT, AL_CENTER, box);
    }
  }
  gc.RestoreClip();
}

bool VLayoutGridController::PartAt(const VRect& bounds, const VPoint& point, sLONG& kind, sLONG& column) const {
  if (!bounds.HitTest(point)) return false;
  for (const LayoutListBoxPartArea& part : LayOutParts(bounds)) {
    if (!part.area.HitTest(point)) continue;
    kind = part.kind;
    column = part.column;
    return true;
  }
  return false;
}

bool DrawClosedListBox(VLayoutGrid& listBox, VGraphicContext* context, const VRect& rect,
                       std::vector<LayoutListBoxPartArea>* areas) {
  // A closed list box keeps no view of its own.
  VLayoutGridController layout(listBox);
  if (context) layout.DrawInto(*context, rect);
  if (areas) *areas = layout.LayOutParts(rect);
  return true;
}

sLONG VLayoutGridController::PartMouseDown(sLONG kind, sLONG col, VMouseEvent* event) {
  if (!event || event->IsRightButton()) return kGridNotHandled;
  ClickPart(kind, col, event->IsShiftKeyDown(), event->IsControlKeyDown());
  return kGridHandled;
}

sLONG VLayoutGridController::CellMouseDown(Pane*, sLONG col, sLONG, VMouseEvent* event, sLONG) {
  return PartMouseDown(kColumnPart, col, event);
}

sLONG VLayoutGridController::HeaderMouseDown(Pane*, sLONG col, sLONG, VMouseEvent* event, sLONG) {
  return PartMouseDown(kHeaderPart, col, event);
}

sLONG VLayoutGridController::FooterMouseDown(Pane*, sLONG col, sLONG, VMouseEvent* event, sLONG) {
  return PartMouseDown(kFooterPart, col, event);
}

sLONG VLayoutGridController::ColumnsInserted(sLONG position, sLONG count) {
  if (fQuiet || position < 1 || count < 1) return 0;
  fListBox.InsertColumns(position, count);
  for (auto& s : fSelection) s.insert(s.begin() + std::min<sLONG>(position - 1, sLONG(s.size())), size_t(count), false);
  // The view's new columns show what the stored ones hold.
  VRefPtr<VBagArray> stored = VRefPtr<VBagArray>::Adopt(StoredColumns(fListBox));
  for (sLONG c = position; stored && c < position + count; ++c)
    if (VGridColumn* column = fView->GetColumnAt(c); column && c <= sLONG(stored->GetCount())) {
      StQuiet quiet(fQuiet);
      column->LoadFromDefinition(*stored->GetNth(c), nullptr, true);
    }
  MarkParts();
  return 1;
}

sLONG VLayoutGridController::ColumnsDeleted(sLONG position, sLONG count) {
  if (fQuiet || position < 1 || count < 1) return 0;
  fListBox.DeleteColumns(position, count);
  for (auto& s : fSelection) {
    const sLONG first = std::min<sLONG>(position - 1, sLONG(s.size()));
    s.erase(s.begin() + first, s.begin() + std::min<sLONG>(first + count, sLONG(s.size())));
  }
  MarkParts();
  return 1;
}

sLONG VLayoutGridController::ColumnMoved(sLONG from, sLONG to) {
  const sLONG n = sLONG(fSelection[0].size());
  if (fQuiet || from < 1 || to < 1 || from == to || from > n || to > n) return 0;
  fListBox.MoveColumn(from, to);
  for (auto& s : fSelection) {
    const bool moved = s[size_t(from - 1)];
    s.erase(s.begin() + (from - 1));
    s.insert(s.begin() + (to - 1), moved);
  }
  MarkParts();
  return 1;
}

bool VLayoutGridController::AddColumn(AddAt where) {
  const sLONG count = fView->GetColumnCount();
  sLONG at = fCurrent;
  switch (where) {
    case AddAt::kCurrent: at = std::clamp<sLONG>(fCurrent, 1, count + 1); break;
    case AddAt::kAfter: at = std::clamp<sLONG>(fCurrent + 1, 1, count + 1); break;
    case AddAt::kStart: at = 1; break;
    case AddAt::kEnd: at = count + 1; break;
  }
  fView->InsertColumns(at, 1);
  if (fView->GetColumnCount() == count) return false;
  fCurrent = at;
  SelectColumnsAlone(at, 1);
  return true;
}

bool VLayoutGridController::CancelHierarchy() {
  const sLONG current = fCurrent;
  VGridColumn* column = fView->GetColumnAt(current);
  if (!column || !fView->IsHierarchical() || current != 1) return false;
  const sLONG levels = fView->GetHierarchyLevels();
  if (levels < 1) return false;
  std::vector<VString> names;
  names.resize(size_t(levels));
  for (sLONG level = 1; level <= levels; ++level) fView->GetFirstColumnArrayDisplayName(level, names[size_t(level - 1)]);
  const sLONG share = sLONG(column->GetWidth()) / levels;
  fView->SetHierarchical(false, false);
  // The first column keeps its own array alone; each further level becomes a column of its own.
  StoreSource(current, names[0]);
  {
    StQuiet quiet(fQuiet);
    column->SetData(VRefPtr<VGridData>::Adopt(NewGridDataFromText(names[0], true, nullptr)).Get());
  }
  if (fListBox.view) fListBox.view->SetBool(VString("hierarchical"), false);
  for (sLONG i = 1; i < levels; ++i) {
    fView->InsertColumns(current + i, 1);
    StoreSource(current + i, names[size_t(i)]);
    if (VGridColumn* made = fView->GetColumnAt(current + i)) {
      StQuiet quiet(fQuiet);
      made->SetData(VRefPtr<VGridData>::Adopt(NewGridDataFromText(names[size_t(i)], true, nullptr)).Get());
    }
  }
  for (sLONG c = current; c < current + levels; ++c) {
    fView->SetColumnWidth(c, share, false);
    StoreWidth(c, share);
  }
  SelectColumnsAlone(current, levels);
  return true;
}

bool VLayoutGridController::IsHierarchical() const { return fView->IsHierarchical(); }

bool VLayoutGridController::SetHierarchy() {
  VGridColumn* first = fView->GetColumnAt(1);
  if (!first || fView->IsHierarchical() || !IsSelected(kColumnPart, 1) || !first->GetData()) return false;
  std::vector<sLONG> levels;
  for (sLONG c = 2; c <= fView->GetColumnCount(); ++c)
    if (IsSelected(kColumnPart, c)) levels.push_back(c);
  if (levels.empty()) return false;
  GReal width = first->GetWidth();
  sLONG level = std::max<sLONG>(fView->GetHierarchyLevels(), 1);
  for (sLONG c : levels) {
    VString source;
    if (const VGridSubObject* part = fListBox.GetPart(kColumnPart, c)) source = part->variableName;
    if (source.IsEmpty())
      if (const VGridData* data = fView->GetColumnAt(c)->GetData()) data->GetSourceText(source);
    if (!source.IsEmpty()) fView->SetFirstColumnArrayName(++level, source);
    width += fView->GetColumnWidth(c);
  }
  for (auto c = levels.rbegin(); c != levels.rend(); ++c) fView->DeleteColumns(*c, 1);
  fView->SetHierarchical(true, false);
  fView->SetColumnWidth(1, width, false);
  StoreWidth(1, sLONG(width));
  // The first column's arrays, every level, are stored as its data source (read before its variable).
  VRefPtr<VBagArray> stored = VRefPtr<VBagArray>::Adopt(StoredColumns(fListBox));
  if (stored && stored->GetCount() >= 1) {
    stored->GetNth(1)->RemoveElements(VString("datasource"));
    SaveGridDataToBag(first->GetData(), VString("datasource"), *stored->GetNth(1));
  }
  if (fListBox.view) fListBox.view->SetBool(VString("hierarchical"), true);
  fCurrent = 1;
  SelectColumnsAlone(1, 1);
  return true;
}

bool VLayoutGridController::DuplicateColumn(sLONG column) {
  const sLONG count = fView->GetColumnCount();
  if (column < 1 || column > count) return false;
  fListBox.SyncViewFromParts();
  VRefPtr<VBagArray> stored = VRefPtr<VBagArray>::Adopt(StoredColumns(fListBox));
  if (!stored || column > sLONG(stored->GetCount())) return false;
  auto copy = VRefPtr<VValueBag>::Adopt(new VValueBag(*stored->GetNth(column)));
  // The view's new column and the stored one with its three parts, named afresh.
  fView->InsertColumns(column, 1);
  if (fView->GetColumnCount() == count) return false;
  stored = VRefPtr<VBagArray>::Adopt(StoredColumns(fListBox));
  const VValueBag* made = stored ? stored->GetNth(column) : nullptr;
  if (!made) return false;
  VString name;
  made->GetString(VString("name"), name);
  copy->SetString(VString("name"), name);
  if (copy->AttributeExists(VString("object_name"))) copy->SetString(VString("object_name"), name);
  for (const char* which : {"header", "footer"}) {
    VString partName;
    if (const VValueBag* part = made->GetElement(VString(which))) part->GetString(VString("name"), partName);
    VValueBag* part = copy->GetOrCreateElement(VString(which));
    part->SetString(VString("name"), partName);
    if (part->AttributeExists(VString("object_name"))) part->SetString(VString("object_name"), partName);
    part->RemoveAttribute(VString("variable"));
    part->RemoveElements(VString("variable"));
  }
  stored->SetNth(copy.Get(), column);
  fListBox.RebuildParts();
  if (VGridColumn* view = fView->GetColumnAt(column)) {
    StQuiet quiet(fQuiet);
    view->LoadFromDefinition(*copy, nullptr, true);
    if (fShowInvisible) fView->SetColumnVisible(column, true);
  }
  fCurrent = column;
  SelectColumnsAlone(column, 1);
  return true;
}

bool VLayoutGridController::MoveColumn(sLONG from, sLONG to) {
  if (!fView->CanMoveColumn(from, to)) return false;
  fView->MoveColumn(from, to);
  fCurrent = to;
  Redraw();
  return true;
}

void VLayoutGridController::ShowInvisibleColumns(bool show) {
  fShowInvisible = show;
  VRefPtr<VBagArray> stored = VRefPtr<VBagArray>::Adopt(StoredColumns(fListBox));
  for (sLONG c = 1; stored && c <= std::min<sLONG>(fView->GetColumnCount(), sLONG(stored->GetCount())); ++c) {
    bool visible = true;
    if (const VValueBag* display = stored->GetNth(c)->GetElement(VString("display")))
      display->GetBool(VString("visible"), visible);
    if (!visible) fView->SetColumnVisible(c, show);
  }
  Redraw();
}

void VLayoutGridController::SelectColumnsAlone(sLONG first, sLONG count) {
  DeselectAll(kHeaderPart);
  DeselectAll(kFooterPart);
  SelectParts(first, count, kSelectExactly, kColumnPart);
  Redraw();
}

void VLayoutGridController::MarkParts() {
  for (sLONG kind = kColumnPart; kind <= kFooterPart; ++kind)
    for (sLONG c = 1; c <= sLONG(Selection(kind).size()); ++c)
      if (VGridSubObject* part = fListBox.GetPart(kind, c)) part->selected = IsSelected(kind, c) ? 1 : 0;
}

void VLayoutGridController::Redraw() { fView->Invalidate(); }

void VLayoutGridController::StoreWidth(sLONG column, sLONG width) {
  VRefPtr<VBagArray> stored = VRefPtr<VBagArray>::Adopt(StoredColumns(fListBox));
  if (stored && column >= 1 && column <= sLONG(stored->GetCount()))
    stored->GetNth(column)->SetLong(VString("width"), width);
}

void VLayoutGridController::StoreSource(sLONG column, const VString& source) {
  if (VGridSubObject* part = fListBox.GetPart(kColumnPart, column)) part->variableName = source;
  VRefPtr<VBagArray> stored = VRefPtr<VBagArray>::Adopt(StoredColumns(fListBox));
  if (stored && column >= 1 && column <= sLONG(stored->GetCount())) {
    // A stored data source (the hierarchy's arrays) would be read before the variable.
    stored->GetNth(column)->RemoveElements(VString("datasource"));
    stored->GetNth(column)->SetString(VString("variable"), source);
  }
}
