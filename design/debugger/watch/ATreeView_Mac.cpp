#include "design/debugger/watch/ATreeView_Mac.h"

#include <algorithm>
#include <cmath>

#include "design/VObjectResizeKnob.h"
#include "platform/fenestra/VEvent.h"
#include "platform/fenestra/VScrollBar.h"
#include "platform/fenestra/VStyledTextEditView.h"
#include "platform/fundus/VSystem.h"
#include "platform/pictor/VColor.h"
#include "platform/pictor/VFont.h"
#include "platform/pictor/VFontMetrics.h"
#include "platform/pictor/VAffineTransform.h"
#include "platform/pictor/VGraphicContext.h"
#include "platform/pictor/VPicture.h"
#include "platform/pictor/VPolygon.h"

using nexa::GReal;
using nexa::sLONG;
using nexa::uLONG;
using nexa::VRect;
using nexa::VString;

namespace {

constexpr GReal kTreeMinRowHeight = 16;
constexpr GReal kTreeEditableExtra = 4;
constexpr GReal kTreeSplitterWidth = 3;
constexpr GReal kTreeSplitterMinLeft = 20;
constexpr uLONG kTreeTypeAheadTicks = 60;
constexpr size_t kTreeMostShownCharacters = 1024;
constexpr uLONG kTreeClickPendingTicks = 30;

enum : sLONG {
  kRowKeyBackspace = 8,
  kRowKeyTab = 9,
  kRowKeyReturn = 13,
  kRowKeyEscape = 27,
  kRowKeyEnter = 43,
  kRowKeyPageUp = 33,
  kRowKeyPageDown = 34,
  kRowKeyEnd = 35,
  kRowKeyHome = 36,
  kRowKeyLeft = 37,
  kRowKeyUp = 38,
  kRowKeyRight = 39,
  kRowKeyDown = 40,
  kRowKeyDelete = 46,
};

// A text as a row shows it: cut to 1024 characters, backslashes doubled.
VString TreeShownText(const VString& text) {
  std::u16string units = text.ToU16();
  if (units.size() > kTreeMostShownCharacters) units.resize(kTreeMostShownCharacters);
  std::u16string shown;
  for (char16_t c : units) {
    shown.push_back(c);
    if (c == u'\\') shown.push_back(c);
  }
  return VString(std::u16string_view(shown));
}

uint8_t QueryFlags(const ATreeView_Mac::TreeItem& it) {
  uint8_t flags = 0;
  if (it.flags & ATreeView_Mac::kItemSelected) flags |= 0x01;
  if (it.flags & ATreeView_Mac::kItemExpanded) flags |= 0x02;
  if (it.firstChild != -1 || (it.flags & ATreeView_Mac::kItemExpandable)) flags |= 0x04;
  if (it.flags & ATreeView_Mac::kItemLabelOnly) flags |= 0x08;
  if (it.flags & ATreeView_Mac::kItemExpandable) flags |= 0x20;
  return flags;
}

// The text editor takes the toolbox's keys; a character carries no key code of its own, so that
// none is taken for a control key.
nexa::VKeyEvent* NewEditorKey(sLONG key, nexa::UniChar character) {
  const bool typed = character >= 32;
  return nexa::VKeyEvent::Create(nexa::kEventKeyDown, typed ? 0 : uLONG(key), typed ? VString(&character, 1) : VString(), 0);
}

VRect WholePixels(const VRect& box) {
  const GReal left = std::round(box.GetLeft()), top = std::round(box.GetTop());
  return VRect(left, top, std::max<GReal>(std::round(box.GetRight()) - left, 0),
               std::max<GReal>(std::round(box.GetBottom()) - top, 0));
}

}  // namespace

ATreeView_Mac::ATreeView_Mac(const VRect& bounds, GReal splitRatio, uint8_t options, TreeRequestCallback callback,
                             void* owner)
    : fOptions(options), fOwner(owner), fBounds(bounds), fCallback(callback), fSplitRatio(splitRatio) {
  fFont = nexa::VFont::RetainStdFont(nexa::VFont::STDF_LIST);
  GReal lineHeight = 0;
  if (fFont) {
    nexa::VFontMetrics metrics(fFont);
    lineHeight = metrics.GetLineHeight();
  }
  fRowHeight = std::max(lineHeight + ((options & kTreeEditable) ? kTreeEditableExtra : 0), kTreeMinRowHeight);
  fScrollBarWidth = nexa::VScrollBar::kThickness;
  fScrollBar = new nexa::VScrollBar(VRect(0, 0, fScrollBarWidth, 0), true);
  fScrollBar->SetAction([this](sLONG value) {
    if (!fSyncingScrollBar) SetTopRow(value);
  });
  PlaceSplitter();
  UpdateScrollBar();
}

ATreeView_Mac::~ATreeView_Mac() {
  EndItemEdit(false);
  RemoveItem(-1);
  fScrollBar->Release();
  if (fFont) fFont->Release();
}

void ATreeView_Mac::SyncScrollBar() {
  fSyncingScrollBar = true;
  fScrollBar->SetBounds(VRect(fBounds.GetRight() - fScrollBarWidth, fBounds.GetTop(), fScrollBarWidth, fBounds.GetHeight()));
  fScrollBar->SetRange(fScrollMax, std::max<sLONG>(RowsPerPage(), 1));
  fScrollBar->SetValue(fScrollValue);
  fSyncingScrollBar = false;
}

nexa::VPoint ATreeView_Mac::InScrollBar(const nexa::VPoint& point) const {
  const VRect place = fScrollBar->GetBounds();
  return nexa::VPoint(point.GetX() - place.GetX(), point.GetY() - place.GetY());
}

VRect ATreeView_Mac::GetIconBox(sLONG item) const {
  return VRect(LabelStart(item, true) - 20, GetRowTop(item) + (fRowHeight - 16) / 2, 16, 16);
}

const nexa::VPicture& ATreeView_Mac::GetIconPicture(sLONG number) {
  std::unique_ptr<nexa::VPicture>& cached = fIcons[number];
  if (!cached) {
    const nexa::VPicture* read = GetFormEditorPicture("Images/WatchIcons/Watch_" + std::to_string(number) + ".png");
    cached = std::make_unique<nexa::VPicture>(read ? *read : nexa::VPicture());
  }
  return *cached;
}

uint8_t ATreeView_Mac::Request(sLONG request, sLONG item, WatchRowDescription& row) {
  if (!fCallback) return 0;
  TreeRequestRecord record;
  record.item = item;
  record.row = row;
  const uint8_t answer = fCallback(this, request, &record);
  row = record.row;
  return answer;
}

sLONG ATreeView_Mac::GetDepth(sLONG item) const {
  sLONG depth = 0;
  for (sLONG p = IsLive(item) ? fItems[size_t(item)].parent : -1; p >= 0; p = fItems[size_t(p)].parent) ++depth;
  return depth;
}

sLONG ATreeView_Mac::AddItem(sLONG parent, sLONG after, const WatchRowDescription& row) {
  EndItemEdit(false);
  if ((parent != -1 && !IsLive(parent)) || (after != -1 && !IsLive(after))) return -1;
  sLONG index = -1;
  for (size_t i = 0; i < fItems.size(); ++i)
    if (fItems[i].parent == -2) {
      index = sLONG(i);
      break;
    }
  if (index < 0) {
    index = sLONG(fItems.size());
    fItems.emplace_back();
  }
  TreeItem& item = fItems[size_t(index)];
  item = TreeItem();
  item.parent = parent;
  sLONG& first = parent == -1 ? fFirstItem : fItems[size_t(parent)].firstChild;
  // A sibling of another parent counts as none: the item comes first.
  if (after == -1 || fItems[size_t(after)].parent != parent) {
    item.nextSibling = first;
    first = index;
  } else {
    item.nextSibling = fItems[size_t(after)].nextSibling;
    fItems[size_t(after)].nextSibling = index;
  }
  if (row.label) item.label = std::make_unique<VString>(*row.label);
  if (row.value && (fOptions & kTreeTwoColumns)) item.value = std::make_unique<VString>(*row.value);
  const bool visible = parent == -1 || (fItems[size_t(parent)].flags & (kItemExpanded | kItemVisible)) ==
                                           (kItemExpanded | kItemVisible);
  if (visible) item.flags |= kItemVisible;
  if (row.flags & 0x02) item.flags |= kItemExpanded;
  if (row.flags & 0x08) item.flags |= kItemLabelOnly;
  if (row.flags & (0x04 | 0x20)) item.flags |= kItemExpandable;
  item.token = row.token;
  item.collapsedIcon = row.collapsedIcon;
  item.expandedIcon = row.expandedIcon;
  if (visible) {
    ++fVisibleCount;
    UpdateScrollBar();
  }
  return index;
}

void ATreeView_Mac::RemoveItem(sLONG item) {
  EndItemEdit(false);
  const sLONG before = fVisibleCount;
  if (item == -1) {
    while (fFirstItem != -1) RemoveItem(fFirstItem);
    fVisibleCount = 0;
    fItems.clear();
    fFirstItem = -1;
  } else if (IsLive(item)) {
    while (fItems[size_t(item)].firstChild != -1) RemoveItem(fItems[size_t(item)].firstChild);
    if (fOptions & kTreeRemovalRequests) {
      WatchRowDescription row;
      row.token = fItems[size_t(item)].token;
      Request(kTreeRemoving, item, row);
      fItems[size_t(item)].token = row.token;
    }
    TreeItem& it = fItems[size_t(item)];
    sLONG& first = it.parent == -1 ? fFirstItem : fItems[size_t(it.parent)].firstChild;
    if (first == item) {
      first = it.nextSibling;
    } else {
      for (sLONG s = first; s != -1; s = fItems[size_t(s)].nextSibling)
        if (fItems[size_t(s)].nextSibling == item) {
          fItems[size_t(s)].nextSibling = it.nextSibling;
          break;
        }
    }
    if (it.flags & kItemVisible) --fVisibleCount;
    it = TreeItem();
  }
  if (fVisibleCount != before) UpdateScrollBar();
}

void ATreeView_Mac::RemoveChildren(sLONG item) {
  if (item != -1 && !IsLive(item)) return;
  for (;;) {
    const sLONG first = item == -1 ? fFirstItem : fItems[size_t(item)].firstChild;
    if (first == -1) break;
    RemoveItem(first);
  }
}

void ATreeView_Mac::Texts(sLONG item, VString& label, VString& value, bool raw) {
  TreeItem& it = fItems[size_t(item)];
  label.Clear();
  value.Clear();
  const bool wantValue = (fOptions & kTreeTwoColumns) != 0;
  if (it.label && (!wantValue || it.value)) {
    label = *it.label;
    if (it.value) value = *it.value;
    return;
  }
  WatchRowDescription row;
  row.token = it.token;
  if (raw) row.flags = 0x10;
  row.label = it.label ? nullptr : &label;
  row.value = wantValue && !it.value ? &value : nullptr;
  const uint8_t answer = Request(kTreeWantTexts, item, row);
  TreeItem& after = fItems[size_t(item)];
  if (after.label) label = *after.label;
  if (after.value) value = *after.value;
  if (answer && (row.flags & (0x04 | 0x20)) && (after.firstChild == -1 || (row.flags & 0x20)))
    after.flags |= kItemExpandable;
  after.expandedIcon = row.expandedIcon;
  after.collapsedIcon = row.collapsedIcon;
}

bool ATreeView_Mac::GetItemInfo(sLONG item, WatchRowDescription& out) {
  if (!IsLive(item)) return false;
  const TreeItem& it = fItems[size_t(item)];
  out.flags = QueryFlags(it);
  out.token = it.token;
  out.collapsedIcon = it.collapsedIcon;
  out.expandedIcon = it.expandedIcon;
  VString label, value;
  if (out.label || out.value) Texts(item, label, value);
  if (out.label) *out.label = label;
  if (out.value && ((fOptions & kTreeTwoColumns) || (fItems[size_t(item)].flags & kItemLabelOnly))) *out.value = value;
  return true;
}

void ATreeView_Mac::SetItemInfo(sLONG item, const WatchRowDescription& row) {
  EndItemEdit(false);
  if (!IsLive(item)) return;
  TreeItem& it = fItems[size_t(item)];
  it.token = row.token;
  it.collapsedIcon = row.collapsedIcon;
  it.expandedIcon = row.expandedIcon;
  if (row.flags & 0x20) it.flags |= kItemExpandable; else it.flags &= ~uLONG(kItemExpandable);
  if (row.label && it.label) *it.label = *row.label;
  if (row.value && it.value) *it.value = *row.value;
}

sLONG ATreeView_Mac::NextInDisplay(sLONG item) const {
  if (item == -1) return fFirstItem;
  const TreeItem& it = fItems[size_t(item)];
  if (it.firstChild != -1) return it.firstChild;
  for (sLONG at = item; at != -1; at = fItems[size_t(at)].parent)
    if (fItems[size_t(at)].nextSibling != -1) return fItems[size_t(at)].nextSibling;
  return -1;
}

sLONG ATreeView_Mac::NextVisible(sLONG item) const {
  for (sLONG at = NextInDisplay(item); at != -1; at = NextInDisplay(at))
    if (fItems[size_t(at)].flags & kItemVisible) return at;
  return -1;
}

sLONG ATreeView_Mac::GetRelatedItem(sLONG start, sLONG relation) const {
  if (start != -1 && !IsLive(start)) return -1;
  switch (relation) {
    case 0:
      for (sLONG at = NextInDisplay(start); at != -1; at = NextInDisplay(at))
        if (fItems[size_t(at)].flags & kItemSelected) return at;
      return -1;
    case 1:
      return start == -1 ? fFirstItem : fItems[size_t(start)].firstChild;
    case 4:
      return start == -1 ? fFirstItem : fItems[size_t(start)].nextSibling;
    case 6:
      return NextVisible(start);
    case 9:
      for (size_t i = size_t(start + 1); i < fItems.size(); ++i)
        if (fItems[i].parent != -2) return sLONG(i);
      return -1;
    case 10: {
      if (start == -1) return fFirstItem;
      sLONG last = -1;
      for (sLONG c = fItems[size_t(start)].firstChild; c != -1; c = fItems[size_t(c)].nextSibling) last = c;
      return last;
    }
    default:
      return -1;
  }
}

void ATreeView_Mac::ShowDescendants(sLONG item) {
  for (sLONG c = fItems[size_t(item)].firstChild; c != -1; c = fItems[size_t(c)].nextSibling) {
    if (!(fItems[size_t(c)].flags & kItemVisible)) {
      fItems[size_t(c)].flags |= kItemVisible;
      ++fVisibleCount;
    }
    if (fItems[size_t(c)].flags & kItemExpanded) ShowDescendants(c);
  }
}

void ATreeView_Mac::HideDescendants(sLONG item) {
  for (sLONG c = fItems[size_t(item)].firstChild; c != -1; c = fItems[size_t(c)].nextSibling) {
    if (fItems[size_t(c)].flags & kItemVisible) {
      fItems[size_t(c)].flags &= ~uLONG(kItemVisible);
      --fVisibleCount;
    }
    HideDescendants(c);
  }
}

void ATreeView_Mac::Expand(sLONG item) {
  if (fItems[size_t(item)].flags & kItemExpanded) return;
  WatchRowDescription row;
  row.token = fItems[size_t(item)].token;
  // The owner inserts the children now.
  Request(kTreeWillExpand, item, row);
  fItems[size_t(item)].token = row.token;
  fItems[size_t(item)].flags |= kItemExpanded;
  if (fItems[size_t(item)].flags & kItemVisible) ShowDescendants(item);
  UpdateScrollBar();
}

void ATreeView_Mac::Collapse(sLONG item) {
  if (!(fItems[size_t(item)].flags & kItemExpanded)) return;
  fItems[size_t(item)].flags &= ~uLONG(kItemExpanded);
  HideDescendants(item);
  UpdateScrollBar();
  WatchRowDescription row;
  row.token = fItems[size_t(item)].token;
  Request(kTreeCollapsed, item, row);
  if (IsLive(item)) fItems[size_t(item)].token = row.token;
}

void ATreeView_Mac::SetItemExpansion(sLONG item, sLONG mode) {
  EndItemEdit(false);
  auto apply = [&](sLONG at) {
    const bool expanded = (fItems[size_t(at)].flags & kItemExpanded) != 0;
    if (mode == 1 || (mode == 2 && !expanded)) Expand(at); else Collapse(at);
  };
  if (item == -1) {
    for (sLONG at = fFirstItem; at != -1; at = fItems[size_t(at)].nextSibling) apply(at);
  } else if (IsLive(item)) {
    apply(item);
  }
}

bool ATreeView_Mac::SelectItem(sLONG item, bool extend, bool valueColumn) {
  if (!IsLive(item)) return false;
  TreeItem& it = fItems[size_t(item)];
  auto mark = [&](TreeItem& target) {
    target.flags |= kItemSelected;
    if (valueColumn) target.flags |= kItemValueSelected; else target.flags &= ~uLONG(kItemValueSelected);
  };
  if ((fOptions & kTreeMultipleSelection) && extend) {
    if (it.flags & kItemSelected) {
      it.flags &= ~uLONG(kItemSelected | kItemValueSelected);
      return false;
    }
    mark(it);
    for (size_t i = 0; i < fItems.size(); ++i)
      if (sLONG(i) != item && fItems[i].parent != -2 && (fItems[i].flags & kItemSelected)) return false;
    return true;
  }
  for (size_t i = 0; i < fItems.size(); ++i)
    if (sLONG(i) != item && fItems[i].parent != -2) fItems[i].flags &= ~uLONG(kItemSelected | kItemValueSelected);
  mark(it);
  return true;
}

void ATreeView_Mac::DeselectAll() {
  for (TreeItem& it : fItems)
    if (it.parent != -2) it.flags &= ~uLONG(kItemSelected);
}

VRect ATreeView_Mac::ContentRect() const {
  const GReal width = fBounds.GetWidth() - (fScrollShown ? fScrollBarWidth : 0);
  return VRect(fBounds.GetLeft(), fBounds.GetTop(), std::max<GReal>(width, 0), fBounds.GetHeight());
}

sLONG ATreeView_Mac::RowsPerPage() const { return sLONG(std::floor(ContentRect().GetHeight() / fRowHeight)); }

void ATreeView_Mac::UpdateScrollBar() {
  // The content, and so the rows per page, do not depend on the scroll bar's width.
  const sLONG perPage = RowsPerPage();
  fScrollMax = std::max<sLONG>(fVisibleCount - perPage, 0);
  fScrollShown = fRedrawSuspension == 0 && fScrollMax > 0;
  SetTopRow(fScrollValue);
}

void ATreeView_Mac::SetTopRow(sLONG row) {
  fScrollValue = std::clamp<sLONG>(row, 0, fScrollMax);
  fScrollOffset = fScrollValue * fRowHeight;
  SyncScrollBar();
}

void ATreeView_Mac::ScrollByRows(sLONG rows) { SetTopRow(fScrollValue + rows); }

sLONG ATreeView_Mac::RowIndex(sLONG item) const {
  sLONG k = 0;
  for (sLONG at = NextVisible(-1); at != -1; at = NextVisible(at), ++k)
    if (at == item) return k;
  return -1;
}

void ATreeView_Mac::RevealItem(sLONG item) {
  if (!IsLive(item) || !(fItems[size_t(item)].flags & kItemVisible)) return;
  const sLONG row = RowIndex(item);
  const sLONG perPage = std::max<sLONG>(RowsPerPage(), 1);
  const GReal top = row * fRowHeight;
  if (top < fScrollOffset) SetTopRow(row);
  else if (top + fRowHeight > fScrollOffset + ContentRect().GetHeight()) SetTopRow(row - (perPage - 1));
}

GReal ATreeView_Mac::GetRowTop(sLONG item) const {
  const sLONG row = RowIndex(item);
  return row < 0 ? -1 : ContentRect().GetTop() + row * fRowHeight - fScrollOffset;
}

VRect ATreeView_Mac::GetExpanderBox(sLONG item) const {
  return VRect(ContentRect().GetLeft() + 3 + GetDepth(item) * fIndent, GetRowTop(item), 16, 16);
}

GReal ATreeView_Mac::LabelStart(sLONG item, bool icon) const {
  GReal start = (fOptions & kTreeNoExpanders) ? ContentRect().GetLeft() + 3 : GetExpanderBox(item).GetRight() + 4;
  if ((fOptions & kTreeIcons) && icon) start += 20;
  return start;
}

VRect ATreeView_Mac::GetLabelBox(sLONG item) {
  VString label, value;
  Texts(item, label, value);
  const TreeItem& it = fItems[size_t(item)];
  const sLONG icon = (it.flags & kItemExpanded) ? it.expandedIcon : it.collapsedIcon;
  const GReal start = LabelStart(item, icon > 0);
  GReal end = ContentRect().GetRight() - 2;
  if ((fOptions & kTreeTwoColumns) && fSplitter.GetLeft() - 1 < end) end = fSplitter.GetLeft() - 1;
  end = std::max(end, start);
  const VString shown = label.IsEmpty() ? VString("M") : TreeShownText(label);
  const GReal width = fFont ? nexa::VFontMetrics(fFont).GetTextWidth(shown) : 0;
  const GReal height = RowTextHeight();
  const GReal top = GetRowTop(item) + (fRowHeight - height) / 2;
  return VRect(start, top, std::min(std::max<GReal>(std::ceil(width) + 2, 5), end - start), height);
}

GReal ATreeView_Mac::RowTextHeight() const { return fFont ? nexa::VFontMetrics(fFont).GetLineHeight() : fRowHeight; }

VRect ATreeView_Mac::GetValueBox(sLONG item) const {
  const GReal height = RowTextHeight();
  const GReal left = fSplitter.GetRight() + 2;
  return VRect(left, GetRowTop(item) + (fRowHeight - height) / 2,
               std::max<GReal>(ContentRect().GetRight() - 2 - left, 0), height);
}

VRect ATreeView_Mac::EditBox(sLONG item, sLONG column) {
  VRect box = column == 1 ? GetValueBox(item) : GetLabelBox(item);
  const GReal right = column == 1 || !(fOptions & kTreeTwoColumns) ? ContentRect().GetRight() - 3 : fSplitter.GetLeft() - 1;
  box.SetWidth(std::max<GReal>(right - box.GetLeft(), 0));
  return WholePixels(box);
}

void ATreeView_Mac::BeginItemEdit(sLONG item) {
  EndItemEdit(false);
  if (!IsLive(item) || !(fOptions & kTreeEditable)) return;
  TreeItem& it = fItems[size_t(item)];
  const sLONG column =
      (it.flags & kItemValueSelected) && (fOptions & kTreeTwoColumns) && !(it.flags & kItemLabelOnly) ? 1 : 0;
  WatchRowDescription row;
  row.token = it.token;
  row.flags = QueryFlags(it);
  const bool refused = Request(column == 1 ? kTreeBeginValueEdit : kTreeBeginLabelEdit, item, row) != 0;
  if (!IsLive(item)) return;
  fItems[size_t(item)].token = row.token;
  if (refused) return;
  VString label, value;
  Texts(item, label, value, true);
  const VRect box = EditBox(item, column);
  fEditor = nexa::VRefPtr<nexa::VStyledTextEditView>::Adopt(new nexa::VStyledTextEditView(
      nullptr, nexa::kTextVisible | nexa::kTextSelectable | nexa::kTextEntryAllowed | nexa::kTextPlain |
                   nexa::kTextHorizontalScrolling,
      box));
  fEditor->SetFont(fFont);
  fEditor->SetText(column == 1 ? value : label);
  fEditor->FinalizeInit();
  fEditor->SetHostFocus(true);
  fEditor->Select(0, -1);
  fEditedItem = item;
  fEditedColumn = column;
}

void ATreeView_Mac::EndItemEdit(bool cancel) {
  if (!fEditor) return;
  // Gone before the owner hears of it: what it does to the tree in answer finds no edit.
  nexa::VRefPtr<nexa::VStyledTextEditView> editor = std::move(fEditor);
  const sLONG item = fEditedItem;
  const sLONG column = fEditedColumn;
  fEditedItem = -1;
  fEditorTracking = false;
  editor->SetHostFocus(false);
  if (cancel || !IsLive(item)) return;
  VString text = editor->GetText();
  WatchRowDescription row;
  row.token = fItems[size_t(item)].token;
  row.flags = QueryFlags(fItems[size_t(item)]);
  if (column == 1) row.value = &text; else row.label = &text;
  if (Request(kTreeEditCommitted, item, row) || !IsLive(item)) return;
  TreeItem& it = fItems[size_t(item)];
  it.token = row.token;
  if (row.flags & 0x20) it.flags |= kItemExpandable; else it.flags &= ~uLONG(kItemExpandable);
  std::unique_ptr<VString>& fixed = column == 1 ? it.value : it.label;
  if (fixed) *fixed = text;
}

bool ATreeView_Mac::DoEditCommand(sLONG command) {
  if (!fEditor) return false;
  bool done = false;
  switch (command) {
    case 0: done = fEditor->Cut(); break;
    case 1: done = fEditor->Copy(); break;
    case 2: done = fEditor->Paste(); break;
    case 3: done = fEditor->Clear(); break;
    case 4: done = fEditor->SelectAll(); break;
    default: return false;
  }
  if (fEditedColumn == 0) fEditor->SetBounds(EditBox(fEditedItem, 0));
  return done;
}

void ATreeView_Mac::SetActiveState(bool state, bool which) {
  if (!state) EndItemEdit(false);
  if (which) fFocused = state; else fWindowActive = state;
}

bool ATreeView_Mac::MouseDown(const nexa::VPoint& point, bool extend, sLONG clickCount, uLONG ticks,
                              nexa::VMouseEvent* native) {
  fEditOnRelease = false;
  fPending = false;
  EndScrollPress(nullptr);
  if (fScrollShown && fScrollBar->GetBounds().HitTest(point)) {
    EndItemEdit(false);
    SyncScrollBar();
    fScrollHeld = true;
    fScrollPoint = InScrollBar(point);
    fScrollBar->DoMouseDown(fScrollPoint, native);
    return false;
  }
  sLONG part = kTreeHitNothing;
  const sLONG item = HitTestItem(point, &part);
  const bool onText = item != -1 && (part == kTreeHitLabel || part == kTreeHitValue);
  const sLONG column = part == kTreeHitValue ? 1 : 0;
  // Anywhere but the edited text, the edit ends (committed).
  if (fEditor && !(onText && item == fEditedItem && column == fEditedColumn)) EndItemEdit(false);
  if (item == -1) {
    if (part == kTreeHitSplitter) {
      fSplitterDrag = true;
      fLastDrag = point;
      return false;
    }
    if (!fBounds.HitTest(point) || !ContentRect().HitTest(point)) return false;
    DeselectAll();
    const bool twice = fLastClicked == -2;
    fLastClicked = -2;
    return twice;
  }
  if (fEditor) {
    fEditorTracking = ForwardToEditor(nexa::kEventMouseDown, point, clickCount, native);
    return false;
  }
  if (part == kTreeHitExpander) {
    SetItemExpansion(item, 2);
    fLastClicked = -1;
    return false;
  }
  bool twice = false;
  if (fOptions & kTreeSelectable) {
    const TreeItem& it = fItems[size_t(item)];
    const bool sameColumn = ((it.flags & kItemValueSelected) != 0) == (column == 1);
    if (fLastClicked == item && (it.flags & kItemSelected) && sameColumn) {
      if (clickCount >= 2) twice = true;
      else if (part == kTreeHitRowIcon) SelectItem(item, extend, false);
      else fEditOnRelease = true;
    } else if (SelectItem(item, extend, column == 1) && column == 1) {
      fEditOnRelease = true;
    }
  }
  fLastClicked = item;
  if (fEditOnRelease && (twice || column == 1)) {
    BeginItemEdit(item);
  } else {
    fPending = true;
    fPendingItem = item;
    fPendingTicks = ticks;
    fPendingPoint = point;
  }
  return twice;
}

void ATreeView_Mac::MouseUp(const nexa::VPoint& point, nexa::VMouseEvent* native) {
  if (fScrollHeld) {
    fScrollPoint = InScrollBar(point);
    EndScrollPress(native);
    return;
  }
  if (fEditor && fEditorTracking) {
    ForwardToEditor(nexa::kEventMouseUp, point, 1, native);
    fEditorTracking = false;
  }
  if (fPending && fEditOnRelease && IsLive(fPendingItem)) BeginItemEdit(fPendingItem);
  fPending = false;
  fEditOnRelease = false;
  fSplitterDrag = false;
}

bool ATreeView_Mac::MouseMoved(const nexa::VPoint& point, uLONG ticks, bool* outDrag) {
  if (outDrag) *outDrag = false;
  if (fScrollHeld) {
    fScrollPoint = InScrollBar(point);
    fScrollBar->DoMouseMoved(fScrollPoint, nullptr);
    return false;
  }
  bool cursor = false;
  if (fEditor && (fEditorTracking || fEditor->GetBounds().HitTest(point))) {
    ForwardToEditor(nexa::kEventMouseMoved, point, 1, nullptr);
    cursor = true;
  }
  if (fSplitterDrag) {
    const VRect content = ContentRect();
    const GReal x = std::clamp<GReal>(point.GetX(), content.GetLeft() + kTreeSplitterWidth + 20,
                                      std::max(content.GetRight() - kTreeSplitterWidth,
                                               content.GetLeft() + kTreeSplitterWidth + 20));
    if (x != fLastDrag.GetX() && fBounds.GetWidth() > 0) {
      const GReal ratio = (fSplitter.GetLeft() + x - fLastDrag.GetX() - fBounds.GetLeft()) / fBounds.GetWidth();
      fLastDrag = nexa::VPoint(x, point.GetY());
      SetSplitRatio(ratio);
    }
  }
  if (fPending && (point != fPendingPoint || ticks - fPendingTicks > kTreeClickPendingTicks)) {
    fPending = false;
    fEditOnRelease = false;
    if (outDrag) *outDrag = true;
  }
  if (!cursor && (fOptions & kTreeTwoColumns) && fSplitter.HitTest(point)) cursor = true;
  return cursor;
}

bool ATreeView_Mac::ForwardToEditor(uLONG kind, const nexa::VPoint& point, sLONG clickCount, nexa::VMouseEvent* native) {
  const VRect box = fEditor->GetBounds();
  const nexa::VPoint local(point.GetX() - box.GetX(), point.GetY() - box.GetY());
  nexa::VMouseEvent* event = native;
  if (event) event->Retain();
  else event = nexa::VMouseEvent::Create(kind, local, nexa::VMouseEvent::kMainButton, 0, std::max<sLONG>(clickCount, 1));
  bool taken = false;
  if (kind == nexa::kEventMouseDown) taken = fEditor->DoMouseDown(local, event);
  else if (kind == nexa::kEventMouseUp) taken = fEditor->DoMouseUp(local, event);
  else taken = fEditor->DoMouseMoved(local, event);
  event->Release();
  return taken;
}

// --- IListViewTree --------------------------------------------------------------------------------

namespace {

nexa::VPoint PointOf(const VFormPoint& where) { return nexa::VPoint(where.h, where.v); }

}  // namespace

bool ATreeView_Mac::TreeMouseDown(const VFormMouseEvent& event) {
  const bool extend = event.shiftKey || event.controlKey || event.altKey || event.rightButton;
  return MouseDown(PointOf(event.where), extend, event.clickCount, nexa::VSystem::GetCurrentTicks(), event.native);
}

void ATreeView_Mac::TreeMouseUp(const VFormMouseEvent& event) { MouseUp(PointOf(event.where), event.native); }

sLONG ATreeView_Mac::TreeRowAt(const VFormPoint& point) {
  sLONG part = kTreeHitNothing;
  return HitTestItem(PointOf(point), &part);
}

bool ATreeView_Mac::TreeMouseMoved(const VFormPoint& point, bool* outDrag) {
  return MouseMoved(PointOf(point), nexa::VSystem::GetCurrentTicks(), outDrag);
}

bool ATreeView_Mac::TreeWheel(const VFormWheelEvent& event) {
  // The form's wheel counts down as positive: the rows move up by as many.
  if (!fScrollShown || event.deltaY == 0) return false;
  EndItemEdit(false);
  ScrollByRows(sLONG(event.deltaY > 0 ? std::ceil(event.deltaY) : std::floor(event.deltaY)));
  return true;
}

bool ATreeView_Mac::TreeKey(const VFormKeyEvent& event) {
  // The shortcut modifier is Control, or Meta (Command) where the keyboard has it.
  const bool shortcut = event.native && (event.native->GetModifiers() & (nexa::kWSModControl | nexa::kWSModMeta));
  return KeyWithEditor(event.keyCode, event.character, shortcut, nexa::VSystem::GetCurrentTicks(), event.native);
}

nexa::sLONG ATreeView_Mac::HitTestItem(const nexa::VPoint& point, sLONG* outPart) {
  if (outPart) *outPart = kTreeHitNothing;
  const VRect content = ContentRect();
  if (!content.HitTest(point)) return -1;
  if ((fOptions & kTreeTwoColumns) && fSplitter.HitTest(point)) {
    if (outPart) *outPart = kTreeHitSplitter;
    return -1;
  }
  const GReal relative = point.GetY() - content.GetTop() + fScrollOffset;
  const sLONG row = sLONG(std::floor(relative / fRowHeight));
  sLONG item = NextVisible(-1);
  for (sLONG k = 0; item != -1 && k < row; ++k) item = NextVisible(item);
  if (item == -1) return -1;
  const TreeItem& it = fItems[size_t(item)];
  if (!(fOptions & kTreeNoExpanders) && GetExpanderBox(item).HitTest(point)) {
    if (it.firstChild == -1 && !(it.flags & kItemExpandable)) return -1;
    if (outPart) *outPart = kTreeHitExpander;
    return item;
  }
  if (fEditor && item == fEditedItem && fEditor->GetBounds().HitTest(point)) {
    if (outPart) *outPart = fEditedColumn == 1 ? kTreeHitValue : kTreeHitLabel;
    return item;
  }
  if (GetLabelBox(item).HitTest(point)) {
    if (outPart) *outPart = kTreeHitLabel;
    return item;
  }
  const TreeItem& after = fItems[size_t(item)];
  const sLONG icon = (after.flags & kItemExpanded) ? after.expandedIcon : after.collapsedIcon;
  if ((fOptions & kTreeIcons) && icon > 0) {
    if (GetIconBox(item).HitTest(point)) {
      if (outPart) *outPart = kTreeHitRowIcon;
      return item;
    }
  }
  if ((fOptions & kTreeTwoColumns) && !(after.flags & kItemLabelOnly)) {
    const GReal left = fSplitter.GetRight() + 2;
    if (point.GetX() >= left && point.GetX() < content.GetRight() - 2) {
      if (outPart) *outPart = kTreeHitValue;
      return item;
    }
  }
  return -1;
}

void ATreeView_Mac::GetColumnEdges(GReal* labelLeft, GReal* splitterLeft, GReal* valueLeft, GReal* valueRight) const {
  const VRect content = ContentRect();
  *labelLeft = content.GetLeft() + 3;
  if (fOptions & kTreeTwoColumns) {
    *splitterLeft = fSplitter.GetLeft();
    *valueLeft = fSplitter.GetRight() + 2;
    *valueRight = content.GetRight() - 2;
  } else {
    *splitterLeft = *valueLeft = *valueRight = content.GetLeft() - 2;
  }
}

void ATreeView_Mac::PlaceSplitter() {
  GReal x = fBounds.GetLeft() + fBounds.GetWidth() * fSplitRatio;
  if (x - fBounds.GetLeft() < kTreeSplitterMinLeft) x = fBounds.GetLeft() + kTreeSplitterMinLeft;
  if (fBounds.GetWidth() < 6) x = fBounds.GetRight() - 6;
  x = std::max(x, fBounds.GetLeft());
  fSplitter = VRect(x, fBounds.GetTop(), kTreeSplitterWidth, fBounds.GetHeight());
}

void ATreeView_Mac::SetTreeBounds(const VRect& bounds) {
  EndItemEdit(false);
  fBounds = bounds;
  PlaceSplitter();
  UpdateScrollBar();
}

void ATreeView_Mac::SetSplitRatio(GReal ratio) {
  fSplitRatio = ratio;
  PlaceSplitter();
  WatchRowDescription row;
  Request(kTreeSplitterMoved, -1, row);
}

// A press whose release was lost, or whose bar is hidden, must not keep the rows' clicks: it ends
// where the pointer was last seen on it, so that the thumb stays.
void ATreeView_Mac::EndScrollPress(nexa::VMouseEvent* native) {
  if (!fScrollHeld) return;
  fScrollHeld = false;
  fScrollBar->DoMouseUp(fScrollPoint, native);
}

void ATreeView_Mac::SuspendRedraw(bool resume) {
  if (!resume) {
    if (fRedrawSuspension++ == 0) {
      EndScrollPress(nullptr);
      fScrollShown = false;
    }
    return;
  }
  if (fRedrawSuspension > 0 && --fRedrawSuspension == 0) UpdateScrollBar();
}

bool ATreeView_Mac::HandleKey(sLONG key, nexa::UniChar character, bool shortcut, uLONG ticks) {
  return KeyWithEditor(key, character, shortcut, ticks, nullptr);
}

bool ATreeView_Mac::EditorKey(sLONG key, nexa::UniChar character, nexa::VKeyEvent* native) {
  nexa::VKeyEvent* event = native;
  if (event) event->Retain(); else event = NewEditorKey(key, character);
  fEditor->DoKeyDown(event);
  event->Release();
  return true;
}

bool ATreeView_Mac::KeyWithEditor(sLONG key, nexa::UniChar character, bool shortcut, uLONG ticks,
                                  nexa::VKeyEvent* native) {
  const sLONG selected = GetRelatedItem(-1, 0);
  switch (key) {
    case kRowKeyReturn:
    case kRowKeyEnter:
      if (fEditor) {
        EndItemEdit(false);
        return true;
      }
      if (selected == -1 || !(fOptions & kTreeEditable)) return false;
      RevealItem(selected);
      BeginItemEdit(selected);
      return true;
    case kRowKeyEscape:
      if (!fEditor) return false;
      EndItemEdit(true);
      return true;
    case kRowKeyPageUp:
    case kRowKeyPageDown:
    case kRowKeyEnd:
    case kRowKeyHome:
      EndItemEdit(false);
      break;
    case kRowKeyTab:
      // The focus moves on: what was typed is kept.
      EndItemEdit(false);
      return false;
    default:
      if (fEditor) return EditorKey(key, character, native);
      break;
  }
  switch (key) {
    case kRowKeyPageUp:
    case kRowKeyPageDown:
      ScrollByRows(key == kRowKeyPageUp ? -RowsPerPage() : RowsPerPage());
      return true;
    case kRowKeyHome:
      SetTopRow(0);
      return true;
    case kRowKeyEnd: {
      sLONG last = -1;
      for (sLONG at = NextVisible(-1); at != -1; at = NextVisible(at)) last = at;
      RevealItem(last);
      return true;
    }
    case kRowKeyBackspace:
    case kRowKeyDelete: {
      if (!(fOptions & kTreeDeleteKeys)) return false;
      for (sLONG at = GetRelatedItem(-1, 0); at != -1; at = GetRelatedItem(-1, 0)) RemoveItem(at);
      return true;
    }
    case kRowKeyLeft:
    case kRowKeyRight: {
      if (selected == -1) return true;
      const TreeItem& it = fItems[size_t(selected)];
      if (shortcut) {
        if (key == kRowKeyLeft) Collapse(selected);
        else if (it.firstChild != -1 || (it.flags & kItemExpandable)) Expand(selected);
      } else if ((fOptions & kTreeTwoColumns) && !(it.flags & kItemLabelOnly)) {
        SelectItem(selected, true, (it.flags & kItemValueSelected) == 0);
      }
      return true;
    }
    case kRowKeyUp:
    case kRowKeyDown: {
      const bool value = selected != -1 && (fItems[size_t(selected)].flags & kItemValueSelected);
      sLONG target = -1;
      if (key == kRowKeyDown) {
        target = NextVisible(selected);
      } else {
        for (sLONG at = NextVisible(-1); at != -1 && at != selected; at = NextVisible(at)) target = at;
        if (selected == -1) target = -1;
        if (selected == -1)
          for (sLONG at = NextVisible(-1); at != -1; at = NextVisible(at)) target = at;
      }
      if (target != -1) {
        SelectItem(target, true, value);
        RevealItem(target);
      }
      return true;
    }
    default:
      break;
  }
  if (character == 0) return false;
  // Type-ahead: keys close together add up; after a pause the text starts again.
  if (fTypedAny && ticks - fTypedTicks <= kTreeTypeAheadTicks) {
    fTyped.push_back(char16_t(character));
  } else {
    fTyped.assign(1, char16_t(character));
  }
  fTypedAny = true;
  fTypedTicks = ticks;
  const VString typed{std::u16string_view(fTyped)};
  sLONG found = -1;
  VString foundLabel;
  for (size_t i = 0; i < fItems.size(); ++i) {
    if (fItems[i].parent == -2) continue;
    VString label, value;
    Texts(sLONG(i), label, value);
    if (label.EqualToString(typed, false)) {
      found = sLONG(i);
      break;
    }
    if (label.CompareToString(typed, true) == nexa::CR_BIGGER &&
        (found == -1 || foundLabel.CompareToString(label, true) != nexa::CR_SMALLER)) {
      found = sLONG(i);
      foundLabel = label;
    }
  }
  if (found != -1) {
    DeselectAll();
    SelectItem(found, false, false);
    RevealItem(found);
  }
  return false;
}

void ATreeView_Mac::Draw(nexa::VGraphicContext& context) {
  context.SaveContext();
  context.SetFillColor(nexa::VColor(nexa::VColor::COLOR_WHITE));
  context.FillRect(fBounds);
  const VRect content = ContentRect();
  context.SaveClip();
  context.ClipRect(content);
  for (sLONG at = NextVisible(-1); at != -1; at = NextVisible(at)) {
    const GReal top = GetRowTop(at);
    if (top >= content.GetBottom()) break;
    if (top + fRowHeight <= content.GetTop()) continue;
    DrawRow(context, at, top);
  }
  context.RestoreClip();
  if (fOptions & kTreeTwoColumns) {
    context.SetLineColor(nexa::VColor(nexa::VColor::COLOR_LIGHT_GREY));
    context.SetLineWidth(1);
    context.DrawLine(fSplitter.GetLeft() + 1, fBounds.GetBottom(), fSplitter.GetLeft() + 1, fBounds.GetTop());
  }
  if (fScrollShown) {
    // The bar draws in its own coordinates.
    SyncScrollBar();
    const VRect place = fScrollBar->GetBounds();
    context.SaveContext();
    nexa::VAffineTransform move;
    move.Translate(place.GetX(), place.GetY());
    context.ConcatTransform(move);
    fScrollBar->DoDraw(&context, VRect(0, 0, place.GetWidth(), place.GetHeight()));
    context.RestoreContext();
  }
  context.RestoreContext();
  if (fEditor) {
    // The editor draws in its own coordinates, clipped to the content.
    const VRect box = fEditor->GetBounds();
    context.SaveContext();
    context.ClipRect(content);
    nexa::VAffineTransform move;
    move.Translate(box.GetX(), box.GetY());
    context.ConcatTransform(move);
    const VRect local(0, 0, box.GetWidth(), box.GetHeight());
    context.ClipRect(local);
    context.SetFillColor(nexa::VColor(nexa::VColor::COLOR_WHITE));
    context.FillRect(local);
    fEditor->DoDraw(&context, local);
    context.SetLineColor(nexa::VColor(nexa::VColor::COLOR_DARK_GREY));
    context.FrameRect(local);
    context.RestoreContext();
  }
}

void ATreeView_Mac::DrawRow(nexa::VGraphicContext& context, sLONG item, GReal top) {
  VString label, value;
  Texts(item, label, value);
  const TreeItem& it = fItems[size_t(item)];
  const bool selected = (it.flags & kItemSelected) != 0;
  const bool valueSelected = selected && (it.flags & kItemValueSelected) && !(it.flags & kItemLabelOnly);
  const nexa::VColor highlight(nexa::VColor::COLOR_HIGHLIGHT);
  const VRect labelBox = GetLabelBox(item);
  const bool editingLabel = fEditor && fEditedItem == item && fEditedColumn == 0;
  const bool editingValue = fEditor && fEditedItem == item && fEditedColumn == 1;
  if (fFont) context.SetFont(fFont);
  if (selected && !valueSelected && !editingLabel) {
    context.SetFillColor(highlight);
    context.FillRect(labelBox);
    context.SetFillColor(nexa::VColor(nexa::VColor::COLOR_WHITE));
  }
  context.SetTextColor(nexa::VColor(nexa::VColor::COLOR_BLACK));
  if (!label.IsEmpty() && !editingLabel)
    context.DrawTextBox(TreeShownText(label), nexa::AL_LEFT, nexa::AL_CENTER, labelBox);
  context.SetTextColor(nexa::VColor(nexa::VColor::COLOR_DARK_GREY));
  if (!(fOptions & kTreeNoExpanders) && (it.firstChild != -1 || (it.flags & kItemExpandable))) {
    const VRect box = GetExpanderBox(item);
    nexa::VPolygon triangle;
    if (it.flags & kItemExpanded) {
      triangle.AddPoint(box.GetLeft() + 4, top + 6);
      triangle.AddPoint(box.GetRight() - 4, top + 6);
      triangle.AddPoint(box.GetLeft() + 8, top + 11);
    } else {
      triangle.AddPoint(box.GetLeft() + 6, top + 4);
      triangle.AddPoint(box.GetLeft() + 11, top + 8);
      triangle.AddPoint(box.GetLeft() + 6, top + 12);
    }
    context.SetFillColor(nexa::VColor(nexa::VColor::COLOR_DARK_GREY));
    context.FillPolygon(triangle);
  }
  const sLONG icon = (it.flags & kItemExpanded) ? it.expandedIcon : it.collapsedIcon;
  if ((fOptions & kTreeIcons) && icon > 0) {
    const nexa::VPicture& picture = GetIconPicture(icon);
    if (!picture.IsEmpty()) context.DrawPicture(picture, GetIconBox(item));
  }
  if ((fOptions & kTreeTwoColumns) && !(it.flags & kItemLabelOnly) && !editingValue) {
    const VRect box = GetValueBox(item);
    if (valueSelected) {
      context.SetFillColor(highlight);
      context.FillRect(box);
    }
    context.SetTextColor(nexa::VColor(nexa::VColor::COLOR_BLACK));
    if (!value.IsEmpty()) context.DrawTextBox(TreeShownText(value), nexa::AL_LEFT, nexa::AL_CENTER, box);
  }
}

namespace {

uint8_t ListViewTreeAnswer(ATreeView_Mac* tree, sLONG request, TreeRequestRecord* record) {
  return ListViewTreeRequest(static_cast<VFormObject_listView*>(tree->GetOwner()), request, record);
}

IListViewTree* NewListViewTree(VFormObject_listView* owner, const VRect& bounds, GReal splitRatio, uint8_t options) {
  return new ATreeView_Mac(bounds, splitRatio, options, &ListViewTreeAnswer, owner);
}

}  // namespace

void InstallDebuggerTreeView() { SetListViewTreeFactory(&NewListViewTree); }

ATreeView_Mac* NewTreeView(const VRect& bounds, GReal splitRatio, uint8_t options, TreeRequestCallback callback,
                           void* owner) {
  return new ATreeView_Mac(bounds, splitRatio, options, callback, owner);
}
void DeleteTreeView(ATreeView_Mac* tree) { delete tree; }
sLONG AddItem(ATreeView_Mac* tree, sLONG parent, sLONG after, const WatchRowDescription& row) {
  return tree ? tree->AddItem(parent, after, row) : -1;
}
void RemoveItem(ATreeView_Mac* tree, sLONG item) {
  if (tree) tree->RemoveItem(item);
}
void RemoveChildren(ATreeView_Mac* tree, sLONG item) {
  if (tree) tree->RemoveChildren(item);
}
bool GetItemInfo(ATreeView_Mac* tree, sLONG item, WatchRowDescription& out) {
  return tree && tree->GetItemInfo(item, out);
}
void SetItemInfo(ATreeView_Mac* tree, sLONG item, const WatchRowDescription& row) {
  if (tree) tree->SetItemInfo(item, row);
}
sLONG GetRelatedItem(ATreeView_Mac* tree, sLONG start, sLONG relation) {
  return tree ? tree->GetRelatedItem(start, relation) : -1;
}
void SetItemExpansion(ATreeView_Mac* tree, sLONG item, sLONG mode) {
  if (tree) tree->SetItemExpansion(item, mode);
}
sLONG HitTestItem(ATreeView_Mac* tree, const nexa::VPoint& point, sLONG* outPart) {
  if (!tree) {
    if (outPart) *outPart = kTreeHitNothing;
    return -1;
  }
  return tree->HitTestItem(point, outPart);
}
bool HandleKey(ATreeView_Mac* tree, sLONG key, nexa::UniChar character, bool shortcut, uLONG ticks) {
  return tree && tree->HandleKey(key, character, shortcut, ticks);
}
void DrawTreeView(ATreeView_Mac* tree, nexa::VGraphicContext& context) {
  if (tree) tree->Draw(context);
}
void SetTreeBounds(ATreeView_Mac* tree, const VRect& bounds) {
  if (tree) tree->SetTreeBounds(bounds);
}
void SetSplitRatio(ATreeView_Mac* tree, GReal ratio) {
  if (tree) tree->SetSplitRatio(ratio);
}
