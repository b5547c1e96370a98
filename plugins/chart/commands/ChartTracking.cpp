// The tools' tracking: every loop shows the area's pixels with its feedback drawn in exclusive-or
// (drawing it again erases it), asks the host for one pass of the window server and reads the
// mouse, the keys and the clock from it. A loop ends when the host reports the button up (or the
// event that ends it), the window gone or the process ending; a host that answers no pass ends
// it at once.
#include "plugins/chart/commands/ChartTracking.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <unordered_set>
#include <utility>

#include "plugins/chart/area/AreaTools.h"
#include "plugins/chart/area/GraphObjects.h"
#include "plugins/chart/area/ObjectDrawing.h"
#include "plugins/chart/area/ObjectFields.h"
#include "plugins/chart/area/ObjectHits.h"
#include "plugins/chart/area/TextObjects.h"
#include "plugins/chart/document/ChartTextStyle.h"
#include "plugins/chart/document/ChartTexts.h"
#include "plugins/chart/commands/ChartAreaChrome.h"
#include "plugins/chart/commands/ChartAreaEvents.h"
#include "plugins/chart/commands/ChartAreaView.h"
#include "plugins/chart/commands/ChartCommandKit.h"
#include "plugins/chart/dialogs/ChartDialogs.h"
#include "plugins/chart/render/ChartGeometry.h"
#include "plugins/chart/render/ChartGraphKit.h"
#include "plugins/chart/render/ChartGraphs.h"
#include "plugins/chart/render/ChartProcedures.h"
#include "plugins/chart/render/ChartTips.h"

namespace qzchart {

namespace {

using vuzorere::QDPoint;
using vuzorere::QDRect;

constexpr int32_t kMaskMouseDown = 1 << QZ_TRACK_MOUSE_DOWN, kMaskMouseUp = 1 << QZ_TRACK_MOUSE_UP,
                  kMaskKeyDown = 1 << QZ_TRACK_KEY_DOWN;
constexpr int32_t kMaskPolygon = (1 << QZ_TRACK_MOUSE_DOWN) | (1 << QZ_TRACK_MOUSE_UP) | (1 << QZ_TRACK_KEY_DOWN) |
                                 (1 << QZ_TRACK_KEY_UP) | (1 << QZ_TRACK_AUTO_KEY);
constexpr int kMostArea = 8192;
constexpr uint32_t kScrollRepeatDelay = 20;  // ticks a scroll arrow is held before it repeats

DocPoint SnappedWorld(const ChartArea& area, QDPoint pt);

// The area's pixels as the form shows them and the passes that show them.
class Tracker {
 public:
  explicit Tracker(ChartArea& area) : fArea(area) {
    const auto& r = area.lastHostRect;
    fWidth = std::clamp(int32_t(r[3]) - r[1], 0, kMostArea);
    fHeight = std::clamp(int32_t(r[2]) - r[0], 0, kMostArea);
    fPixels.resize(size_t(fWidth) * size_t(fHeight));
    fPass.area = area.reference;
    Paint();
  }

  // One pass; false when tracking has to stop (no host pass, the window or the process gone).
  bool Pass(int32_t mask) {
    if (fStopped) return false;
    QzAreaOffscreen shown{fPixels.data(), fWidth, fWidth, fHeight};
    fPass.pixels = fDirty && fWidth > 0 && fHeight > 0 ? &shown : nullptr;
    fPass.eventMask = mask;
    fPass.waitTicks = 1;
    QzHostCallBlock block{};
    block.handle = &fPass;
    if (CallHost(QZ_HOST_TRACK_PASS, block) != 0 || fPass.ended) {
      fStopped = true;
      fPass.buttonDown = 0;
      return false;
    }
    fDirty = false;
    ++fPasses;
    if (fAutoScroll) AutoScroll();
    MoveMarkers();
    return true;
  }
  // The loop follows the mouse in the content: held past an edge, the view scrolls that way.
  void FollowPastTheEdges() { fAutoScroll = true; }
  // The area drawn again under the feedback (after the view scrolled), the feedback kept where
  // it is in the document.
  void Redraw() {
    Paint();
    fMarkerH = fMarkerV = -1;
    for (const int64_t key : fInverted) InvertShown(int32_t(key >> 32), int32_t(uint32_t(key)));
    fDirty = true;
  }
  bool Answered() const { return fPasses > 0; }
  bool Down() const { return !fStopped && fPass.buttonDown; }
  const QzTrackPass& Last() const { return fPass; }
  bool Shift() const { return fPass.modifiers & QZ_AREA_MOD_SHIFT; }
  bool Option() const { return fPass.modifiers & QZ_AREA_MOD_OPTION; }
  bool Command() const { return fPass.modifiers & QZ_AREA_MOD_COMMAND; }
  // The mouse in the content's pixels (the document's), and in the area's.
  QDPoint Mouse() const { return ToContent(fPass.whereV, fPass.whereH); }
  QDPoint ToContent(int32_t v, int32_t h) const {
    return {vuzorere::QDClamp16(v - fArea.lastHostRect[0] - fContent.top + fArea.scrollPixelsV),
            vuzorere::QDClamp16(h - fArea.lastHostRect[1] - fContent.left + fArea.scrollPixelsH)};
  }
  QDPoint AreaMouse() const {
    return {vuzorere::QDClamp16(fPass.whereV - fArea.lastHostRect[0]), vuzorere::QDClamp16(fPass.whereH - fArea.lastHostRect[1])};
  }

  // Exclusive-or of a document pixel where the pattern's bit is set, shown within the content.
  // The inverted pixels are kept by their place in the document, so that the feedback survives
  // a scroll and is still erased by drawing it again.
  void Invert(int32_t x, int32_t y, const vuzorere::QDPattern& p) {
    if (!((p.rows[y & 7] >> (7 - (x & 7))) & 1)) return;
    const int64_t key = int64_t(uint64_t(uint32_t(y)) << 32 | uint32_t(x));
    if (!fInverted.erase(key)) fInverted.insert(key);
    InvertShown(y, x);
  }
  void InvertShown(int32_t y, int32_t x) {
    x += fContent.left - fArea.scrollPixelsH;
    y += fContent.top - fArea.scrollPixelsV;
    if (x < fContent.left || y < fContent.top || x >= fContent.right || y >= fContent.bottom) return;
    if (x < 0 || y < 0 || x >= fWidth || y >= fHeight) return;
    fPixels[size_t(y) * size_t(fWidth) + size_t(x)] ^= 0x00FFFFFFu;
    fDirty = true;
  }
  void FrameRect(const QDRect& r, const vuzorere::QDPattern& p = vuzorere::kPatternBlack) {
    if (r.right <= r.left || r.bottom <= r.top) return;
    for (int32_t x = r.left; x < r.right; ++x) {
      Invert(x, r.top, p);
      if (r.bottom - 1 > r.top) Invert(x, r.bottom - 1, p);
    }
    for (int32_t y = r.top + 1; y < r.bottom - 1; ++y) {
      Invert(r.left, y, p);
      if (r.right - 1 > r.left) Invert(r.right - 1, y, p);
    }
  }
  void Line(QDPoint a, QDPoint b) {
    int32_t x = a.h, y = a.v;
    const int32_t dx = std::abs(b.h - a.h), dy = -std::abs(b.v - a.v), sx = a.h < b.h ? 1 : -1, sy = a.v < b.v ? 1 : -1;
    int32_t err = dx + dy;
    for (int guard = 0; guard < 4 * kMostArea; ++guard) {
      Invert(x, y, vuzorere::kPatternBlack);
      if (x == b.h && y == b.v) break;
      const int32_t e2 = 2 * err;
      if (e2 >= dy) { err += dy; x += sx; }
      if (e2 <= dx) { err += dx; y += sy; }
    }
  }

 private:
  // The area drawn on white as the form shows it, and its layout.
  void Paint() {
    std::fill(fPixels.begin(), fPixels.end(), 0x00FFFFFFu);
    if (fWidth > 0 && fHeight > 0) {
      QzAreaOffscreen base{fPixels.data(), fWidth, fWidth, fHeight};
      DrawAreaInto(fArea, &base);
    }
    fLayout = LayOutArea(fArea);
    fContent = fLayout.content;
  }
  // Held below or above the content, right or left of it, the view scrolls 32 pixels that way a
  // pass, within the page.
  void AutoScroll() {
    if (!Down() || fPass.eventWhat == QZ_TRACK_MOUSE_UP) return;
    const QDPoint m = AreaMouse();
    const int32_t dv = m.v >= fContent.bottom ? kScrollArrowStep : m.v < fContent.top ? -kScrollArrowStep : 0;
    const int32_t dh = m.h >= fContent.right ? kScrollArrowStep : m.h < fContent.left ? -kScrollArrowStep : 0;
    if ((dh || dv) && ScrollAreaBy(fArea, dh, dv)) Redraw();
  }

  // The rulers' markers follow the mouse within the content (its grid point when snapping): a
  // dotted line across each ruler in exclusive-or, so drawing it again takes it away.
  void MoveMarkers() {
    if (!fLayout.hRuler && !fLayout.vRuler) return;
    const QDPoint m = AreaMouse();
    const QDPoint snapped = AreaView(fArea).DocPointToPixel(SnappedWorld(fArea, Mouse()));
    const int32_t h = PointInQDRect(fContent, m) ? snapped.h + fContent.left - fArea.scrollPixelsH : -1;
    const int32_t v = PointInQDRect(fContent, m) ? snapped.v + fContent.top - fArea.scrollPixelsV : -1;
    if (fLayout.hRuler && h != fMarkerH) {
      InvertMarker(fLayout.hRulerRect, fMarkerH, true);
      InvertMarker(fLayout.hRulerRect, fMarkerH = h, true);
    }
    if (fLayout.vRuler && v != fMarkerV) {
      InvertMarker(fLayout.vRulerRect, fMarkerV, false);
      InvertMarker(fLayout.vRulerRect, fMarkerV = v, false);
    }
  }
  void InvertMarker(const QDRect& ruler, int32_t at, bool across) {
    if (at < 0 || (across ? at < ruler.left || at >= ruler.right : at < ruler.top || at >= ruler.bottom)) return;
    if (across) {
      for (int32_t y = std::max<int32_t>(ruler.top, 0); y < std::min<int32_t>(ruler.bottom - 1, fHeight); ++y)
        if (!(y & 1) && at < fWidth) fPixels[size_t(y) * size_t(fWidth) + size_t(at)] ^= 0x00FFFFFFu;
    } else {
      for (int32_t x = std::max<int32_t>(ruler.left, 0); x < std::min<int32_t>(ruler.right - 1, fWidth); ++x)
        if (!(x & 1) && at < fHeight) fPixels[size_t(at) * size_t(fWidth) + size_t(x)] ^= 0x00FFFFFFu;
    }
    fDirty = true;
  }

  ChartArea& fArea;
  int32_t fWidth = 0, fHeight = 0;
  std::vector<uint32_t> fPixels;
  QzTrackPass fPass{};
  bool fDirty = true, fStopped = false;
  int fPasses = 0;
  AreaLayout fLayout;
  QDRect fContent;
  int32_t fMarkerH = -1, fMarkerV = -1;  // area pixels; -1 none
  bool fAutoScroll = false;
  std::unordered_set<int64_t> fInverted;  // document pixels: y in the high half, x in the low
};

// The grid's origin: the page's top-left moved by the ruler's zero.
void GridOrigin(const ChartArea& area, int32_t& h, int32_t& v) {
  const auto e = area.document->Extent();
  h = int32_t(std::clamp<int64_t>(int64_t(e[1]) + GetAt<int32_t>(area.document->rec.data(), doc::kRulerOriginH), INT32_MIN, INT32_MAX));
  v = int32_t(std::clamp<int64_t>(int64_t(e[0]) - GetAt<int32_t>(area.document->rec.data(), doc::kRulerOriginV), INT32_MIN, INT32_MAX));
}

DocPoint SnappedWorld(const ChartArea& area, QDPoint pt) {
  DocPoint w = AreaView(area).PixelToDocPoint(pt);
  int32_t oh = 0, ov = 0;
  GridOrigin(area, oh, ov);
  SnapToGrid(area.snapToGrid, area.gridSpacing, oh, ov, w[1], w[0]);
  return w;
}

// Until the mouse leaves the click point (true) or the button is released first (false).
bool WaitForDrag(Tracker& t, QDPoint click) {
  while (t.Pass(kMaskMouseUp)) {
    if (!(t.Mouse() == click)) return true;
    if (t.Last().eventWhat == QZ_TRACK_MOUSE_UP || !t.Down()) return false;
  }
  return false;
}

void ReportOutsidePage() { ShowErrorAlert(kOutside); }

void GiveUpToolUnlessLocked(ChartArea& area) {
  if (!area.toolSticky) SetCurrentTool(area, kToolArrow);
}

// A new object on top, selected, undoable as its creation; false (and nothing kept) when it
// does not meet the page.
bool AddTracked(ChartArea& area, std::unique_ptr<ChartObject> o) {
  ApplyDefaults(*area.document, *o);
  if (!DocRectsIntersect(o->Bounds(), area.document->Extent())) {
    ReportOutsidePage();
    return false;
  }
  ObjectList list;
  list.push_back(std::move(o));
  if (AddNewObjects(area.edit, *area.document, std::move(list)) != 0) return false;
  RebuildSelection(area);
  area.lastAction = kActionObjectsAdded;
  area.changeFlags |= 0x3C0;
  Modified(area);
  return true;
}

std::unique_ptr<ChartObject> BoxObject(const ToolRecord& tool, const DocRect& box) {
  auto o = NewChartObject(tool.templateKind);
  if (tool.templateKind == kOval) {
    PlaceOval(*o, box);
    SetAt<int16_t>(o->rec.data(), 76, 0);
    SetAt<int16_t>(o->rec.data(), 78, 360);
  } else {
    o->SetBounds(box);
    SetAt<int32_t>(o->rec.data(), 60, tool.templateCorner);
  }
  return o;
}

// A box tool: the box from the click to the mouse, square with option; 'H' and 'V' lock its
// width and its height while the mouse is down.
void TrackNewBox(ChartArea& area, const ToolRecord& tool, QDPoint click) {
  Tracker t(area);
  t.FollowPastTheEdges();
  if (!WaitForDrag(t, click)) return;
  EndUndo(area.edit);
  const ChartView view = AreaView(area);
  const DocPoint anchor = SnappedWorld(area, click);
  bool widthLocked = false, heightLocked = false;
  DocRect box{anchor[0], anchor[1], anchor[0], anchor[1]};
  DocPoint held = anchor;
  QDRect drawn{};
  bool shown = false;
  for (;;) {
    DocPoint mouse = SnappedWorld(area, t.Mouse());
    if (widthLocked) mouse[1] = held[1];
    if (heightLocked) mouse[0] = held[0];
    held = mouse;
    box = BoxFromDrag(anchor, mouse, t.Option(), widthLocked, heightLocked, box);
    const QDRect r = view.DocRectToPixelRect(box);
    if (!shown || !(r == drawn)) {
      if (shown) t.FrameRect(drawn);
      t.FrameRect(r);
      drawn = r;
      shown = true;
    }
    if (!t.Pass(kMaskMouseDown | kMaskMouseUp | kMaskKeyDown)) break;
    const QzTrackPass& p = t.Last();
    if (p.eventWhat == QZ_TRACK_KEY_DOWN) {
      const int32_t c = p.eventMessage >= 'a' && p.eventMessage <= 'z' ? p.eventMessage - 32 : p.eventMessage;
      if (c == 'H') widthLocked = !widthLocked;
      if (c == 'V') heightLocked = !heightLocked;
    }
    if (p.eventWhat == QZ_TRACK_MOUSE_DOWN || p.eventWhat == QZ_TRACK_MOUSE_UP || !t.Down()) {
      // The release's own point ends the drag.
      if (p.eventWhat != QZ_TRACK_NONE) {
        DocPoint last = SnappedWorld(area, t.ToContent(p.eventV, p.eventH));
        if (widthLocked) last[1] = held[1];
        if (heightLocked) last[0] = held[0];
        box = BoxFromDrag(anchor, last, t.Option(), widthLocked, heightLocked, box);
      }
      break;
    }
  }
  if (box[1] < box[3] && box[2] < box[0]) AddTracked(area, BoxObject(tool, box));
  GiveUpToolUnlessLocked(area);
}

// The point a line's or a polygon's end takes: snapped, on 45 degrees with shift, and only
// within the size limit from the anchor.
DocPoint LinePoint(const ChartArea& area, const Tracker& t, QDPoint mouse, DocPoint anchor, DocPoint last) {
  DocPoint pt = SnappedWorld(area, mouse);
  if (t.Shift()) ConstrainTo45(anchor[1], anchor[0], pt[1], pt[0]);
  const DocRect limits{anchor[0], anchor[1], anchor[0], anchor[1]};
  return WithinSizeLimit(limits, pt) ? pt : last;
}

// The rubber segment from the anchor follows the mouse until the release.
DocPoint TrackLinePoint(ChartArea& area, Tracker& t, DocPoint anchor) {
  const ChartView view = AreaView(area);
  DocPoint end = anchor;
  bool shown = false;
  QDPoint a = view.DocPointToPixel(anchor), b{};
  for (;;) {
    const DocPoint pt = LinePoint(area, t, t.Mouse(), anchor, end);
    const QDPoint pb = view.DocPointToPixel(pt);
    if (!shown || !(pb == b)) {
      if (shown) t.Line(a, b);
      t.Line(a, pb);
      b = pb;
      shown = true;
    }
    end = pt;
    if (!t.Pass(kMaskMouseUp)) break;
    if (t.Last().eventWhat == QZ_TRACK_MOUSE_UP || !t.Down()) {
      end = LinePoint(area, t, t.Mouse(), anchor, end);
      break;
    }
  }
  return end;
}

std::unique_ptr<ChartObject> LineObject(DocPoint a, DocPoint b) {
  auto o = NewChartObject(kLine);
  SetPointAt(*o, field::kStartPoint, a);
  SetPointAt(*o, field::kEndPoint, b);
  RecomputeBounds(*o);
  return o;
}

void TrackNewLine(ChartArea& area, QDPoint click) {
  Tracker t(area);
  t.FollowPastTheEdges();
  if (!WaitForDrag(t, click)) return;
  EndUndo(area.edit);
  const DocPoint start = SnappedWorld(area, click);
  const DocPoint end = TrackLinePoint(area, t, start);
  if (!(end == start)) AddTracked(area, LineObject(start, end));
  GiveUpToolUnlessLocked(area);
}

// The polygon tool: a vertex a click; a click on the last vertex ends it open, within 3 pixels
// of the first closed, Enter ends it (closed with option), backspace takes the last vertex back.
void TrackNewPolygon(ChartArea& area, QDPoint click) {
  Tracker t(area);
  t.FollowPastTheEdges();
  const bool dragged = WaitForDrag(t, click);
  EndUndo(area.edit);
  const ChartView view = AreaView(area);
  const DocPoint start = SnappedWorld(area, click);
  std::vector<DocPoint> points{start};
  if (dragged) {
    const DocPoint end = TrackLinePoint(area, t, start);
    if (end == start) return;
    points.push_back(end);
  }
  const int32_t closing = std::max<int32_t>(1, view.P2U(3));
  bool closed = false;
  QDPoint rubberFrom = view.DocPointToPixel(points.back()), rubberTo{};
  bool rubber = false;
  auto drawPoints = [&] {
    for (size_t i = 1; i < points.size(); ++i) t.Line(view.DocPointToPixel(points[i - 1]), view.DocPointToPixel(points[i]));
  };
  drawPoints();
  for (;;) {
    const DocPoint pt = LinePoint(area, t, t.Mouse(), points.back(), points.back());
    const QDPoint to = view.DocPointToPixel(pt);
    if (!rubber || !(to == rubberTo)) {
      if (rubber) t.Line(rubberFrom, rubberTo);
      t.Line(rubberFrom, to);
      rubberTo = to;
      rubber = true;
    }
    if (!t.Pass(kMaskPolygon)) break;
    const QzTrackPass& p = t.Last();
    if (p.eventWhat == QZ_TRACK_KEY_DOWN && p.eventMessage == 3) {
      closed = p.eventModifiers & QZ_AREA_MOD_OPTION;
      break;
    }
    if (p.eventWhat == QZ_TRACK_KEY_DOWN && (p.eventMessage == 8 || p.eventMessage == 127)) {
      if (points.size() < 2) break;
      t.Line(rubberFrom, rubberTo);
      t.Line(view.DocPointToPixel(points[points.size() - 2]), view.DocPointToPixel(points.back()));
      points.pop_back();
      rubberFrom = view.DocPointToPixel(points.back());
      rubber = false;
      continue;
    }
    if (p.eventWhat != QZ_TRACK_MOUSE_DOWN) continue;
    const DocPoint taken = LinePoint(area, t, t.ToContent(p.eventV, p.eventH), points.back(), points.back());
    if (taken == points.back()) break;
    if (std::llabs(int64_t(taken[1]) - start[1]) <= closing && std::llabs(int64_t(taken[0]) - start[0]) <= closing) {
      closed = true;
      break;
    }
    t.Line(rubberFrom, rubberTo);
    t.Line(view.DocPointToPixel(points.back()), view.DocPointToPixel(taken));
    points.push_back(taken);
    rubberFrom = view.DocPointToPixel(taken);
    rubber = false;
  }
  if (points.size() >= 3) {
    auto o = NewChartObject(kPolygon);
    o->points = points;
    RecomputeBounds(*o);
    // An open polygon is drawn without its closing side.
    const uint16_t flags = GetAt<uint16_t>(o->rec.data(), 2);
    SetAt<uint16_t>(o->rec.data(), 2, uint16_t(closed ? flags | kFlagClosed : flags & ~kFlagClosed));
    AddTracked(area, std::move(o));
  }
  GiveUpToolUnlessLocked(area);
}

// The rubber band: its pattern steps every 5 ticks while the mouse is down; true when a
// non-empty rectangle (area pixels) was dragged.
bool TrackMarquee(ChartArea& area, QDPoint anchor, QDRect& out) {
  Tracker t(area);
  t.FollowPastTheEdges();
  if (!WaitForDrag(t, anchor)) return false;
  const auto& patterns = MarchingAntsPatterns();
  int index = 0;
  auto spanned = [&](QDPoint m) {
    return QDRect{std::min(anchor.v, m.v), std::min(anchor.h, m.h), std::max(anchor.v, m.v), std::max(anchor.h, m.h)};
  };
  QDRect drawn = spanned(t.Mouse());
  t.FrameRect(drawn, patterns[0]);
  uint32_t timer = t.Last().ticks;
  area.marqueeSteps = 0;
  while (t.Pass(kMaskMouseUp)) {
    if (t.Last().eventWhat == QZ_TRACK_MOUSE_UP || !t.Down()) break;
    if (uint32_t(t.Last().ticks - timer) >= kAntsStepTicks) {
      t.FrameRect(drawn, patterns[size_t(index)]);
      index = (index + 1) & 7;
      drawn = spanned(t.Mouse());
      t.FrameRect(drawn, patterns[size_t(index)]);
      timer = t.Last().ticks;
      ++area.marqueeSteps;
    }
  }
  out = spanned(t.Mouse());
  area.marqueePattern = index;
  return out.left < out.right && out.top < out.bottom;
}

void ClickOnEmptySpace(ChartArea& area, QDPoint pt, bool shift, bool command) {
  QDRect r;
  if (!TrackMarquee(area, pt, r)) {
    SetCurrentTool(area, kToolArrow);
    if (!shift) {
      DeselectAll(*area.document);
      RebuildSelection(area);
    }
    return;
  }
  // Enclosure, or touching with the command key.
  SelectInRect(AreaView(area), *area.document, command ? 1 : 0, !shift, shift ? 2 : 1, r);
  RebuildSelection(area);
  if (area.selection.empty()) SetCurrentTool(area, kToolArrow);
}

// The room the selection has to every side of the page, each of its objects still meeting it.
DocRect MoveLimits(const ChartDocument& d, const DocRect& bounds, const std::vector<ChartObject*>& list) {
  const DocRect page = d.Extent();
  int64_t left = kSizeLimit, right = kSizeLimit, up = kSizeLimit, down = kSizeLimit;
  for (const ChartObject* o : list) {
    const DocRect b = ObjectBoundingBox(*o);
    left = std::min<int64_t>(left, int64_t(b[3]) - page[1]);
    right = std::min<int64_t>(right, int64_t(page[3]) - b[1]);
    up = std::min<int64_t>(up, int64_t(page[0]) - b[2]);
    down = std::min<int64_t>(down, int64_t(b[0]) - page[2]);
  }
  auto c = [](int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
  return {c(bounds[0] + std::max<int64_t>(up, 0)), c(bounds[1] - std::max<int64_t>(left, 0)),
          c(bounds[2] - std::max<int64_t>(down, 0)), c(bounds[3] + std::max<int64_t>(right, 0))};
}

// The selection moved by a drag from the click; false when the button was released where it was
// pressed (a click).
bool TrackMove(ChartArea& area, QDPoint click) {
  Tracker t(area);
  t.FollowPastTheEdges();
  if (!WaitForDrag(t, click)) return false;
  EndUndo(area.edit);
  std::vector<ChartObject*> list = SelectedObjects(*area.document);
  if (list.empty()) return true;
  const ChartView view = AreaView(area);
  const DocRect start = ObjectsBounds(list);
  const DocPoint clickWorld = view.PixelToDocPoint(click);
  int32_t oh = 0, ov = 0;
  GridOrigin(area, oh, ov);
  const MoveDrag drag{clickWorld[1], clickWorld[0], start[1], start[0], start[3] - start[1], start[0] - start[2],
                      MoveLimits(*area.document, start, list), area.snapToGrid, area.gridSpacing, oh, ov};
  static constexpr vuzorere::QDPattern kMovePattern{{0x77, 0xDD, 0x77, 0xDD, 0x77, 0xDD, 0x77, 0xDD}};
  DocRect rect = start;
  QDRect drawn = view.DocRectToPixelRect(rect);
  t.FrameRect(drawn, kMovePattern);
  while (t.Pass(kMaskMouseUp)) {
    const bool released = t.Last().eventWhat == QZ_TRACK_MOUSE_UP || !t.Down();
    rect = MovedRect(drag, view.PixelToDocPoint(t.Mouse()), t.Shift());
    const QDRect r = view.DocRectToPixelRect(rect);
    if (!(r == drawn)) {
      t.FrameRect(drawn, kMovePattern);
      t.FrameRect(r, kMovePattern);
      drawn = r;
    }
    if (released) break;
  }
  if (rect == start) return true;
  MoveSelection(area.edit, *area.document, rect[1] - start[1], rect[2] - start[2]);
  area.lastAction = kActionMoved;
  area.changeFlags |= 0x3C0;
  Modified(area);
  return true;
}

namespace {

// What a drag moves inside a graph: its legend, a pie's slice.
bool DraggableInGraph(const GraphRecord& g, int32_t element) {
  const int32_t part = int32_t(uint32_t(element) >> 16);
  return part == kLegendPart || (part == kSeriesPart && g.Type() == kPieChart);
}

// The outline of a graph's selected element, in the content's pixels (the graph drawn in r): a
// legend's frame, a slice's wedge from its centre round its arc.
std::vector<QDPoint> ElementOutline(const GraphRecord& g, const QDRect& r) {
  const QDRect frame = FrameOf(g), plot = PlotRectOf(g);
  auto at = [&](double h, double v) {
    return QDPoint{vuzorere::QDClamp16(int32_t(std::lround(r.top + v - frame.top))),
                   vuzorere::QDClamp16(int32_t(std::lround(r.left + h - frame.left)))};
  };
  const int32_t selected = GetAt<int32_t>(g.rec.data(), graph::kSelection);
  const int32_t part = int32_t(uint32_t(selected) >> 16), index = selected & 0xFFFF;
  if (part == kLegendPart) {
    const QDRect l = LegendRectOf(g, plot);
    return {at(l.left, l.top), at(l.right - 1, l.top), at(l.right - 1, l.bottom - 1), at(l.left, l.bottom - 1),
            at(l.left, l.top)};
  }
  const PieShape pie = PieShapeOf(g, plot);
  if (part != kSeriesPart || index < 1 || size_t(index) > pie.slices.size() || size_t(index) > pie.centres.size())
    return {};
  const PieSlice& slice = pie.slices[size_t(index - 1)];
  const QDPoint c = pie.centres[size_t(index - 1)];
  std::vector<QDPoint> outline = TraceWedge(c.h, c.v, pie.radius, pie.first + slice.start, slice.arc);
  for (QDPoint& p : outline) p = at(p.h, p.v);
  return outline;
}

// The selected element of a graph follows a drag from the click, its outline drawn where it would
// go; the graph takes the movement when the button is released.
void TrackGraphPart(ChartArea& area, const DrawState& s, QDPoint click, ChartObject& o) {
  Tracker t(area);
  if (!WaitForDrag(t, click)) return;
  const QDRect r = ObjectPixelRect(s, o);
  auto trace = [&t](const std::vector<QDPoint>& outline) {
    for (size_t i = 1; i < outline.size(); ++i) t.Line(outline[i - 1], outline[i]);
  };
  // Where the element would be after a movement: the move made on a copy.
  auto outlineAfter = [&](int32_t dh, int32_t dv) {
    GraphRecord moved = *o.graph;
    DragGraphSelection(area.document.get(), int16_t(dh), int16_t(dv), moved);
    return ElementOutline(moved, r);
  };
  std::vector<QDPoint> drawn = ElementOutline(*o.graph, r);
  trace(drawn);
  QDPoint last = click;
  while (t.Pass(kMaskMouseUp)) {
    const bool released = t.Last().eventWhat == QZ_TRACK_MOUSE_UP || !t.Down();
    if (!(t.Mouse() == last)) {
      last = t.Mouse();
      trace(drawn);
      drawn = outlineAfter(std::clamp(last.h - click.h, -32767, 32767), std::clamp(last.v - click.v, -32767, 32767));
      trace(drawn);
    }
    if (released) break;
  }
  trace(drawn);
  const int32_t dh = std::clamp(last.h - click.h, -32767, 32767), dv = std::clamp(last.v - click.v, -32767, 32767);
  if (!DragGraphSelection(area.document.get(), int16_t(dh), int16_t(dv), *o.graph)) return;
  EndUndo(area.edit);
  RefreshGraphObject(o);
  area.changeFlags |= 0x3C0;
  Modified(area);
}

// A press inside the one selected graph. With the command key it stays inside the graph: the
// element under it becomes the graph's selection, or, when already selected, follows the drag.
// Without the key a drag from the selected legend or slice moves that, any other drag moves the
// graph, and a click selects the element under it.
void ClickInGraph(ChartArea& area, const DrawState& s, QDPoint pt, bool command, ChartObject& o) {
  GraphRecord& g = *o.graph;
  const QDRect r = ObjectPixelRect(s, o);
  int32_t element = 0;
  HitTestGraph(area.document.get(), element, GraphOffset(area, pt.v - r.top, pt.h - r.left), g);
  const int32_t selected = GetAt<int32_t>(g.rec.data(), graph::kSelection);
  if (element != 0 && element == selected && DraggableInGraph(g, element)) {
    TrackGraphPart(area, s, pt, o);
    return;
  }
  if (command) {
    // The press is the graph's until the button comes up.
    Tracker t(area);
    while (t.Pass(kMaskMouseUp))
      if (t.Last().eventWhat == QZ_TRACK_MOUSE_UP || !t.Down()) break;
  }
  if (command || !TrackMove(area, pt)) SetAt<int32_t>(g.rec.data(), graph::kSelection, element);
}

}  // namespace

// A bounds handle: the moved sides follow the mouse (snapped around the handle); sides that
// cross flip the box.
void TrackResize(ChartArea& area, const HandleHit& hit, QDPoint click) {
  Tracker t(area);
  t.FollowPastTheEdges();
  if (!WaitForDrag(t, click) || !hit.hitObject) return;
  EndUndo(area.edit);
  ChartObject& o = *hit.hitObject;
  const ChartView view = AreaView(area);
  const DocRect start = o.Bounds();
  DocRect rect = start;
  bool capped = false;
  QDRect drawn = view.DocRectToPixelRect(rect);
  t.FrameRect(drawn);
  while (t.Pass(kMaskMouseUp)) {
    const bool released = t.Last().eventWhat == QZ_TRACK_MOUSE_UP || !t.Down();
    DocPoint m = view.PixelToDocPoint(t.Mouse());
    SnapToGrid(area.snapToGrid, area.gridSpacing, hit.handleX, hit.handleY, m[1], m[0]);
    rect = ResizedRect(start, hit.edgesH, hit.edgesV, m[1] - hit.handleX, m[0] - hit.handleY, capped);
    const QDRect r = view.DocRectToPixelRect(rect);
    if (!(r == drawn)) {
      t.FrameRect(drawn);
      t.FrameRect(r);
      drawn = r;
    }
    if (released) break;
  }
  if (rect == start || rect[1] >= rect[3] || rect[2] >= rect[0]) return;
  if (!DocRectsIntersect(rect, area.document->Extent())) {
    ReportOutsidePage();
    return;
  }
  BeginObjectsUndo(area.edit, {&o}, kUndoResize);
  SetObjectBounds(rect, o);
  area.lastAction = kActionResized;
  area.changeFlags |= 0x30003F0;
  Modified(area);
}

void ClickWithArrow(ChartArea& area, QDPoint pt, uint16_t modifiers) {
  const bool shift = modifiers & QZ_AREA_MOD_SHIFT, command = modifiers & QZ_AREA_MOD_COMMAND,
             control = modifiers & QZ_AREA_MOD_CONTROL;
  DrawState s;
  s.view = AreaView(area);
  HandleHit hit;
  if (!area.selection.empty()) {
    // Only the selected objects' handles.
    for (auto it = area.document->objects.rbegin(); it != area.document->objects.rend() && !hit.hitCode; ++it)
      if (HasFlag(**it, kFlagSelected)) HitObjectHandle(s, pt, **it, kHandlesBounds, hit);
  }
  if (hit.hitCode && hit.hitObject && hit.hitCode != 3) {
    TrackResize(area, hit, pt);
    return;
  }
  ChartObject* o = ObjectAtPoint(s, pt, area.document->objects);
  if (!o) {
    ClickOnEmptySpace(area, pt, shift, command);
    return;
  }
  if (shift) {
    SetSelected(*o, !HasFlag(*o, kFlagSelected));
    RebuildSelection(area);
    return;
  }
  const bool wasSelected = HasFlag(*o, kFlagSelected);
  if (!wasSelected) {
    DeselectAll(*area.document);
    SetSelected(*o, true);
    RebuildSelection(area);
  }
  if (Globals()->clicks.doubleClick) {
    area.lastAction = 12;
    EndUndo(area.edit);
    if (o->Kind() == kGraph && o->graph && area.selection.size() == 1) RunGraphDialogItem(area, 5, 9);
    return;
  }
  // The command key of the chart is the control key here: either keeps a press inside a graph.
  if (wasSelected && o->Kind() == kGraph && o->graph && area.selection.size() == 1) {
    ClickInGraph(area, s, pt, command || control, *o);
    return;
  }
  if (!command && !control) TrackMove(area, pt);
}

// The box a text takes: the one dragged out when at least 18 points wide, else 200 points
// square below the click.
bool TrackTextBox(ChartArea& area, QDPoint click, DocRect& box) {
  Tracker t(area);
  t.FollowPastTheEdges();
  const DocPoint anchor = SnappedWorld(area, click);
  box = {anchor[0], anchor[1], anchor[0] - 204800, anchor[1] + 204800};
  if (!WaitForDrag(t, click)) return false;
  const ChartView view = AreaView(area);
  DocRect dragged{anchor[0], anchor[1], anchor[0], anchor[1]};
  QDRect drawn = view.DocRectToPixelRect(dragged);
  t.FrameRect(drawn);
  while (t.Pass(kMaskMouseUp)) {
    const bool released = t.Last().eventWhat == QZ_TRACK_MOUSE_UP || !t.Down();
    dragged = BoxFromDrag(anchor, SnappedWorld(area, t.Mouse()), false, false, false, dragged);
    const QDRect r = view.DocRectToPixelRect(dragged);
    if (!(r == drawn)) {
      t.FrameRect(drawn);
      t.FrameRect(r);
      drawn = r;
    }
    if (released) break;
  }
  if (int64_t(dragged[3]) - dragged[1] < 18432) return false;
  box = dragged;
  return true;
}

// The text tool at 100 %: a click in the text being edited goes to it, a click in another text
// starts editing that one, a click elsewhere makes a new text there.
void ClickWithTextTool(ChartArea& area, QDPoint pt, bool shift) {
  const ChartView view = AreaView(area);
  if (!view.AtFullSize()) return;
  const DocPoint world = view.PixelToDocPoint(pt);
  ChartObject* editing = area.editingText ? area.document->FindObject(area.editingText, true) : nullptr;
  ChartObject* hit = TextObjectAt(world, editing, area.document->objects);
  if (hit) {
    if (hit != editing) {
      EndUndo(area.edit);
      DeselectAll(*area.document);
      SetSelected(*hit, true);
      area.editingText = hit->Id();
      RebuildSelection(area);
    }
    EditedText t(*hit);
    const DocRect b = hit->Bounds();
    const QDPoint corner = view.DocPointToPixel({b[0], b[1]});
    ClickText(t, {vuzorere::QDClamp16(pt.v - corner.v), vuzorere::QDClamp16(pt.h - corner.h)}, shift);
    area.edit.typingRunClosed = true;
    area.textStart = int16_t(std::min(t.record.selStart, 32767));
    area.textEnd = int16_t(std::min(t.record.selEnd, 32767));
    return;
  }
  EndUndo(area.edit);
  DeselectAll(*area.document);
  DocRect box{};
  TrackTextBox(area, pt, box);
  auto o = NewChartObject(kText);
  o->SetBounds(box);
  const TextStyle style = DefaultTextStyle(*area.document);
  SetTextStyle(o->text, style);
  o->text.alignment = style.justification;
  ApplyDefaults(*area.document, *o);
  o->rec[60] = 0;  // a new text has no frame
  FitTextObject(*o);
  ObjectList list;
  list.push_back(std::move(o));
  if (AddNewObjects(area.edit, *area.document, std::move(list)) != 0) return;
  area.editingText = area.document->objects.back()->Id();
  area.textStart = area.textEnd = 0;
  RebuildSelection(area);
  area.lastAction = kActionObjectsAdded;
  Modified(area);
}

}  // namespace

bool TypeIntoText(ChartArea& area, int32_t ch) {
  ChartObject* o = area.editingText ? area.document->FindObject(area.editingText, true) : nullptr;
  if (!o || o->Kind() != kText) return false;
  EditedText t(*o);
  t.record.selStart = area.textStart;
  t.record.selEnd = area.textEnd;
  const bool caretKey = ch >= 28 && ch <= 31;
  // A caret move closes the typing run; a backspace at the start changes nothing.
  if (caretKey) area.edit.typingRunClosed = true;
  else if (ch != 8 || area.textEnd > 0) BeginTextUndo(area.edit, *o, kUndoTyping, area.textStart, area.textEnd);
  if (ch == 8) DeleteBackward(t);
  else if (caretKey) NavigateKey(t, char32_t(ch));
  else TypeKey(t, char32_t(ch == 13 ? '\r' : ch));
  StoreEditedText(area, t);
  return true;
}

void StoreEditedText(ChartArea& area, EditedText& t) {
  t.Store();
  FitTextObject(*t.object);
  area.textStart = int16_t(std::min(t.record.selStart, 32767));
  area.textEnd = int16_t(std::min(t.record.selEnd, 32767));
  area.changeFlags |= 0x7C0000;
  Modified(area);
}

void EndTextEditing(ChartArea& area) {
  ChartObject* o = area.editingText ? area.document->FindObject(area.editingText, true) : nullptr;
  area.editingText = 0;
  area.textStart = area.textEnd = 0;
  if (!o) return;
  EndUndo(area.edit);
  // A text left empty, without references, goes.
  if (o->Kind() == kText && o->text.chars.bytes.empty() && o->text.fieldRefs.empty()) {
    auto& objects = area.document->objects;
    objects.erase(std::remove_if(objects.begin(), objects.end(), [&](const auto& p) { return p.get() == o; }), objects.end());
    area.lastAction = kActionObjectsDeleted;
    Modified(area);
  }
  RebuildSelection(area);
}

void SetCurrentTool(ChartArea& area, int tool) {
  if (tool < 0 || tool >= kToolCount) return;
  if (tool == kToolArrow && area.editingText) EndTextEditing(area);
  area.currentTool = int8_t(tool);
  area.toolSticky = false;
}

GridSnap AreaGridSnap(const ChartArea& area) {
  GridSnap grid{area.snapToGrid, area.gridSpacing, 0, 0};
  GridOrigin(area, grid.originH, grid.originV);
  return grid;
}

DocRect AreaContentInDocument(const ChartArea& area) {
  const QDRect content = LayOutArea(area).content;
  const int32_t v = area.scrollPixelsV, h = area.scrollPixelsH;
  // Edge by edge on 32-bit pixels: at high zoom the scroll position is far past 16 bits.
  auto far = [](int32_t at, int32_t length) { return int32_t(std::min<int64_t>(int64_t(at) + length, INT32_MAX)); };
  const ChartView view = AreaView(area);
  return {view.PixelToDocWide(v, false), view.PixelToDocWide(h, true), view.PixelToDocWide(far(v, content.Height()), false),
          view.PixelToDocWide(far(h, content.Width()), true)};
}

bool TrackAreaMouseDown(ChartArea& area, const QzAreaEvent& e) {
  // Only a host that answers passes: probe it without showing anything.
  QzTrackPass probe{};
  probe.area = area.reference;
  probe.waitTicks = -1;
  QzHostCallBlock block{};
  block.handle = &probe;
  if (CallHost(QZ_HOST_TRACK_PASS, block) != 0 || probe.ended) return false;
  ChartGlobals* g = Globals();
  NoteClick(g->clicks, probe.ticks, e.whereV, e.whereH, probe.doubleClickTicks);
  // The host counts the window's clicks wherever they land: after a press elsewhere (a button of
  // the form) this one is a first click again, however close it is to the area's last one.
  if (!(e.modifiers & QZ_AREA_MOD_DOUBLE_CLICK)) g->clicks.doubleClick = g->clicks.tripleClick = false;
  const std::array<int32_t, 2> origin = ContentOrigin(area);
  const QDPoint pt{vuzorere::QDClamp16(int32_t(e.whereV) - origin[0]), vuzorere::QDClamp16(int32_t(e.whereH) - origin[1])};
  const QDPoint inArea{vuzorere::QDClamp16(int32_t(e.whereV) - area.lastHostRect[0]),
                       vuzorere::QDClamp16(int32_t(e.whereH) - area.lastHostRect[1])};
  if (!PointInQDRect(LayOutArea(area).content, inArea)) {
    ClickInChrome(area, inArea);
    return true;
  }
  // Where pasted objects go when nothing is selected.
  const DocPoint world = AreaView(area).PixelToDocPoint(pt);
  SetAt<int32_t>(area.document->rec.data(), doc::kLastClick, world[0]);
  SetAt<int32_t>(area.document->rec.data(), doc::kLastClick + 4, world[1]);
  // A click outside the text being edited with another tool than the text tool ends the editing.
  if (area.editingText && area.currentTool != kToolText) EndTextEditing(area);
  const ToolRecord& tool = ToolOf(area.currentTool);
  if (tool.creationMode == 1) TrackNewBox(area, tool, pt);
  else if (tool.creationMode == 2 && tool.lineOrPolygon == 0) TrackNewLine(area, pt);
  else if (tool.creationMode == 2) TrackNewPolygon(area, pt);
  else if (tool.clickAction == 0) ClickWithArrow(area, pt, e.modifiers);
  else ClickWithTextTool(area, pt, e.modifiers & QZ_AREA_MOD_SHIFT);
  return true;
}

bool TrackScrollBar(ChartArea& area, QDPoint pt) {
  const AreaLayout layout = LayOutArea(area);
  for (const bool horizontal : {true, false}) {
    const AreaScrollBar bar = ScrollBarOf(area, layout, horizontal);
    if (!bar.shown || !PointInQDRect(bar.rect, pt)) continue;
    const int part = ScrollBarPart(bar, pt);
    if (part == 0) return true;  // an inactive bar takes the press and does nothing
    Tracker t(area);
    if (part == 129) {
      // The thumb follows the mouse along the bar; the view follows the thumb.
      const int32_t grab = horizontal ? pt.h : pt.v;
      while (t.Pass(kMaskMouseUp)) {
        const QDPoint m = t.AreaMouse();
        if (ScrollToBarValue(area, bar, ThumbValueAt(bar, (horizontal ? m.h : m.v) - grab))) t.Redraw();
        if (t.Last().eventWhat == QZ_TRACK_MOUSE_UP || !t.Down()) break;
      }
      return true;
    }
    // An arrow or the track: one step at once, more while the button stays down there after a
    // short wait.
    if (StepScrollBar(area, bar, part)) t.Redraw();
    bool first = true;
    uint32_t pressed = 0;
    while (t.Pass(kMaskMouseUp)) {
      if (t.Last().eventWhat == QZ_TRACK_MOUSE_UP || !t.Down()) break;
      if (std::exchange(first, false)) pressed = t.Last().ticks;
      if (t.Last().ticks - pressed < kScrollRepeatDelay) continue;
      const AreaScrollBar now = ScrollBarOf(area, LayOutArea(area), horizontal);
      if (ScrollBarPart(now, t.AreaMouse()) == part && StepScrollBar(area, now, part)) t.Redraw();
    }
    return true;
  }
  return false;
}

int16_t NudgeSelection(ChartArea& area, bool controlDown, int key) {
  std::vector<ChartObject*> list = SelectedObjects(*area.document);
  if (list.empty()) return kNoSelection;
  const int32_t step = controlDown ? area.gridSpacing : 1024;
  int32_t dh = 0, dv = 0;
  switch (key) {
    case 28: dh = -step; break;
    case 29: dh = step; break;
    case 30: dv = step; break;
    case 31: dv = -step; break;
    default: return kOk;
  }
  const DocRect page = area.document->Extent();
  for (ChartObject* o : list) {
    const DocRect b = ObjectBoundingBox(*o);
    const DocRect moved{b[0] + dv, b[1] + dh, b[2] + dv, b[3] + dh};
    if (!DocRectsIntersect(moved, page)) {
      ReportOutsidePage();
      return kOutside;
    }
  }
  EndUndo(area.edit);
  MoveSelection(area.edit, *area.document, dh, dv);
  area.lastAction = kActionMoved;
  area.changeFlags |= 0x3C0;
  Modified(area);
  return kOk;
}

int TrackToolBar(ChartArea& area, const std::array<vuzorere::QDRect, 8>& rects, bool doubleClick) {
  const int start = area.currentTool;
  int result = start;
  Tracker t(area);
  // The press's own pass counts as a move; leaving every button keeps the last one crossed.
  while (t.Pass(kMaskMouseUp)) {
    const int under = ToolButtonAt(rects, area.toolEnabled, t.AreaMouse());
    if (under >= 0) result = under;
    if (t.Last().eventWhat == QZ_TRACK_MOUSE_UP || !t.Down()) break;
  }
  SetCurrentTool(area, result);
  area.toolSticky = result > 1 && doubleClick;
  if (doubleClick && result == kToolArrow) {
    DeselectAll(*area.document);
    RebuildSelection(area);
  } else if (result != start && ToolOf(result).creationMode != 0) {
    DeselectAll(*area.document);
    RebuildSelection(area);
  }
  return result;
}

int16_t ResizeByKey(ChartArea& area, bool controlDown, int key) {
  std::vector<ChartObject*> list = SelectedObjects(*area.document);
  if (list.size() != 1) return kNoSelection;
  ChartObject& o = *list.front();
  const int32_t step = controlDown ? area.gridSpacing : 1024;
  DocRect r = o.Bounds();
  switch (key) {
    case 28:
      if (int64_t(r[3]) - step - r[1] <= 0) return kOk;
      r[3] -= step;
      break;
    case 29: r[3] = int32_t(std::min<int64_t>(int64_t(r[3]) + step, int64_t(r[1]) + kSizeLimit)); break;
    case 30:
      if (int64_t(r[0]) - (int64_t(r[2]) + step) <= 0) return kOk;
      r[2] += step;
      break;
    case 31: r[2] = int32_t(std::max<int64_t>(int64_t(r[2]) - step, int64_t(r[0]) - kSizeLimit)); break;
    default: return kOk;
  }
  if (!DocRectsIntersect(r, area.document->Extent())) {
    ReportOutsidePage();
    return kOutside;
  }
  EndUndo(area.edit);
  BeginObjectsUndo(area.edit, {&o}, kUndoResize);
  SetObjectBounds(r, o);
  area.lastAction = kActionResized;
  area.changeFlags |= 0x30003F0;
  Modified(area);
  return kOk;
}

}  // namespace qzchart
