#include "design/formeditor/LayoutEditor.h"

#include "design/formeditor/PropertiesDelegate.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "database/VQzDatabase.h"
#include "design/EditableObject.h"
#include "design/GroupObject.h"
#include "design/LayoutObject.h"
#include "design/LayoutObjectIterator.h"
#include "design/formeditor/LayoutEditorRules.h"
#include "design/formeditor/PropertiesDelegate.h"
#include "design/SubFormObject.h"
#include "design/VLayoutDocument.h"
#include "design/VLayoutFrame.h"
#include "forms/records/VFormList.h"
#include "listbox/VLayoutGridController.h"
#include "runtime/QzStringLists.h"

using namespace nexa;

namespace {

std::atomic<sLONG> gLiveEditors{0};
VLayoutDocument* gSharedDocument = nullptr;
sLONG gDesignerDisplayItems = 1;
sLONG gMenuNesting = 0;

constexpr double kZoomSteps[] = {0.5, 1.0, 2.0, 4.0, 8.0};
constexpr sWORD kKnobSize = 5;
constexpr sWORD kActiveKnobSize = 7;

// A legacy rectangle as a float one (a negative width or height when its corners are swapped).
VRect FloatRect(const LegacyRect& r) {
  return VRect(r.left, r.top, sLONG(r.right) - r.left, sLONG(r.bottom) - r.top);
}

VRect Normalized(VRect r) {
  if (r.GetWidth() < 0) {
    r.SetX(r.GetX() + r.GetWidth());
    r.SetWidth(-r.GetWidth());
  }
  if (r.GetHeight() < 0) {
    r.SetY(r.GetY() + r.GetHeight());
    r.SetHeight(-r.GetHeight());
  }
  return r;
}

}  // namespace

sLONG RoundLayoutCoordinate(double value) { return sLONG(NudgeLayoutCoordinate(value)); }

double NudgeLayoutCoordinate(double value) { return value >= 0 ? value + 0.01 : value - 0.01; }

VLayoutDocument* GetSharedLayoutDocument() { return gSharedDocument; }
void SetSharedLayoutDocument(VLayoutDocument* document) { gSharedDocument = document; }
sLONG GetDesignerDisplayItems() { return gDesignerDisplayItems; }
void SetDesignerDisplayItems(sLONG items) { gDesignerDisplayItems = items >= 0 && items < 1024 ? items : 1; }

// --- construction ----------------------------------------------------------------------------------

LayoutEditor::LayoutEditor(VLayoutDocument* d) : document(d) {
  if (document) document->Retain();
  Init();
  Register();
}

LayoutEditor::LayoutEditor(VDBQzTableProxy* table, sLONG formKey) {
  VQzDatabase* host = VQzDatabase::GetCurrentDatabase();
  document = new VLayoutDocument(table, formKey, host);
  document->database = host;
  Init();
  Register();
}

void LayoutEditor::Init() {
  // The property list's list menus name this database's lists.
  FillEditablePropertyMenus(document ? document->database : nullptr);
  // Every member to its first value; the zero-filled allocation did the rest.
  selectionFeedback = true;
  dropTarget = nullptr;
  dropTargetNone = true;
  zoom = 1.0;
  spareToggle = true;
  showRulers = showMarkers = showMarkerLabels = showPaper = false;
  showLimits = showPage0 = showInheritedForm = true;
  currentTool = 10;
  paletteTool = 0;
  menuStamp = 2;
  guidesEnabled = true;
  ++gLiveEditors;
  if (!LookupIndexedString(untitledName, 679, 3) || untitledName.IsEmpty()) untitledName = VString("Untitled");
  displayItems = GetDesignerDisplayItems();
}

void LayoutEditor::Register() {
  if (document) document->SetEditor(this);
}

LayoutEditor::~LayoutEditor() {
  --gLiveEditors;
  // The palette may not show a document that goes away.
  ForgetPropertyListEditor(this);
  if (document) {
    if (document->GetEditor() == this) {
      document->SetEditor(nullptr);
      // The form is no longer edited: another user may take it.
      document->ReleaseEditLock();
    }
    document->Release();
    document = nullptr;
  }
}

sLONG LayoutEditor::CountLiveEditors() { return gLiveEditors; }

void LayoutEditor::GetDefaultDrawingSpec(VLayoutObjectDrawingSpec& out) const { out = ::GetDefaultDrawingSpec(); }
sWORD LayoutEditor::GetDefaultLineWidth() const { return 1; }
bool LayoutEditor::IsDefaultLineHairline() const { return false; }
void LayoutEditor::GetDefaultFontSpec(VLayoutObjectFontSpec& out) const { out = ::GetDefaultFontSpec(); }

VQzDatabase* LayoutEditor::GetHostDatabase() const {
  return document && document->database ? document->database : VQzDatabase::GetCurrentDatabase();
}

// --- invalidation ----------------------------------------------------------------------------------

void LayoutEditor::InvalidateWindow(const VRect* rect, bool redrawNow) {
  if (!host) return;
  host->InvalidateWindow(rect ? *rect : areaRect, redrawNow);
}

void LayoutEditor::InvalidateAreaRect(const VRect* rect, bool redrawNow) {
  if (!host) return;
  // Window coordinates to the area's.
  VRect r = rect ? *rect : areaRect;
  r.Offset(-areaRect.GetX(), -areaRect.GetY());
  host->InvalidateWindow(r, redrawNow);
}

void LayoutEditor::InvalidateObject(const LayoutObject* object, sWORD margin, bool redrawNow) {
  if (!object) return;
  VRect r = FloatRect(object->bounds);
  if (margin == 0) {
    if (object->selected)
      margin = (kKnobSize + 1) / 2;
    else if (object == enteredObject)
      margin = (kActiveKnobSize + 1) / 2;
  }
  r.Inset(-margin, -margin);
  FormToViewRect(r);
  InvalidateAreaRect(&r, redrawNow);
}

void LayoutEditor::InvalidateObjectArea(const LayoutObject* object, sWORD margin) {
  if (!object) return;
  VRect r = Normalized(FloatRect(object->bounds));
  r.Inset(-margin, -margin);
  FormToViewRect(r);
  if (invalidateNow) {
    InvalidateAreaRect(&r, true);
  } else if (pendingInvalid) {
    if (pendingInvalid->IsEmpty())
      *pendingInvalid = r;
    else
      pendingInvalid->Union(r);
  } else {
    InvalidateWindow(&r, false);
  }
}

void LayoutEditor::ClearSelection(LayoutObject* except) {
  const bool savedNow = invalidateNow;
  invalidateNow = false;
  VRect gathered(0, 0, 0, 0);
  pendingInvalid = &gathered;
  if (editInPlaceObject) {
    editInPlaceObject->EndInPlaceEdit(true);
    editInPlaceObject = nullptr;
  }
  if (document) {
    for (LayoutObjectIterator it(document->GetPageFirstObject(-1), false, true, true); LayoutObject* o = it.GetCurrent();
         it.Advance()) {
      if (!o->selected || o == except) continue;
      if (!o->IsGridSubObject()) InvalidateObjectArea(o, 32);
      o->selected = 0;
    }
  }
  pendingInvalid = nullptr;
  if (!gathered.IsEmpty()) InvalidateWindow(&gathered, false);
  if (host) host->RefreshWindowItems();
  hasSelection = except != nullptr && except->selected;
  invalidateNow = savedNow;
}

void LayoutEditor::SelectObject(LayoutObject* object) {
  if (!object || object->selected) return;
  object->selected = 1;
  hasSelection = true;
  InvalidateObject(object, 0, false);
  SetMenusDirty();
}

void LayoutEditor::UndoRedo(bool undo) {
  if (!document) return;
  if (editInPlaceObject) {
    if (undo)
      editInPlaceObject->EditUndo();
    else
      editInPlaceObject->EditRedo();
    return;
  }
  if (undo)
    document->Undo(true);
  else
    document->Redo();
  InvalidateAll(false);
  UpdateMenus();
}

void LayoutEditor::UpdateMenus() {
  menusDirty = false;
  ++menuStamp;
  menuStatus.Update(menuStamp, document ? document->GetPageFirstObject(-1) : nullptr, *this);
}

void LayoutEditor::UpdatePalettes(bool refreshPropertyList, bool refreshHost) {
  if (refreshHost && host) host->RefreshWindowItems();
  // The palette shows the editor used last: this one's document now.
  if (refreshPropertyList && isDesignEditor) UpdatePropertyListPalette(this, true);
}

void LayoutEditor::ShowPropertyList(bool bringToFront) { ShowPropertyListPalette(this, bringToFront); }

void LayoutEditor::RefreshMenus(bool force) {
  ++gMenuNesting;
  if (force || menusDirty) UpdateMenus();
  --gMenuNesting;
}

// --- coordinates -----------------------------------------------------------------------------------

double LayoutEditor::Origin(bool horizontal) const { return horizontal ? viewRect.GetX() : viewRect.GetY(); }

sWORD LayoutEditor::FormToViewAxis(sWORD value, bool horizontal) const {
  const sWORD scaled = sWORD(RoundLayoutCoordinate((value - Scroll(horizontal)) * zoom));
  return sWORD(sLONG(Origin(horizontal)) + scaled);
}

sWORD LayoutEditor::ViewToFormAxis(sWORD value, bool horizontal) const {
  const sWORD unscaled = sWORD(RoundLayoutCoordinate((value - Origin(horizontal)) / zoom));
  return sWORD(unscaled + Scroll(horizontal));
}

LegacyPoint LayoutEditor::ViewToFormPoint(const LegacyPoint& in) const {
  return {ViewToFormAxis(in.v, false), ViewToFormAxis(in.h, true)};
}

LegacyPoint LayoutEditor::FormToViewPoint(const LegacyPoint& in) const {
  return {FormToViewAxis(in.v, false), FormToViewAxis(in.h, true)};
}

void LayoutEditor::ViewToFormLegacyRect(LegacyRect& r) const {
  r = LegacyRect{ViewToFormAxis(r.top, false), ViewToFormAxis(r.left, true), ViewToFormAxis(r.bottom, false),
                 ViewToFormAxis(r.right, true)};
}

void LayoutEditor::FormToViewRect(LegacyRect& r) const {
  r = LegacyRect{FormToViewAxis(r.top, false), FormToViewAxis(r.left, true), FormToViewAxis(r.bottom, false),
                 FormToViewAxis(r.right, true)};
}

double LayoutEditor::ViewToFormFloat(double value, bool horizontal) const {
  return NudgeLayoutCoordinate((value - Origin(horizontal)) / zoom) + Scroll(horizontal);
}

double LayoutEditor::FormToViewFloat(double value, bool horizontal) const {
  return Origin(horizontal) + sWORD(RoundLayoutCoordinate((value - Scroll(horizontal)) * zoom));
}

void LayoutEditor::FormToViewRect(VRect& r) const {
  const double x = FormToViewFloat(r.GetX(), true);
  const double y = FormToViewFloat(r.GetY(), false);
  r.Assign(x, y, NudgeLayoutCoordinate(r.GetWidth() * zoom), NudgeLayoutCoordinate(r.GetHeight() * zoom));
}

void LayoutEditor::ViewToFormRect(VRect& r) const {
  const double x = ViewToFormFloat(r.GetX(), true);
  const double y = ViewToFormAxis(sWORD(r.GetY()), false);
  r.Assign(x, y, NudgeLayoutCoordinate(r.GetWidth() / zoom), NudgeLayoutCoordinate(r.GetHeight() / zoom));
}

VPoint LayoutEditor::ViewToFormFloatPoint(const VPoint& in) const {
  return {GReal(ViewToFormFloat(in.GetX(), true)), GReal(ViewToFormFloat(in.GetY(), false))};
}

VPoint LayoutEditor::FormToViewFloatPoint(const VPoint& in) const {
  return {GReal(FormToViewFloat(in.GetX(), true)), GReal(FormToViewFloat(in.GetY(), false))};
}

double LayoutEditor::NextZoomStep(bool out) const {
  constexpr int kCount = int(sizeof kZoomSteps / sizeof kZoomSteps[0]);
  for (int i = kCount - 1; i >= 0; --i) {
    if (kZoomSteps[i] != zoom) continue;
    if (out) return i == 0 ? zoom : kZoomSteps[i - 1];
    return i == kCount - 1 ? zoom : kZoomSteps[i + 1];
  }
  return 1.0;
}

sWORD LayoutEditor::SnapViewCoordinate(sWORD value, bool upwards, bool horizontal) const {
  for (int tries = 0; tries < 30; ++tries) {
    if (FormToViewAxis(ViewToFormAxis(value, horizontal), horizontal) == value) break;
    if (tries == 29) break;
    value = sWORD(value + (upwards ? 1 : -1));
  }
  return value;
}

void LayoutEditor::MoveArea(sWORD dx, sWORD dy) {
  auto offset = [dx, dy](LegacyRect& r) {
    r.top = sWORD(r.top + dy);
    r.bottom = sWORD(r.bottom + dy);
    r.left = sWORD(r.left + dx);
    r.right = sWORD(r.right + dx);
  };
  offset(areaRectLegacy);
  contentRect.Offset(dx, dy);
  offset(contentRectLegacy);
  areaRect.Offset(dx, dy);
  viewRect.Offset(dx, dy);
  offset(rulerLegacyRects[0]);
  offset(rulerLegacyRects[1]);
  horizontalRulerRect.Offset(dx, dy);
  verticalRulerRect.Offset(dx, dy);
}

void LayoutEditor::GetObjectsBounds(const LayoutObject* first, bool all, LegacyRect& out) {
  out = LegacyRect{0x7FFF, 0x7FFF, 0, 0};
  for (LayoutObjectIterator it(const_cast<LayoutObject*>(first), !all, true, false); LayoutObject* o = it.GetCurrent();
       it.Advance()) {
    const LegacyRect& b = o->bounds;
    out.top = std::min({out.top, b.top, b.bottom});
    out.left = std::min({out.left, b.left, b.right});
    out.bottom = std::max({out.bottom, b.top, b.bottom});
    out.right = std::max({out.right, b.left, b.right});
  }
}

void LayoutEditor::DrawLayoutAtActualSize(VGraphicContext& context, const VRect& rect, sLONG extra) {
  if (!document) return;
  const double saved = zoom;
  zoom = 1.0;
  VRect view = rect;
  FormToViewRect(view);
  const sWORD dx = FormToViewAxis(0, true);
  const sWORD dy = FormToViewAxis(0, false);
  const StLayoutListBoxDrawer cells(DrawClosedListBox);
  document->DrawPage(context, false, -1, showPage0, true, view, dx, dy, extra, nullptr);
  zoom = saved;
}

// --- the form --------------------------------------------------------------------------------------

bool LayoutEditor::LoadForm(sLONG target) {
  // The document's load gives a descriptor whose break count says its markers were lost working
  // ones back.
  if (!document || !document->LoadFromResource(target)) return false;
  if (host) host->RefreshWindowItems();
  return true;
}

void LayoutEditor::SetModified(bool modified) {
  if (!document) return;
  if (modified ? document->changeCount > 0 : document->changeCount == 0) return;
  if (modified)
    ++document->changeCount;
  else
    document->changeCount = 0;
  UpdateMenus();
}

sLONG LayoutEditor::SetDisplayItems(sLONG items) {
  const sLONG previous = displayItems;
  if (items < 0 || items >= 1024) return previous;
  displayItems = items;
  if (items != previous) InvalidateWindow(&areaRect, false);
  return previous;
}

void LayoutEditor::DrawObjectDecorations(VGraphicContext& context, const LegacyRect& update, LayoutObject* first,
                                         bool unselectedOnly) {
  if (!document || displayItems == 0) return;
  const uBYTE* visible = document->GetProperties().layerVisible;
  for (LayoutObjectIterator it(first, false, true, false); LayoutObject* o = it.GetCurrent(); it.Advance()) {
    if (o->IsGroup() || !visible[o->level % 10] || (unselectedOnly && o->selected)) continue;
    LegacyRect r = o->bounds.Normalized();
    if (r.right < sLONG(update.left) - 12 || r.left > sLONG(update.right) + 12 || r.bottom < sLONG(update.top) - 12 ||
        r.top > sLONG(update.bottom) + 12)
      continue;
    FormToViewRect(r);
    LayoutObject::BadgePosition position;
    o->DrawDesignDecorations(context, r, position, uLONG(displayItems));
  }
}

bool LayoutEditor::RequestEditing(bool reload) {
  if (!document) return false;
  document->AcquireEditLock(frame != nullptr, reload);
  UpdateMenus();
  return document->editable;
}

bool LayoutEditor::CheckModifiable() const { return document && document->editable; }

bool LayoutEditor::IsEndUserEditor() const { return document && document->userMode; }

void LayoutEditor::SetIdleEnabled(bool enabled) {
  idleEnabled = enabled;
  InvalidateArea(false);
}

void LayoutEditor::Idle(uLONG ticks) {
  const sLONG elapsed = sLONG(ticks - lastIdleTicks);
  if (std::abs(elapsed) < 60) return;
  lastIdleTicks = ticks;
  // Subforms show what their forms show now; what changed is redrawn once.
  if (!document || !host) return;
  VRect gathered(0, 0, 0, 0);
  for (LayoutObject* o = document->GetPageFirstObject(-1); o; o = o->GetNext()) {
    if (!o->IsSubForm()) continue;
    VRect r = FloatRect(o->bounds.Normalized());
    r.Inset(-5, -5);
    FormToViewRect(r);
    if (gathered.IsEmpty())
      gathered = r;
    else
      gathered.Union(r);
  }
  if (gathered.IsEmpty()) return;
  gathered.Inset(-16, -16);
  InvalidateWindow(&gathered, false);
}

sLONG LayoutEditor::GetPageCount() const { return document ? document->CountPages() : 0; }

LayoutObject* LayoutEditor::GetPageObjects(sLONG page) const {
  return document ? document->GetPageFirstObject(page) : nullptr;
}

LayoutObject* LayoutEditor::GetCurrentObjects() const { return document ? document->GetPageFirstObject(-1) : nullptr; }

void LayoutEditor::SetDefaultButton(VarObject* button, bool undoable) { ::SetDefaultButton(*this, button, undoable); }
