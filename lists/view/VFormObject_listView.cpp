#include "lists/view/VFormObject_listView.h"

#include <algorithm>

#include "forms/VFormContext.h"
#include "forms/saisierec.h"
#include "design/specs/VLayoutObjectFontSpec.h"
#include "forms/objects/FormObjectEvents.h"
#include "platform/fenestra/VWindow.h"
#include "platform/fundus/VJSONValue.h"
#include "platform/pictor/VFont.h"
#include "platform/pictor/VGraphicContext.h"

using nexa::GReal;
using nexa::sLONG;
using nexa::VRect;
using nexa::VString;

namespace {

constexpr sLONG kHeaderFontSize = 11;
const VString kSeparatorRatioKey("separator_ratio");

ListViewTreeFactory gTreeFactory = nullptr;

}  // namespace

void SetListViewTreeFactory(ListViewTreeFactory factory) { gTreeFactory = factory; }
IListViewTree* GetListViewTree(const VFormObject_listView* object) { return object ? object->GetTree() : nullptr; }
uint8_t ListViewTreeRequest(VFormObject_listView* object, sLONG request, TreeRequestRecord* record) {
  return object ? object->TreeRequest(request, record) : 0;
}
void ForgetListViewDelegate(VFormObject_listView* object, const IListViewDelegate* delegate) {
  if (object && object->GetDelegate() == delegate) object->SetDelegate(nullptr);
}

VFormObject_listView::VFormObject_listView(VFormContext* context, VObjectRecord* record, sLONG page)
    : VFormFrame_Base(context, record, page, nullptr) {}

VFormObject_listView::~VFormObject_listView() {
  DeleteTree();
  if (fFont) fFont->Release();
}

void VFormObject_listView::SetListOptions(sLONG options) {
  fListOptions = options;
  PlaceColumnBoundary();
}

void VFormObject_listView::SetTitles(const VString& first, const VString& second) {
  fFirstTitle = first;
  fSecondTitle = second;
  fHeaderShown = !first.IsEmpty() || !second.IsEmpty();
  if (VTreeView* view = GetView()) view->SetBounds(GetViewRect());
  if (fTree) fTree->TreeSetBounds(GetViewRect());
  PlaceColumnBoundary();
  Invalidate(false, false);
}

void VFormObject_listView::SetSeparatorRatio(GReal ratio) {
  fSeparatorRatio = std::clamp<GReal>(ratio, 0, 1);
  // The tree moves its splitter and tells the object (request 7), which redraws.
  if (fTree) fTree->TreeSetSplitRatio(fSeparatorRatio);
  PlaceColumnBoundary();
}

VRect VFormObject_listView::GetHeaderRect() const {
  VRect bounds;
  GetWindowBounds(bounds, -1);
  if (!fHeaderShown) return VRect(bounds.GetLeft(), bounds.GetTop(), bounds.GetWidth(), 0);
  return VRect(bounds.GetLeft(), bounds.GetTop(), bounds.GetWidth(), std::min(fHeaderHeight, bounds.GetHeight()));
}

VRect VFormObject_listView::GetViewRect() const {
  VRect bounds;
  GetWindowBounds(bounds, -1);
  if (!fHeaderShown) return bounds;
  const GReal top = std::min(bounds.GetBottom(), bounds.GetTop() + fHeaderHeight + 1);
  return VRect(bounds.GetLeft(), top, bounds.GetWidth(), bounds.GetBottom() - top);
}

void VFormObject_listView::GetTitleRanges(GReal* firstLeft, GReal* firstRight, GReal* secondLeft,
                                          GReal* secondRight) const {
  if (fTree) {
    // Without two columns the tree's edges leave both ranges empty.
    fTree->TreeColumnEdges(firstLeft, firstRight, secondLeft, secondRight);
    return;
  }
  const VRect view = GetViewRect();
  GReal left = 0, right = 0;
  GetColumnEdges(&left, &right);
  *firstLeft = view.GetLeft() + 3;
  *firstRight = left;
  *secondLeft = right + 2;
  *secondRight = view.GetRight() - 2;
}

void VFormObject_listView::GetColumnEdges(GReal* outLeft, GReal* outRight) const {
  const VRect view = GetViewRect();
  if (fTree) {
    GReal labelLeft = 0, valueLeft = 0, valueRight = 0;
    fTree->TreeColumnEdges(&labelLeft, outLeft, &valueLeft, &valueRight);
    *outRight = valueLeft - 2;
    return;
  }
  const VTreeViewArea* area = GetArea();
  if (!area || area->GetColumnBoundary() <= 0) {
    // Both title parts come out empty.
    *outLeft = view.GetLeft();
    *outRight = view.GetRight();
    return;
  }
  *outLeft = view.GetLeft() + area->GetColumnBoundary();
  *outRight = *outLeft + 1;
}

void VFormObject_listView::PlaceColumnBoundary() {
  VTreeView* view = GetView();
  if (!view) return;
  const GReal width = view->GetContentBounds().GetWidth();
  view->GetArea().SetColumnBoundary(fListOptions & kListViewTwoColumns ? std::max<GReal>(1, width * fSeparatorRatio) : 0);
}

// --- VFormObject -------------------------------------------------------------------------------

void VFormObject_listView::GetDisplayBounds(VRect& outRect, sLONG) const {
  GetWindowBounds(outRect, -1);
  outRect.Inset(-2, -2);
}

void VFormObject_listView::GetEditCommandStates(uint8_t* states, bool* outUseDefaults) {
  // Positions: 1 undo, 2 redo, 3 cut, 4 copy, 5 paste, 6 clear, 7 select all.
  VTreeViewArea* area = GetArea();
  if (fTree && fTree->TreeIsEditing()) {
    // The commands go to the text being edited.
    for (sLONG at = 1; at <= 7; ++at) states[at] = at >= 3;
    if (outUseDefaults) *outUseDefaults = true;
    return;
  }
  const bool rowSelected = fTree ? fTree->TreeSelectedRow() != -1 : area && area->CountSelectedItems() > 0;
  const bool cut = (fListOptions & kListViewCanCutRows) != 0 && rowSelected;
  states[1] = 0;
  states[2] = 0;
  states[3] = cut;
  states[4] = rowSelected;
  states[5] = (fListOptions & kListViewCanPaste) != 0;
  states[6] = cut;
  states[7] = 0;
  if (outUseDefaults) *outUseDefaults = true;
}

void VFormObject_listView::Draw(nexa::VGraphicContext* context, sLONG) {
  if (!context) return;
  VRect bounds;
  GetWindowBounds(bounds, -1);
  const VRect header = GetHeaderRect();
  if (fHeaderShown && header.GetHeight() > 0) {
    context->SetFillColor(nexa::VColor(240, 240, 240));
    context->FillRect(header);
    context->SetFont(fFont);
    context->SetTextColor(nexa::VColor(0, 0, 0));
    const GReal baseline = header.GetTop() + fHeaderHeight - 4;
    auto title = [&](const VString& text, GReal from, GReal to) {
      if (text.IsEmpty() || to <= from) return;
      context->SaveClip();
      context->ClipRect(VRect(from, header.GetTop(), to - from, header.GetHeight()));
      context->DrawText(text, nexa::VPoint(from, baseline));
      context->RestoreClip();
    };
    GReal firstLeft = 0, firstRight = 0, secondLeft = 0, secondRight = 0;
    GetTitleRanges(&firstLeft, &firstRight, &secondLeft, &secondRight);
    title(fFirstTitle, firstLeft, firstRight);
    title(fSecondTitle, secondLeft, secondRight);
  }
  // The frame of the header, or of the whole object without one.
  VRect frame = fHeaderShown ? header : bounds;
  frame.Inset(0.5, 0.5);
  context->SetLineColor(nexa::VColor(160, 160, 160));
  context->FrameRect(frame);
  if (VTreeView* view = GetView()) {
    context->SaveClip();
    context->ClipRect(GetViewRect());
    view->Draw(context, false);
    context->RestoreClip();
  }
  if (fTree) {
    context->SaveClip();
    context->ClipRect(GetViewRect());
    fTree->TreeDraw(*context);
    context->RestoreClip();
  }
}

void VFormObject_listView::DoWindowActivated(bool active, bool) {
  if (VTreeViewArea* area = GetArea()) area->MarkGeometryStale();
  if (fTree) fTree->TreeSetActive(active, false);
  Invalidate(false, false);
}

void VFormObject_listView::Idle() {
  if (VTreeViewArea* area = GetArea()) area->Idle();
  if (fTree) fTree->TreeIdle();
}

void VFormObject_listView::MouseDown(const VFormMouseEvent& event) {
  const sLONG x = event.where.h, y = event.where.v;
  VTreeView* view = GetView();
  if (fDelegate && fDelegate->MouseDownFilter(this, x, y)) {
    // Taken by the delegate.
  } else if (event.rightButton) {
    if (fDelegate) {
      saisierec* controller = GetInputController();
      const nexa::VWindow window =
          nexa::VWindow::FindByNativeWindow(nexa::WindowID(controller ? controller->GetNativeWindow() : 0));
      fDelegate->ContextClick(this, event, window);
    }
  } else if (fTree && GetViewRect().HitTest(nexa::VPoint(x, y))) {
    const bool onRow = fTree->TreeRowAt(event.where) != -1;
    const bool twice = fTree->TreeMouseDown(event);
    if (fDelegate && onRow) fDelegate->RowClicked(this, x, y);
    if (fDelegate && twice) fDelegate->RowDoubleClicked(this, x, y);
    // The tree follows the mouse until the release; a press already over ends at once.
    saisierec* controller = GetInputController();
    if (!controller || !controller->SetTrackingObject(this)) MouseUp(event);
    Invalidate(false, false);
  } else if (view && GetViewRect().HitTest(nexa::VPoint(x, y))) {
    fDragStarted = false;
    // The frame host runs the press in the view and tracks it, or ends it at once.
    VFormFrame_Base::MouseDown(event);
    if (fDragStarted) {
      fDragStarted = false;
    } else if (fDelegate) {
      nexa::VPoint inArea;
      if (view->WindowToArea(nexa::VPoint(x, y), inArea)) {
        nexa::VRefPtr<VTreeItem> item =
            nexa::VRefPtr<VTreeItem>::Adopt(view->GetArea().RetainItemAtY(inArea.GetY(), nullptr, nullptr));
        if (item) fDelegate->RowClicked(this, x, y);
      }
    }
    Invalidate(false, false);
  }
  RaiseEvent(kFormEventSelectionChange, 0, true, true);
}

void VFormObject_listView::MouseUp(const VFormMouseEvent& event) {
  if (!fTree) {
    VFormFrame_Base::MouseUp(event);
    return;
  }
  fTree->TreeMouseUp(event);
  StopTracking();
  Invalidate(false, false);
}

void VFormObject_listView::TreeMouseMoved(const VFormPoint& point) {
  bool drag = false;
  fTree->TreeMouseMoved(point, &drag);
  if (drag && fDelegate) {
    VFormMouseEvent press;
    press.where = point;
    fDelegate->StartDrag(this, press);
  }
  Invalidate(false, false);
}

void VFormObject_listView::MouseMove(const VFormPoint& point) {
  if (fTree) TreeMouseMoved(point); else VFormFrame_Base::MouseMove(point);
}

void VFormObject_listView::TrackMouse(const VFormPoint& point) {
  if (fTree) TreeMouseMoved(point); else VFormFrame_Base::TrackMouse(point);
}

void VFormObject_listView::MouseMoveUnheard(const VFormPoint& point) {
  if (fTree) TreeMouseMoved(point); else VFormFrame_Base::MouseMoveUnheard(point);
}

void VFormObject_listView::MouseLeave(const VFormPoint& point) {
  if (VTreeViewArea* area = GetArea()) area->ClearHover();
  VFormFrame_Base::MouseLeave(point);
}

bool VFormObject_listView::MouseWheel(const VFormWheelEvent& event) {
  if (fTree) {
    const bool scrolled = fTree->TreeWheel(event);
    if (scrolled) Invalidate(false, false);
    return scrolled;
  }
  VTreeView* view = GetView();
  if (!view || event.deltaY == 0 || !view->HasVerticalBar()) return false;
  VFormWheelEvent vertical = event;
  vertical.deltaX = 0;
  const bool scrolled = view->ScrollWheel(vertical);
  if (scrolled) Invalidate(false, false);
  return scrolled;
}

bool VFormObject_listView::KeyDown(const VFormKeyEvent& event) {
  const bool deleteKey = event.keyCode == kTreeKeyDelete || event.keyCode == kTreeKeyBackspace;
  if (fTree) {
    bool handled = fTree->TreeKey(event);
    if (!handled && deleteKey && fDelegate) {
      fDelegate->DeleteKey(this);
      handled = true;
    }
    if (handled) Invalidate(false, false);
    return handled;
  }
  VTreeViewArea* area = GetArea();
  if (!area) return false;
  // The rows have no use for Delete and Backspace outside an edit: they are the delegate's.
  if (deleteKey && !area->IsEditing()) {
    if (!fDelegate) return false;
    fDelegate->DeleteKey(this);
    return true;
  }
  const bool handled = VFormFrame_Base::KeyDown(event);
  if (handled) Invalidate(false, false);
  return handled;
}

void VFormObject_listView::Attach(sLONG) {
  if (!fFont) {
    fFont = nexa::VFont::RetainFont(GetLegacyFontName(0), 0, kHeaderFontSize, 72);
    fHeaderHeight = (fFont ? fFont->GetSize() : kHeaderFontSize) + 8;
  }
  if (!fTree && fTreeOptions && gTreeFactory && !GetView()) {
    // A tree that cannot finish its set-up is not kept: the object shows the list view instead.
    fTree = gTreeFactory(this, GetViewRect(), fSeparatorRatio, fTreeOptions);
    if (fTree && fDelegate) fDelegate->Attached(this);
  }
  if (!fTree && !GetView()) {
    VFormContext* context = GetFormContext();
    auto* view = new VTreeView(nullptr, context ? context->GetDatabase() : nullptr, false, true);
    view->SetOwner(this);
    view->SetBounds(GetViewRect());
    view->SetReady(true);
    SetFrame(view);
    PlaceColumnBoundary();
    if (fDelegate) fDelegate->Attached(this);
  }
  fWantsIdle = true;
}

void VFormObject_listView::DeleteTree() {
  if (!fTree) return;
  IListViewTree* tree = fTree;
  // The edit under way is committed and the rows dropped while the delegate still hears them.
  delete tree;
  fTree = nullptr;
  if (fDelegate) fDelegate->Detached(this);
}

void VFormObject_listView::Detach(sLONG) {
  fWantsIdle = false;
  DeleteTree();
  VTreeView* view = GetView();
  if (!view) return;
  if (fDelegate) fDelegate->Detached(this);
  SetFrame(nullptr);
  delete view;
}

nexa::sLONG VFormObject_listView::GotFocus(sLONG cause) {
  if (!fTree) return VFormFrame_Base::GotFocus(cause);
  fTree->TreeSetActive(true, true);
  const sLONG result = RaiseEvent(kFormEventGettingFocus, 0, true, true);
  Invalidate(false, false);
  return result;
}

bool VFormObject_listView::LostFocus(bool raiseEvent) {
  if (!fTree) return VFormFrame_Base::LostFocus(raiseEvent);
  // Losing the focus commits an edit under way.
  fTree->TreeSetActive(false, true);
  RaiseEvent(kFormEventLosingFocus, 0, true, true);
  Invalidate(false, false);
  return true;
}

bool VFormObject_listView::KeepsKey(sLONG key) const {
  return IsEditingListItem() && (key == 13 || key == 43 || key == 27);
}

bool VFormObject_listView::HitTest(const VFormPoint& point, sLONG mode) const {
  if (!fTree) return VFormFrame_Base::HitTest(point, mode);
  return VFormObject_Control::HitTest(point, mode);
}

void VFormObject_listView::BoundsChanged(const VRect&, const VRect&) {
  if (fTree) fTree->TreeSetBounds(GetViewRect());
  if (VTreeView* view = GetView()) view->SetBounds(GetViewRect());
  PlaceColumnBoundary();
}

void VFormObject_listView::ExportGeometry(nexa::VJSONObject* object) {
  VFormFrame_Base::ExportGeometry(object);
  if (fTree) object->SetProperty(kSeparatorRatioKey, nexa::VJSONValue(double(fTree->TreeGetSplitRatio())));
  else if (GetView()) object->SetProperty(kSeparatorRatioKey, nexa::VJSONValue(double(fSeparatorRatio)));
}

void VFormObject_listView::ApplyJSONBounds(sLONG mode, const nexa::VJSONObject* object) {
  VFormFrame_Base::ApplyJSONBounds(mode, object);
  if (!object) return;
  const nexa::VJSONValue ratio = object->GetProperty(kSeparatorRatioKey);
  if (ratio.IsNumber()) SetSeparatorRatio(GReal(ratio.GetNumber()));
}

bool VFormObject_listView::Update(bool) {
  if (!fDelegate || !fDelegate->NeedsUpdate(this)) return false;
  Invalidate(false, false);
  return true;
}

bool VFormObject_listView::DoCanAcceptDrag(nexa::VScrap* drag, bool fromSameProcess) {
  if (fDelegate && fDelegate->CanAcceptDrop(this, drag)) return true;
  return VFormFrame_Base::DoCanAcceptDrag(drag, fromSameProcess);
}

void VFormObject_listView::DoReceiveDrag(nexa::VScrap* drag, sLONG* ioAnswer) {
  // Drops run in the form's process, which is this one.
  if (fDelegate && fDelegate->CanAcceptDrop(this, drag)) {
    fDelegate->ReceiveDrop(this, drag);
    return;
  }
  VFormFrame_Base::DoReceiveDrag(drag, ioAnswer);
}

uint8_t VFormObject_listView::TreeRequest(sLONG request, TreeRequestRecord* record) {
  if (request == kListViewBoundaryMoved) {
    if (fTree) fSeparatorRatio = fTree->TreeGetSplitRatio();
    Invalidate(false, false);
    return 0;
  }
  return fDelegate ? fDelegate->TreeRequest(this, request, record) : 0;
}

// --- ITreeViewOwner ----------------------------------------------------------------------------

void VFormObject_listView::TreeViewNotified(sLONG code) {
  if (code == kListViewBoundaryMoved) {
    Invalidate(false, false);
    return;
  }
  if (fDelegate) fDelegate->ViewNotified(this, code, 0);
}

void VFormObject_listView::TreeViewDragStarted(const VFormMouseEvent& press) {
  fDragStarted = true;
  if (fDelegate) fDelegate->StartDrag(this, press);
}
