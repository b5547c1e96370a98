// The dialogs with a drawn preview ("ct_3DView", "ct_RoundCorners") and the value dialogs
// ("ct_LineWidth", "ct_FontSize", "ct_FieldFormat"). A preview is the form's area "us1", drawn
// by the plug-in's area procedure from the values its event procedure follows; both reach them
// through the one preview state below, since only one dialog is open at a time.
#include <algorithm>
#include <cmath>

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
};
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

void PreferencesPreview(int32_t, int32_t, const int16_t* rect, QzAreaEvent* event) {
  if (event && event->what == QZ_AREA_MOUSE_DOWN && rect) {
    // A click in the preview makes the drawing that many whole pages.
    PreviewState& p = gPreview;
    const int32_t columns = (event->whereH - rect[1]) / p.cw + 1, rows = (event->whereV - rect[0]) / p.ch + 1;
    if (event->whereH >= rect[1] && event->whereV >= rect[0] && columns >= 1 && rows >= 1) {
      p.dw = std::min<int64_t>(int64_t(columns) * p.pw, p.mw) & 0x7FFFFFFF;
      p.dh = std::min<int64_t>(int64_t(rows) * p.ph, p.mh) & 0x7FFFFFFF;
      BeginDialogUpdate(p.dialog);
      SetDialogLong(p.dialog, "vWidth", WholePoints(p.dw));
      SetDialogLong(p.dialog, "vHeight", WholePoints(p.dh));
      EndDialogUpdate(p.dialog);
      RedrawDialogObject(p.dialog, kPreview);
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

bool RunRoundCornersDialog(int32_t& radius) {
  ValueDialog dialog;
  gPreview.radius = WholePoints(radius);
  SetDialogLong(dialog.id, "vRound", gPreview.radius);
  InstallAreaProc(dialog.id, kPreview, RoundCornersPreview);
  if (!dialog.Open("ct_RoundCorners", 34) || !RunWithHandler(dialog.id, RoundCornersEvents)) return false;
  radius = GetDialogLong(dialog.id, "vRound") * 1024;
  return true;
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
