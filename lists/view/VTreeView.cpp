#include "lists/view/VTreeView.h"

#include <algorithm>
#include <cmath>

#include "design/specs/VLayoutObjectFontSpec.h"
#include "forms/VFormContext.h"
#include "forms/records/VFormRecords.h"
#include "forms/themes/VQzColor.h"
#include "language/values/VDataSource.h"
#include "lists/VTreeCommands.h"
#include "lists/VTreeWalks.h"
#include "platform/fenestra/VEvent.h"
#include "platform/fenestra/VMenu.h"
#include "platform/pictor/VAffineTransform.h"
#include "platform/pictor/VGraphicContext.h"

using nexa::GReal;
using nexa::sLONG;
using nexa::VPoint;
using nexa::VRect;
using nexa::VRefPtr;
using nexa::VString;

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
  fArea->SetVirtualPosition(fArea->GetVirtualX() + horizontal * 16, fArea->GetVirtualY() + vertical * unitV);
}

bool VTreeView::HasVerticalBar() const {
  return fVerticalBar && fArea->GetVirtualHeight() > fBounds.GetHeight();
}

VRect VTreeView::GetContentBounds() const {
  VRect content = fBounds;
  if (HasVerticalBar()) content.SetWidth(std::max<GReal>(0, content.GetWidth() - kScrollBarWidth));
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
  if (!fTransparent) {
    context->SetFillColor(nexa::VColor(255, 255, 255));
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
}

void VTreeView::MouseDown(const VFormMouseEvent& event) {
  const VRect content = GetContentBounds();
  const VPoint point(event.where.h, event.where.v);
  if (!content.HitTest(point)) {
    if (HasVerticalBar() && point.GetX() >= content.GetRight()) {
      // A click on the track pages towards it.
      const GReal middle = fBounds.GetTop() + fBounds.GetHeight() / 2;
      Scroll(3, 0, point.GetY() < middle ? -1 : 1);
      if (fObject) fObject->Invalidate(false, false);
    }
    return;
  }
  const VPoint inArea(point.GetX() - content.GetLeft() + fArea->GetVirtualX(),
                      point.GetY() - content.GetTop() + fArea->GetVirtualY());
  const bool command = event.native && event.native->IsControlKeyDown();
  fArea->DoMouseDown(inArea, event.clickCount, event.shiftKey, command, event.rightButton);
}

bool VTreeView::ScrollWheel(const VFormWheelEvent& event) {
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
  if (context) area->ComputeRowHeight(context);
  fAppearanceDone = true;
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
  area->SetList(list);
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
  return changed;
}

void VFormObject_Tree::Draw(nexa::VGraphicContext* context, sLONG mode) {
  if (!fAppearanceDone) ApplyAppearance(context);
  LinkToVariableList();
  VFormFrame_Base::Draw(context, mode);
}

void VFormObject_Tree::Attach(sLONG) { LinkToVariableList(); }

void VFormObject_Tree::BoundsChanged(const VRect& before, const VRect& after) {
  VFormFrame_Base::BoundsChanged(before, after);
  VRect bounds;
  GetWindowBounds(bounds);
  if (GetTreeView()) GetTreeView()->SetBounds(bounds);
}

bool VFormObject_Tree::SelectAll() { return GetArea() && GetArea()->SelectAll(); }

bool VFormObject_Tree::Clear() {
  if (GetArea()) GetArea()->SendFormEvent(58);
  return true;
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

// --- menus from lists --------------------------------------------------------------------------

namespace {

nexa::VMenu* NewMenuFromTreeLevel(const VTree* list, const VString& prefix, nexa::IMenuDelegate* delegate,
                                  sLONG& counter, sLONG depthLimit, sLONG depth);

nexa::VMenuItem* NewMenuItemFromTreeItem(VTreeItem* item, const VString& prefix, nexa::IMenuDelegate* delegate,
                                         sLONG& counter, sLONG depthLimit, sLONG depth) {
  const VString text = item->GetDisplayText();
  if (item->HasChildren() && (depthLimit == -1 || depth < depthLimit)) {
    auto* entry = new nexa::VMenuItem(nexa::kMenuItemSubMenu, text);
    // Nesting is bounded by what a person can open; the lists a menu shows are shallow.
    if (nexa::VMenu* sub = NewMenuFromTreeLevel(item->GetSubList(), prefix, delegate, counter, depthLimit, depth + 1)) {
      entry->SetSubMenu(sub);
      sub->Release();
    }
    return entry;
  }
  if (text == VString("-")) return new nexa::VMenuItem(nexa::kMenuItemSeparator, VString());
  VString id = prefix, number;
  number.FromLong(counter);
  id += number;
  return new nexa::VMenuItem(nexa::kMenuItemCommand, text, id, delegate);
}

nexa::VMenu* NewMenuFromTreeLevel(const VTree* list, const VString& prefix, nexa::IMenuDelegate* delegate,
                                  sLONG& counter, sLONG depthLimit, sLONG depth) {
  auto* menu = new nexa::VMenu;
  for (sLONG i = 1; list && i <= list->GetItemCount(); ++i) {
    ++counter;
    nexa::VMenuItem* entry = NewMenuItemFromTreeItem(list->GetItemAt(i), prefix, delegate, counter, depthLimit, depth);
    menu->InsertItem(menu->CountItems(), entry);
    entry->Release();
  }
  return menu;
}

}  // namespace

nexa::VMenu* NewMenuFromTree(const VTree* list, const VString& prefix, nexa::IMenuDelegate* delegate, sLONG depthLimit) {
  sLONG counter = 0;
  return NewMenuFromTreeLevel(list, prefix, delegate, counter, depthLimit, 1);
}

// --- installation ------------------------------------------------------------------------------

namespace {

VFormContext::FormObjectFactory gPreviousFactory = nullptr;

nexa::VObject* CreateWithTreeObjects(VFormContext& context, VObjectRecord& record, sLONG page, bool measureOnly) {
  if (auto* active = dynamic_cast<VActiveObjectRecord*>(&record); active && active->controlKind == 23)
    return new VFormObject_Tree(&context, &record, page, nullptr);
  return gPreviousFactory ? gPreviousFactory(context, record, page, measureOnly) : nullptr;
}

}  // namespace

void InstallTreeViewServices() {
  if (VFormContext::GetFormObjectFactory() == &CreateWithTreeObjects) return;
  gPreviousFactory = VFormContext::GetFormObjectFactory();
  VFormContext::SetFormObjectFactory(&CreateWithTreeObjects);
  SetTreeFontNaming([](const VString& name) { return sLONG(GetLegacyFontNumber(name)); },
                    [](sLONG number) { return GetLegacyFontName(nexa::sWORD(number)); });
}
