#include "lists/view/VTreeView.h"

#include <algorithm>
#include <cmath>

#include "design/specs/VLayoutObjectFontSpec.h"
#include "forms/VFormContext.h"
#include "design/specs/VEntryAttributes.h"
#include "forms/records/VFormRecords.h"
#include "forms/themes/VQzColor.h"
#include "language/values/VDataSource.h"
#include "lists/VTreeCommands.h"
#include "lists/VTreeIcons.h"
#include "lists/VTreeWalks.h"
#include "lists/view/VFormObject_listView.h"
#include "forms/objects/FormObjectDragging.h"
#include "forms/objects/VDuplicateFromObjectParam.h"
#include "forms/saisierec.h"
#include "legacy/compat/VDragDropSettings.h"
#include "platform/fenestra/VEvent.h"
#include "platform/fenestra/VMenu.h"
#include "platform/fenestra/VScrap.h"
#include "platform/fenestra/VSystemDragAndDrop.h"
#include "platform/fenestra/VToolTipsManager.h"
#include "platform/fenestra/VWindow.h"
#include "platform/pictor/VAffineTransform.h"
#include "platform/pictor/VGraphicContext.h"

using namespace nexa;

namespace {

constexpr GReal kScrollBarWidth = 15;

}  // namespace

// --- VTreeView ---------------------------------------------------------------------------------

VTreeView::VTreeView(VFormObject_Tree* object, VQzDatabase* database, bool, bool verticalBar)
    : fObject(object), fArea(std::make_unique<VTreeViewArea>(this, database)), fVerticalBar(verticalBar) {}

VTreeView::~VTreeView() = default;

void VTreeView::SetReady(bool ready) {
  fReady = ready;
  if (ready && fScrollPending) {
    fScrollPending = false;
    Scroll(fPendingKind, fPendingH, fPendingV);
  }
}

void VTreeView::Scroll(sLONG kind, GReal horizontal, GReal vertical) {
  if (!fReady) {
    fScrollPending = true;
    fPendingKind = kind, fPendingH = horizontal, fPendingV = vertical;
    return;
  }
  const GReal unitV = kind == 3 ? GetContentBounds().GetHeight() : fArea->GetRowHeight();
  const GReal unitH = kind == 3 ? GetContentBounds().GetWidth() : 16;
  fArea->SetVirtualPosition(fArea->GetVirtualX() + horizontal * unitH, fArea->GetVirtualY() + vertical * unitV);
}

bool VTreeView::HasVerticalBar() const {
  const GReal height = fBounds.GetHeight() - (HasHorizontalBar() ? kScrollBarWidth : 0);
  return fVerticalBar && fArea->GetVirtualHeight() > height;
}

sLONG VTreeView::GetHorizontalBarMode() const {
  return fObject ? fObject->GetOptions().horizontalScrollBar : fHorizontalSetting;
}

void VTreeView::SetHorizontalBarMode(sLONG mode) {
  if (fObject)
    fObject->GetOptions().horizontalScrollBar = mode;
  else
    fHorizontalSetting = mode;
  fHorizontalMode = mode;
  fArea->UpdateLayout();
}

bool VTreeView::HasHorizontalBar() const {
  const sLONG mode = GetHorizontalBarMode();
  if (mode == 1) return true;
  if (mode != 2) return false;
  const GReal width = fBounds.GetWidth() - (fVerticalBar && fArea->GetVirtualHeight() > fBounds.GetHeight() ? kScrollBarWidth : 0);
  return fArea->GetVirtualWidth() > width + 0.5;
}

VRect VTreeView::GetContentBounds(bool withoutHorizontalBar) const {
  VRect content = fBounds;
  if (HasVerticalBar()) content.SetWidth(std::max<GReal>(0, content.GetWidth() - kScrollBarWidth));
  if (withoutHorizontalBar && HasHorizontalBar())
    content.SetHeight(std::max<GReal>(0, content.GetHeight() - kScrollBarWidth));
  return content;
}

void VTreeView::SetBounds(const VRect& bounds) {
  const bool resized = std::fabs(bounds.GetWidth() - fBounds.GetWidth()) > 1e-6 ||
                       std::fabs(bounds.GetHeight() - fBounds.GetHeight()) > 1e-6;
  fBounds = bounds;
  if (resized) fArea->MarkGeometryStale();
}

void VTreeView::Draw(nexa::VGraphicContext* context, bool) {
  if (!context) return;
  if (fScrollPending && fReady) SetReady(true);
  fArea->ComputeRowHeight(context);
  if (const sLONG mode = GetHorizontalBarMode(); mode != fHorizontalMode) {
    // Set by a command since the last layout: the width of the texts is measured again.
    fHorizontalMode = mode;
    fArea->UpdateLayout();
  }
  if (!fTransparent) {
    context->SetFillColor(fArea->GetBackgroundColor());
    context->FillRect(fBounds);
  }
  const VRect content = GetContentBounds();
  context->SaveClip();
  context->ClipRect(content);
  // The area draws in its virtual coordinates.
  nexa::VAffineTransform saved;
  context->GetTransform(saved);
  nexa::VAffineTransform shifted = saved;
  shifted.Translate(content.GetLeft() - fArea->GetVirtualX(), content.GetTop() - fArea->GetVirtualY());
  context->SetTransform(shifted);
  fArea->DrawRows(context);
  context->SetTransform(saved);
  if (const GReal boundary = fArea->GetColumnBoundary(); boundary > 0) {
    const GReal x = std::trunc(content.GetLeft() + boundary) + 0.5;
    context->SetLineColor(nexa::VColor(200, 200, 200));
    context->DrawLine(x, content.GetTop(), x, content.GetBottom());
  }
  context->RestoreClip();
  if (HasVerticalBar()) {
    // A track and a thumb in proportion to the part shown.
    VRect track(content.GetRight(), fBounds.GetTop(), kScrollBarWidth, fBounds.GetHeight());
    context->SetFillColor(nexa::VColor(236, 236, 236));
    context->FillRect(track);
    const GReal total = std::max<GReal>(1, fArea->GetVirtualHeight());
    const GReal thumbHeight = std::max<GReal>(12, track.GetHeight() * content.GetHeight() / total);
    const GReal thumbTop = track.GetTop() + (track.GetHeight() - thumbHeight) * fArea->GetVirtualY() /
                                                std::max<GReal>(1, total - content.GetHeight());
    context->SetFillColor(nexa::VColor(160, 160, 160));
    context->FillRect(VRect(track.GetLeft() + 3, thumbTop, kScrollBarWidth - 6, thumbHeight));
  }
  if (HasHorizontalBar()) {
    VRect track(fBounds.GetLeft(), content.GetBottom(), content.GetWidth(), kScrollBarWidth);
    context->SetFillColor(nexa::VColor(236, 236, 236));
    context->FillRect(track);
    const GReal total = std::max<GReal>(content.GetWidth(), fArea->GetVirtualWidth());
    const GReal thumbWidth = std::max<GReal>(12, track.GetWidth() * content.GetWidth() / std::max<GReal>(1, total));
    const GReal thumbLeft = track.GetLeft() + (track.GetWidth() - thumbWidth) * fArea->GetVirtualX() /
                                                  std::max<GReal>(1, total - content.GetWidth());
    context->SetFillColor(nexa::VColor(160, 160, 160));
    context->FillRect(VRect(thumbLeft, track.GetTop() + 3, thumbWidth, kScrollBarWidth - 6));
  }
}

void VTreeView::MouseDown(const VFormMouseEvent& event) {
  const VRect content = GetContentBounds();
  const VPoint point(event.where.h, event.where.v);
  if (!content.HitTest(point)) {
    // A click on a track pages towards it.
    if (HasVerticalBar() && point.GetX() >= content.GetRight()) {
      const GReal middle = fBounds.GetTop() + fBounds.GetHeight() / 2;
      Scroll(3, 0, point.GetY() < middle ? -1 : 1);
    } else if (HasHorizontalBar() && point.GetY() >= content.GetBottom()) {
      const GReal thumbMiddle = fBounds.GetLeft() + content.GetWidth() * (fArea->GetVirtualX() + content.GetWidth() / 2) /
                                                        std::max<GReal>(1, fArea->GetVirtualWidth());
      Scroll(3, point.GetX() < thumbMiddle ? -1 : 1, 0);
    } else {
      return;
    }
    if (fObject) fObject->Invalidate(false, false);
    return;
  }
  const VPoint inArea(point.GetX() - content.GetLeft() + fArea->GetVirtualX(),
                      point.GetY() - content.GetTop() + fArea->GetVirtualY());
  const bool command = event.native && event.native->IsControlKeyDown();
  nexa::VToolTipsManager::CloseTip();
  fPressEvent = &event;
  fPressReleased = false;
  fArea->DoMouseDown(inArea, event.clickCount, event.shiftKey, command, event.rightButton);
  fPressEvent = nullptr;
}

bool VTreeView::WindowToArea(const VPoint& window, VPoint& outArea) const {
  const VRect content = GetContentBounds();
  outArea = VPoint(window.GetX() - content.GetLeft() + fArea->GetVirtualX(),
                   window.GetY() - content.GetTop() + fArea->GetVirtualY());
  return content.HitTest(window);
}

void VTreeView::MouseMoved(const VFormPoint& point) {
  VPoint inArea;
  if (!WindowToArea(VPoint(point.h, point.v), inArea)) {
    fArea->ClearHover();
    return;
  }
  fArea->DoMouseMoved(inArea);
  VRect tipRect;
  VString tip;
  if (!fObject || !fArea->GetTooltip(inArea, tipRect, tip)) return;
  saisierec* controller = fObject->GetInputController();
  nexa::VWindow window =
      nexa::VWindow::FindByNativeWindow(nexa::WindowID(controller ? controller->GetNativeWindow() : 0));
  if (window.IsNull()) return;
  if (nexa::VToolTipsManager::IsTipShown() && nexa::VToolTipsManager::GetTipText() == tip) return;
  // The row's text in the window: the view's origin moved back.
  const VRect content = GetContentBounds();
  tipRect.Offset(content.GetLeft() - fArea->GetVirtualX(), content.GetTop() - fArea->GetVirtualY());
  tipRect.Intersect(content);
  nexa::VToolTipsManager::CreateTip(window, tip, tipRect, true, 0, 0);
}

bool VTreeView::StartItemDrag(VTreeItem* item) {
  const VFormMouseEvent* press = fPressEvent;
  if (!fObject && fOwner) {
    // The owner runs drags of its own: it only hears that the press became one.
    nexa::VRefPtr<nexa::VMouseEvent> release;
    if (!press || !press->native || press->rightButton) return false;
    if (!DetectDrag(press->native, &release)) {
      fPressReleased = release != nullptr;
      return false;
    }
    fOwner->TreeViewDragStarted(*press);
    fPressReleased = true;
    return true;
  }
  VDragDropSettings* settings = fObject ? fObject->GetDragDropSettings() : nullptr;
  if (!settings || !settings->draggable || !press || !press->native || press->rightButton) return false;
  nexa::VRefPtr<nexa::VMouseEvent> release;
  if (!DetectDrag(press->native, &release)) {
    // A click after all: the wait took its release, so the press ends with this MouseDown
    // (else the object would keep the mouse and take the form's next clicks).
    fPressReleased = release != nullptr;
    return false;
  }
  if (!fArea->GetSelection().IsSelected(item)) {
    fArea->GetSelection().Clear();
    fArea->GetSelection().Select(item, true);
    fArea->MarkGeometryStale();
    fArea->SendFormEvent(31);
    fObject->Invalidate(false, false);
  }
  auto drag = nexa::VRefPtr<nexa::VSystemDragAndDrop>::Adopt(new nexa::VSystemDragAndDrop(0));
  drag->GetScrap()->Clear();
  nexa::sLONG allowed = nexa::kDragEffectMove;
  if (fObject->BeginDragEvent(drag->GetScrap(), &allowed) != 0) return true;
  // The dragged item's row goes with the object, so that a drop finds both.
  PutObjectDragData(drag->GetScrap(), *fObject);
  PutTreeDragRow(drag->GetScrap(), fArea->GetRowOfItem(item));
  fObject->StopTracking();
  RunFormObjectDrag(drag.Get(), press->native, release.Get(), allowed);
  // The drag ended with the release: the press is over too.
  fPressReleased = true;
  return true;
}

bool VTreeView::ScrollWheel(const VFormWheelEvent& event) {
  if (event.deltaX != 0 && HasHorizontalBar()) {
    Scroll(1, event.deltaX * 3, 0);
    if (fObject) fObject->Invalidate(false, false);
    return true;
  }
  if (event.deltaY == 0) return false;
  Scroll(1, 0, event.deltaY * 3);
  if (fObject) fObject->Invalidate(false, false);
  return true;
}

bool VTreeView::KeyDown(const VFormKeyEvent& event) {
  return fArea->DoKeyDown(event.keyCode, event.character, event.shiftKey);
}

void VTreeView::SwitchFocus(bool focused) {
  VHostedFrame::SwitchFocus(focused);
  if (!focused) {
    // The first click after coming back never edits.
    fArea->fLastClickTime = 0;
    fArea->EndEditing(false);
  }
  fArea->MarkGeometryStale();
}

// --- VFormObject_Tree --------------------------------------------------------------------------

VFormObject_Tree::VFormObject_Tree(VFormContext* context, VObjectRecord* record, sLONG page, VDataSource* source)
    : VFormFrame_Base(context, record, page, source) {
  VQzDatabase* database = context ? context->GetDatabase() : nullptr;
  SetFrame(new VTreeView(this, database, false, true));
  VRect bounds;
  GetWindowBounds(bounds);
  GetTreeView()->SetBounds(bounds);
}

VFormObject_Tree::~VFormObject_Tree() {
  // The view goes while the object is whole: unlinking from the list still reaches it.
  VHostedFrame* frame = GetFrame();
  SetFrame(nullptr);
  delete frame;
}

void VFormObject_Tree::ApplyAppearance(nexa::VGraphicContext* context) {
  VTreeViewArea* area = GetArea();
  if (!area) return;
  if (VLayoutObjectFontSpec* font = GetFontSpec())
    area->SetFont(GetLegacyFontNumber(font->fontName), font->style, font->size);
  // The automatic colours are the list's own: black text on white.
  VQzColor fore, back;
  GetColors(fore, back);
  const nexa::VColor text = fore.GetPaletteIndex() < 0 ? nexa::VColor(0, 0, 0)
                                                       : nexa::VColor(fore.GetRed(), fore.GetGreen(), fore.GetBlue());
  const nexa::VColor background = back.GetPaletteIndex() < 0
                                      ? nexa::VColor(255, 255, 255)
                                      : nexa::VColor(back.GetRed(), back.GetGreen(), back.GetBlue());
  area->SetColors(background, text);
  GetTreeView()->SetTransparent(IsTransparent());
  if (context) area->ComputeRowHeight(context);
}

void VFormObject_Tree::LinkToVariableList() {
  VTreeViewArea* area = GetArea();
  VDataSource* source = GetDataSource();
  if (!area || !source) return;
  sLONG number = 0;
  source->GetLong(&number);
  if (number == fLinkedNumber && area->GetList()) return;
  fLinkedNumber = number;
  VTree* list = GetTreeCommands()->FindList(number);
  if (!list) return;
  // Another list: the text typed into the one shown goes into its item first.
  if (area->GetList() != list && area->IsEditing()) area->EndEditing(false);
  area->SetList(list);
  ApplyDefinitionFlags(list);
  area->ApplyPendingSelection(list);
  if (fFirstLink) {
    // Shown first: the item on row 1 is selected, without an event.
    fFirstLink = false;
    if (area->CountSelectedItems() == 0) {
      VTreeItem* first = area->RetainItemAtRow(1);
      area->SelectItem(first, false);
      if (first) first->Release();
    }
  }
  MarkChanged();
}

bool VFormObject_Tree::Update(bool force) {
  LinkToVariableList();
  VTreeView* view = GetTreeView();
  if (!view) return false;
  const bool changed = fChangeCounter > 0 || force;
  fChangeCounter = 0;
  if (changed) {
    view->GetArea().MarkGeometryStale();
    Invalidate(false, false);
  }
  view->SetReady(true);
  view->GetArea().UpdateLayout();
  SyncScrollPosition();
  return changed;
}

void VFormObject_Tree::SyncScrollPosition() {
  VTreeViewArea* area = GetArea();
  if (!area) return;
  sLONG& asked = GetOptions().scrollPosition;
  if (asked != fScrollApplied && asked >= 1) {
    area->ScrollToRow(asked, true);
    Invalidate(false, false);
  }
  asked = fScrollApplied = area->GetScrollPosition();
}

void VFormObject_Tree::Draw(nexa::VGraphicContext* context, sLONG mode) {
  // Font and colours as the language last set them.
  ApplyAppearance(context);
  LinkToVariableList();
  VFormFrame_Base::Draw(context, mode);
}

void VFormObject_Tree::Attach(sLONG) {
  // Idle time opens the editor a slow second click asked for.
  fWantsIdle = true;
  LinkToVariableList();
}

void VFormObject_Tree::BindList(sLONG reference, bool write) {
  if (write) SetLongValue(reference);
  VTreeViewArea* area = GetArea();
  VTree* list = GetTreeCommands()->FindList(reference);
  fLinkedNumber = reference;
  if (!area || !list || area->GetList() == list) return;
  if (area->IsEditing()) area->EndEditing(false);
  area->SetList(list);
  ApplyDefinitionFlags(list);
  area->ApplyPendingSelection(list);
  MarkChanged();
  Invalidate(false, false);
}

void VFormObject_Tree::ApplyDefinitionFlags(VTree* list) {
  VTreeViewArea* area = GetArea();
  VActiveObjectRecord* record = GetActiveRecord();
  if (!area || !list || !record) return;
  // What the list's own properties say wins: the definition only fills in what they leave open.
  if (!list->IsMultipleSelectionDefined()) area->GetSelection().SetMultiple(record->listOption != 0);
  // The stored definition drops entry attributes left at their defaults, which are enterable.
  const bool enterable = !record->entryAttributes || record->entryAttributes->enterable != 0;
  if (!list->IsEditableByUserDefined()) list->SetEditableByUser(enterable);
}

void VFormObject_Tree::LoadChoiceList(sLONG choiceList) {
  VQzDatabase* database = GetContextDatabase();
  const sLONG reference = choiceList == 0 || choiceList == -1 || !database
                              ? 0
                              : GetTreeCommands()->LoadChoiceListById(choiceList, database);
  BindList(reference, true);
}

bool VFormObject_Tree::GetText(VString& outText, bool) const {
  VTreeViewArea* area = GetArea();
  if (!area || !area->IsEditing()) {
    outText.Clear();
    return false;
  }
  outText = area->GetEditText();
  return true;
}

void VFormObject_Tree::SetText(const VString& text, bool, bool) {
  if (VTreeViewArea* area = GetArea()) area->SetEditText(text);
}

void VFormObject_Tree::SetChoiceListRef(sLONG choiceList, sLONG) { LoadChoiceList(choiceList); }

sLONG VFormObject_Tree::GetChoiceListId(sLONG) const {
  VTree* list = fLinkedNumber != 0 ? GetTreeCommands()->FindList(fLinkedNumber) : nullptr;
  return list ? list->GetCustomLong() : -1;
}

void VFormObject_Tree::SetChoiceListName(sLONG reference, sLONG) { BindList(reference, true); }

void VFormObject_Tree::GetFocusMoveKeys(std::set<sLONG>& outKeys) const {
  outKeys = {9};
  if (!GetArea() || GetArea()->GetEnterKeyMode() != 2) outKeys.insert(kTreeKeyReturn);
}

bool VFormObject_Tree::CanLoseFocus(bool) {
  if (VTreeViewArea* area = GetArea()) area->EndEditing(false);
  return true;
}

bool VFormObject_Tree::LostFocus(bool raiseEvent) {
  if (VTreeViewArea* area = GetArea()) area->EndEditing(false);
  return VFormFrame_Base::LostFocus(raiseEvent);
}

void VFormObject_Tree::DoWindowActivated(bool active, bool focused) {
  if (!active && GetArea()) GetArea()->EndEditing(false);
  VFormFrame_Base::DoWindowActivated(active, focused);
}

void VFormObject_Tree::Loaded(sLONG mode) {
  VFormFrame_Base::Loaded(mode);
  // A choice list named by the definition is shown as a new list.
  const sLONG choiceList = VFormObject_Control::GetChoiceListId(0);
  if (choiceList != 0 && choiceList != -1) LoadChoiceList(choiceList);
}

VFormObject* VFormObject_Tree::Duplicate(VDuplicateFromObjectParam& parameters) {
  VDataSource* source = parameters.GetDataSource();
  VObjectRecord* record = DuplicateRecord(parameters);
  if (!record) return nullptr;
  auto* copy = new VFormObject_Tree(GetFormContext(), record, GetPage(), source);
  record->object = copy;
  copy->CopyFrameHostState(*this);
  if (!source) copy->ApplyJSONProperties(0);
  // The copy shows the same list as this one shows it: expanded items, selection, scroll.
  copy->fLinkedNumber = fLinkedNumber;
  copy->fFirstLink = false;
  copy->fChangeCounter = fChangeCounter;
  VTreeViewArea* area = GetArea();
  VTreeViewArea* copied = copy->GetArea();
  if (area && copied) {
    if (VTree* list = area->GetList()) copied->SetList(list);
    copied->CopyStateFrom(*area);
  }
  return copy;
}

bool VFormObject_Tree::KeepsKey(sLONG key) const {
  if (!GetArea() || !GetArea()->IsEditing()) return false;
  return key == 9 || key == kTreeKeyReturn || key == kTreeKeyEnter || key == 27;
}

sLONG VFormObject_Tree::GetListLine() const {
  VTreeViewArea* area = GetArea();
  VTreeItem* item = area ? area->RetainLastSelectedItem() : nullptr;
  if (!item) return 0;
  const sLONG row = area->GetRowOfItem(item);
  item->Release();
  return row;
}

void VFormObject_Tree::Idle() {
  if (VTreeViewArea* area = GetArea()) area->Idle();
}

void VFormObject_Tree::BoundsChanged(const VRect& before, const VRect& after) {
  VFormFrame_Base::BoundsChanged(before, after);
  VRect bounds;
  GetWindowBounds(bounds);
  if (GetTreeView()) GetTreeView()->SetBounds(bounds);
}

bool VFormObject_Tree::SelectAll() { return GetArea() && GetArea()->SelectAll(); }

void VFormObject_Tree::MouseLeave(const VFormPoint& point) {
  if (GetArea()) GetArea()->ClearHover();
  VFormFrame_Base::MouseLeave(point);
}

void VFormObject_Tree::TrackDragPosition(const VPoint& global) {
  VTreeView* view = GetTreeView();
  saisierec* controller = GetInputController();
  nexa::VWindow window =
      nexa::VWindow::FindByNativeWindow(nexa::WindowID(controller ? controller->GetNativeWindow() : 0));
  if (!view || window.IsNull()) return;
  VPoint local = global, inArea;
  window.GlobalToLocal(local);
  const bool inside = view->WindowToArea(local, inArea);
  view->GetArea().TrackDragOver(inArea, inside);
}

void VFormObject_Tree::GetDropPosition(sLONG* outFirst, sLONG* outSecond) const {
  // The row is what a drop position answers; the second place (a list box's column) is none.
  if (outFirst) *outFirst = -1;
  if (outSecond) *outSecond = GetArea() ? GetArea()->GetDropRow() : -1;
}

void VFormObject_Tree::DoDragLeave(nexa::VScrap* drag) {
  if (GetArea()) GetArea()->TrackDragOver(VPoint(), false);
  VFormFrame_Base::DoDragLeave(drag);
}

bool VFormObject_Tree::GetDragText(VString& outText) const {
  VTreeViewArea* area = GetArea();
  auto item = VRefPtr<VTreeItem>::Adopt(area ? area->RetainLastSelectedItem() : nullptr);
  if (!item) return false;
  outText = item->GetDisplayText();
  return true;
}

void VFormObject_Tree::DoReceiveDrag(nexa::VScrap* drag, sLONG* ioAnswer) {
  if (VTreeViewArea* area = GetArea()) area->ReceiveDrag();
  VFormFrame_Base::DoReceiveDrag(drag, ioAnswer);
  if (VTreeViewArea* area = GetArea()) area->EndDrag();
}

bool VFormObject_Tree::Undo() { return GetArea() && GetArea()->Undo(); }
bool VFormObject_Tree::Redo() { return GetArea() && GetArea()->Redo(); }
bool VFormObject_Tree::Cut() { return GetArea() && GetArea()->Cut(); }
bool VFormObject_Tree::Copy() { return GetArea() && GetArea()->Copy(); }
bool VFormObject_Tree::Paste() { return GetArea() && GetArea()->Paste(); }
bool VFormObject_Tree::Clear() { return GetArea() && GetArea()->Clear(); }

void VFormObject_Tree::GetEditCommandStates(uint8_t* states, bool* outUseDefaults) {
  if (VTreeViewArea* area = GetArea()) area->GetEditCommandStatus(states);
  if (outUseDefaults) *outUseDefaults = GetArea() == nullptr;
}

// --- VTreeViewSelectionIterator ---------------------------------------------------------------

VTreeViewSelectionIterator::VTreeViewSelectionIterator(VFormContext* form, const VString& name, bool definitionName) {
  for (VFormObjectIterator i(form); form && i.GetCurrent() && !fSelection; i.Next()) {
    auto* tree = dynamic_cast<VFormObject_Tree*>(GetRecordFormObject(i.GetCurrent()));
    if (!tree || !tree->GetArea()) continue;
    const VString compared = definitionName ? tree->GetArea()->GetDefinitionName() : i.GetCurrent()->name;
    if (compared.EqualToString(name, true)) fSelection = &tree->GetArea()->GetSelection();
  }
  GoTo(1);
}

VTreeItem* VTreeViewSelectionIterator::GoTo(sLONG n) {
  fIndex = n;
  fItem = VRefPtr<VTreeItem>::Adopt(fSelection ? fSelection->RetainAt(n) : nullptr);
  return fItem.Get();
}

// --- drags -------------------------------------------------------------------------------------

namespace {

nexa::ScrapKind TreeRowKind() { return nexa::VScrapKindManager::Get()->GetCode(VString("com.qz.tree-row")); }

}  // namespace

void PutTreeDragRow(nexa::VScrap* scrap, sLONG row) {
  if (!scrap || row <= 0) return;
  const std::string text = std::to_string(row);
  scrap->PutData(TreeRowKind(), text.data(), text.size());
}

sLONG GetTreeDragRow(const nexa::VScrap* scrap) {
  std::vector<uint8_t> bytes;
  if (!scrap || !scrap->GetData(TreeRowKind(), bytes) || bytes.empty() || bytes.size() > 10) return -1;
  sLONG row = 0;
  for (uint8_t c : bytes) {
    if (c < '0' || c > '9') return -1;
    row = row * 10 + (c - '0');
  }
  return row > 0 ? row : -1;
}

// --- installation ------------------------------------------------------------------------------

namespace {

VFormContext::FormObjectFactory gPreviousFactory = nullptr;

nexa::VObject* CreateWithTreeObjects(VFormContext& context, VObjectRecord& record, sLONG page, bool measureOnly) {
  if (auto* active = dynamic_cast<VActiveObjectRecord*>(&record); active && active->controlKind == 23)
    return new VFormObject_Tree(&context, &record, page, nullptr);
  if (auto* active = dynamic_cast<VActiveObjectRecord*>(&record); active && active->controlKind == 36)
    return new VFormObject_listView(&context, &record, page);
  return gPreviousFactory ? gPreviousFactory(context, record, page, measureOnly) : nullptr;
}

}  // namespace

void InstallTreeViewServices() {
  if (VFormContext::GetFormObjectFactory() == &CreateWithTreeObjects) return;
  gPreviousFactory = VFormContext::GetFormObjectFactory();
  VFormContext::SetFormObjectFactory(&CreateWithTreeObjects);
  SetTreeFontNaming([](const VString& name) { return sLONG(GetLegacyFontNumber(name)); },
                    [](sLONG number) { return GetLegacyFontName(nexa::sWORD(number)); });
  InstallTreeIconMaker();
}
