#include "design/toolbox/PropertyList.h"

#include <algorithm>
#include <chrono>
#include <iostream>
#include <map>

#include "design/ILayoutEditor.h"
#include "design/LayoutObjectIterator.h"
#include "design/VLayoutDocument.h"
#include "design/toolbox/PropertyCatalogue.h"
#include "legacy/compat/ValueBridges.h"
#include "legacy/toolbox/commands/VCommand.h"
#include "legacy/toolbox/controls/VControl.h"
#include "legacy/toolbox/controls/VEditBox.h"
#include "legacy/toolbox/text/VNatifEditFrame.h"
#include "legacy/toolbox/graphics/VPainter.h"
#include "legacy/toolbox/graphics/VPainterKinds.h"
#include "legacy/toolbox/resources/VResourceFile.h"
#include "legacy/toolbox/views/VKeySwitch.h"
#include "platform/vuzorere/MacSystem.h"

using namespace oldbox;

namespace {

nexa::uLONG SystemTicks() {
  using namespace std::chrono;
  return nexa::uLONG(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count() * 60 / 1000);
}

nexa::uLONG (*gTicks)() = SystemTicks;
void DefaultAlert() { vuzorere::SysBeep(5); }
void (*gAlert)() = DefaultAlert;

bool IsInside(const VFrame* frame, const VFrame* ancestor) {
  for (const VFrame* f = frame; f; f = f->GetParent())
    if (f == ancestor) return true;
  return false;
}

bool HoldsFocus(const VFrame* frame) {
  if (!frame) return false;
  if (frame->IsFocused()) return true;
  if (!frame->IsView()) return false;
  for (VFrame* child : static_cast<const VView*>(frame)->GetChildren())
    if (HoldsFocus(child)) return true;
  return false;
}

constexpr sWORD kListKeyTab = 9, kListKeyHome = 138, kListKeyEnd = 139, kListKeyPageUp = 140, kListKeyPageDown = 141,
                kListKeyUp = 144, kListKeyDown = 145;

}  // namespace

void PropertyList::SetTickSource(nexa::uLONG (*ticks)()) { gTicks = ticks ? ticks : SystemTicks; }
nexa::uLONG PropertyList::GetTicks() { return gTicks(); }
void PropertyList::SetAlertSound(void (*sound)()) { gAlert = sound ? sound : DefaultAlert; }
void PropertyList::PlayAlertSound() { gAlert(); }

// --- construction
// --------------------------------------------------------------------------------

PropertyList::PropertyList(VView* pane) : VCellView(pane, true, false, false, false, 2, 0, false, false, false) {
  if (pane) pane->Notify(this, -1994, nullptr);
  SetEnabled(true);
  SetColsSizeable(false);
  SetRowsSizeable(false);
  // A painter of its own to measure with: the list font is the look's font 5.
  fPainter = new VOffscreenPainter(8, 8, 32);
  fPainter->SetThemeFont(5);
  fRowHeight = sWORD(std::max<sLONG>(fPainter->GetLineHeight(), 8) + 4);
  SizesChanged(false);
  fNameWidth = BuildCatalogue();
  const sLONG half = GetCellAreaWidth() / 2;
  SetColWidth(std::max<sLONG>(1, std::min(fNameWidth, half)), 1, 0);
  SetColWidth(std::max<sLONG>(1, GetCellAreaWidth() - GetColWidth(1, false)), 2, 0);
  fLastKeyTicks = GetTicks();
}

PropertyList::~PropertyList() {
  StoreThemeStates();
  for (TruePropertyDisplayer* row : fAllRows) {
    // Out of the cells first: the cell records must not keep the editor.
    if (VFrame* editor = row->GetEditor()) RemoveFrameFromCells(editor);
    row->DisposeEditor();
    delete row;
  }
  fAllRows.clear();
  fShownThemes.clear();
  fAllThemes.clear();
  delete fPainter;
}

sLONG PropertyList::BuildCatalogue() {
  std::vector<sWORD> themes;
  if (!ReadThemeList(themes)) {
    fCatalogueMissing = true;
    // Said once a run: every list of the run is empty for the same reason.
    static bool told = false;
    if (!told) std::cerr << "qzdeskrun: the property list's catalogue ('XTH#' 2000) is missing: the list is empty\n";
    told = true;
    return 0;
  }
  VResourceFile* file = GetHostResourceFile();
  std::multimap<nexa::VString, TruePropertyDisplayer*> byName;
  sLONG widest = 0;
  for (sWORD id : themes) {
    PropertyCatalogueTheme description;
    if (!ReadThemeDescription(id, description)) continue;
    auto header = std::make_unique<ThemePropertyDisplayer>(this, fPainter, description.title, description.pictureNumber,
                                                           description.menuId, id);
    for (const PropertyCatalogueEntry& entry : description.entries) {
      TruePropertyDisplayer* row =
          NewPropertyDisplayer(entry.editorKind, this, fPainter, file, entry.templateId, entry.propertyId);
      // A kind no row is made for is left out of the list.
      if (!row) continue;
      header->AddRow(row);
      fLargestId = std::max(fLargestId, entry.propertyId);
      VStr<255> name;
      row->GetName(name);
      nexa::VString text;
      OldStringToVString(name, text);
      byName.emplace(text, row);
      widest = std::max(widest, sLONG(fPainter->GetStringWidth(name) + 0.5f) + 6);
    }
    fAllThemes.push_back(std::move(header));
  }
  for (const auto& [name, row] : byName) fAllRows.push_back(row);
  return widest;
}

void PropertyList::AddDisplayer(TruePropertyDisplayer* row) {
  if (!row) return;
  if (!fAllThemes.empty()) fAllThemes.back()->AddRow(row);
  VStr<255> name;
  row->GetName(name);
  size_t at = 0;
  for (; at < fAllRows.size(); ++at) {
    VStr<255> other;
    fAllRows[at]->GetName(other);
    if (other.CompareTo(name, false) >= 0) break;
  }
  fAllRows.insert(fAllRows.begin() + sLONG(at), row);
  fLargestId = std::max(fLargestId, row->GetPropertyId());
}

void PropertyList::SetThemeSet(const VPropertyThemeSet& set) {
  if (auto* row = dynamic_cast<TruePropertyDisplayer*>(fCurrent))
    if (VFrame* editor = row->GetEditor(); editor && HoldsFocus(editor)) editor->LoseFocus(this);
  fShownThemes.clear();
  for (sLONG id : set.themeIds)
    for (const auto& theme : fAllThemes)
      if (theme->GetThemeId() == id) {
        fShownThemes.push_back(theme.get());
        break;
      }
  fThemeSetMode = set.mode;
}

// --- refresh
// -------------------------------------------------------------------------------------

bool PropertyList::IsDocumentModifiable() const { return fDocument && fDocument->editable; }
bool PropertyList::IsDocumentEndUser() const { return fDocument && fDocument->userMode; }
bool PropertyList::IsLockReferenceSet() const {
  return fDocument && fDocument->GetEditor() && fDocument->GetEditor()->AreThemeLocksOn();
}

void PropertyList::ComputeApplicability(std::vector<uBYTE>& bytes, bool locks[14]) const {
  LayoutObject* first = fDocument ? fDocument->GetPageFirstObject(-1) : nullptr;
  std::vector<LayoutObject*> selected;
  for (LayoutObjectIterator walk(first, true, true, true); LayoutObject* o = walk.GetCurrent(); walk.Advance())
    selected.push_back(o);
  bytes.assign(size_t(fLargestId) + 1, selected.empty() ? 0 : 1);
  for (sLONG i = 0; i < 14; ++i) locks[i] = true;
  if (selected.empty()) {
    ILayoutEditor* editor = fDocument ? fDocument->GetEditor() : nullptr;
    if (!editor) return;
    auto ask = [&](sLONG from, sLONG to) {
      for (sLONG id = from; id <= to && id <= fLargestId; ++id)
        bytes[size_t(id)] = editor->GetFormPropertyApplicability(id);
    };
    ask(60, 168);
    ask(370, 429);
    return;
  }
  for (sLONG id = 60; id <= 168 && id <= fLargestId; ++id) bytes[size_t(id)] = 0;
  for (LayoutObject* object : selected) {
    for (sLONG id = 170; id <= fLargestId; ++id)
      if (bytes[size_t(id)] == 1) bytes[size_t(id)] = object->IsPropertyApplicable(id) != 0 ? 1 : 0;
    for (sLONG i = 0; i < 14; ++i)
      if (locks[i]) locks[i] = object->IsThemePropertyEditable(470 + i);
  }
}

void PropertyList::UpdateRows(VLayoutDocument* document, bool refresh, bool defer) {
  if (document) fDocument = document;
  if (defer) {
    fRefreshPending = true;
    fRefreshArgument = refresh;
    return;
  }
  fRefreshPending = false;
  if (!refresh) return;
  std::vector<uBYTE> bytes;
  bool locks[14];
  ComputeApplicability(bytes, locks);
  if (auto* row = dynamic_cast<TruePropertyDisplayer*>(fCurrent); row && EditorHoldsFocus(row)) TakeFocus();
  for (TruePropertyDisplayer* row : fAllRows) {
    if (row == fCurrent) {
      // The current row keeps its editor to place again; only its number goes.
      row->PropertyDisplayer::SetRow(this, 0);
      if (VFrame* editor = row->GetEditor()) {
        RemoveFrameFromCells(editor);
        editor->SetParentQuietly(nullptr);
      }
    } else {
      row->SetRow(this, 0);
    }
  }
  const bool endUser = IsDocumentEndUser();
  sLONG total = 0;
  for (ThemePropertyDisplayer* theme : fShownThemes) {
    const sLONG lock = theme->GetLockId();
    const bool lockOpen = lock >= 470 && lock <= 483 && locks[lock - 470];
    const bool hide = endUser && (lock == 0 || !lockOpen);
    total += theme->Update(bytes.data(), hide, fThemeSetMode);
    if (!endUser && IsLockReferenceSet() && lock != 0)
      theme->SetLockState(lockOpen ? ThemePropertyDisplayer::kLockOpen : ThemePropertyDisplayer::kLockClosed);
    else
      theme->SetLockState(ThemePropertyDisplayer::kNoLock);
  }
  SetCellRowCount(total, false);
  const bool modifiable = IsDocumentModifiable();
  sWORD number = 0;
  for (ThemePropertyDisplayer* theme : fShownThemes) {
    if (!theme->IsShown()) {
      theme->SetRow(this, 0);
      for (TruePropertyDisplayer* row : theme->GetRows()) row->SetRow(this, 0);
      continue;
    }
    theme->SetRow(this, ++number);
    for (TruePropertyDisplayer* row : theme->GetRows()) {
      if (!row->IsShown() || !theme->IsExpanded()) {
        row->SetRow(this, 0);
        continue;
      }
      row->SetRow(this, ++number);
      // A property the form offers but cannot take now (its command disabled) shows disabled.
      if (!modifiable || (row->GetCommand() && !row->GetCommand()->IsEnabled())) row->SetEnabled(false);
    }
  }
  sLONG again = 0;
  if (fCurrent && fCurrent->GetRow() != 0)
    again = fCurrent->GetRow();
  else if (fPrevious && fPrevious->GetRow() != 0)
    again = fPrevious->GetRow();
  // The current row lost its place: it is placed again (or left) by the
  // selection.
  PropertyDisplayer* keep = fCurrent;
  if (keep && keep->GetRow() == 0) {
    // Left as a row that moves away: its editor is deactivated and it becomes the previous row.
    if (auto* row = dynamic_cast<TruePropertyDisplayer*>(keep)) row->SetFocus(this, false);
    fPrevious = keep;
    fCurrent = nullptr;
  }
  SelectRow(again, true, 1);
  if (auto* row = dynamic_cast<TruePropertyDisplayer*>(fCurrent)) PlaceEditor(*row, row->GetRow(), HoldsFocus(this));
  Invalidate(1);
}

void PropertyList::Idle(bool mouseDown) {
  if (fRefreshPending) {
    fRefreshPending = false;
    UpdateRows(nullptr, fRefreshArgument, false);
  }
  VCellView::Idle(mouseDown);
}

// --- rows
// ----------------------------------------------------------------------------------------

PropertyDisplayer* PropertyList::FindRow(sLONG row) const {
  if (row <= 0) return nullptr;
  for (ThemePropertyDisplayer* theme : fShownThemes) {
    if (theme->GetRow() == row) return theme;
    for (TruePropertyDisplayer* r : theme->GetRows())
      if (r->GetRow() == row) return r;
  }
  return nullptr;
}

TruePropertyDisplayer* PropertyList::FindRowByProperty(sLONG id) const {
  if (id == 0) return nullptr;
  for (TruePropertyDisplayer* row : fAllRows)
    if (row->GetPropertyId() == id) return row;
  return nullptr;
}

VCellScrolledView* PropertyList::GetEditorArea() const { return GetCellArea(GetPane(1, 1)); }

void PropertyList::PlaceEditor(TruePropertyDisplayer& row, sLONG number, bool show) {
  VFrame* editor = row.GetEditor();
  if (!editor) return;
  VCellScrolledView* area = GetEditorArea();
  if (number <= 0 || !area) {
    RemoveFrameFromCells(editor);
    editor->SetVisible(false);
    editor->SetParentQuietly(nullptr);
    return;
  }
  editor->SetVisible(show);
  SetCellFrame(area, 2, number, editor, false, 0);
  // Keys a row's editor does not take go on to the list (and from there to its pane).
  editor->SetNextKeyHandler(this);
}

bool PropertyList::EditorHoldsFocus(TruePropertyDisplayer* row) const { return row && HoldsFocus(row->GetEditor()); }

bool PropertyList::EndCellEditing(bool revertTyping) {
  auto* row = dynamic_cast<TruePropertyDisplayer*>(fCurrent);
  if (!row || !EditorHoldsFocus(row)) return false;
  auto* entry = dynamic_cast<VEditBox*>(row->GetControl());
  if (revertTyping && entry && entry->GetEditor() && entry->HasEditActions()) {
    VStr<255> typed, value;
    entry->GetEditor()->GetText(typed);
    if (VCommand* command = row->GetCommand()) command->GetValueText(value);
    RevertEntry(*entry);
    if (typed.GetLength() != value.GetLength() || typed.Compare(value, true) != 0) return true;
  }
  TakeFocus();
  return false;
}

void PropertyList::RevertEntry(VEditBox& entry) {
  // The entry's own revert: its text becomes its command's value again, unchanged.
  entry.Notify(this, 1, nullptr);
  entry.GetEditor()->SetModifiedFlag(false);
  entry.Invalidate(1);
}

bool PropertyList::CancelCellEditing() {
  auto* row = dynamic_cast<TruePropertyDisplayer*>(fCurrent);
  if (!row || !EditorHoldsFocus(row)) return false;
  // Reverted first: the focus leaving would store what was typed.
  if (auto* entry = dynamic_cast<VEditBox*>(row->GetControl()); entry && entry->GetEditor()) RevertEntry(*entry);
  TakeFocus();
  Invalidate(1);
  return true;
}

PropertyDisplayer* PropertyList::SelectRow(sLONG n, bool scroll, sLONG step) {
  if (fSelectGuard) return fCurrent;
  struct Guard {
    sWORD& value;
    explicit Guard(sWORD& v) : value(v) { ++value; }
    ~Guard() { --value; }
  } guard(fSelectGuard);
  fLeftForScroll = false;
  if (step == 0) step = 1;
  const sLONG last = GetCellRowCount();
  PropertyDisplayer* target = nullptr;
  if (n > 0) {
    sLONG k = n;
    while (k >= 1 && k <= last && FindRow(k) && !FindRow(k)->IsEnabled()) k += step;
    if (k >= 1 && k <= last && FindRow(k)) {
      target = FindRow(k);
    } else {
      // Nothing enabled that way: the nearest enabled row the other way.
      for (k = n - step; k >= 1 && k <= last; k -= step)
        if (PropertyDisplayer* r = FindRow(k); r && r->IsEnabled()) {
          target = r;
          break;
        }
    }
  }
  if (target == fCurrent) return fCurrent;
  Invalidate(1);
  if (fCurrent) {
    if (fCurrent->IsTheme()) {
      fPrevious = fCurrent;
      fCurrent = nullptr;
    } else {
      auto* row = static_cast<TruePropertyDisplayer*>(fCurrent);
      VFrame* editor = row->GetEditor();
      // An editor that refuses to give up its entry keeps its row selected: the
      // move is refused.
      if (editor && !editor->CanLoseFocus()) return fCurrent;
      row->SetFocus(this, false);
      fPrevious = fCurrent;
      fCurrent = nullptr;
    }
  }
  if (!target) return nullptr;
  if (scroll) ScrollToRow(target->GetRow());
  fCurrent = target;
  if (auto* row = dynamic_cast<TruePropertyDisplayer*>(target)) {
    PlaceEditor(*row, row->GetRow(), false);
    if (GetParent() && HoldsFocus(GetParent())) row->SetFocus(this, true);
  }
  return fCurrent;
}

void PropertyList::ScrollToRow(sLONG row) {
  VCellScrolledView* area = GetEditorArea();
  if (!area || row <= 0) return;
  sLONG x = 0, y = 0;
  area->GetScrollPosition(x, y);
  const sLONG top = GetRowTop(row, true), height = GetRowHeight(row, true);
  if (top < y)
    area->ScrollToY(top, true, 0);
  else if (top + height > y + area->GetHeight())
    area->ScrollToY(top + height - area->GetHeight(), true, 0);
}

void PropertyList::SelectPropertyRow(sLONG id) {
  if (id < 60 || id > 596) return;
  TruePropertyDisplayer* row = FindRowByProperty(id);
  if (row && row != fCurrent && row->IsEnabled() && row->GetRow() != 0) SelectRow(row->GetRow(), false, 1);
}

void PropertyList::ReleasePropertyTables() {
  // The kinds' tables when they are loaded; else the headers' pictures.
  ReleaseObjectKindCatalogue();
}

// --- keys
// ----------------------------------------------------------------------------------------

sLONG PropertyList::KeyDown(VKeySwitch& key) {
  const sWORD code = key.GetKeyCode();
  const sLONG last = GetCellRowCount();
  // A row left for a scroll is still the one the keys move from, as a list's selection is.
  const sLONG current = CurrentRowNumber() == 0 && fLeftForScroll && fPrevious ? fPrevious->GetRow()
                                                                              : CurrentRowNumber();
  auto move = [&](sLONG row, sLONG step) {
    fTypeAhead.Clear();
    SelectRow(row, true, step);
    Invalidate(1);
    return 0;
  };
  switch (code) {
    case kListKeyTab: {
      sLONG target = 0;
      if (key.IsShift()) {
        if (current < 2) return 1;
        target = current - 1;
      } else {
        if (current >= last) return 1;
        target = current + 1;
      }
      move(target, key.IsShift() ? -1 : 1);
      if (auto* row = dynamic_cast<TruePropertyDisplayer*>(fCurrent))
        if (VFrame* editor = row->GetEditor(); editor && editor->IsEnabled()) editor->TakeFocus();
      return 0;
    }
    case kListKeyHome:
      return move(1, 1);
    case kListKeyEnd:
      return move(last, -1);
    case kListKeyPageUp: {
      VCellScrolledView* area = GetEditorArea();
      sLONG x = 0, y = 0;
      if (area) area->GetScrollPosition(x, y);
      const sLONG n = VCellView::FindRow(y, true);
      if (n <= 1) return 0;
      return move(n - 1, -1);
    }
    case kListKeyPageDown: {
      VCellScrolledView* area = GetEditorArea();
      sLONG x = 0, y = 0;
      if (area) area->GetScrollPosition(x, y);
      const sLONG n = VCellView::FindRow(y + (area ? area->GetHeight() : 0) - 1, true);
      if (n <= 0 || n > last) return move(last, 1);
      if (n == last) return 0;
      return move(n, 1);
    }
    case kListKeyUp:
      if (current == 1) return 0;
      return move(current == 0 ? 1 : current - 1, -1);
    case kListKeyDown:
      return move(std::min(current + 1, last), 1);
    default:
      break;
  }
  if (fCurrent && fCurrent->HandleKey(this, key) == 0) {
    fTypeAhead.Clear();
    Invalidate(1);
    return 0;
  }
  const UniChar c = key.GetCharacter();
  if (key.IsCommand() || c < 31 || c == ' ') {
    fTypeAhead.Clear();
    return 1;
  }
  TypeAhead(key);
  return 0;
}

void PropertyList::TypeAhead(VKeySwitch& key) {
  const nexa::uLONG now = GetTicks();
  nexa::VString typed;
  OldStringToVString(fTypeAhead, typed);
  if (now - fLastKeyTicks >= 15) typed.Clear();
  typed.AppendUniChar(key.GetCharacter());
  fLastKeyTicks = now;
  VStringToOldString(typed, fTypeAhead);
  const sLONG last = GetCellRowCount();
  auto nameOf = [&](sLONG row) {
    VStr<255> name;
    if (PropertyDisplayer* r = FindRow(row)) r->GetName(name);
    nexa::VString text;
    OldStringToVString(name, text);
    return text;
  };
  // A name matches when it begins with the typed text, case and accents aside.
  auto matches = [&](sLONG row) {
    const nexa::VString name = nameOf(row);
    if (name.GetLength() < typed.GetLength()) return false;
    nexa::VString prefix = name;
    prefix.Truncate(typed.GetLength());
    return prefix.CompareTo(typed, false) == nexa::CR_EQUAL;
  };
  sLONG target = 0;
  for (sLONG r = CurrentRowNumber() + 1; r <= last && !target; ++r)
    if (matches(r)) target = r;
  for (sLONG r = 1; r <= last && !target; ++r)
    if (matches(r)) target = r;
  for (sLONG r = 1; r <= last && !target; ++r)
    if (nameOf(r).CompareTo(typed, false) != nexa::CR_SMALLER) target = r;
  if (target && FindRow(target) != fCurrent) {
    SelectRow(target, true, 1);
    Invalidate(1);
  }
}

// --- focus, notifications, closing
// ----------------------------------------------------------------

void PropertyList::TakeFocus() {
  VCellView::TakeFocus();
  if (auto* row = dynamic_cast<TruePropertyDisplayer*>(fCurrent); row && row->GetRow() != 0) row->SetFocus(this, true);
}

void PropertyList::LoseFocus(VFrame* newFocus) {
  VCellView::LoseFocus(newFocus);
  if (newFocus && IsInside(newFocus, this)) {
    Notify(this, -1995, MessageData(1));
    return;
  }
  if (auto* row = dynamic_cast<TruePropertyDisplayer*>(fCurrent)) row->SetFocus(this, false);
}

void PropertyList::FocusChanged(VFrame*, VFrame* newFocus) {
  if (newFocus && !IsInside(newFocus, this)) return;
  if (GetParent()) GetParent()->Notify(this, -1995, MessageData(0));
  // The current row's own editor taking the focus (a click on its drop-down) keeps the row: left,
  // the editor would be hidden under its own open list, which then never gets its keys.
  auto* row = dynamic_cast<TruePropertyDisplayer*>(fCurrent);
  if (newFocus && row && row->GetEditor() && IsInside(newFocus, row->GetEditor())) return;
  if (newFocus != this) SelectRow(0, true, 1);
}

intptr_t PropertyList::Notify(VFrame* sender, sLONG message, void* data) {
  if (message == -972) {
    if (fCurrent && fCurrent->GetRow() != 0 && SelectRow(0, false, 1) == nullptr) fLeftForScroll = true;
  } else if (message >= 60 && message <= 596) {
    SelectPropertyRow(message);
  }
  return VCellView::Notify(sender, message, data);
}

void PropertyList::Close() {
  // Placed editors are children of the cell area, which the view tree is about to delete: the rows
  // own them, so they go first, out of the cells and the tree.
  for (TruePropertyDisplayer* row : fAllRows) {
    if (VFrame* editor = row->GetEditor()) RemoveFrameFromCells(editor);
    row->DisposeEditor();
  }
  VCellView::Close();
}

void PropertyList::SetSize(sLONG width, sLONG height, sLONG mode) {
  VCellView::SetSize(width, height, mode);
  const sLONG area = GetCellAreaWidth();
  const sLONG names = std::max<sLONG>(1, std::min(fNameWidth, area / 2));
  SetColWidth(names, 1, 0);
  SetColWidth(std::max<sLONG>(1, area - names), 2, 0);
}

sLONG PropertyList::GetCellAreaWidth() const {
  VCellScrolledView* area = GetEditorArea();
  return area && area->GetWidth() > 0 ? area->GetWidth() : std::max<sLONG>(GetWidth() - 16, 0);
}

void PropertyList::StoreThemeStates() const {
  // Kept for the next list: one character per shown theme, "1" expanded.
  std::string states;
  for (ThemePropertyDisplayer* theme : fShownThemes) states += theme->IsExpanded() ? '1' : '0';
  (void)states;
}
