#include "design/formeditor/LayoutEditorTracking.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "design/ImageObject.h"
#include "design/LayoutObject.h"
#include "design/VLayoutDocument.h"
#include "design/VarObject.h"
#include "design/VUndoCommands.h"
#include "platform/fenestra/VApplication.h"
#include "platform/pictor/VColor.h"
#include "platform/pictor/VGraphicContext.h"
#include "platform/pictor/VPicture.h"
#include "platform/pictor/VPolygon.h"
#include "resources/CPseudoResContainer.h"

using namespace nexa;

namespace {

constexpr sWORD kUndoResize = 7;
constexpr sWORD kUndoMove = 8;
constexpr sWORD kUndoEntryOrder = 11;
constexpr sWORD kUndoPastePicture = 4;
constexpr sWORD kUndoVariableNames = 21;
constexpr sLONG kDragSlop = 2;

// The tools of each palette button, P1 to P15.
const std::vector<std::vector<sWORD>>& PaletteGroupTools() {
  static const std::vector<std::vector<sWORD>> table = {
      {20, 30},      {40, 50},      {101, 102},    {110, 111, 112, 113, 114}, {70, 71, 72, 73, 74, 140},
      {90, 91, 92},  {80, 81},      {150, 151, 152, 153}, {170, 171, 172, 173, 174}, {160, 120},
      {130, 60, 183}, {10},         {180},         {182},         {181}};
  return table;
}

// The view rectangle of a form rectangle grown by a margin, for invalidation.
VRect ViewRectOf(const LayoutEditor& editor, const LegacyRect& r, sWORD margin) {
  LegacyRect grown{sWORD(r.top - margin), sWORD(r.left - margin), sWORD(r.bottom + margin), sWORD(r.right + margin)};
  editor.FormToViewRect(grown);
  return VRect(grown.left, grown.top, sLONG(grown.right) - grown.left, sLONG(grown.bottom) - grown.top);
}

// The form displacement of a view displacement at the editor's zoom.
sWORD FormDelta(const LayoutEditor& editor, GReal viewDelta) {
  return sWORD(RoundLayoutCoordinate(viewDelta / editor.GetZoom()));
}

}  // namespace

LegacyRect UnionOf(const std::vector<LayoutObject*>& objects) {
  LegacyRect u{32000, 32000, -32000, -32000};
  for (const LayoutObject* o : objects) {
    const LegacyRect b = o->GetBounds().Normalized();
    u = LegacyRect{std::min(u.top, b.top), std::min(u.left, b.left), std::max(u.bottom, b.bottom),
                   std::max(u.right, b.right)};
  }
  return u;
}

void CountChange(VLayoutDocument& document) {
  document.NoteModification();
  ++document.changeCount;
}

bool IsEditorDoubleClick(uLONG lastTime, const VPoint& lastPosition, uLONG time, const VPoint& position) {
  // The system's interval, as every other window's clicks: a longer one took the press of a drag
  // started soon after its click for a second click.
  if (lastTime == 0 || time - lastTime >= VEventMgr::GetDoubleClickTime()) return false;
  const sLONG dh = std::abs(sLONG(position.GetX()) - sLONG(lastPosition.GetX()));
  const sLONG dv = std::abs(sLONG(position.GetY()) - sLONG(lastPosition.GetY()));
  return dh <= kDragSlop && dv <= kDragSlop;
}

sWORD PaletteTool(sLONG button, sLONG index) {
  const auto& table = PaletteGroupTools();
  if (button < 1 || button > sLONG(table.size())) return 0;
  const auto& tools = table[size_t(button - 1)];
  return index >= 0 && index < sLONG(tools.size()) ? tools[size_t(index)] : sWORD(0);
}

bool FindPaletteTool(sWORD tool, sLONG& button, sLONG& index) {
  const auto& table = PaletteGroupTools();
  for (sLONG b = sLONG(table.size()); b >= 1; --b) {
    const auto& tools = table[size_t(b - 1)];
    for (sLONG i = sLONG(tools.size()) - 1; i >= 0; --i)
      if (tools[size_t(i)] == tool) {
        button = b;
        index = i;
        return true;
      }
  }
  return false;
}

sLONG ToolObjectType(sWORD tool) {
  static const std::pair<sWORD, sLONG> kTypes[] = {
      {20, 7},   {30, 8},   {40, 12},  {50, 13},  {60, 11},  {70, 14},  {71, 15},  {72, 17},  {73, 16},
      {74, 18},  {75, 39},  {80, 20},  {81, 21},  {90, 22},  {91, 23},  {92, 24},  {100, 25}, {101, 26},
      {102, 37}, {110, 27}, {111, 28}, {112, 30}, {113, 29}, {114, 38}, {120, 31}, {130, 100}, {140, 19},
      {150, 33}, {151, 32}, {152, 34}, {153, 40}, {160, 36}, {170, 1},  {171, 4},  {172, 2},  {173, 3},
      {174, 9},  {183, 41}};
  for (const auto& [t, type] : kTypes)
    if (t == tool) return type;
  if (tool >= 131 && tool <= 139) return tool - 30;
  return -1;
}

// --- moving the selection --------------------------------------------------------------------------

SelectionMoveTracker::SelectionMoveTracker(LayoutEditor& editor, const VPoint& press) : fEditor(editor), fPress(press) {}

SelectionMoveTracker::~SelectionMoveTracker() = default;

void SelectionMoveTracker::Start() {
  fStarted = true;
  fObjects = fEditor.GetSelectedObjects(false);
  // Recorded at the release, and only when something moved: a drag that comes back to its
  // start leaves the form unchanged and the redo list as it was.
  fStartEntries = VUndoChangeBounds::Capture(fEditor.GetSelectedObjects(true));
  fEditor.selectionFeedback = false;
  fEditor.dragging = true;
  fStartBounds = UnionOf(fObjects);
  fMagnets = std::make_unique<CMagneticAnchors>(&fEditor, fObjects.size() == 1 ? fObjects[0] : nullptr);
  fGuides = std::make_unique<LayoutGuides>();
  fGuides->Init(&fEditor);
  fEditor.guidesEnabled = true;
}

bool SelectionMoveTracker::Step(const VPoint& mouse, bool shift, bool control) {
  VLayoutDocument* document = fEditor.GetDocument();
  if (!document) return false;
  const GReal mh = mouse.GetX() - fPress.GetX(), mv = mouse.GetY() - fPress.GetY();
  if (!fStarted) {
    // A hand that trembles on a click moves nothing.
    if (std::abs(mh) <= kDragSlop && std::abs(mv) <= kDragSlop) return false;
    if (fEditor.GetSelectedObjects(false).empty()) return false;
    Start();
  }
  sWORD dh = FormDelta(fEditor, mh), dv = FormDelta(fEditor, mv);
  if (shift) {
    if (std::abs(mh) > std::abs(mv))
      dv = 0;
    else
      dh = 0;
  }
  // The selection stops at the form's top and left edges; the mouse has to come back past
  // the place where it stopped before it moves again.
  if (fStartBounds.left + dh < 0) dh = sWORD(-fStartBounds.left);
  if (fStartBounds.top + dv < 0) dv = sWORD(-fStartBounds.top);
  const bool magnetism = IsMagnetismActive(control);
  if (magnetism && fMagnets->CheckMove(fStartBounds, dh, dv, document->GetPageFirstObject(-1), nullptr)) {
    dh = sWORD(dh - fMagnets->HorizontalCorrection());
    dv = sWORD(dv - fMagnets->VerticalCorrection());
    if (fStartBounds.left + dh < 0) dh = sWORD(-fStartBounds.left);
    if (fStartBounds.top + dv < 0) dv = sWORD(-fStartBounds.top);
  }
  if (!magnetism) fMagnets->CheckMove(fStartBounds, dh, dv, nullptr, nullptr);
  fGuides->Update(magnetism, *fMagnets);
  const sWORD stepH = sWORD(dh - fAppliedH), stepV = sWORD(dv - fAppliedV);
  if (stepH == 0 && stepV == 0) return false;
  const LegacyRect before = UnionOf(fObjects);
  for (LayoutObject* o : fObjects) o->Offset(stepH, stepV);
  fAppliedH = dh;
  fAppliedV = dv;
  fMoved = fAppliedH != 0 || fAppliedV != 0;
  VRect damage = ViewRectOf(fEditor, before, 10);
  damage.Union(ViewRectOf(fEditor, UnionOf(fObjects), 10));
  fEditor.InvalidateAreaRect(&damage, false);
  return true;
}

bool SelectionMoveTracker::Finish() {
  if (!fStarted) return false;
  VLayoutDocument* document = fEditor.GetDocument();
  if (fGuides) fGuides->Erase(true, true);
  fEditor.guidesEnabled = false;
  fEditor.dragging = false;
  fEditor.selectionFeedback = true;
  if (fMoved && document) {
    document->OpenUndoGroup(kUndoMove);
    document->AddUndo(new VUndoChangeBounds(std::move(fStartEntries)));
    document->CloseUndoGroup();
    CountChange(*document);
  }
  fEditor.InvalidateAll(false);
  return fMoved;
}

// --- resizing by a knob ----------------------------------------------------------------------------

void CSelectionResizer::FollowResize(LayoutObject* first, const LegacyRect& oldBounds, const LegacyRect& newBounds) {
  auto unite = [this](const LegacyRect& r) {
    if (changedArea.bottom < changedArea.top) {
      changedArea = r;
      return;
    }
    changedArea = LegacyRect{std::min(changedArea.top, r.top), std::min(changedArea.left, r.left),
                             std::max(changedArea.bottom, r.bottom), std::max(changedArea.right, r.right)};
  };
  unite(oldBounds);
  unite(newBounds);
  const sWORD dRight = sWORD(newBounds.right - oldBounds.right), dBottom = sWORD(newBounds.bottom - oldBounds.bottom);
  for (LayoutObject* o = first; o; o = o->GetNext()) {
    if (!o->selected || o == trackedObject) continue;
    const LegacyRect before = o->bounds;
    LegacyRect r = before;
    if (r.right >= oldBounds.left) {
      if (r.left > oldBounds.right) {
        r.left = sWORD(r.left + dRight), r.right = sWORD(r.right + dRight);
      } else if (r.left <= oldBounds.left || r.right >= oldBounds.right) {
        r.right = sWORD(std::max<sLONG>(r.left, r.right + dRight));
      }
    }
    if (r.bottom >= oldBounds.top) {
      if (r.top > oldBounds.bottom) {
        r.top = sWORD(r.top + dBottom), r.bottom = sWORD(r.bottom + dBottom);
      } else if (r.top <= oldBounds.top || r.bottom >= oldBounds.bottom) {
        r.bottom = sWORD(std::max<sLONG>(r.top, r.bottom + dBottom));
      }
    }
    if (r == before) continue;
    unite(before);
    unite(r);
    o->SetBounds(r);
  }
}

LegacyPoint ConstrainMovingPoint(const LegacyPoint& fixed, const LegacyPoint& moving, bool line) {
  LegacyPoint m = moving;
  const sLONG q = std::abs(sLONG(m.v) - fixed.v), o = std::abs(sLONG(m.h) - fixed.h);
  auto toward = [](sWORD from, sWORD to, sLONG amount) { return sWORD(to >= from ? from + amount : from - amount); };
  if (line) {
    if (q < o) {
      if (q < (o / 4) * 3)
        m.v = fixed.v;
      else
        m.h = toward(fixed.h, m.h, q);
    } else {
      if (o < (q / 4) * 3)
        m.h = fixed.h;
      else
        m.v = toward(fixed.v, m.v, o);
    }
  } else if (q < o) {
    m.h = sWORD(fixed.h + (m.v - fixed.v));
  } else {
    m.v = sWORD(fixed.v + (m.h - fixed.h));
  }
  return m;
}

KnobResizeTracker::KnobResizeTracker(LayoutEditor& editor, LayoutObject* object, sLONG knob, const VPoint& press,
                                     bool withUndo)
    : fEditor(editor), fObject(object), fKnob(knob), fPress(press), fWithUndo(withUndo) {
  fStart = object ? object->bounds : LegacyRect();
}

bool KnobResizeTracker::Step(const VPoint& mouse, bool control, bool shift) {
  VLayoutDocument* document = fEditor.GetDocument();
  if (!document || !fObject) return false;
  const GReal mh = mouse.GetX() - fPress.GetX(), mv = mouse.GetY() - fPress.GetY();
  if (!fStarted) {
    if (std::abs(mh) <= kDragSlop && std::abs(mv) <= kDragSlop) return false;
    fStarted = true;
    if (fWithUndo) {
      document->OpenUndoGroup(kUndoResize);
      std::vector<LayoutObject*> changed = fEditor.GetSelectedObjects(true);
      if (std::find(changed.begin(), changed.end(), fObject) == changed.end()) changed.push_back(fObject);
      document->AddUndo(new VUndoChangeBounds(VUndoChangeBounds::Capture(changed)));
      CountChange(*document);
    }
    for (LayoutObject* o = document->GetPageFirstObject(-1); o; o = o->GetNext())
      if (o->selected && o != fObject) fFollowers.emplace_back(o, o->bounds);
    fGuides = std::make_unique<LayoutGuides>();
    fGuides->Init(&fEditor);
    fEditor.guidesEnabled = true;
  }
  const sWORD dh = FormDelta(fEditor, mh), dv = FormDelta(fEditor, mv);
  const bool left = fKnob == 1 || fKnob == 3 || fKnob == 5, right = fKnob == 2 || fKnob == 4 || fKnob == 6;
  const bool top = fKnob == 1 || fKnob == 2 || fKnob == 7, bottom = fKnob == 3 || fKnob == 4 || fKnob == 8;
  // The fixed corner is the one opposite the knob; the moving one follows the mouse on the axes
  // the knob moves on.
  const LegacyPoint fixed{top ? fStart.bottom : fStart.top, left ? fStart.right : fStart.left};
  LegacyPoint moving{top ? fStart.top : fStart.bottom, left ? fStart.left : fStart.right};
  if (left || right) moving.h = sWORD(moving.h + dh);
  if (top || bottom) moving.v = sWORD(moving.v + dv);
  if (shift && (left || right) && (top || bottom)) moving = ConstrainMovingPoint(fixed, moving, fObject->GetEditorKind() == 6);
  CMagneticAnchors magnets(&fEditor, fObject);
  const bool magnetism = IsMagnetismActive(control);
  if (magnetism && magnets.CheckResize(fixed, moving, document->GetPageFirstObject(-1), nullptr)) {
    LegacyPoint snapped = moving;
    magnets.ApplySnap(snapped);
    if (left || right) moving.h = snapped.h;
    if (top || bottom) moving.v = snapped.v;
  }
  fGuides->Update(magnetism, magnets);
  LegacyRect r = fStart;
  if (left) r.left = sWORD(std::clamp<sLONG>(moving.h, 0, fStart.right));
  if (right) r.right = sWORD(std::max<sLONG>(moving.h, fStart.left));
  if (top) r.top = sWORD(std::clamp<sLONG>(moving.v, 0, fStart.bottom));
  if (bottom) r.bottom = sWORD(std::max<sLONG>(moving.v, fStart.top));
  if (r == fObject->bounds) return false;
  // The whole change from the start of the drag: the followers go back first.
  for (auto& [o, bounds] : fFollowers) o->SetBounds(bounds);
  CSelectionResizer resizer(fObject);
  resizer.FollowResize(document->GetPageFirstObject(-1), fStart, r);
  VRect damage = ViewRectOf(fEditor, fObject->bounds, 10);
  damage.Union(ViewRectOf(fEditor, resizer.changedArea, 16));
  fObject->SetBounds(r);
  damage.Union(ViewRectOf(fEditor, r, 10));
  fEditor.InvalidateAreaRect(&damage, false);
  return true;
}

bool KnobResizeTracker::Finish() {
  if (!fStarted) return false;
  if (fGuides) fGuides->Erase(true, true);
  fEditor.guidesEnabled = false;
  VLayoutDocument* document = fEditor.GetDocument();
  if (fWithUndo && document) document->CloseUndoGroup();
  fEditor.InvalidateAll(false);
  return fObject && !(fObject->bounds == fStart);
}

// --- keys ------------------------------------------------------------------------------------------

bool NudgeSelection(LayoutEditor& editor, sWORD dh, sWORD dv, bool grow) {
  VLayoutDocument* document = editor.GetDocument();
  if (!document || !editor.CheckModifiable()) return false;
  std::vector<LayoutObject*> objects = editor.GetSelectedObjects(false);
  if (objects.empty() || (dh == 0 && dv == 0)) return false;
  // Each object on its own: one that would end wholly above or left of the form's edge keeps its
  // place, the others go on; a size goes through the object's own constraint.
  std::vector<std::pair<LayoutObject*, LegacyRect>> changes;
  for (LayoutObject* o : objects) {
    LegacyRect r = o->bounds;
    if (grow) {
      sWORD width = sWORD(std::max<sLONG>(0, r.right - r.left + dh));
      sWORD height = sWORD(std::max<sLONG>(0, r.bottom - r.top + dv));
      o->ConstrainSize(width, height, false);
      r.right = sWORD(r.left + width);
      r.bottom = sWORD(r.top + height);
    } else {
      const bool above = r.top + dv <= 0 && r.bottom + dv <= 0, left = r.left + dh <= 0 && r.right + dh <= 0;
      if (above || left) continue;
      r = LegacyRect{sWORD(r.top + dv), sWORD(r.left + dh), sWORD(r.bottom + dv), sWORD(r.right + dh)};
    }
    if (r != o->bounds) changes.emplace_back(o, r);
  }
  if (changes.empty()) return false;
  document->OpenUndoGroup(grow ? kUndoResize : kUndoMove);
  document->AddUndo(new VUndoChangeBounds(VUndoChangeBounds::Capture(editor.GetSelectedObjects(true))));
  VRect damage = ViewRectOf(editor, UnionOf(objects), 10);
  for (auto& [o, r] : changes) {
    if (grow)
      o->SetBounds(r);
    else
      o->Offset(sWORD(r.left - o->bounds.left), sWORD(r.top - o->bounds.top));
  }
  document->CloseUndoGroup();
  CountChange(*document);
  damage.Union(ViewRectOf(editor, UnionOf(objects), 10));
  editor.InvalidateAreaRect(&damage, false);
  return true;
}

LayoutObject* PastePicture(LayoutEditor& editor, const std::vector<uBYTE>& data) {
  VLayoutDocument* document = editor.GetDocument();
  if (!document || !editor.CheckModifiable() || data.empty()) return nullptr;
  VPicture picture;
  picture.FromMacHandle(data.data(), data.size());
  if (picture.IsEmpty() || picture.GetWidth() <= 0 || picture.GetHeight() <= 0) return nullptr;
  auto* object = new ImageObject(document);
  object->SetPicture(data);
  // Where the view is scrolled to, in form units (not the pixels of the scroll bars).
  LegacyRect r{sWORD(editor.scrollY), sWORD(editor.scrollX), sWORD(editor.scrollY + picture.GetHeight()),
               sWORD(editor.scrollX + picture.GetWidth())};
  const sLONG areaRight = editor.ViewToFormAxis(sWORD(editor.contentRect.GetRight()), true);
  const sLONG areaBottom = editor.ViewToFormAxis(sWORD(editor.contentRect.GetBottom()), false);
  const sLONG dh = (areaRight - r.right) / 2, dv = (areaBottom - r.bottom) / 2;
  if (dh > 0) r.left = sWORD(r.left + dh), r.right = sWORD(r.right + dh);
  if (dv > 0) r.top = sWORD(r.top + dv), r.bottom = sWORD(r.bottom + dv);
  document->OpenUndoGroup(kUndoPastePicture);
  document->AddUndo(new VUndoObjOrder(document->SnapshotOrder()));
  document->DeselectAll();
  object->SetBounds(r);
  object->AssignDefaultName(object->GetEditorKind());
  object->selected = 1;
  document->AppendObject(object);
  document->AddUndo(new VUndoCreateObjectCmd(document, object));
  document->CloseUndoGroup();
  CountChange(*document);
  editor.InvalidateAll(false);
  return object;
}

bool IncrementVariableNames(LayoutEditor& editor, sLONG first, sLONG step) {
  VLayoutDocument* document = editor.GetDocument();
  if (!document || !editor.CheckModifiable()) return false;
  std::vector<VarObject*> named;
  for (LayoutObject* o = document->GetPageFirstObject(-1); o; o = o->GetNext())
    if (o->selected && o->IsVariable()) named.push_back(static_cast<VarObject*>(o));
  if (named.empty()) return false;
  document->OpenUndoGroup(kUndoVariableNames);
  sLONG number = first;
  for (VarObject* o : named) {
    document->AddUndo(new VUndoVarNameCmd(o));
    VString numbered = o->variableName;
    VString digits;
    digits.FromLong(number);
    numbered.AppendString(digits);
    PropertyDisplayer value;
    value.SetText(numbered);
    bool changed = false, redraw = false;
    o->SetPropertyValue(241, value, changed, redraw);
    editor.InvalidateObject(o, 0, false);
    number += step;
  }
  document->CloseUndoGroup();
  CountChange(*document);
  return true;
}

// --- the entry order ------------------------------------------------------------------------------

LayoutObject* NextInEntryOrder(const LayoutObject* object) {
  if (!object) return nullptr;
  for (LayoutObject* o = object->GetNext(); o; o = o->GetNext())
    if (VLayoutDocument::TakesPartInEntryOrder(o)) return o;
  return nullptr;
}

bool MoveInEntryOrder(LayoutEditor& editor, LayoutObject* object, LayoutObject* target) {
  VLayoutDocument* document = editor.GetDocument();
  if (!document || !editor.CheckModifiable() || !object || !target || object == target) return false;
  if (!VLayoutDocument::TakesPartInEntryOrder(object) || !VLayoutDocument::TakesPartInEntryOrder(target)) return false;
  if (object->GetOwner() || target->GetOwner() || NextInEntryOrder(object) == target) return false;
  document->OpenUndoGroup(kUndoEntryOrder);
  document->AddUndo(new VUndoObjOrder(document->SnapshotOrder()));
  document->Unlink(target);
  document->InsertAfter(target, object);
  document->CloseUndoGroup();
  CountChange(*document);
  editor.InvalidateAll(false);
  return true;
}

namespace {

VPoint ViewCentre(const LayoutEditor& editor, const LayoutObject* o) {
  LegacyRect r = o->GetBounds().Normalized();
  editor.FormToViewRect(r);
  return VPoint((GReal(r.left) + r.right) / 2, (GReal(r.top) + r.bottom) / 2);
}

void DrawArrow(VGraphicContext& gc, const VPoint& a, const VPoint& b) {
  constexpr double kPi = 3.14159, kHalfPi = 1.570796, kThreeHalvesPi = 4.712388, kQuarterPi = 0.7853975,
                   kThreeQuartersPi = 2.3561925;
  double angle = 0;
  if (a.GetX() == b.GetX())
    angle = b.GetY() < a.GetY() ? kThreeHalvesPi : kHalfPi;
  else
    angle = std::atan((b.GetY() - a.GetY()) / (b.GetX() - a.GetX())) + (a.GetX() > b.GetX() ? kPi : 0);
  gc.SetLineWidth(2);
  gc.DrawLine(a.GetX(), a.GetY(), b.GetX(), b.GetY());
  const GReal mx = (a.GetX() + b.GetX()) / 2, my = (a.GetY() + b.GetY()) / 2;
  VPolygon head;
  head.AddPoint(mx, my);
  head.AddPoint(mx + std::cos(angle + kThreeQuartersPi) * 10 + 0.5, my + std::sin(angle + kThreeQuartersPi) * 10 + 0.5);
  head.AddPoint(mx - std::cos(angle + kQuarterPi) * 10 + 0.5, my - std::sin(angle + kQuarterPi) * 10 + 0.5);
  head.Close();
  gc.FillPolygon(head);
  gc.FillOval(VRect(a.GetX() - 4, a.GetY() - 4, 4, 4));
}

}  // namespace

void DrawEntryOrderArrow(VGraphicContext& gc, const LayoutEditor& editor, const LayoutObject* object) {
  const LayoutObject* next = NextInEntryOrder(object);
  if (!next) return;
  DrawArrow(gc, ViewCentre(editor, object), ViewCentre(editor, next));
}

void DrawEntryOrderRubberArrow(VGraphicContext& gc, const VPoint& from, const VPoint& to) { DrawArrow(gc, from, to); }

// --- zoom and scrolling ----------------------------------------------------------------------------

namespace {

constexpr double kZoomLevels[] = {0.5, 1.0, 2.0, 4.0, 8.0};
constexpr double kScrollBarUnit = 8;  // view pixels a scroll bar unit

// The farthest the view scrolls on an axis: the page's extent (with the limits' margin) less
// what the view shows.
sLONG ScrollLimit(const LayoutEditor& editor, bool horizontal) {
  VLayoutDocument* document = editor.GetDocument();
  if (!document) return 0;
  const LegacyRect page = document->GetPageBounds(false, -1, editor.IsPage0Shown(), 0);
  const sLONG extent = (horizontal ? page.right : page.bottom) + editor.limitsMargin;
  const GReal shown = (horizontal ? editor.contentRect.GetWidth() : editor.contentRect.GetHeight()) / editor.GetZoom();
  return std::max<sLONG>(0, extent - sLONG(shown));
}

void ClampScroll(LayoutEditor& editor) {
  editor.scrollX = std::clamp<sLONG>(editor.scrollX, 0, std::max<sLONG>(0, ScrollLimit(editor, true)));
  editor.scrollY = std::clamp<sLONG>(editor.scrollY, 0, std::max<sLONG>(0, ScrollLimit(editor, false)));
}

}  // namespace

double ZoomForMarquee(const LayoutEditor& editor, const VRect& marquee, bool shift) {
  if (marquee.GetWidth() <= 10 || marquee.GetHeight() <= 10) return editor.NextZoomStep(shift);
  const double formWidth = marquee.GetWidth() / editor.GetZoom(), formHeight = marquee.GetHeight() / editor.GetZoom();
  const double fits = std::min(editor.contentRect.GetHeight() / formHeight, editor.contentRect.GetWidth() / formWidth);
  double zoom = kZoomLevels[0];
  for (double level : kZoomLevels)
    if (fits >= level) zoom = level;
  return zoom;
}

void ZoomAroundPoint(LayoutEditor& editor, double zoom, const VPoint& p, bool centre) {
  if (zoom == editor.GetZoom()) return;
  const double h = editor.ViewToFormFloat(p.GetX(), true), v = editor.ViewToFormFloat(p.GetY(), false);
  editor.zoom = zoom;
  const VRect& view = editor.contentRect;
  const double atH = centre ? view.GetX() + view.GetWidth() / 2 : p.GetX();
  const double atV = centre ? view.GetY() + view.GetHeight() / 2 : p.GetY();
  editor.scrollX = sLONG(h - (atH - view.GetX()) / zoom);
  editor.scrollY = sLONG(v - (atV - view.GetY()) / zoom);
  ClampScroll(editor);
  editor.InvalidateAll(false);
}

bool ScrollByPixels(LayoutEditor& editor, GReal dx, GReal dy) {
  const sLONG oldX = editor.scrollX, oldY = editor.scrollY;
  editor.scrollX += RoundLayoutCoordinate(dx / editor.GetZoom());
  editor.scrollY += RoundLayoutCoordinate(dy / editor.GetZoom());
  ClampScroll(editor);
  if (editor.scrollX == oldX && editor.scrollY == oldY) return false;
  editor.InvalidateAll(false);
  return true;
}

sLONG ScrollBarMaximum(const LayoutEditor& editor, bool horizontal) {
  return sLONG(std::ceil(ScrollLimit(editor, horizontal) * editor.GetZoom() / kScrollBarUnit));
}

sLONG ScrollBarPage(const LayoutEditor& editor, bool horizontal) {
  const auto shown = horizontal ? editor.contentRect.GetWidth() : editor.contentRect.GetHeight();
  return std::max<sLONG>(sLONG(shown / kScrollBarUnit), 1);
}

sLONG ScrollBarValue(const LayoutEditor& editor, bool horizontal) {
  return sLONG(std::lround((horizontal ? editor.scrollX : editor.scrollY) * editor.GetZoom() / kScrollBarUnit));
}

bool ScrollToBarValue(LayoutEditor& editor, bool horizontal, sLONG value) {
  sLONG& scroll = horizontal ? editor.scrollX : editor.scrollY;
  const sLONG old = scroll;
  scroll = sLONG(std::max<sLONG>(value, 0) * kScrollBarUnit / editor.GetZoom());
  ClampScroll(editor);
  if (scroll == old) return false;
  editor.InvalidateAll(false);
  return true;
}

// --- settings --------------------------------------------------------------------------------------

std::vector<uBYTE> EditorSettingsRecord::Encode() const {
  std::vector<uBYTE> out(kEditorSettingsSize, 0);
  const sWORD corners[4] = {window.top, window.left, window.bottom, window.right};
  for (size_t i = 0; i < 4; ++i) {
    out[i * 2] = uBYTE(uWORD(corners[i]) >> 8);
    out[i * 2 + 1] = uBYTE(uWORD(corners[i]) & 0xFF);
  }
  out[8] = rulerUnit;
  for (size_t i = 0; i < 8; ++i) out[9 + i] = display[i];
  return out;
}

bool EditorSettingsRecord::Decode(const std::vector<uBYTE>& bytes) {
  if (bytes.size() != kEditorSettingsSize) return false;
  auto word = [&](size_t at) { return sWORD(uWORD(bytes[at] << 8 | bytes[at + 1])); };
  window = LegacyRect{word(0), word(2), word(4), word(6)};
  rulerUnit = bytes[8];
  for (size_t i = 0; i < 8; ++i) display[i] = bytes[9 + i];
  return true;
}

OsType EditorSettingsType(sLONG session) { return 0x66000000u | (uLONG(session == 0 ? 1 : session) & 0xFFFFFFu); }

bool ReadEditorSettings(CPseudoResContainer* store, sLONG session, sLONG formId, EditorSettingsRecord& out) {
  if (!store) return false;
  std::vector<uBYTE> bytes;
  if (store->GetResource(EditorSettingsType(session), formId, bytes) != 0) return false;
  if (out.Decode(bytes)) return true;
  // A record of another size was written by something else: it goes, and the defaults apply.
  if (!store->IsReadOnly()) store->RemoveResource(EditorSettingsType(session), formId);
  return false;
}

bool SaveEditorSettings(CPseudoResContainer* store, sLONG session, sLONG formId, const EditorSettingsRecord& record) {
  if (!store || store->IsReadOnly() || formId == 0) return false;
  const std::vector<uBYTE> bytes = record.Encode();
  return store->WriteResource(EditorSettingsType(session), formId, bytes.data(), bytes.size()) == 0;
}

void StoreEditorToggles(const LayoutEditor& editor, EditorSettingsRecord& record) {
  const bool toggles[8] = {editor.showRulers,       editor.showPage0,  editor.spareToggle, editor.showMarkers,
                           editor.showMarkerLabels, editor.showLimits, editor.showPaper,   editor.showInheritedForm};
  for (size_t i = 0; i < 8; ++i) record.display[i] = toggles[i] ? 1 : 0;
  record.rulerUnit = editor.rulerUnit;
}

void LoadEditorToggles(const EditorSettingsRecord& record, LayoutEditor& editor) {
  bool* toggles[8] = {&editor.showRulers,       &editor.showPage0,  &editor.spareToggle, &editor.showMarkers,
                      &editor.showMarkerLabels, &editor.showLimits, &editor.showPaper,   &editor.showInheritedForm};
  for (size_t i = 0; i < 8; ++i) *toggles[i] = record.display[i] != 0;
  editor.rulerUnit = record.rulerUnit <= 2 ? record.rulerUnit : 0;
  editor.limitsMargin = editor.showLimits ? 20 : 0;
}
