// The dialogs with a drawn preview ("ct_3DView", "ct_RoundCorners") and the value dialogs
// ("ct_LineWidth", "ct_FontSize", "ct_FieldFormat"). A preview is the form's area "us1", drawn
// by the plug-in's area procedure from the values its event procedure follows; both reach them
// through the one preview state below, since only one dialog is open at a time.
#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "platform/vuzorere/quickdraw/QDCairo.h"
#include "platform/vuzorere/quickdraw/QDPort.h"
#include "plugins/chart/area/GraphObjects.h"
#include "plugins/chart/area/ObjectFields.h"
#include "plugins/chart/dialogs/ChartDialogHost.h"
#include "plugins/chart/dialogs/ChartDialogs.h"
#include "plugins/chart/dialogs/ChartStrings.h"
#include "plugins/chart/render/Chart3D.h"
#include "plugins/chart/render/ChartGraphs.h"

namespace qzchart {

namespace {

constexpr int kTitleList = 14507, kFormatList = 14511;
constexpr int16_t kDialogWindow = 5;
constexpr const char* kPreview = "us1";

// What the open dialog previews.
struct PreviewState {
  int32_t dialog = 0;
  const GraphRecord* graph = nullptr;  // "ct_3DView": the edited graph
  int32_t h = 0, v = 0;                // its rotation and elevation, whole degrees
  int32_t radius = 0;                  // "ct_RoundCorners": whole points
  // "ct_Preferences": a printed page, the drawing, the largest drawing (1/1024 point) and the
  // preview's cell of one page (pixels).
  int32_t pw = 0, ph = 0, dw = 0, dh = 0, mw = 0, mh = 0, cw = 9, ch = 9;
  bool dragging = false;  // pressed in the preview, not released yet
  int32_t depthH = 0, depthV = 0;      // "ct_Depth": pixels
  int32_t alignH = 0, alignV = 0;      // "ct_AlignObjects": 0 none, 1 .. 3
};

// The basic colours of the previews.
constexpr vuzorere::QDColor kBlack{0, 0, 0}, kWhite{0xFFFF, 0xFFFF, 0xFFFF}, kRed{0xDD08, 0x0000, 0x0000},
                            kYellow{0xFC00, 0xF37D, 0x052F}, kCyan{0x0241, 0xAB54, 0xEAFF};

void PaintFramed(vuzorere::QDPort& port, const vuzorere::QDRect& r, const vuzorere::QDColor& colour) {
  port.RGBForeColor(colour);
  port.PaintRect(r);
  port.RGBForeColor(kBlack);
  port.FrameRect(r);
}

void PaintFramedPoly(vuzorere::QDPort& port, const std::vector<vuzorere::QDPoint>& poly, const vuzorere::QDColor& colour) {
  port.RGBForeColor(colour);
  port.PaintPoly(poly);
  port.RGBForeColor(kBlack);
  port.FramePoly(poly);
}
PreviewState gPreview;

// A whole number of points from 1/1024 point, to the nearest (the 16.16 rounding of value x 64).
int32_t WholePoints(int32_t units) { return int32_t(std::lround(double(units) / 1024.0)); }
int32_t WholeDegrees(int32_t fixed) { return int32_t(std::lround(double(fixed) / 65536.0)); }

// The area's offscreen drawn by a picture recorded on a port of its size, or left to the host
// (102) for any event but an update.
template <class Draw>
void DrawPreview(const int16_t* rect, QzAreaEvent* event, Draw&& draw) {
  if (!event) return;
  auto* offscreen = static_cast<QzAreaOffscreen*>(event->picture);
  if (event->what != QZ_AREA_UPDATE || !offscreen || !offscreen->pixels || offscreen->width <= 0 ||
      offscreen->height <= 0 || offscreen->width > INT16_MAX || offscreen->height > INT16_MAX) {
    event->message = QZ_DIALOG_NOT_HANDLED;
    return;
  }
  (void)rect;
  const vuzorere::QDRect area{0, 0, int16_t(offscreen->height), int16_t(offscreen->width)};
  vuzorere::QDPort port;
  port.OpenPicture(area);
  port.ClipRect(area);
  draw(port, area);
  if (auto picture = port.ClosePicture())
    vuzorere::QDCairoDrawInto(*picture, offscreen->pixels, offscreen->rowPixels, offscreen->width, offscreen->height);
}

// --- the chart types' pictures ---

// The chart type of each picture "vPict1" ... of the dialog under way (0 none).
std::array<int, 12> gPictureTypes{};

// A graph of the picture's type on magenta, which the host shows as the dialog's colour. Laid
// out at a size its axes, labels and legend fit in and shrunk into the picture: at the picture's
// own size only a corner of it showed.
constexpr int16_t kTypePictureScale = 4;

void DrawTypePicture(size_t n, const int16_t* rect, QzAreaEvent* event) {
  DrawPreview(rect, event, [n](vuzorere::QDPort& port, const vuzorere::QDRect& area) {
    port.RGBForeColor({0xFFFF, 0, 0xFFFF});
    port.PaintRect(area);
    const int type = n < gPictureTypes.size() ? gPictureTypes[n] : 0;
    const int16_t width = int16_t(std::max(1, area.Width() - 2)), height = int16_t(std::max(1, area.Height() - 2));
    auto sample = type ? NewGraph(type, DataArray::Strings({"1", "2", "3"}), DataArray::Strings({"A", "B"}),
                                  {DataArray::Reals({3, 5, 4}), DataArray::Reals({2, 4, 6})},
                                  int16_t(width * kTypePictureScale), int16_t(height * kTypePictureScale))
                       : nullptr;
    if (!sample) return;
    // The type shows in its plot: a legend would take half the picture.
    sample->rec[graph::kLegend] = 0;
    LayoutGraph(*sample);
    const vuzorere::QDRect whole{0, 0, int16_t(height * kTypePictureScale), int16_t(width * kTypePictureScale)};
    vuzorere::QDPort full;
    full.OpenPicture(whole);
    full.ClipRect(whole);
    DrawGraph(full, *sample, 0, 0);
    if (auto picture = full.ClosePicture())
      port.DrawPicture(*picture, vuzorere::QDRect{int16_t(area.top + 1), int16_t(area.left + 1),
                                                  int16_t(area.top + 1 + height), int16_t(area.left + 1 + width)});
  });
}

template <size_t N>
void TypePicture(int32_t, int32_t, const int16_t* rect, QzAreaEvent* event) {
  DrawTypePicture(N, rect, event);
}

template <size_t... N>
constexpr std::array<QzDialogAreaProc, sizeof...(N)> TypePictureProcs(std::index_sequence<N...>) {
  return {TypePicture<N>...};
}

// --- "ct_3DView" ---

// A sample of the edited graph's type, seen from the angles chosen, in the area less 10 pixels.
void View3DPreview(int32_t, int32_t, const int16_t* rect, QzAreaEvent* event) {
  DrawPreview(rect, event, [](vuzorere::QDPort& port, const vuzorere::QDRect& area) {
    if (!gPreview.graph) return;
    const int16_t width = int16_t(std::max(1, area.Width() - 20)), height = int16_t(std::max(1, area.Height() - 20));
    auto sample = NewGraph(gPreview.graph->Type(), DataArray::Strings({"1", "2", "3"}), DataArray::Strings({"A", "B"}),
                           {DataArray::Reals({3, 5, 4}), DataArray::Reals({2, 4, 6})}, width, height);
    if (!sample || sample->IsFlat()) return;
    SetAt<int32_t>(sample->rec.data(), graph3d::kRotation, gPreview.h * 65536);
    SetAt<int32_t>(sample->rec.data(), graph3d::kElevation, gPreview.v * 65536);
    const std::vector<int16_t> options = GetTypeOptions(*gPreview.graph);
    if (options.empty() || !SetTypeOptions(*sample, options)) LayoutGraph(*sample);
    DrawGraph(port, *sample, int16_t(area.left + 10), int16_t(area.top + 10));
  });
}

void View3DEvents(int32_t dialog, int32_t, const uint8_t* object, int16_t code, int32_t) {
  const std::string name(reinterpret_cast<const char*>(object + 1), object[0]);
  if (code == 20) {
    gPreview.h = GetDialogLong(dialog, "vHoriz");
    gPreview.v = GetDialogLong(dialog, "vVert");
    BeginDialogUpdate(dialog);
    SetDialogLong(dialog, "rulh", gPreview.h);
    SetDialogLong(dialog, "rulv", gPreview.v);
    EndDialogUpdate(dialog);
  } else if (code == 4 && MatchObjectName(name, "rul@")) {
    BeginDialogUpdate(dialog);
    if (name == "rulh") {
      gPreview.h = GetDialogLong(dialog, "rulh");
      SetDialogLong(dialog, "vHoriz", gPreview.h);
    } else if (name == "rulv") {
      gPreview.v = GetDialogLong(dialog, "rulv");
      SetDialogLong(dialog, "vVert", gPreview.v);
    }
    EndDialogUpdate(dialog);
  } else {
    return;
  }
  RedrawDialogObject(dialog, kPreview);
}

// --- "ct_RoundCorners" ---

void RoundCornersPreview(int32_t, int32_t, const int16_t* rect, QzAreaEvent* event) {
  DrawPreview(rect, event, [](vuzorere::QDPort& port, const vuzorere::QDRect& area) {
    port.PenNormal();
    port.RGBBackColor({0xFFFF, 0xFFFF, 0xFFFF});
    port.RGBForeColor({0, 0, 0});
    port.EraseRect(area);
    const vuzorere::QDRect inner{int16_t(area.top + 3), int16_t(area.left + 3), int16_t(area.bottom - 3),
                                 int16_t(area.right - 3)};
    const int16_t r = int16_t(std::clamp(gPreview.radius, 0, 4000));
    if (r != 0) port.FrameRoundRect(inner, int16_t(2 * r), int16_t(2 * r));
    else port.FrameRect(inner);
  });
}

void RoundCornersEvents(int32_t dialog, int32_t, const uint8_t*, int16_t code, int32_t) {
  if (code != 20) return;
  gPreview.radius = GetDialogLong(dialog, "vRound");
  RedrawDialogObject(dialog, kPreview);
}

// --- "ct_Preferences" ---

// Dragging in the preview makes the drawing as many whole pages as the cells up to the mouse:
// the press and each move inside the area redraw it, the release shows the size in the fields.
void PreferencesPreview(int32_t, int32_t, const int16_t* rect, QzAreaEvent* event) {
  const uint16_t what = event ? event->what : 0;
  if (rect && (what == QZ_AREA_MOUSE_DOWN || what == QZ_AREA_MOUSE_OVER || what == QZ_AREA_MOUSE_UP)) {
    PreviewState& p = gPreview;
    if (what == QZ_AREA_MOUSE_DOWN) p.dragging = true;
    if (!p.dragging) {
      event->message = QZ_DIALOG_NOT_HANDLED;
      return;
    }
    const bool inside =
        event->whereH >= rect[1] && event->whereH < rect[3] && event->whereV >= rect[0] && event->whereV < rect[2];
    if (inside) {
      const int32_t columns = (event->whereH - rect[1]) / p.cw + 1, rows = (event->whereV - rect[0]) / p.ch + 1;
      const int32_t dw = int32_t(std::min<int64_t>(int64_t(columns) * p.pw, p.mw));
      const int32_t dh = int32_t(std::min<int64_t>(int64_t(rows) * p.ph, p.mh));
      if (dw != p.dw || dh != p.dh || what == QZ_AREA_MOUSE_DOWN) {
        p.dw = dw;
        p.dh = dh;
        RedrawDialogObject(p.dialog, kPreview);
      }
    }
    if (what == QZ_AREA_MOUSE_UP) {
      p.dragging = false;
      BeginDialogUpdate(p.dialog);
      SetDialogLong(p.dialog, "vWidth", WholePoints(p.dw));
      SetDialogLong(p.dialog, "vHeight", WholePoints(p.dh));
      EndDialogUpdate(p.dialog);
    }
    return;
  }
  DrawPreview(rect, event, [](vuzorere::QDPort& port, const vuzorere::QDRect& area) {
    const PreviewState& p = gPreview;
    port.RGBForeColor({0x8000, 0x8000, 0x8000});
    port.PaintRect(area);
    if (p.pw <= 0 || p.ph <= 0) return;
    const int32_t n = p.dw / p.pw, m = p.dh / p.ph;
    const double fw = double(p.dw) / p.pw - n, fh = double(p.dh) / p.ph - m;
    auto part = [](int32_t cell, double fraction) {
      return fraction > 0 ? std::max<int32_t>(2, int32_t(std::lround(cell * fraction))) : 0;
    };
    const int32_t right = area.left + p.cw * n + part(p.cw, fw), bottom = area.top + p.ch * m + part(p.ch, fh);
    const vuzorere::QDRect sheet{area.top, area.left, int16_t(std::min<int32_t>(bottom, INT16_MAX)),
                                 int16_t(std::min<int32_t>(right, INT16_MAX))};
    port.RGBForeColor({0xFFFF, 0xFFFF, 0xFFFF});
    port.PaintRect(sheet);
    port.RGBForeColor({0, 0, 0});
    port.MoveTo(int16_t(sheet.right - 1), sheet.top);
    port.LineTo(int16_t(sheet.right - 1), int16_t(sheet.bottom - 1));
    port.LineTo(sheet.left, int16_t(sheet.bottom - 1));
    for (int32_t k = 1; k <= n && area.left + p.cw * k < INT16_MAX; ++k) {
      port.MoveTo(int16_t(area.left + p.cw * k), sheet.top);
      port.LineTo(int16_t(area.left + p.cw * k), int16_t(sheet.bottom - 1));
    }
    for (int32_t k = 1; k <= m && area.top + p.ch * k < INT16_MAX; ++k) {
      port.MoveTo(sheet.left, int16_t(area.top + p.ch * k));
      port.LineTo(int16_t(sheet.right - 1), int16_t(area.top + p.ch * k));
    }
  });
}

// A size typed: at least 72 points and at most the largest drawing, shown corrected.
void PreferencesEvents(int32_t dialog, int32_t, const uint8_t* object, int16_t code, int32_t) {
  if (code != 20) return;
  const std::string name(reinterpret_cast<const char*>(object + 1), object[0]);
  if (name != "vWidth" && name != "vHeight") return;
  const bool width = name == "vWidth";
  int64_t w = int64_t(GetDialogLong(dialog, name)) * 1024;
  const int32_t limit = width ? gPreview.mw : gPreview.mh;
  if (w < 73728 || w > limit) {
    w = std::clamp<int64_t>(w, 73728, limit);
    SetDialogLong(dialog, name, int32_t(w / 1024));
  }
  (width ? gPreview.dw : gPreview.dh) = int32_t(w / 1024 * 1024);
  RedrawDialogObject(dialog, kPreview);
}

// --- "ct_Depth" ---

void DepthPreview(int32_t, int32_t, const int16_t* rect, QzAreaEvent* event) {
  DrawPreview(rect, event, [](vuzorere::QDPort& port, const vuzorere::QDRect& area) {
    using vuzorere::QDPoint;
    using vuzorere::QDRect;
    const int32_t t = area.top, l = area.left, b = area.bottom, r = area.right, dh = gPreview.depthH,
                  dv = gPreview.depthV;
    const int32_t H = b - t, f = (r - l) / 5, c = b - H / 4, e = c - H / 2, g = b - H / 4, x = l + 3 * f;
    auto s16 = [](int32_t v) { return int16_t(std::clamp(v, -32768, 32767)); };
    port.RGBForeColor(kWhite);
    port.PaintRect(area);
    const QDRect A{s16(e + dv), s16(l + f + dh), s16(c + dv), s16(l + 2 * f + dh)};
    const QDRect B{s16(g - H / 3 + dv), s16(x + dh), s16(g + dv), s16(x + f + dh)};
    struct Box {
      QDRect shifted;
      int32_t left, right, top, bottom;  // unshifted
      vuzorere::QDColor colour;
    };
    const Box boxes[] = {{A, l + f, l + 2 * f, e, c, kYellow}, {B, x, x + f, g - H / 3, g, kCyan}};
    for (const Box& k : boxes) {
      if (dh != 0) {
        const int32_t X = dh < 1 ? k.shifted.right : k.shifted.left, S = dh < 1 ? k.right : k.left;
        PaintFramedPoly(port, {QDPoint{k.shifted.top, s16(X)}, QDPoint{s16(k.top), s16(S)}, QDPoint{s16(k.bottom), s16(S)},
                               QDPoint{k.shifted.bottom, s16(X)}, QDPoint{k.shifted.top, s16(X)}},
                        k.colour);
      }
      if (dv != 0) {
        const int32_t Y = dv < 1 ? k.shifted.bottom : k.shifted.top, M = dv < 1 ? k.bottom : k.top;
        PaintFramedPoly(port, {QDPoint{s16(Y), k.shifted.left}, QDPoint{s16(M), s16(k.left)}, QDPoint{s16(M), s16(k.right)},
                               QDPoint{s16(Y), k.shifted.right}, QDPoint{s16(Y), k.shifted.left}},
                        k.colour);
      }
    }
    for (const Box& k : boxes) {
      QDRect front = k.shifted;
      front.right = s16(front.right + 1);
      front.bottom = s16(front.bottom + 1);
      PaintFramed(port, front, k.colour);
    }
  });
}

void DepthEvents(int32_t dialog, int32_t, const uint8_t*, int16_t code, int32_t) {
  if (code != 20) return;
  gPreview.depthH = GetDialogLong(dialog, "vHoriz");
  gPreview.depthV = GetDialogLong(dialog, "vVert");
  RedrawDialogObject(dialog, kPreview);
}

// --- "ct_AlignObjects" ---

void AlignPreview(int32_t, int32_t, const int16_t* rect, QzAreaEvent* event) {
  DrawPreview(rect, event, [](vuzorere::QDPort& port, const vuzorere::QDRect& area) {
    const int32_t W = area.Width(), H = area.Height(), l = area.left, t = area.top;
    port.RGBForeColor(kWhite);
    port.PaintRect(area);
    auto moveH = [&](int a) -> std::pair<int32_t, int32_t> {
      switch (a) {
        case 1: return {6, 6};
        case 2: return {W / 2 - W / 8, W / 2 - W / 4};
        case 3: return {W - W / 4 - 6, W - W / 2 - 6};
        default: return {6, W - W / 2 - 6};
      }
    };
    auto moveV = [&](int b) -> std::pair<int32_t, int32_t> {
      switch (b) {
        case 1: return {6, 6};
        case 2: return {H / 2 - H / 4, H / 2 - H / 8};
        case 3: return {H - H / 2 - 6, H - H / 4 - 6};
        default: return {6, H - H / 4 - 6};
      }
    };
    const auto [ah, bh] = moveH(gPreview.alignH);
    const auto [av, bv] = moveV(gPreview.alignV);
    auto r16 = [](int32_t top, int32_t left, int32_t bottom, int32_t right) {
      auto c = [](int32_t v) { return int16_t(std::clamp(v, -32768, 32767)); };
      return vuzorere::QDRect{c(top), c(left), c(bottom), c(right)};
    };
    PaintFramed(port, r16(t + av, l + ah, t + H / 2 + av, l + W / 4 + ah), kRed);
    PaintFramed(port, r16(t + bv, l + bh, t + H / 4 + bv, l + W / 2 + bh), kYellow);
  });
}

void AlignEvents(int32_t dialog, int32_t, const uint8_t*, int16_t code, int32_t) {
  if (code == 4) RedrawDialogObject(dialog, kPreview);
}

// Runs a dialog opened on the record with the event procedure until it ends: true when validated.
bool RunWithHandler(int32_t dialog, QzDialogEventProc handler) {
  for (;;) {
    std::string name;
    bool cancelled = false;
    if (RunDialogStep(dialog, name, cancelled, handler)) return !cancelled;
  }
}

// A value dialog: its record, its form, its run; closed whatever happens.
struct ValueDialog {
  int32_t id = NewDialogRecord();
  bool opened = false;
  ~ValueDialog() {
    if (id) CloseFormDialog(id);
    gPreview = PreviewState{};
  }
  bool Open(const std::string& form, int title) {
    const int32_t d = OpenFormDialog(form, ChartString(kTitleList, title), kDialogWindow, id);
    opened = d != 0;
    return opened;
  }
};

}  // namespace

bool RunView3DDialog(const DialogTarget& target, ChartObject& object) {
  if (!object.graph || object.graph->IsFlat()) return false;
  GraphRecord& g = *object.graph;
  ValueDialog dialog;
  gPreview.graph = &g;
  gPreview.h = WholeDegrees(GetAt<int32_t>(g.rec.data(), graph3d::kRotation));
  gPreview.v = WholeDegrees(GetAt<int32_t>(g.rec.data(), graph3d::kElevation));
  SetDialogLong(dialog.id, "vHoriz", gPreview.h);
  SetDialogLong(dialog.id, "rulh", gPreview.h);
  SetDialogLong(dialog.id, "vVert", gPreview.v);
  SetDialogLong(dialog.id, "rulv", gPreview.v);
  InstallAreaProc(dialog.id, kPreview, View3DPreview);
  if (!dialog.Open("ct_3DView", 15) || !RunWithHandler(dialog.id, View3DEvents)) return false;
  const int32_t h = gPreview.h, v = gPreview.v;
  CloseFormDialog(dialog.id);
  dialog.id = 0;
  BeginCommit(target, object);
  SetAt<int32_t>(g.rec.data(), graph3d::kRotation, h * 65536);
  SetAt<int32_t>(g.rec.data(), graph3d::kElevation, v * 65536);
  RefreshGraphObject(object);
  return true;
}

bool RunDepthDialog(const DialogTarget& target, ChartObject& object) {
  if (!object.graph || !object.graph->IsFlat()) return false;
  GraphRecord& g = *object.graph;
  ValueDialog dialog;
  gPreview.depthH = g.I16(graph::kDepthH);
  gPreview.depthV = g.I16(graph::kDepthV);
  SetDialogLong(dialog.id, "vHoriz", gPreview.depthH);
  SetDialogLong(dialog.id, "vVert", gPreview.depthV);
  InstallAreaProc(dialog.id, kPreview, DepthPreview);
  if (!dialog.Open("ct_Depth", 20) || !RunWithHandler(dialog.id, DepthEvents)) return false;
  const int32_t dh = gPreview.depthH, dv = gPreview.depthV;
  CloseFormDialog(dialog.id);
  dialog.id = 0;
  BeginCommit(target, object);
  // As entered: the dialog gives no range.
  g.SetI16(graph::kDepthH, int16_t(dh));
  g.SetI16(graph::kDepthV, int16_t(dv));
  RefreshGraphObject(object);
  return true;
}

bool RunAlignDialog(int32_t& horizontal, int32_t& vertical) {
  ValueDialog dialog;
  InstallAreaProc(dialog.id, kPreview, AlignPreview);
  for (const char* name : {"h1", "h2", "h3", "v1", "v2", "v3"}) SetDialogLong(dialog.id, name, 0);
  if (!dialog.Open("ct_AlignObjects", 16)) return false;
  for (;;) {
    std::string name;
    bool cancelled = false;
    const bool finished = RunDialogStep(dialog.id, name, cancelled, AlignEvents);
    if (finished) {
      if (cancelled) return false;
      break;
    }
    RedrawDialogObject(dialog.id, kPreview);
    if (name.size() == 2 && (name[0] == 'h' || name[0] == 'v') && name[1] >= '1' && name[1] <= '3')
      (name[0] == 'h' ? gPreview.alignH : gPreview.alignV) = name[1] - '0';
  }
  horizontal = gPreview.alignH;
  vertical = gPreview.alignV;
  return true;
}

bool RunRoundCornersDialog(int32_t& radius) {
  ValueDialog dialog;
  gPreview.radius = WholePoints(radius);
  SetDialogLong(dialog.id, "vRound", gPreview.radius);
  InstallAreaProc(dialog.id, kPreview, RoundCornersPreview);
  if (!dialog.Open("ct_RoundCorners", 34) || !RunWithHandler(dialog.id, RoundCornersEvents)) return false;
  radius = GetDialogLong(dialog.id, "vRound") * 1024;
  return true;
}

void ShowChartTypePictures(int32_t dialog, const std::vector<int>& types) {
  static constexpr auto kProcs = TypePictureProcs(std::make_index_sequence<12>());
  gPictureTypes = {};
  for (size_t n = 0; n < types.size() && n < kProcs.size(); ++n) {
    gPictureTypes[n] = types[n];
    InstallAreaProc(dialog, "vPict" + std::to_string(n + 1), kProcs[n]);
  }
}

bool RunLineWidthDialog(int32_t& width) {
  ValueDialog dialog;
  SetDialogLong(dialog.id, "vWidth", WholePoints(width));
  if (!dialog.Open("ct_LineWidth", 28) || !RunWithHandler(dialog.id, nullptr)) return false;
  width = std::clamp(GetDialogLong(dialog.id, "vWidth"), 0, 63) * 1024;
  return true;
}

bool RunFontSizeDialog(int16_t& size) {
  ValueDialog dialog;
  SetDialogLong(dialog.id, "vSize", size);
  if (!dialog.Open("ct_FontSize", 22) || !RunWithHandler(dialog.id, nullptr)) return false;
  size = int16_t(std::clamp(GetDialogLong(dialog.id, "vSize"), 1, 32767));
  return true;
}

bool RunPreferencesDialog(DocumentPreferences& prefs) {
  ValueDialog dialog;
  PreviewState& p = gPreview;
  p.dialog = dialog.id;
  p.dragging = false;
  p.pw = std::max(1, prefs.pageWidth);
  p.ph = std::max(1, prefs.pageHeight);
  p.dw = prefs.drawingWidth;
  p.dh = prefs.drawingHeight;
  p.mw = p.mh = MaxPageSize(prefs.zoom);
  p.cw = p.pw >= p.ph ? 9 : 7;
  p.ch = p.pw > p.ph ? 7 : 9;
  SetDialogLong(dialog.id, "vAlert", prefs.confirmTypeChange);
  SetDialogLong(dialog.id, "vWidth", WholePoints(p.dw));
  SetDialogLong(dialog.id, "vHeight", WholePoints(p.dh));
  // Menu 14555: items 1 to 8 the flat types, 9 to 14 the 3D ones (100 to 105).
  const int type = prefs.defaultChartType;
  FillDialogList(dialog.id, "vList", 14555, type >= 1 && type <= 8 ? type : type >= 100 && type <= 105 ? type - 91 : 0);
  InstallAreaProc(dialog.id, kPreview, PreferencesPreview);
  if (!dialog.Open("ct_Preferences", 33)) return false;
  BeginDialogUpdate(dialog.id);
  SetDialogLong(dialog.id, "vPrintV", !prefs.pageOrderAcross);
  SetDialogLong(dialog.id, "vPrintH", prefs.pageOrderAcross);
  EndDialogUpdate(dialog.id);
  if (!RunWithHandler(dialog.id, PreferencesEvents)) return false;
  prefs.pageOrderAcross = GetDialogLong(dialog.id, "vPrintH") != 0;
  prefs.confirmTypeChange = GetDialogLong(dialog.id, "vAlert") != 0;
  prefs.drawingWidth = int32_t(std::clamp<int64_t>(int64_t(GetDialogLong(dialog.id, "vWidth")) * 1024, 0, INT32_MAX));
  prefs.drawingHeight = int32_t(std::clamp<int64_t>(int64_t(GetDialogLong(dialog.id, "vHeight")) * 1024, 0, INT32_MAX));
  const int32_t item = GetDialogLong(dialog.id, "vList");
  prefs.defaultChartType = item >= 1 && item <= 8 ? item : item >= 9 && item <= 14 ? item + 91 : 0;
  return true;
}

int32_t MaxPageSize(int32_t zoom) {
  const int64_t z = std::max<int64_t>(zoom, 0x10000);
  const int64_t product = (int64_t(0x48000) * z) >> 16;  // 4.5 x zoom
  const int64_t quotient = ((int64_t(0x7FFFFFFF) - product) << 16) / z;
  return int32_t(std::min<int64_t>(quotient, 3584000));
}

bool RunFieldFormatDialog(uint8_t& dateFormat, uint8_t& timeFormat, std::string& format) {
  dateFormat = timeFormat = 0;
  ValueDialog dialog;
  ClearDialogTextArray(dialog.id, "vList");
  for (int i = 1; i <= ChartStringCount(kFormatList); ++i) SetDialogArrayText(dialog.id, "vList", 1000, ChartString(kFormatList, i));
  SetDialogLong(dialog.id, "vList", 0);
  SetDialogText(dialog.id, "vFormat", "");
  if (!dialog.Open("ct_FieldFormat", 21)) return false;
  int32_t k = 0;
  for (;;) {
    std::string name;
    bool cancelled = false;
    if (RunDialogStep(dialog.id, name, cancelled)) {
      if (cancelled) return false;
      break;
    }
    if (!MatchObjectName(name, "vList")) continue;
    k = GetDialogLong(dialog.id, "vList");
    SetDialogText(dialog.id, "vFormat", k > 0 ? GetDialogArrayText(dialog.id, "vList", k) : std::string());
  }
  format = GetDialogText(dialog.id, "vFormat");
  if (k >= 19 && k <= 24) dateFormat = uint8_t(k - 18);
  if (k >= 25 && k <= 29) timeFormat = uint8_t(k - 24);
  return true;
}

}  // namespace qzchart
