#include "plugins/chart/area/ChartEditing.h"

#include <algorithm>

#include "plugins/chart/area/AreaTools.h"
#include "plugins/chart/area/ObjectAttributes.h"
#include "plugins/chart/area/ObjectDrawing.h"

namespace qzchart {

namespace {

constexpr int16_t kNothingSelected = 15;

bool IsListKind(int16_t kind) {
  return kind == kUndoCreate || kind == kUndoClear || kind == kUndoCut || kind == kUndoToFront ||
         kind == kUndoForward || kind == kUndoGroup || kind == kUndoUngroup;
}

bool IsSelected(const ChartObject& o) { return HasFlag(o, kFlagSelected); }

ObjectList CopyList(const ObjectList& list) {
  ObjectList out;
  out.reserve(list.size());
  for (const auto& o : list) out.push_back(o->Clone());
  return out;
}

std::unique_ptr<ChartObject>* FindSlot(ObjectList& list, int32_t id) {
  for (auto& o : list) {
    if (o->Id() == id) return &o;
    if (o->Kind() == kGroup)
      if (auto* inner = FindSlot(o->members, id)) return inner;
  }
  return nullptr;
}

bool AllMeetExtent(const ChartDocument& d, const std::vector<ChartObject*>& members, int32_t dh, int32_t dv) {
  const DocRect extent = d.Extent();
  for (const ChartObject* o : members) {
    const DocRect b = ObjectBoundingBox(*o);
    const DocRect moved{Saturate32(int64_t(b[0]) + dv), Saturate32(int64_t(b[1]) + dh), Saturate32(int64_t(b[2]) + dv),
                        Saturate32(int64_t(b[3]) + dh)};
    if (!DocRectsMeet(moved, extent)) return false;
  }
  return true;
}

}  // namespace

std::vector<ChartObject*> SelectedObjects(ChartDocument& d) {
  std::vector<ChartObject*> out;
  for (auto& o : d.objects)
    if (IsSelected(*o)) out.push_back(o.get());
  return out;
}

void SetSelected(ChartObject& o, bool on) {
  SetFlag(o, kFlagSelected, on);
  for (auto& m : o.members) SetSelected(*m, on);
}

void DeselectAll(ChartDocument& d) {
  for (auto& o : d.objects) SetSelected(*o, false);
}

void SelectAll(ChartDocument& d) {
  for (auto& o : d.objects)
    if (!IsHidden(*o)) SetSelected(*o, true);
}

void EndUndo(EditState& e) {
  e.undoKind = kUndoNone;
  e.undoGraphId = 0;
  e.undoIsUndo = true;
  e.savedList.clear();
  e.savedObjects.clear();
}

void BeginListUndo(EditState& e, ChartDocument& d, int16_t kind) {
  EndUndo(e);
  e.savedList = CopyList(d.objects);
  e.undoKind = kind;
}

void BeginObjectsUndo(EditState& e, const std::vector<ChartObject*>& objects, int16_t kind) {
  EndUndo(e);
  for (const ChartObject* o : objects) e.savedObjects.push_back(o->Clone());
  e.undoKind = kind;
}

void BeginTextUndo(EditState& e, const ChartObject& text, int16_t kind, int16_t selStart, int16_t selEnd) {
  if (kind == kUndoTyping && e.undoKind == kUndoTyping && e.undoIsUndo && !e.typingRunClosed && !e.savedObjects.empty() &&
      e.savedObjects[0]->Id() == text.Id())
    return;
  BeginObjectsUndo(e, {const_cast<ChartObject*>(&text)}, kind);
  e.undoTextStart = selStart;
  e.undoTextEnd = selEnd;
  e.typingRunClosed = false;
}

bool Undo(EditState& e, ChartDocument& d, int16_t* selStart, int16_t* selEnd) {
  if (e.undoKind == kUndoNone) return false;
  if (e.undoKind == kUndoTyping || e.undoKind == kUndoTextStyle) {
    if (selStart) std::swap(*selStart, e.undoTextStart);
    if (selEnd) std::swap(*selEnd, e.undoTextEnd);
    // What is typed after an undo or a redo is an edit of its own.
    e.typingRunClosed = true;
  }
  if (IsListKind(e.undoKind)) {
    std::swap(d.objects, e.savedList);
  } else {
    for (auto& kept : e.savedObjects)
      if (auto* slot = FindSlot(d.objects, kept->Id())) std::swap(*slot, kept);
    RecomputeBoundsDeep(d.objects);
  }
  e.undoIsUndo = !e.undoIsUndo;
  e.changeFlags |= 1;
  return true;
}

int16_t ClearSelection(EditState& e, ChartDocument& d) {
  if (SelectedObjects(d).empty()) return kNothingSelected;
  BeginListUndo(e, d, kUndoClear);
  ObjectList kept;
  for (auto& o : d.objects)
    if (!IsSelected(*o)) kept.push_back(std::move(o));
  d.objects = std::move(kept);
  e.lastAction = kActionObjectsDeleted;
  e.changeFlags |= 1;
  return 0;
}

int16_t GroupSelection(EditState& e, ChartDocument& d) {
  const std::vector<ChartObject*> selected = SelectedObjects(d);
  if (selected.size() < 2) return kNothingSelected;
  BeginListUndo(e, d, kUndoGroup);
  auto group = NewChartObject(kGroup);
  group->SetId(d.NextObjectId());
  size_t at = d.objects.size();
  ObjectList kept;
  for (size_t i = 0; i < d.objects.size(); ++i) {
    if (IsSelected(*d.objects[i])) {
      at = std::min(at, kept.size());
      group->members.push_back(std::move(d.objects[i]));
    } else {
      kept.push_back(std::move(d.objects[i]));
    }
  }
  RecomputeBounds(*group);
  SetSelected(*group, true);
  kept.insert(kept.begin() + long(at), std::move(group));
  d.objects = std::move(kept);
  e.changeFlags |= 1;
  return 0;
}

int16_t UngroupSelection(EditState& e, ChartDocument& d) {
  size_t count = 0;
  bool any = false;
  for (const auto& o : d.objects) {
    const bool dissolve = IsSelected(*o) && o->Kind() == kGroup;
    any = any || dissolve;
    count += dissolve ? o->members.size() : 1;
  }
  if (!any) return kNothingSelected;
  if (count > kMaxAreaObjects) return 0;
  BeginListUndo(e, d, kUndoUngroup);
  ObjectList out;
  for (auto& o : d.objects) {
    if (IsSelected(*o) && o->Kind() == kGroup) {
      for (auto& m : o->members) {
        SetSelected(*m, true);
        out.push_back(std::move(m));
      }
    } else {
      out.push_back(std::move(o));
    }
  }
  d.objects = std::move(out);
  e.changeFlags |= 1;
  return 0;
}

int16_t BringToFront(EditState& e, ChartDocument& d, bool toFront) {
  const size_t n = d.objects.size(), selected = SelectedObjects(d).size();
  if (selected == 0) return kNothingSelected;
  // Nothing to do when the selection already forms the end (or the start) of the list.
  bool inPlace = true;
  for (size_t i = 0; i < n; ++i) {
    const bool inBlock = toFront ? i >= n - selected : i < selected;
    if (IsSelected(*d.objects[i]) != inBlock) inPlace = false;
  }
  if (inPlace) return 0;
  BeginListUndo(e, d, kUndoToFront);
  ObjectList block, rest;
  for (auto& o : d.objects) (IsSelected(*o) ? block : rest).push_back(std::move(o));
  if (toFront) {
    for (auto& o : block) rest.push_back(std::move(o));
    d.objects = std::move(rest);
  } else {
    for (auto& o : rest) block.push_back(std::move(o));
    d.objects = std::move(block);
  }
  e.changeFlags |= 1;
  return 0;
}

int16_t BringForward(EditState& e, ChartDocument& d, bool forward) {
  auto& list = d.objects;
  if (SelectedObjects(d).empty()) return kNothingSelected;
  bool moves = false;
  for (size_t i = 1; i < list.size(); ++i)
    if (forward ? IsSelected(*list[i - 1]) && !IsSelected(*list[i]) : !IsSelected(*list[i - 1]) && IsSelected(*list[i]))
      moves = true;
  if (!moves) return 0;
  BeginListUndo(e, d, kUndoForward);
  if (forward) {
    for (size_t i = list.size() - 1; i >= 1; --i)
      if (IsSelected(*list[i - 1]) && !IsSelected(*list[i])) {
        std::swap(list[i - 1], list[i]);
      }
  } else {
    for (size_t i = 1; i < list.size(); ++i)
      if (!IsSelected(*list[i - 1]) && IsSelected(*list[i])) {
        std::swap(list[i - 1], list[i]);
      }
  }
  e.changeFlags |= 1;
  return 0;
}

uint32_t WithSelectionList(ChartDocument& d, const std::function<uint32_t(ObjectList&)>& use) {
  ObjectList working;
  std::vector<size_t> places;
  for (size_t i = 0; i < d.objects.size(); ++i)
    if (IsSelected(*d.objects[i])) {
      places.push_back(i);
      working.push_back(std::move(d.objects[i]));
    }
  const uint32_t answer = use(working);
  for (size_t k = 0; k < places.size(); ++k) d.objects[places[k]] = std::move(working[k]);
  return answer;
}

uint32_t ChangeSelection(EditState& e, ChartDocument& d, int16_t kind, const std::function<uint32_t(ObjectList&)>& apply) {
  std::vector<ChartObject*> selected = SelectedObjects(d);
  if (selected.empty()) return 0;
  BeginObjectsUndo(e, selected, kind);
  const uint32_t bits = WithSelectionList(d, apply);
  if (bits == 0) EndUndo(e);
  e.changeFlags |= bits;
  return bits;
}

bool SelectInRect(const ChartView& view, ChartDocument& d, int mode, bool deselectOthers, int op,
                  const vuzorere::QDRect& r) {
  DrawState s;
  s.view = view;
  bool changed = false;
  for (auto& o : d.objects) {
    const vuzorere::QDRect b = ObjectPixelRectWithPen(s, *o);
    const bool hit = mode == 0 ? b.left >= r.left && b.right <= r.right && b.top >= r.top && b.bottom <= r.bottom
                               : b.right >= r.left && r.right >= b.left && b.bottom >= r.top && r.bottom >= b.top;
    const bool was = IsSelected(*o);
    bool now = was;
    if (hit) now = op == 0 ? false : op == 1 ? true : !was;
    else if (deselectOthers) now = false;
    if (IsHidden(*o)) now = false;
    if (now != was) {
      SetSelected(*o, now);
      changed = true;
    }
  }
  return changed;
}

void RenumberDeep(ChartDocument& d, ChartObject& o) {
  o.SetId(d.NextObjectId());
  for (auto& m : o.members) RenumberDeep(d, *m);
}

int16_t AddNewObjects(EditState& e, ChartDocument& d, ObjectList objects) {
  if (d.objects.size() + objects.size() > kMaxAreaObjects) return 26;
  BeginListUndo(e, d, kUndoCreate);
  DeselectAll(d);
  for (auto& o : objects) {
    RenumberDeep(d, *o);
    SetSelected(*o, true);
    d.objects.push_back(std::move(o));
  }
  e.lastAction = kActionObjectsAdded;
  e.changeFlags |= 1;
  return 0;
}

std::pair<int32_t, int32_t> DuplicateOffset(EditState& e, const ChartDocument& d, const std::vector<ChartObject*>& members,
                                            void (*beep)()) {
  std::vector<std::pair<int32_t, int32_t>> candidates;
  if (e.duplicateOffsetValid) candidates.push_back({e.duplicateDH, e.duplicateDV});
  candidates.push_back({kDefaultDuplicateOffset, -kDefaultDuplicateOffset});
  bool beeped = false;
  std::pair<int32_t, int32_t> chosen{0, 0};
  for (const auto& c : candidates) {
    if (AllMeetExtent(d, members, c.first, c.second)) {
      chosen = c;
      break;
    }
    if (!beeped && beep) beep();
    beeped = true;
  }
  e.duplicateDH = chosen.first;
  e.duplicateDV = chosen.second;
  e.duplicateOffsetValid = true;
  return chosen;
}

int16_t DuplicateSelection(EditState& e, ChartDocument& d, void (*beep)()) {
  std::vector<ChartObject*> selected = SelectedObjects(d);
  if (selected.empty()) return kNothingSelected;
  ObjectList copies;
  for (ChartObject* o : selected) copies.push_back(o->Clone());
  const bool valid = e.duplicateOffsetValid;
  const auto [dh, dv] = DuplicateOffset(e, d, Pointers(copies), beep);
  for (auto& c : copies) MoveObjectBy(*c, dh, dv);
  const int32_t keepH = e.duplicateDH, keepV = e.duplicateDV;
  if (int16_t err = AddNewObjects(e, d, std::move(copies))) {
    e.duplicateOffsetValid = valid;
    return err;
  }
  e.duplicateOffsetValid = true;
  e.duplicateDH = keepH;
  e.duplicateDV = keepV;
  return 0;
}

namespace {

bool SelectionBox(ChartDocument& d, DocRect& box) {
  const std::vector<ChartObject*> selected = SelectedObjects(d);
  if (selected.empty()) return false;
  box = ObjectBoundingBox(*selected[0]);
  for (const ChartObject* o : selected) {
    const DocRect b = ObjectBoundingBox(*o);
    box = {std::max(box[0], b[0]), std::min(box[1], b[1]), std::min(box[2], b[2]), std::max(box[3], b[3])};
  }
  return true;
}

}  // namespace

DocPoint PastePoint(ChartDocument& d, DocPoint lastClick, const DocRect& content) {
  DocRect box;
  if (SelectionBox(d, box)) return CentreOf(box);
  const bool none = lastClick[0] == kNoPoint && lastClick[1] == kNoPoint;
  if (!none && lastClick[0] <= content[0] && lastClick[0] >= content[2] && lastClick[1] >= content[1] &&
      lastClick[1] <= content[3])
    return lastClick;
  return CentreOf(content);
}

std::pair<int32_t, int32_t> PasteOffset(ChartDocument& d, const DocRect& bounds, DocPoint point, const GridSnap& grid) {
  const DocPoint centre = CentreOf(bounds);
  int64_t dh = int64_t(point[1]) - centre[1], dv = int64_t(point[0]) - centre[0];
  if (grid.snap) {
    int32_t left = Saturate32(bounds[1] + dh), top = Saturate32(bounds[0] + dv);
    SnapToGrid(true, grid.step, grid.originH, grid.originV, left, top);
    dh = int64_t(left) - bounds[1];
    dv = int64_t(top) - bounds[0];
  }
  DocRect box;
  if (SelectionBox(d, box) && int64_t(box[3]) - box[1] == int64_t(bounds[3]) - bounds[1] &&
      int64_t(box[0]) - box[2] == int64_t(bounds[0]) - bounds[2]) {
    dh += grid.step;
    dv -= grid.step;
  }
  return {Saturate32(dh), Saturate32(dv)};
}

int16_t MoveSelection(EditState& e, ChartDocument& d, int32_t dh, int32_t dv) {
  std::vector<ChartObject*> selected = SelectedObjects(d);
  if (selected.empty()) return kNothingSelected;
  const bool afterDuplicate = e.duplicateOffsetValid && e.undoKind == kUndoCreate;
  BeginObjectsUndo(e, selected, kUndoMove);
  for (ChartObject* o : selected) MoveObjectBy(*o, dh, dv);
  if (afterDuplicate) {
    // A duplicate moved by hand sets where the next one goes.
    e.duplicateDH = Saturate32(int64_t(e.duplicateDH) + dh);
    e.duplicateDV = Saturate32(int64_t(e.duplicateDV) + dv);
  }
  e.lastAction = kActionMoved;
  e.changeFlags |= kChangedAligned;
  return 0;
}

}  // namespace qzchart
