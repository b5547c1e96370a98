#include "data/IE_PlugIn.h"

#include <algorithm>

#include "database/TableProxyHelpers.h"
#include "language/values/ValueCell.h"

using nexa::sLONG;
using nexa::sWORD;
using nexa::VString;

namespace {

constexpr sLONG kNoColumnLength = 10;
constexpr sLONG kNewItemWidth = 100;
constexpr sLONG kNarrowestItem = 25;
constexpr sLONG kSubtableKind = 7;

IE_Item NamedItem(VDBQzTableProxy* table, sWORD field, const VString* name) {
  IE_Item item;
  if (table && field > 0) {
    item.Set(table, field, nullptr);
  } else {
    // An item of nothing in particular carries the default item name.
    const VString fallback = name && !name->IsEmpty() ? *name : IEListText(440, 10, "Item");
    item.Set(nullptr, 0, &fallback);
  }
  return item;
}

template <class List>
size_t IndexOfColumn(const List& list, const IE_Field* column) {
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i].get() == column) return i;
  return list.size();
}

}  // namespace

// --- item views ------------------------------------------------------------------------------

void IE_ItemView::SetItem(const IE_Item& item) { fItem = item.Clone(); }

void IE_ItemView::SetColumn(IE_Field* column) {
  fColumn = column;
  if (fColumn) fColumn->SetItem(fItem.get(), false);
}

sLONG IE_ItemView::GetLength() const { return fColumn ? fColumn->GetWidth() : kNoColumnLength; }

void IE_ItemView::SetLength(sLONG length) {
  if (fColumn) fColumn->SetWidth(sWORD(length));
}

void IE_ItemView::UpdateLengthBox() {
  const sLONG length = GetLength();
  fLengthBoxWidth = fColumn && length < 10 ? 15 : 30;
  fLengthBoxText = VString(std::to_string(length));
}

// --- the pane --------------------------------------------------------------------------------

IE_PlugIn::IE_PlugIn(IE_Settings* settings, double characterWidth)
    : fSettings(settings), fCharacterWidth(characterWidth) {}

IE_PlugIn::~IE_PlugIn() = default;

size_t IE_PlugIn::IndexOf(const IE_ItemView* item) const {
  for (size_t i = 0; i < fItems.size(); ++i)
    if (fItems[i].get() == item) return i;
  return fItems.size();
}

IE_ItemView* IE_PlugIn::Next(const IE_ItemView* item) const { return GetItem(IndexOf(item) + 1); }

IE_ItemView* IE_PlugIn::Previous(const IE_ItemView* item) const {
  const size_t index = IndexOf(item);
  return index > 0 && index < fItems.size() ? fItems[index - 1].get() : nullptr;
}

IE_ItemView* IE_PlugIn::InsertItem(const IE_Item& item, IE_ItemView* after) {
  const size_t index = after ? std::min(IndexOf(after) + 1, fItems.size()) : 0;
  auto view = std::make_unique<IE_ItemView>(this, item);
  view->SetWidth(kNewItemWidth);
  IE_ItemView* raw = view.get();
  fItems.insert(fItems.begin() + ptrdiff_t(index), std::move(view));
  PlaceItemsFrom(index);
  return raw;
}

void IE_PlugIn::PlaceItemsFrom(size_t index) {
  for (size_t i = index; i < fItems.size(); ++i) fItems[i]->SetX(i == 0 ? 0 : fItems[i - 1]->GetRight());
  UpdateContentWidth();
}

void IE_PlugIn::UpdateContentWidth() {
  if (!fItems.empty()) fContentWidth = fItems.back()->GetRight();
}

void IE_PlugIn::PrepareEngine() {
  if (IE* engine = GetEngine()) engine->PrepareRun();
}

void IE_PlugIn::MakeOnlySelected(IE_ItemView* item) {
  for (auto& view : fItems) view->SetSelected(false);
  item->SetSelected(true);
  fCurrent = item;
}

const char* FormatPopupName(IE_FormatPopup popup) {
  static const char* const kNames[kIE_FormatPopupCount] = {"a_FormAlpha", "a_FormNum", "a_FormBool", "a_FormDate",
                                                           "a_FormTime"};
  return kNames[size_t(popup)];
}

bool FormatPopupOfKind(uint8_t kind, IE_FormatPopup& out) {
  switch (kind) {
    case 0: case 2: case 24: case 33: out = IE_FormatPopup::Alpha; return true;
    case 1: case 8: case 9: case 25: case 35: out = IE_FormatPopup::Numeric; return true;
    case 6: out = IE_FormatPopup::Boolean; return true;
    case 4: out = IE_FormatPopup::Date; return true;
    case 11: out = IE_FormatPopup::Time; return true;
    default: return false;
  }
}

namespace {

bool FormatsByNumber(IE_FormatPopup popup) { return popup == IE_FormatPopup::Date || popup == IE_FormatPopup::Time; }

// The pop-up of a selected item with a column: by the field it stands for (an import column
// has the file's kind), else by the column's kind.
bool SelectedItemPopup(const IE_ItemView& item, IE_FormatPopup& out) {
  if (!item.IsSelected() || !item.GetColumn()) return false;
  const uint8_t kind = item.GetItem().NamesField() ? item.GetItem().GetValueKind() : item.GetColumn()->GetKind();
  return FormatPopupOfKind(kind, out);
}

// The pop-ups of the selected items' columns, each with the format the group shares.
IE_FormatPopupState CommonFormats(const std::vector<std::unique_ptr<IE_ItemView>>& items, bool xml) {
  IE_FormatPopupState state;
  for (const auto& item : items) {
    IE_FormatPopup popup;
    if (!SelectedItemPopup(*item, popup)) continue;
    IE_Field* column = item->GetColumn();
    // XML writes alpha, numbers and booleans in its own forms.
    if (xml && !FormatsByNumber(popup)) continue;
    const size_t group = size_t(popup);
    if (!state.enabled[group]) {
      state.enabled[group] = true;
      state.commonText[group] = column->GetDisplayFormat();
      state.commonNumber[group] = column->GetFormatNumber();
      continue;
    }
    if (!state.commonText[group].EqualToString(column->GetDisplayFormat(), true)) state.commonText[group].Clear();
    if (state.commonNumber[group] != column->GetFormatNumber()) state.commonNumber[group] = 0;
  }
  return state;
}

}  // namespace

IE_FormatPopupState IE_PlugIn::GetFormatPopupState() const {
  return CommonFormats(fItems, fSettings && fSettings->GetFormat() == kIE_XML);
}

bool FormatMenuLeadsWithNoFormat(IE_FormatPopup popup) {
  return popup == IE_FormatPopup::Alpha || popup == IE_FormatPopup::Numeric;
}

bool ApplyFormatMenuEntry(IE_Field& column, IE_FormatPopup popup, sLONG entry, const std::vector<VString>& elements) {
  if (entry < 1) return false;
  if (FormatsByNumber(popup)) {
    if (entry > sLONG(elements.size())) return false;
    column.SetFormatNumber(sWORD(entry));
    return true;
  }
  // Past the "no format" entry and the separator, the elements.
  const sLONG element = FormatMenuLeadsWithNoFormat(popup) ? entry - 2 : entry;
  if (element > sLONG(elements.size())) return false;
  column.SetDisplayFormat(element < 1 ? VString() : elements[size_t(element - 1)]);
  return true;
}

void IE_PlugIn::ApplyFormatFromPopup(IE_FormatPopup popup, sWORD element, const VString& text) {
  for (const auto& item : fItems) {
    IE_FormatPopup kind;
    if (!SelectedItemPopup(*item, kind) || kind != popup) continue;
    IE_Field* column = item->GetColumn();
    if (FormatsByNumber(popup)) {
      column->SetFormatNumber(element);
    } else {
      column->SetDisplayFormat(text);
    }
  }
}

void IE_ExportPlugIn::RemoveUnexportableItems() {
  std::vector<IE_ItemView*> binaries;
  for (const auto& item : fItems) {
    // A picture field's kind (3) or a picture value's (10), a BLOB's.
    const uint8_t kind = item->GetColumnKind();
    if (kind == 3 || kind == VT_PICTURE || kind == VT_BLOB) binaries.push_back(item.get());
  }
  for (IE_ItemView* item : binaries) RemoveItem(item);
  if (!binaries.empty()) ItemsChanged();
}

IE_FormatPopupState IE_ImportPlugIn::GetFormatPopupState() const {
  IE_FormatPopupState state = IE_PlugIn::GetFormatPopupState();
  const size_t boolean = size_t(IE_FormatPopup::Boolean);
  for (size_t group = 0; group < kIE_FormatPopupCount; ++group)
    if (group != boolean) state.enabled[group] = false;
  return state;
}

void IE_ImportPlugIn::ApplyFormatFromPopup(IE_FormatPopup popup, sWORD element, const VString& text) {
  if (popup == IE_FormatPopup::Boolean) IE_PlugIn::ApplyFormatFromPopup(popup, element, text);
}

void IE_PlugIn::ClickItem(IE_ItemView* item) {
  MakeOnlySelected(item);
  fAnchor = item;
}

void IE_PlugIn::SelectItem(IE_ItemView* item, bool selected) {
  item->SetSelected(selected);
  fCurrent = selected ? item : nullptr;
}

void IE_PlugIn::SelectAll(bool selected) {
  for (auto& view : fItems) view->SetSelected(selected);
  fCurrent = selected && !fItems.empty() ? fItems.back().get() : nullptr;
}

void IE_PlugIn::ExtendSelection(IE_ItemView* item) {
  if (!fAnchor) {
    SelectItem(item, true);
    return;
  }
  const size_t a = IndexOf(fAnchor), b = IndexOf(item);
  if (a >= fItems.size() || b >= fItems.size()) return;
  for (size_t i = std::min(a, b); i <= std::max(a, b); ++i) SelectItem(fItems[i].get(), true);
}

void IE_PlugIn::AddLengthBox(IE_ItemView* item) {
  item->SetLengthBox(fNextCommand++);
  item->SetWidth(PixelWidthOf(item->GetLength()));
  item->UpdateLengthBox();
  PlaceItemsFrom(IndexOf(item));
}

void IE_PlugIn::SetFixedLengthLayout(bool on) {
  if (on == fFixedLayout) return;
  if (on) {
    fNextCommand = 1000;
    for (auto& view : fItems) {
      view->SetLengthBox(fNextCommand++);
      view->SetWidth(PixelWidthOf(view->GetLength()));
      view->UpdateLengthBox();
    }
  } else {
    for (auto& view : fItems) view->RemoveLengthBox();
  }
  fFixedLayout = on;
  PlaceItemsFrom(0);
}

void IE_PlugIn::DeleteItem(IE_ItemView* item) {
  const size_t index = IndexOf(item);
  if (index >= fItems.size()) return;
  if (fCurrent == item) fCurrent = nullptr;
  if (fAnchor == item) fAnchor = nullptr;
  if (fItemGoing) fItemGoing(item);
  fItems.erase(fItems.begin() + ptrdiff_t(index));
  PlaceItemsFrom(index);
}

void IE_PlugIn::RemoveItem(IE_ItemView* item) {
  item->SetSelected(false);
  if (fCurrent == item) fCurrent = nullptr;
  DeleteItem(item);
}

void IE_PlugIn::RemoveSelectedItems() {
  std::vector<IE_ItemView*> selected;
  for (auto& view : fItems)
    if (view->IsSelected()) selected.push_back(view.get());
  for (IE_ItemView* view : selected) {
    view->SetSelected(false);
    fCurrent = nullptr;
    DeleteItem(view);
  }
}

void IE_PlugIn::RemoveAllItems() {
  while (!fItems.empty()) DeleteItem(fItems.back().get());
  fNextCommand = 1000;
  fCurrent = fAnchor = nullptr;
}

// --- export ----------------------------------------------------------------------------------

IE_Field* IE_ExportPlugIn::AddItem(VDBQzTableProxy* table, sWORD field, const VString* name) {
  if (!fSettings) return nullptr;
  if (table && field > 0 && GetFieldValueType(table, field, nullptr, 0) == kSubtableKind) return nullptr;
  IE_Item item;
  if (table && field > 0) {
    item.Set(table, field, nullptr);
  } else {
    item.Set(nullptr, 0, name);
  }
  std::unique_ptr<IE_Field> column;
  if (item.NamesField()) {
    column = std::make_unique<IE_CritField>(GetEngine(), item);
  } else {
    column = std::make_unique<IE_VarField>(GetEngine(), item);
  }
  // XML writes dates and times in their own forms.
  if (fSettings->GetFormat() == kIE_XML && (column->GetKind() == VT_DATE || column->GetKind() == VT_TIME))
    column->SetFormatNumber(1);
  IE_FieldList& list = fSettings->GetExportColumns();
  const size_t at = fCurrent && fCurrent->GetColumn() ? IndexOfColumn(list, fCurrent->GetColumn()) + 1 : 0;
  IE_Field* raw = column.get();
  list.insert(list.begin() + ptrdiff_t(std::min(at, list.size())), std::move(column));
  IE_ItemView* view = InsertItem(item, fCurrent);
  view->ShowColumn(raw);
  if (fFixedLayout || IsFixedLength()) AddLengthBox(view);
  ItemsChanged();
  MakeOnlySelected(view);
  return raw;
}

void IE_ExportPlugIn::DeleteItem(IE_ItemView* item) {
  IE_FieldList& list = fSettings->GetExportColumns();
  const size_t at = IndexOfColumn(list, item->GetColumn());
  IE_PlugIn::DeleteItem(item);
  if (at < list.size()) list.erase(list.begin() + ptrdiff_t(at));
}

void IE_ExportPlugIn::RemoveSelectedItems() {
  IE_PlugIn::RemoveSelectedItems();
  ItemsChanged();
}

void IE_ExportPlugIn::RemoveAllItems() {
  IE_PlugIn::RemoveAllItems();
  ItemsChanged();
}

bool IE_ExportPlugIn::LengthTyped(IE_ItemView* item, sLONG value) {
  if (value < 0) value = 0;
  item->SetLength(value);
  item->SetWidth(PixelWidthOf(value));
  item->UpdateLengthBox();
  PlaceItemsFrom(IndexOf(item));
  PrepareEngine();
  return true;
}

// --- import ----------------------------------------------------------------------------------

IE_Field* IE_ImportPlugIn::InsertImportColumn(IE_Field* after, sWORD width) {
  IE_FieldList& list = fSettings->GetImportColumns();
  const size_t at = after ? std::min(IndexOfColumn(list, after) + 1, list.size()) : 0;
  auto column = std::make_unique<IE_StreamField>(GetEngine(), uint8_t(0), VString());
  column->SetWidth(width);
  IE_Field* raw = column.get();
  list.insert(list.begin() + ptrdiff_t(at), std::move(column));
  return raw;
}

IE_Field* IE_ImportPlugIn::AddItem(VDBQzTableProxy* table, sWORD field, const VString* name) {
  if (!fSettings) return nullptr;
  IE_ItemView* view = InsertItem(NamedItem(table, field, name), fCurrent);
  // From the new item on, item n shows column n.
  IE_FieldList& list = fSettings->GetImportColumns();
  for (size_t i = IndexOf(view); i < fItems.size(); ++i) fItems[i]->SetColumn(i < list.size() ? list[i].get() : nullptr);
  if (fFixedLayout || IsFixedLength()) AddLengthBox(view);
  MakeOnlySelected(view);
  return view->GetColumn();
}

void IE_ImportPlugIn::SetItemLength(IE_ItemView* item, sLONG length) {
  item->SetLength(length);
  item->SetWidth(length > 0 ? PixelWidthOf(length) : 0);
  item->UpdateLengthBox();
  if (length <= 0) item->SetLengthBoxWidth(0);
}

IE_Field* IE_ImportPlugIn::SplitItem(VDBQzTableProxy* table, sWORD field, const VString* name) {
  if (!fSettings) return nullptr;
  IE_ItemView* split = fCurrent ? fCurrent : GetFirstItem();
  const sLONG length = split ? split->GetLength() : kNoColumnLength;
  if (length < 3) return nullptr;
  const sLONG given = length > 10 ? length - 10 : length / 2;
  const sLONG kept = length - given;
  IE_Field* column = InsertImportColumn(split ? split->GetColumn() : nullptr, 10);
  IE_ItemView* view = InsertItem(NamedItem(table, field, name), split);
  view->SetColumn(column);
  if (fFixedLayout) view->SetLengthBox(fNextCommand++);
  MakeOnlySelected(view);
  if (split) SetItemLength(split, kept);
  SetItemLength(view, given);
  PlaceItemsFrom(0);
  PrepareEngine();
  return column;
}

IE_Field* IE_ImportPlugIn::AppendEmptyItem(VDBQzTableProxy* table, sWORD field, const VString* name) {
  if (!fSettings) return nullptr;
  IE_FieldList& list = fSettings->GetImportColumns();
  IE_Field* column = InsertImportColumn(list.empty() ? nullptr : list.back().get(), 0);
  IE_ItemView* view = InsertItem(NamedItem(table, field, name), fItems.empty() ? nullptr : fItems.back().get());
  view->SetColumn(column);
  if (fFixedLayout) view->SetLengthBox(fNextCommand++);
  SetItemLength(view, 0);
  PlaceItemsFrom(IndexOf(view));
  return column;
}

void IE_ImportPlugIn::DeleteItem(IE_ItemView* item) {
  const sLONG length = item->GetLength();
  item->SetWidth(0);
  if (IsFixedLength()) {
    // The length goes to a neighbour, so that the record keeps its width.
    if (IE_ItemView* neighbour = Next(item) ? Next(item) : Previous(item)) {
      neighbour->SetLength(neighbour->GetLength() + length);
      neighbour->SetWidth(PixelWidthOf(neighbour->GetLength()));
      neighbour->UpdateLengthBox();
    }
  }
  IE_FieldList& list = fSettings->GetImportColumns();
  const size_t at = IndexOfColumn(list, item->GetColumn());
  IE_PlugIn::DeleteItem(item);
  if (at < list.size()) list.erase(list.begin() + ptrdiff_t(at));
}

void IE_ImportPlugIn::RemoveSelectedItems() {
  if (!IsFixedLength()) return IE_PlugIn::RemoveSelectedItems();
  std::vector<IE_ItemView*> views;
  for (auto& view : fItems) views.push_back(view.get());
  for (IE_ItemView* view : views) {
    if (view->IsSelected() && fItems.size() > 1) {
      view->SetSelected(false);
      fCurrent = nullptr;
      DeleteItem(view);
    }
    PrepareEngine();
  }
}

void IE_ImportPlugIn::ItemsChanged() {
  if (!fSettings) return;
  fSettings->DeleteImportColumns();
  if (IE* engine = GetEngine()) engine->AnalyseImportFile();
  IE_FieldList& list = fSettings->GetImportColumns();
  for (size_t i = 0; i < fItems.size(); ++i) fItems[i]->SetColumn(i < list.size() ? list[i].get() : nullptr);
}

bool IE_ImportPlugIn::LengthTyped(IE_ItemView* item, sLONG value) {
  const sLONG length = item->GetLength();
  if (value == 0) {
    SelectItem(item, true);
    RemoveSelectedItems();
    return false;
  }
  IE_ItemView* next = Next(item);
  sLONG following = 0;
  bool accepted = value > 0;
  if (accepted && next) {
    following = next->GetLength();
    accepted = value < length + following;
  } else if (accepted) {
    accepted = value < length;
    if (accepted) {
      SelectItem(item, true);
      SplitItem(nullptr, 0, nullptr);
      next = Next(item);
      accepted = next != nullptr;
    }
  }
  if (!accepted) {
    item->UpdateLengthBox();
    return false;
  }
  SetItemLength(item, value);
  SetItemLength(next, length + following - value);
  PlaceItemsFrom(std::max<size_t>(IndexOf(item), 1));
  PrepareEngine();
  return true;
}

// --- draggers --------------------------------------------------------------------------------

sLONG IE_SplitFrameDragger::TakeChange(sLONG dx) {
  fPending += dx;
  const sLONG width = fItem->GetWidth();
  sLONG change;
  if (width + fPending < kNarrowestItem + 1) {
    change = std::min<sLONG>(0, kNarrowestItem - width);
  } else {
    change = fPending;
  }
  fPending -= change;
  return change;
}

void IE_SplitFrameDragger::Move(sLONG dx) {
  const sLONG change = TakeChange(dx);
  if (change == 0) return;
  fItem->SetWidth(fItem->GetWidth() + change);
  fPlugIn->PlaceItemsFrom(fPlugIn->IndexOf(fItem) + 1);
}

void IE_ExportFxFrameDragger::Move(sLONG dx) {
  const sLONG change = TakeChange(dx);
  if (change == 0) return;
  const sLONG raw = fItem->GetWidth() + change;
  const sLONG length = sLONG(double(raw - 8) / fPlugIn->GetCharacterWidth());
  fItem->SetWidth(raw);
  const bool changed = length != fItem->GetLength();
  if (changed) {
    fItem->SetLength(length);
    fItem->SetWidth(fPlugIn->PixelWidthOf(length));
    fPending += raw - fItem->GetWidth();
    fItem->UpdateLengthBox();
  }
  fPlugIn->PlaceItemsFrom(fPlugIn->IndexOf(fItem) + 1);
  if (changed)
    if (IE* engine = fPlugIn->GetEngine()) engine->PrepareRun();
}

void IE_ExportFxFrameDragger::End() {
  fItem->SetWidth(fPlugIn->PixelWidthOf(fItem->GetLength()));
  fPlugIn->PlaceItemsFrom(fPlugIn->IndexOf(fItem) + 1);
  if (IE* engine = fPlugIn->GetEngine()) engine->PrepareRun();
}

void IE_ImportFxFrameDragger::Move(sLONG dx) {
  const double characterWidth = fPlugIn->GetCharacterWidth();
  const sLONG oneCharacter = sLONG(characterWidth + 8);
  IE_ItemView* next = fPlugIn->Next(fItem);
  fPending += dx;
  const sLONG width = fItem->GetWidth();
  sLONG change;
  if (width + fPending > oneCharacter && (!next || next->GetWidth() - fPending > oneCharacter)) {
    change = fPending;
  } else if (width + fPending > oneCharacter) {
    change = next->GetWidth();
  } else {
    change = -width;
  }
  fPending -= change;
  if (change == 0) return;
  const sLONG raw = width + change;
  sLONG length = std::max<sLONG>(0, sLONG(double(raw - 8) / characterWidth));
  fItem->SetWidth(raw);
  const sLONG old = fItem->GetLength();
  // The two items share their total: the one-character rounding of a collapse never adds to it.
  if (next) length = std::min(length, old + next->GetLength());
  if (length == old) return;
  auto setLength = [&](IE_ItemView* view, sLONG n) {
    view->SetLength(n);
    view->UpdateLengthBox();
    if (n >= 1) {
      view->SetWidth(fPlugIn->PixelWidthOf(n));
    } else {
      view->SetWidth(0);
      view->SetLengthBoxWidth(0);
    }
  };
  setLength(fItem, length);
  if (length >= 1) fPending += raw - fItem->GetWidth();
  if (next) setLength(next, std::max<sLONG>(0, next->GetLength() - (length - old)));
  fPlugIn->PlaceItemsFrom(fPlugIn->IndexOf(fItem) + 1);
  if (IE* engine = fPlugIn->GetEngine()) engine->PrepareRun();
}

void IE_ImportFxFrameDragger::End() {
  if (fItem->GetWidth() == 0) {
    fPlugIn->RemoveItem(fItem);
  } else {
    fItem->SetWidth(fPlugIn->PixelWidthOf(fItem->GetLength()));
    IE_ItemView* next = fPlugIn->Next(fItem);
    if (next && next->GetWidth() == 0) {
      fPlugIn->RemoveItem(next);
    } else {
      fPlugIn->PlaceItemsFrom(fPlugIn->IndexOf(fItem));
    }
  }
  if (IE* engine = fPlugIn->GetEngine()) engine->PrepareRun();
}
