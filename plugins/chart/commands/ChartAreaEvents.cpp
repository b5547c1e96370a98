// The events of chart areas on forms (selector 1): creation and closing, clicks that select
// objects, the object and the graph part under the mouse with its tip, moves and resizes of the host's rectangle, selection of
// the area, the edit commands, the minimum size and the picture of the content the host shows.
// Area actions are reported to the host's form (answer 301) and to the event method.
#include "plugins/chart/commands/ChartAreaEvents.h"

#include <algorithm>
#include <cstdlib>

#include "platform/vuzorere/quickdraw/QDCairo.h"
#include "plugins/chart/commands/ChartAreaChrome.h"
#include "plugins/chart/commands/ChartAreaView.h"
#include "plugins/chart/commands/ChartCommandKit.h"
#include "plugins/chart/commands/ChartMenus.h"
#include "plugins/chart/commands/ChartTracking.h"
#include "plugins/chart/dialogs/ChartDialogs.h"
#include "plugins/chart/dialogs/ChartStrings.h"
#include "plugins/chart/area/ChartPicture.h"
#include "plugins/chart/area/GraphObjects.h"
#include "plugins/chart/area/ObjectHits.h"
#include "plugins/chart/render/ChartProcedures.h"
#include "plugins/chart/render/ChartProtocol.h"
#include "plugins/chart/render/ChartTips.h"

namespace qzchart {

namespace {

constexpr uint16_t kShiftKey = 0x0200, kCommandKey = 0x0100, kControlKey = 0x1000;
constexpr uint32_t kTipDelay = 20;  // ticks the mouse rests on a part before its tip shows
constexpr int32_t kMinimumWidth = 300, kMinimumHeight = 150;
enum Action : int16_t { kCreated = 1, kClosing = 2, kSelected = 3, kDeselected = 4 };

// The event method gets the area, the action's bit and the form's table and field (unknown
// here: 0 and 0).
void CallEventMethod(ChartArea& area) {
  CallHostMethod(Globals()->eventMethodName, {{false, area.reference, {}},
                                              {false, int32_t(1u << (area.lastAction - 1)), {}},
                                              {false, 0, {}},
                                              {false, 0, {}}});
}

bool ReportAreaAction(ChartArea& area) {
  if (area.lastAction < 1 || area.lastAction > 32) return false;
  if (!(uint32_t(area.actionMask) & (1u << (area.lastAction - 1)))) return false;
  CallEventMethod(area);
  return true;
}

// The top-most object under a window point (a group for its members), the document's origin
// corner at the area's top-left: the pixel the object paints, or its frame for contents.
ChartObject* HitObject(ChartArea& area, int16_t v, int16_t h) {
  DrawState s;
  s.view = AreaView(area);
  const std::array<int32_t, 2> origin = ContentOrigin(area);
  const vuzorere::QDPoint pt{vuzorere::QDClamp16(int32_t(v) - origin[0]), vuzorere::QDClamp16(int32_t(h) - origin[1])};
  return ObjectAtPoint(s, pt, area.document->objects);
}

// An object's pixels at the area's zoom, from the document's origin corner.
vuzorere::QDRect AreaObjectRect(const ChartArea& area, const ChartObject& o) {
  DrawState s;
  s.view = AreaView(area);
  return ObjectPixelRect(s, o);
}

bool InRect(const std::array<int16_t, 4>& r, int32_t v, int32_t h) {
  return v >= r[0] && v < r[2] && h >= r[1] && h < r[3];
}

// The mouse over a graph: the part under it becomes the mouse region and, when the graph's tip
// options say so, its tip waits for the mouse to rest there. While the mouse stays in the
// region nothing changes.
void PartAtPoint(ChartArea& area, const QzAreaEvent& e) {
  if (InRect(area.mouseRegion, e.whereV, e.whereH) && !area.tipPending.empty()) return;
  const vuzorere::QDPoint inArea{vuzorere::QDClamp16(int32_t(e.whereV) - area.lastHostRect[0]),
                                 vuzorere::QDClamp16(int32_t(e.whereH) - area.lastHostRect[1])};
  if (ToolTipAt(area, inArea, e)) return;
  HostSetCursor(PointInQDRect(LayOutArea(area).content, inArea) ? ToolCursor(area) : int16_t(QZ_CURSOR_ARROW));
  ChartObject* hit = HitObject(area, e.whereV, e.whereH);
  area.hoverObject = hit ? hit->Id() : 0;
  if (InRect(area.mouseRegion, e.whereV, e.whereH)) return;
  area.tipPending.clear();
  area.mouseRegion = {vuzorere::QDClamp16(e.whereV - 1), vuzorere::QDClamp16(e.whereH - 1), vuzorere::QDClamp16(e.whereV + 2), vuzorere::QDClamp16(e.whereH + 2)};
  if (!hit || hit->Kind() != kGraph || !hit->graph || !ChartTypeAnswers(hit->graph->Type(), kGetTip)) return;
  const vuzorere::QDRect r = AreaObjectRect(area, *hit);
  const std::array<int32_t, 2> origin = ContentOrigin(area);
  const int32_t top = origin[0] + r.top, left = origin[1] + r.left;
  const vuzorere::QDPoint inGraph = GraphOffset(area, e.whereV - top, e.whereH - left);
  const GraphPart part = GraphPartAtPoint(*hit->graph, inGraph.h, inGraph.v);
  if (!part.category) return;
  area.mouseRegion = {vuzorere::QDClamp16(top + part.rect.top), vuzorere::QDClamp16(left + part.rect.left),
                      vuzorere::QDClamp16(top + part.rect.bottom), vuzorere::QDClamp16(left + part.rect.right)};
  // The graph's point method hears of the data point: the area, the object's value, the
  // category and the series.
  const uint8_t* method = hit->graph->rec.data() + graph::kTips + 80;
  if (method[0])
    CallHostMethod(std::string(reinterpret_cast<const char*>(method + 1), std::min<size_t>(method[0], 15)),
                   {{false, area.reference, {}}, {false, GetAt<int32_t>(hit->rec.data(), 8), {}},
                    {false, part.category, {}}, {false, part.series, {}}});
  const uint8_t mode = TipModeOf(*hit->graph);
  if (mode != kTipsAlways && !(mode == kTipsWithCommandKey && (e.modifiers & kCommandKey))) return;
  area.tipPending = CutText(BuildTipText(*hit->graph, part.category, part.series, HostFormatNumber), 255);
  area.tipTicks = e.when;
}

// At idle: a tip whose mouse has rested long enough in its region is shown by the host, once.
void ShowPendingTip(ChartArea& area, const QzAreaEvent& e) {
  if (area.tipPending.empty() || !InRect(area.lastHostRect, e.whereV, e.whereH)) return;
  if (!InRect(area.mouseRegion, e.whereV, e.whereH) || e.when - area.tipTicks < kTipDelay) return;
  HostShowTip(area.tipPending, area.mouseRegion);
  area.tipPending.clear();
  area.cursorReset = true;
}

bool IsSelected(const ChartObject& o) { return GetAt<uint16_t>(o.rec.data(), 2) & 2; }

// The arrow tool's click: the object under the point becomes the selection; with shift it is
// added or taken away; a click on nothing deselects everything.
void Click(ChartArea& area, const QzAreaEvent& e) {
  ChartObject* hit = HitObject(area, e.whereV, e.whereH);
  const bool extend = e.modifiers & kShiftKey;
  if (!extend)
    for (auto& o : area.document->objects) SetSelected(*o, o.get() == hit);
  else if (hit)
    SetSelected(*hit, !(GetAt<uint16_t>(hit->rec.data(), 2) & 2));
  // A graph that is no longer selected keeps no selected element.
  for (auto& o : area.document->objects)
    if (!IsSelected(*o) && o->graph) SetAt<int32_t>(o->graph->rec.data(), graph::kSelection, 0);
  area.editingText = 0;
  RebuildSelection(area);
}

bool Editable(const ChartArea& area) { return area.document->rec[doc::kMouseEnabled] != 0; }

// The release of a press on the selection: the selection moves by the mouse's way (a point a
// pixel), kept where it meets the document; a release within two pixels is a click.
void EndDrag(ChartArea& area, const QzAreaEvent& e) {
  if (!area.dragging) return;
  area.dragging = false;
  const int32_t dx = int32_t(e.whereH) - area.dragH, dy = int32_t(e.whereV) - area.dragV;
  // The element of a selected graph under the press, from the graph's frame.
  ChartObject* graph = area.pressOnSelection ? HitObject(area, area.dragV, area.dragH) : nullptr;
  if (graph && (graph->Kind() != kGraph || !graph->graph)) graph = nullptr;
  int32_t element = 0;
  if (graph) {
    const vuzorere::QDRect r = AreaObjectRect(area, *graph);
    const std::array<int32_t, 2> origin = ContentOrigin(area);
    HitTestGraph(area.document.get(), element,
                 GraphOffset(area, area.dragV - origin[0] - r.top, area.dragH - origin[1] - r.left), *graph->graph);
  }
  if (std::abs(dx) <= 2 && std::abs(dy) <= 2) {
    // A click on a graph already selected selects the element of the graph under it.
    if (graph) SetAt<int32_t>(graph->graph->rec.data(), graph::kSelection, element);
    return;
  }
  // A press on the element already selected inside the graph (its legend, a pie's slice) drags
  // that element within the graph; an element that does not move (a series, an axis) drags the
  // graph as before, unless the command key was down.
  if (graph && element != 0 && element == GetAt<int32_t>(graph->graph->rec.data(), graph::kSelection) &&
      DragGraphSelection(area.document.get(), int16_t(std::clamp(dx, -32767, 32767)),
                         int16_t(std::clamp(dy, -32767, 32767)), *graph->graph)) {
    RefreshGraphObject(*graph);
    area.changeFlags |= 0x3C0;
    Modified(area);
    return;
  }
  // With the command key the press works inside the graph: a drag from another element selects
  // that one, and the graph itself stays where it is.
  if (graph && area.pressWithCommand) {
    SetAt<int32_t>(graph->graph->rec.data(), graph::kSelection, element);
    return;
  }
  std::vector<ChartObject*> set;
  for (auto& o : area.document->objects)
    if (IsSelected(*o)) set.push_back(o.get());
  if (set.empty()) return;
  const ChartView view = AreaView(area);
  const int32_t dh = view.PixelsToLengthWide(dx), dv = -view.PixelsToLengthWide(dy);
  const std::array<int32_t, 4> b = ObjectsBounds(set);
  const std::array<int32_t, 4> moved{b[0] + dv, b[1] + dh, b[2] + dv, b[3] + dh};
  if (!DocRectsIntersect(moved, area.document->Extent())) return;
  for (ChartObject* o : set) MoveObjectBy(*o, dh, dv);
  area.changeFlags |= 0x3C0;
  Modified(area);
}

// The Edit menu's items of the events: cut, copy, paste, clear, select all; copy also in a
// read-only area; undo keeps no record here.
void EditCommand(ChartArea& area, uint16_t what) {
  const bool editable = Editable(area);
  switch (what) {
    case QZ_AREA_CUT: if (editable) RunEditItem(area, 3); break;
    case QZ_AREA_COPY: RunEditItem(area, 4); break;
    case QZ_AREA_PASTE: if (editable) RunEditItem(area, 5); break;
    case QZ_AREA_CLEAR: if (editable) RunEditItem(area, 6); break;
    case QZ_AREA_SELECT_ALL: if (editable) RunEditItem(area, 9); break;
    default: break;
  }
}

// A picture of every object, as PNG, in a block the host gives back with event 130.
void ContentPicture(ChartArea& area, QzAreaEvent& e) {
  e.message = 0;
  e.when = 0;
  e.picture = nullptr;
  e.modifiers = 0;
  std::vector<ChartObject*> all;
  for (auto& o : area.document->objects) all.push_back(o.get());
  if (all.empty()) return;
  Bytes bytes;
  if (MakeHostPicture(area, all, false, false, bytes) || bytes.empty() || bytes.size() > UINT32_MAX) return;
  void* block = std::malloc(bytes.size());
  if (!block) return;
  std::memcpy(block, bytes.data(), bytes.size());
  e.message = int64_t(reinterpret_cast<intptr_t>(block));
  e.when = uint32_t(bytes.size());
  e.picture = block;
}

// The field of the table named after the area with "_": its number when it can keep a chart
// (a picture or BLOB field), 0 when it has another type, -1 when there is none.
int16_t FindBoundField(int16_t table, const std::string& areaName) {
  if (table <= 0 || areaName.empty()) return -1;
  QzHostCallBlock count{};
  count.param1 = table;
  if (CallHost(10, count) != 0) return -1;
  const std::string wanted = areaName.substr(0, 254) + "_";
  for (int32_t f = 1; f <= std::min<int32_t>(count.long1, INT16_MAX); ++f) {
    QzHostCallBlock info{};
    info.param1 = table;
    info.param2 = int16_t(f);
    if (CallHost(12, info) != 0) continue;
    if (std::string(reinterpret_cast<const char*>(info.name + 1), info.name[0]) != wanted) continue;
    return info.long1 == kPictureField || info.long1 == kBlobField ? int16_t(f) : 0;
  }
  return -1;
}

// Event 26: the area in the form editor says which field of the form's table keeps its chart
// (in red when none does).
void DrawAreaDesignView(const std::string& areaName, int16_t table, const QzAreaOffscreen* into) {
  if (!into || !into->pixels || into->width <= 0 || into->height <= 0 || into->width > INT16_MAX ||
      into->height > INT16_MAX || into->rowPixels < into->width)
    return;
  std::string text;
  bool warning = true;
  if (table <= 0) {
    text = ChartString(14522, 4);
  } else if (areaName.empty()) {
    text = ChartString(14522, 5);
  } else {
    const int16_t field = FindBoundField(table, areaName);
    std::string reference = areaName.substr(0, 254) + "_";
    QzHostCallBlock name{};
    name.param1 = table;
    if (CallHost(11, name) == 0 && name.name[0] > 0)
      reference = "[" + std::string(reinterpret_cast<const char*>(name.name + 1), name.name[0]) + "]" + reference;
    std::string message = ChartString(14522, field > 0 ? 1 : field == 0 ? 2 : 3);
    if (const size_t at = message.find('$'); at != std::string::npos) message.replace(at, 1, reference);
    text = areaName + "\r" + message;
    warning = field < 0;
  }
  DrawDesignView(text, warning, into->pixels, into->rowPixels, into->width, into->height);
}

// The document of a form's area kept in the form table's picture field named after the area
// with "_" (the first field of that name): its field becomes the area's binding and its value,
// when there is one, the area's document. A field of another kind binds nothing (field 0).
void LoadBoundDocument(ChartArea& area, int16_t table) {
  area.boundTable = table;
  area.boundField = FindBoundField(table, area.areaName);
  if (area.boundField <= 0) return;
  QzHostCallBlock value{};
  value.param1 = table;
  value.param2 = area.boundField;
  const auto* block = CallHost(17, value) == 0 ? static_cast<const QzBlock*>(value.textHandle) : nullptr;
  if (block && block->data && block->size > 0 && LoadChartBlock(area, block) == kOk) {
    area.document->rec[doc::kMouseEnabled] = 1;
    // What was read is what the field holds: nothing to store back yet.
    area.autoSavePending = false;
  }
}

// Before a close loses changes: a standalone area asks whether to save them and stays open when
// the user cancels (message 130 leaves no choice to cancel); a form area asks only when its
// document is kept in no field, without the choice.
bool KeepsOpen(ChartArea& area, const QzAreaEvent& e) {
  if (!area.document->rec[doc::kDocPref2] || !area.modified) return false;
  const bool bound = area.boundTable > 0 && area.boundField > 0;
  if (!area.standalone && bound) return false;
  const bool mayCancel = area.standalone && e.message != 130;
  const int16_t answer = RunSaveChangesDialog(area.areaName, mayCancel);
  if (answer == 2 && mayCancel) return true;
  if (answer == 1) RunFileItem(area, 4);
  return false;
}

// The height still to print, measured after a reset: from the page's top down to the bottom of
// the objects, at full size.
int32_t MeasurePrintHeight(ChartArea& area) {
  if (area.printRemaining == 0) area.printRemaining = -1;
  if (area.printRemaining < 0 && !area.document->objects.empty()) {
    std::vector<ChartObject*> all;
    for (auto& o : area.document->objects) all.push_back(o.get());
    const std::array<int32_t, 4> b = ObjectsBounds(all);
    const int64_t units = int64_t(area.document->Extent()[0]) - b[2];
    area.printRemaining = int32_t(std::clamp<int64_t>((units + 1023) / 1024, 0, INT32_MAX));
    area.printedHeight = 0;
  }
  return std::max(area.printRemaining, 0);
}

// The next slice of the host's rectangle's height: drawn into the pixels given, the remaining
// height taken down by it (never below 0).
void PrintSlice(ChartArea& area, const QzAreaOffscreen* into) {
  const int32_t height = std::max(0, int32_t(area.lastHostRect[2]) - area.lastHostRect[0]);
  if (into && into->pixels && into->width > 0 && into->height > 0 && into->rowPixels >= into->width &&
      into->height <= INT16_MAX && into->width <= INT16_MAX) {
    // The slice: the document from printedHeight pixels below the page's top.
    auto picture = FramePicture(*area.document, [&] {
      std::vector<ChartObject*> all;
      for (auto& o : area.document->objects) all.push_back(o.get());
      return all;
    }(), vuzorere::QDRect{vuzorere::QDClamp16(area.printedHeight), 0,
                          vuzorere::QDClamp16(int32_t(into->height) + area.printedHeight), int16_t(into->width)});
    if (picture) vuzorere::QDCairoDrawInto(*picture, into->pixels, into->rowPixels, into->width, into->height);
  }
  area.printRemaining = std::max(0, area.printRemaining - height);
  area.printedHeight = int32_t(std::min<int64_t>(int64_t(area.printedHeight) + height, INT32_MAX));
}

// The wheel scrolls the view 32 pixels a notch (sideways with shift), each step at most 4096
// pixels, within the extent: the content never shows past the extent's far edges or before its
// near ones. false when the view did not move.
bool ScrollByWheel(ChartArea& area, int64_t notches, bool sideways) {
  const int32_t step = int32_t(std::clamp<int64_t>(-notches * kScrollArrowStep, -4096, 4096));
  return sideways ? ScrollAreaBy(area, step, 0) : ScrollAreaBy(area, 0, step);
}

// A press on a scroll bar from a host that offers no tracking passes: one step of its arrows or
// track. false when the press is on no scroll bar.
bool StepScrollBarAt(ChartArea& area, const QzAreaEvent& e) {
  const vuzorere::QDPoint pt{vuzorere::QDClamp16(int32_t(e.whereV) - area.lastHostRect[0]),
                             vuzorere::QDClamp16(int32_t(e.whereH) - area.lastHostRect[1])};
  const AreaLayout layout = LayOutArea(area);
  for (const bool horizontal : {true, false}) {
    const AreaScrollBar bar = ScrollBarOf(area, layout, horizontal);
    if (!bar.shown || !PointInQDRect(bar.rect, pt)) continue;
    StepScrollBar(area, bar, ScrollBarPart(bar, pt));
    return true;
  }
  return false;
}

// Under the objects, when the document asks for them: the page framed with a 2-pixel shadow
// along its right and bottom edges, the extent framed in grey (content pixels).
void DrawPageFrames(const ChartArea& area, vuzorere::QDPort& port) {
  const uint8_t* r = area.document->rec.data();
  if (!r[doc::kShowPage] && !r[doc::kShowExtentFrame]) return;
  ChartView view = AreaView(area);
  view.originV = vuzorere::QDClamp16(-int64_t(area.scrollPixelsV));
  view.originH = vuzorere::QDClamp16(-int64_t(area.scrollPixelsH));
  auto pixels = [&](const DocRect& d) {
    const vuzorere::QDRect p = view.DocRectToPixelRect(d);
    return vuzorere::QDRect{p.top, p.left, vuzorere::QDClamp16(p.bottom + 1), vuzorere::QDClamp16(p.right + 1)};
  };
  if (r[doc::kShowPage]) {
    const vuzorere::QDRect page = pixels(view.PageRect());
    port.PenNormal();
    port.FrameRect(page);
    port.PenSize(2, 2);
    port.MoveTo(vuzorere::QDClamp16(page.left + 2), page.bottom);
    port.LineTo(page.right, page.bottom);
    port.LineTo(page.right, vuzorere::QDClamp16(page.top + 2));
    port.PenNormal();
  }
  if (r[doc::kShowExtentFrame]) {
    port.PenPat(vuzorere::kPatternGray);
    port.FrameRect(pixels(area.document->Extent()));
    port.PenNormal();
  }
}

void Dispatch(ChartArea& area, QzAreaEvent& e) {
  ChartGlobals* g = Globals();
  switch (e.what) {
    case QZ_AREA_CAPABILITIES: e.message = QZ_AREA_CAPABLE; return;
    case QZ_AREA_IDLE: ShowPendingTip(area, e); return;
    case QZ_AREA_MOUSE_DOWN: {
      area.tipPending.clear();  // no tip over a click
      // The session's window behind another: the click only brings it to the front.
      if (area.sessionFor && area.sessionWindow && HostFrontDocumentWindow() != area.sessionWindow) {
        QzHostCallBlock raise{};
        raise.long1 = area.sessionWindow;
        CallHost(684, raise);
        return;
      }
      if (!Editable(area)) return;
      // A host that answers tracking passes lets the tools follow the press themselves.
      if (TrackAreaMouseDown(area, e)) return;
      if (StepScrollBarAt(area, e)) return;
      // A press on a selected object keeps the selection: its release may move it.
      ChartObject* hit = HitObject(area, e.whereV, e.whereH);
      area.pressOnSelection = hit && IsSelected(*hit) && !(e.modifiers & kShiftKey) && area.currentTool == 0;
      // The chart's command key is the control key here.
      area.pressWithCommand = (e.modifiers & (kCommandKey | kControlKey)) != 0;
      if (area.pressOnSelection) {
        area.dragging = true;
        area.dragV = e.whereV;
        area.dragH = e.whereH;
        return;
      }
      Click(area, e);
      area.dragging = hit && IsSelected(*hit) && area.currentTool == 0;
      area.dragV = e.whereV;
      area.dragH = e.whereH;
      return;
    }
    case QZ_AREA_MOUSE_UP:
      if (Editable(area)) EndDrag(area, e);
      return;
    case QZ_AREA_KEY:
    case 5:
      if (!Editable(area) || !HandleKey(area, int32_t(e.message), e.modifiers)) e.message = QZ_AREA_NOT_HANDLED;
      return;
    case QZ_AREA_MOUSE_OVER: PartAtPoint(area, e); return;
    case QZ_AREA_WHEEL:
      if (!ScrollByWheel(area, e.message, e.modifiers & QZ_AREA_MOD_SHIFT)) e.message = QZ_AREA_NOT_HANDLED;
      return;
    case QZ_AREA_SELECTED:
      g->focusArea = 0;
      if (e.message != 1 && !area.shown) {
        area.shown = true;
        area.lastAction = kSelected;
      }
      return;
    case QZ_AREA_DESELECTED:
      g->focusArea = area.reference;
      if (e.message != 1 && area.shown) {
        area.shown = false;
        area.lastAction = kDeselected;
      }
      // Losing the focus keeps a changed document in the field it is bound to.
      AutoSave(area, StoreDocumentInField);
      return;
    case 27:
      area.printedHeight = 0;
      e.message = 0;
      return;
    case 28: e.message = MeasurePrintHeight(area); return;
    case 29:
      PrintSlice(area, static_cast<const QzAreaOffscreen*>(e.picture));
      e.message = 0;
      return;
    case QZ_AREA_MINIMUM_SIZE:
      e.modifiers = 121;
      e.message = int64_t(uint32_t(kMinimumWidth) << 16 | uint32_t(kMinimumHeight));
      return;
    case 128: e.modifiers = 3; return;
    case QZ_AREA_UPDATE:
      // The session's window may draw before it is shown in front of the form's.
      if (area.sessionFor && !area.sessionWindow)
        if (const int32_t front = HostFrontDocumentWindow(); front != g->sessionOpenedOver) area.sessionWindow = front;
      if (e.when == 1) RefreshReferences(area);
      DrawAreaInto(area, static_cast<const QzAreaOffscreen*>(e.picture));
      return;
    case 70:
      // The host's values changed, or the form goes: a changed document goes into its field,
      // unless its entry was cancelled (message 1): the record is left as it was, unasked.
      if (e.message == 1) {
        area.autoSavePending = false;
        return;
      }
      RefreshReferences(area);
      AutoSave(area, StoreDocumentInField);
      return;
    case QZ_AREA_PICTURE: ContentPicture(area, e); return;
    case QZ_AREA_PICTURE_DONE:
      std::free(e.picture);
      e.picture = nullptr;
      return;
    default:
      if (e.what >= QZ_AREA_UNDO && e.what <= QZ_AREA_SELECT_ALL) EditCommand(area, e.what);
      return;
  }
}

}  // namespace

// The area as a form shows it: every object over the pixels the host filled, the origin corner
// at the area's top-left.
void DrawAreaInto(ChartArea& area, const QzAreaOffscreen* offscreen) {
  if (!offscreen || !offscreen->pixels || offscreen->width <= 0 || offscreen->height <= 0 ||
      offscreen->width > INT16_MAX || offscreen->height > INT16_MAX || offscreen->rowPixels < offscreen->width)
    return;
  std::vector<ChartObject*> all;
  for (auto& o : area.document->objects) all.push_back(o.get());
  // The content shows the document from its origin corner; the chrome goes over the rest.
  const AreaLayout layout = LayOutArea(area);
  const int16_t ct = layout.content.top, cl = layout.content.left;
  const int32_t sv = area.scrollPixelsV, sh = area.scrollPixelsH;
  const vuzorere::QDRect frame{int16_t(-ct), int16_t(-cl), vuzorere::QDClamp16(offscreen->height - ct),
                               vuzorere::QDClamp16(offscreen->width - cl)};
  // The document's pixels from where the view is scrolled to.
  const vuzorere::QDRect shown{vuzorere::QDClamp16(frame.top + sv), vuzorere::QDClamp16(frame.left + sh),
                               vuzorere::QDClamp16(frame.bottom + sv), vuzorere::QDClamp16(frame.right + sh)};
  auto picture = FramePicture(*area.document, all, shown, area.zoom);
  if (!picture) return;
  // Nothing of the document shows outside the content, where the chrome leaves gaps.
  const vuzorere::QDRect content{0, 0, vuzorere::QDClamp16(layout.content.Height()),
                                 vuzorere::QDClamp16(layout.content.Width())};
  const vuzorere::QDRect contentPixels{ct, cl, vuzorere::QDClamp16(ct + content.bottom), vuzorere::QDClamp16(cl + content.right)};
  auto play = [&](vuzorere::QDPort& port) {
    if (auto drawn = port.ClosePicture())
      vuzorere::QDCairoDrawInto(*drawn, offscreen->pixels, offscreen->rowPixels, offscreen->width, offscreen->height);
  };
  // The page frames under the drawing, the drawing, then the selection's handles over it. The
  // drawing is played as it was recorded, not copied into another picture first: a chart of many
  // elements would be held twice.
  vuzorere::QDPort under;
  under.OpenPicture(frame);
  under.ClipRect(content);
  DrawPageFrames(area, under);
  play(under);
  vuzorere::QDCairoDrawInto(*picture, offscreen->pixels, offscreen->rowPixels, offscreen->width, offscreen->height,
                            &contentPixels);
  picture.reset();
  // On the screen, the selected graphs show the handles of their selected elements.
  vuzorere::QDPort port;
  port.OpenPicture(frame);
  port.ClipRect(content);
  // The other selected objects show their handles, inverted.
  DrawState handles = DocumentDrawState(port, *area.document, area.zoom);
  handles.view.originV = -sv;
  handles.view.originH = -sh;
  for (ChartObject* o : all) {
    if (!IsSelected(*o)) continue;
    if (!o->graph || !GetAt<int32_t>(o->graph->rec.data(), graph::kSelection)) {
      port.PenPat(vuzorere::kPatternBlack);
      port.PenMode(vuzorere::kPatXor);
      DrawHandlesByKind(handles, kHandlesBounds, *o);
      port.PenMode(vuzorere::kPatCopy);
      continue;
    }
    const vuzorere::QDRect r = AreaObjectRect(area, *o);
    DrawGraphSelection(area.document.get(), port, vuzorere::QDClamp16(r.left - sh), vuzorere::QDClamp16(r.top - sv),
                       *o->graph);
  }
  play(port);
  DrawChrome(area, offscreen->pixels, offscreen->rowPixels, offscreen->width, offscreen->height);
}

void HandleAreaEvent(QzAreaEventBlock* block) {
  if (!block || !block->event || !block->areaSlot) return;
  ChartGlobals* g = Globals();
  QzAreaEvent& e = *block->event;
  std::array<int16_t, 4> rect{};
  if (block->rect) std::memcpy(rect.data(), block->rect, sizeof rect);
  if (e.what == QZ_AREA_DESIGN_DRAW) {
    std::string name;
    if (block->name) name.assign(reinterpret_cast<const char*>(block->name + 1), block->name[0]);
    DrawAreaDesignView(name, int16_t(e.modifiers), static_cast<const QzAreaOffscreen*>(e.picture));
    e.message = QZ_AREA_DESIGN_DRAWN;
    return;
  }
  if (e.what == QZ_AREA_CREATE) {
    ChartArea* area = NewFormArea();
    *block->areaSlot = area ? reinterpret_cast<QzHandle>(intptr_t(area->reference)) : nullptr;
    if (!area) return;
    if (block->name) area->areaName.assign(reinterpret_cast<const char*>(block->name + 1), block->name[0]);
    area->lastHostRect = rect;
    area->standalone = e.when == UINT32_MAX;
    area->document->rec[doc::kMouseEnabled] = 1;
    if (g->sessionSource && !g->sessionArea) BeginSessionArea(*area);
    else if (!area->standalone) LoadBoundDocument(*area, int16_t(e.when & 0xFFFF));
    area->lastAction = kCreated;
    if (ReportAreaAction(*area)) e.message = QZ_AREA_ACTION;
    return;
  }
  // Only an area of the open list: the slot holds its reference, nothing the plug-in follows.
  const intptr_t slot = reinterpret_cast<intptr_t>(*block->areaSlot);
  if (slot < INT32_MIN || slot > INT32_MAX || slot == -1) return;
  auto it = g->areas.find(int32_t(slot));
  if (it == g->areas.end() || it->second->offscreen) return;
  ChartArea& area = *it->second;
  g->currentArea = &area;
  area.lastAction = 0;
  if (block->rect && rect != area.lastHostRect) {
    area.lastHostRect = rect;
    ClampAreaScroll(area);
  }
  if (e.what == QZ_AREA_CLOSE) {
    if (KeepsOpen(area, e)) {
      e.message = QZ_AREA_REFUSES_CLOSE;
      return;
    }
    area.lastAction = kClosing;
    if (ReportAreaAction(area)) e.message = QZ_AREA_ACTION;
    if (area.sessionFor) EndSessionArea(area);
    *block->areaSlot = nullptr;
    CloseArea(area.reference);
    return;
  }
  // A click in another area than the one last deselected: that one is told first, then this one
  // is selected.
  if (e.what == QZ_AREA_MOUSE_DOWN && g->focusArea != area.reference) {
    QzAreaEvent side = e;
    side.message = 0;
    if (ChartArea* focus = g->focusArea ? FindArea(g->focusArea) : nullptr; focus && !focus->offscreen) {
      side.what = QZ_AREA_DESELECTED;
      focus->lastAction = 0;
      Dispatch(*focus, side);
      // The host's event is this area's: the one left hears of its deselect through its method.
      ReportAreaAction(*focus);
    }
    side.what = QZ_AREA_SELECTED;
    Dispatch(area, side);
  }
  Dispatch(area, e);
  if (ReportAreaAction(area)) e.message = QZ_AREA_ACTION;
  // The window button asked for the chart in a window of its own: the session runs now.
  if (area.windowSessionRequested) {
    area.windowSessionRequested = false;
    RunWindowSession(area);
  }
}

}  // namespace qzchart
