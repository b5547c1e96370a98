// Colours, draw kinds, the painter manager, control text and the printer painter.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "forms/render/ControlText.h"
#include "forms/render/GCVI_Handler.h"
#include "forms/render/GCVI_Handler_Printer.h"
#include "forms/render/VIObj.h"
#include "forms/render/VI_Manager.h"
#include "forms/themes/VQzColor.h"
#include "platform/pictor/VColor.h"
#include "platform/pictor/VDrawSurface.h"
#include "platform/pictor/VFont.h"
#include "platform/pictor/VGraphicContext.h"
#include "platform/pictor/VRecordingGraphicContext.h"
#include "platform/pictor/tests/PictorTestEnvironment.h"

using namespace nexa;

namespace {

std::string Rgba(const VColor& c) {
  return std::to_string(c.GetRed()) + "," + std::to_string(c.GetGreen()) + "," + std::to_string(c.GetBlue()) + "," +
         std::to_string(c.GetAlpha());
}

}  // namespace

TEST(VQzColorTest, PackedRGBOfDirectAndPaletteColours) {
  EXPECT_EQ(uLONG(VQzColor(sWORD(-1)).ToPackedRGB()), 0xFF000001u);
  EXPECT_EQ(uLONG(VQzColor(sWORD(-52)).ToPackedRGB()), 0xFF000001u);
  EXPECT_EQ(VQzColor(0x12, 0x34, 0x56).ToPackedRGB(), 0x563412);
  VQzColor back;
  back.SetFromPackedRGB(0x563412);
  EXPECT_TRUE(back.Equals(VQzColor(0x12, 0x34, 0x56)));
}

TEST(VQzColorTest, ResolvedThroughTheBasePainter) {
  const GCVI_Handler painter;
  struct Case {
    sWORD index;
    const char* rgba;
  } cases[] = {
      {-16, "255,255,255,0"},   // transparent white
      {-99, "0,0,0,255"},       // unknown: black
      {-1, "0,0,0,255"},        // no standard colours in the base painter
      {-52, "197,218,235,255"}, // highlight blended into the face at 45/255
      {-51, "117,178,227,255"}, // 130/255
      {-50, "169,204,232,255"}, // 75/255
  };
  for (const Case& c : cases) {
    VColor out;
    painter.ResolveColor(VQzColor(c.index), out);
    EXPECT_EQ(Rgba(out), c.rgba) << "palette index " << c.index;
  }
  VColor direct;
  painter.ResolveColor(VQzColor(10, 20, 30), direct);
  EXPECT_EQ(Rgba(direct), "10,20,30,255");
}

TEST(DrawKindTest, ControlKindsToDrawKinds) {
  struct Case {
    sLONG control;
    bool stepper;
    sLONG draw;
  } cases[] = {{2, false, 4},  {28, false, 4}, {3, false, 5},  {4, false, 6},  {5, false, 25}, {13, false, 12},
               {13, true, 24}, {16, false, 18}, {18, false, 15}, {19, false, 15}, {20, false, 15}, {25, false, 19},
               {26, false, 19}, {29, false, 17}, {32, false, 20}, {0, false, 8},  {1, false, 8},  {99, false, 8}};
  for (const Case& c : cases)
    EXPECT_EQ(DrawKindOfControl(c.control, c.stepper), c.draw) << "control kind " << c.control << " stepper " << c.stepper;
}

TEST(VIManagerTest, PrinterPainterForLookSevenOnly) {
  VI_Manager manager;
  EXPECT_EQ(manager.GetPainter(7), manager.GetPrinterPainter());
  EXPECT_EQ(manager.GetPainter(3), manager.GetScreenPainter());
  EXPECT_EQ(manager.GetPainter(6), manager.GetScreenPainter());
  EXPECT_NE(manager.GetPrinterPainter(), manager.GetScreenPainter());
  EXPECT_EQ(manager.GetLook(manager.GetPrinterPainter()), 7);
  EXPECT_EQ(manager.GetLook(nullptr), 3);
  EXPECT_EQ(manager.GetLook(reinterpret_cast<const GCVI_Handler*>(~std::uintptr_t(0))), 6);
  // Drawing states without a painter of their own draw with the manager's screen painter.
  EXPECT_EQ(VIObj().GetPainter(), manager.GetScreenPainter());
}

TEST(ControlTextTest, DeviceRectangleOnAScaledPrinter) {
  const TextDeviceRect r = ToTextDeviceRect(VRect(1.2, 1, 10, 5), true, 2, 3);
  EXPECT_EQ(r.left, 3);
  EXPECT_EQ(r.top, 3);
  EXPECT_EQ(r.right, 23);
  EXPECT_EQ(r.bottom, 18);
  const TextDeviceRect screen = ToTextDeviceRect(VRect(1.2, 1, 10, 5), false, 2, 3);
  EXPECT_EQ(screen.left, 2);
  EXPECT_EQ(screen.right, 12);
  EXPECT_EQ(screen.bottom, 6);
}

TEST(ControlTextTest, ComputedCentringLiesOnePixelAboveTheMiddle) {
  EXPECT_EQ(CentredTextTop(10, 30, 12), 13);   // 10 + 20/2 - 12/2 - 1
  EXPECT_EQ(CentredTextTop(0, 21, 13), 3);     // integer halves: 0 + 10 - 6 - 1
}

TEST(ControlTextTest, QuarterTurnsOfTheTextRectangle) {
  VRect rect;
  VPoint centre;
  StTextRotate::RotatedRect(90, VRect(10, 10, 100, 20), rect, centre);
  EXPECT_EQ(rect, VRect(110, 10, 20, 100));
  EXPECT_EQ(centre, VPoint(110, 10));
  StTextRotate::RotatedRect(270, VRect(10, 10, 100, 20), rect, centre);
  EXPECT_EQ(rect, VRect(10, 30, 20, 100));
  EXPECT_EQ(centre, VPoint(10, 30));
  StTextRotate::RotatedRect(0, VRect(10, 10, 100, 20), rect, centre);
  EXPECT_EQ(rect, VRect(10, 10, 100, 20));
  EXPECT_EQ(centre, VPoint(60, 20));
}

TEST(ControlTextTest, RotationIsUndoneAfterTheText) {
  VRefPtr<VGraphicContext> gc = VRefPtr<VGraphicContext>::Adopt(VGraphicContext::CreateBitmapGraphicContext(200, 200));
  VAffineTransform before, during, after;
  gc->GetTransform(before);
  {
    StTextRotate turn(gc.Get(), 90, VRect(10, 10, 100, 20));
    gc->GetTransform(during);
  }
  gc->GetTransform(after);
  EXPECT_NE(during, before);
  EXPECT_EQ(after, before);
}

TEST(ControlTextTest, EmptyTextsAndRectanglesDrawNothing) {
  VRefPtr<VGraphicContext> target = VRefPtr<VGraphicContext>::Adopt(VGraphicContext::CreateBitmapGraphicContext(50, 50));
  VRefPtr<VRecordingGraphicContext> recording = VRefPtr<VRecordingGraphicContext>::Adopt(new VRecordingGraphicContext(target.Get()));
  VRecordingGraphicContext& gc = *recording;
  DrawTextInContext(&gc, VString(), VRect(0, 0, 40, 20), 0, 0, 0, 0, nullptr);
  DrawTextInContext(&gc, VString("A"), VRect(0, 0, -4, 20), 0, 0, 0, 0, nullptr);
  DrawTextInContext(&gc, VString("A"), VRect(0, 0, 40, 0), 0, 0, 0, 0, nullptr);
  EXPECT_EQ(gc.GetLog(), "");
  GReal w = 1, h = 1;
  MeasureTextInContext(&gc, VString(), w, h, 0);
  EXPECT_EQ(w, 0);
  EXPECT_EQ(h, 0);
}

TEST(ControlTextTest, CentredLabelInkStaysInItsLine) {
  // A one-line label centred by measure in a tall box: its ink lies around the middle.
  VRefPtr<VDrawSurface> surface = VRefPtr<VDrawSurface>::Adopt(VDrawSurface::Create(120, 60));
  VRefPtr<VGraphicContext> gc = VRefPtr<VGraphicContext>::Adopt(VGraphicContext::Create(surface.Get()));
  gc->SetFillColor(VColor(255, 255, 255));
  gc->FillRect(VRect(0, 0, 120, 60));
  gc->SetTextColor(VColor(0, 0, 0));
  DrawTextInContext(gc.Get(), VString("HHHH"), VRect(0, 0, 120, 60), 1, 1, kTextComputedCentring, 0, nullptr);
  gc->Flush();
  int top = 60, bottom = -1;
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 120; ++x)
      if (surface->GetPixelColor(x, y).GetRed() < 128) {
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
  ASSERT_GE(bottom, 0) << "no ink";
  EXPECT_LT(top, 30);
  EXPECT_GT(bottom, 22);
  EXPECT_LT(bottom, 40);
}

// Labels wrap between words as GDI's boxes do: a word wider than its box stays on one line and
// runs past the edge, never broken in two ("Th" over "m").
TEST(ControlTextTest, AWordWiderThanItsBoxStaysWhole) {
  struct Case {
    const char* text;
    GReal width;
    bool button;  // a push button's title, else a word-breaking label
  } cases[] = {{"Thm", 26, true}, {"Definition", 40, true}, {"Across", 20, false}, {"Definition", 30, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    VRefPtr<VDrawSurface> surface = VRefPtr<VDrawSurface>::Adopt(VDrawSurface::Create(120, 80));
    VRefPtr<VGraphicContext> gc = VRefPtr<VGraphicContext>::Adopt(VGraphicContext::Create(surface.Get()));
    gc->SetFillColor(VColor(255, 255, 255));
    gc->FillRect(VRect(0, 0, 120, 80));
    gc->SetTextColor(VColor(0, 0, 0));
    if (c.button) {
      VIObj obj;
      obj.SetKind(kDrawPushButton, true);
      obj.SetBounds(VRect(10, 0, c.width, 80));
      obj.title = VString(c.text);
      GCVI_Handler painter;
      painter.DrawControl(gc.Get(), obj);
    } else {
      DrawControlText(gc.Get(), VString(c.text), VRect(10, 0, c.width, 80), 0, 1, 0, 0, nullptr, true);
    }
    gc->Flush();
    int top = 80, bottom = -1;
    for (int y = 2; y < 78; ++y)
      for (int x = 12; x < 118; ++x)
        if (surface->GetPixelColor(x, y).GetRed() < 100) top = std::min(top, y), bottom = std::max(bottom, y);
    ASSERT_GE(bottom, 0) << "no ink";
    EXPECT_LT(bottom - top, 16) << "the word was broken over two lines";
  }
}

TEST(ControlTextTest, ItalicLabelsMeasureWiderOnRequest) {
  VRefPtr<VGraphicContext> gc = VRefPtr<VGraphicContext>::Adopt(VGraphicContext::CreateBitmapGraphicContext(50, 50));
  GCVI_Handler painter;
  VIObj obj;
  obj.fontStyle = 2;
  GReal plain, italic, h, a, ah;
  painter.MeasureText(gc.Get(), obj, VString("Label"), plain, h, 0);
  painter.MeasureText(gc.Get(), obj, VString("Label"), italic, h, kTextWidenItalic);
  painter.MeasureText(gc.Get(), obj, VString("A"), a, ah, 0);
  EXPECT_EQ(italic, plain + GReal(sLONG(a) / 3));
}

TEST(PrinterPainterTest, FixedGreysForStandardColours) {
  GCVI_Handler_Printer printer;
  printer.Init();
  struct Case {
    sLONG index;
    int grey;  // -1 not handled
  } cases[] = {{-3, 119}, {-5, 221}, {-6, 238}, {-7, 204}, {-9, 204}, {-13, 204}, {-15, 204},
               {-1, 0},   {-14, 0},  {-2, 255}, {-12, 255}, {-20, -1}};
  for (const Case& c : cases) {
    VColor out;
    const bool known = printer.GetSystemColor(c.index, out);
    EXPECT_EQ(known, c.grey >= 0) << c.index;
    if (known) {
      EXPECT_EQ(Rgba(out), Rgba(VColor(uBYTE(c.grey), uBYTE(c.grey), uBYTE(c.grey)))) << c.index;
    }
  }
  VColor transparent;
  ASSERT_TRUE(printer.GetSystemColor(-16, transparent));
  EXPECT_EQ(transparent.GetAlpha(), 0);
}

TEST(PrinterPainterTest, PaperColoursAndSystemBorders) {
  GCVI_Handler_Printer printer;
  printer.Init();
  VIObj obj;
  obj.SetKind(kDrawCheckBox, false);
  obj.backColor = VQzColor(sWORD(-5));
  VColor fore, back;
  printer.GetColors(obj, fore, back);
  EXPECT_EQ(Rgba(fore), "0,0,0,255");  // disabled or not, paper shows black
  EXPECT_EQ(Rgba(back), "255,255,255,255");
  obj.borderStyle = 6;
  obj.objectType = 0;
  EXPECT_EQ(printer.GetBorderStyle(obj), 1);
  obj.objectType = 13;
  EXPECT_EQ(printer.GetBorderStyle(obj), -1);
  obj.borderStyle = 2;
  EXPECT_EQ(printer.GetBorderStyle(obj), 2);
}

TEST(BasePainterTest, GridCellsAndDashes) {
  VRect cell;
  EXPECT_FALSE(GCVI_Handler::GetGridCellRect(VRect(0, 0, 90, 40), 7, 3, 2, cell));
  ASSERT_TRUE(GCVI_Handler::GetGridCellRect(VRect(0, 0, 90, 40), 4, 3, 2, cell));
  EXPECT_EQ(cell, VRect(0, 20, 30, 20));
  EXPECT_EQ(GCVI_Handler::GetGridCellAt(VRect(0, 0, 90, 40), 3, 2, 2, 65, 25), 6);
  EXPECT_EQ(GCVI_Handler::GetGridCellAt(VRect(0, 0, 90, 40), 3, 2, 2, 200, 25), 2);  // outside: the initial cell
  std::vector<double> dashes;
  EXPECT_TRUE(GCVI_Handler::BuildDashPattern(5, dashes));
  EXPECT_EQ(dashes, (std::vector<double>{6, 2}));
  EXPECT_FALSE(GCVI_Handler::BuildDashPattern(11, dashes));
  EXPECT_TRUE(dashes.empty());
}

TEST(BasePainterTest, PressedPushButtonDrawsDarker) {
  VRefPtr<VDrawSurface> surface = VRefPtr<VDrawSurface>::Adopt(VDrawSurface::Create(60, 30));
  VRefPtr<VGraphicContext> gc = VRefPtr<VGraphicContext>::Adopt(VGraphicContext::Create(surface.Get()));
  VIObj obj;
  obj.SetKind(kDrawPushButton, true);
  obj.SetBounds(VRect(0, 0, 60, 30));
  GCVI_Handler painter;
  painter.DrawControl(gc.Get(), obj);
  gc->Flush();
  const sLONG released = surface->GetPixelColor(5, 5).GetRed();
  obj.trackState = kTrackPressed;
  painter.DrawControl(gc.Get(), obj);
  gc->Flush();
  EXPECT_LT(surface->GetPixelColor(5, 5).GetRed(), released);
}

TEST(BasePainterTest, PaperGetsThePrinterPainter) {
  // A push button at rest: the screen's grey face, the printer's white one.
  for (bool printing : {false, true}) {
    VRefPtr<VDrawSurface> surface = VRefPtr<VDrawSurface>::Adopt(VDrawSurface::Create(60, 30, 72, printing));
    VRefPtr<VGraphicContext> gc = VRefPtr<VGraphicContext>::Adopt(VGraphicContext::Create(surface.Get()));
    VIObj obj;
    obj.SetKind(kDrawPushButton, true);
    obj.SetBounds(VRect(0, 0, 60, 30));
    obj.Draw(gc.Get());
    gc->Flush();
    EXPECT_EQ(surface->GetPixelColor(8, 6).GetRed(), printing ? 255 : 221) << printing;
  }
}

namespace {

// Logs each check box or radio button the base painter draws for a boolean field.
class CheckLoggingPainter : public GCVI_Handler {
 public:
  void DrawCheckRadio(VGraphicContext*, VIObj& obj) override {
    const VRect& b = obj.GetBounds();
    log.push_back(std::to_string(obj.drawKind) + " " + obj.title.ToUTF8() + " v" + std::to_string(obj.value) +
                  " t" + std::to_string(obj.trackState) + ((obj.state & kVIFocusRing) ? " ring" : "") + " x" +
                  std::to_string(sLONG(b.GetLeft())));
  }
  std::vector<std::string> log;
};

}  // namespace

TEST(BasePainterTest, BooleanFieldsDrawTwoRadiosOrOneCheckBox) {
  VRefPtr<VGraphicContext> gc = VRefPtr<VGraphicContext>::Adopt(VGraphicContext::CreateBitmapGraphicContext(300, 40));
  CheckLoggingPainter painter;
  VIObj obj;
  obj.SetKind(kDrawBooleanField, true);
  obj.SetBounds(VRect(10, 0, 200, 20));
  obj.title = VString("Yes;No");
  obj.value = 0;
  obj.state |= kVIFocusRing;
  obj.trackState = kTrackFalseLabel;
  GReal yesWidth, h;
  painter.MeasureText(gc.Get(), obj, VString("Yes"), yesWidth, h, kTextComputedCentring);
  painter.DrawControlContent(gc.Get(), obj);
  ASSERT_EQ(painter.log.size(), 2u);
  // The true label first with the value, then the false one with its inverse: the ring and the
  // pressed look only where they belong.
  EXPECT_EQ(painter.log[0], "5 Yes v0 t0 x10");
  EXPECT_EQ(painter.log[1], "5 No v1 t1 ring x" + std::to_string(sLONG(10 + yesWidth + 40)));
  EXPECT_EQ(obj.drawKind, kDrawBooleanField);
  EXPECT_EQ(obj.GetBounds(), VRect(10, 0, 200, 20));
  EXPECT_EQ(obj.value, 0);
  painter.log.clear();
  obj.title = VString("Paid");
  painter.DrawControlContent(gc.Get(), obj);
  ASSERT_EQ(painter.log.size(), 1u);
  EXPECT_EQ(painter.log[0].substr(0, 7), "6 Paid ");
}

TEST(BasePainterTest, LegacyHitTestsAndStandardColoursOfAPainter) {
  GCVI_Handler painter;
  VIObj obj;
  obj.SetKind(kDrawPushButton, true);
  obj.SetBounds(VRect(10, 20, 50, 30));
  // Vertical in the low word, horizontal in the high one.
  const uLONG inside = (uLONG(30) << 16) | 25, outside = (uLONG(5) << 16) | 25;
  EXPECT_EQ(painter.HitTestPartLegacy(obj, inside, nullptr), 1);
  sWORD rect[4] = {9, 9, 9, 9};
  EXPECT_EQ(painter.HitTestPartLegacy(obj, inside, rect), 1);
  EXPECT_EQ(rect[0], 20);
  EXPECT_EQ(rect[1], 10);
  EXPECT_EQ(rect[2], 50);
  EXPECT_EQ(rect[3], 60);
  EXPECT_EQ(painter.HitTestPartLegacy(obj, outside, rect), 0);
  EXPECT_EQ(rect[2] - rect[0], 0);

  GCVI_Handler_Printer printer;
  printer.Init();
  VColor grey;
  GCVI_Handler::GetSystemColorFor(grey, -3, &printer);
  EXPECT_EQ(Rgba(grey), "119,119,119,255");
  VColor none(1, 2, 3);
  GCVI_Handler::GetSystemColorFor(none, -3, &painter);
  EXPECT_EQ(Rgba(none), Rgba(VColor()));  // the default colour when the painter has none
  EXPECT_EQ(painter.GetBaselineOffset(obj), 15);
}

TEST(BasePainterTest, ArrowTrianglesAndGrips) {
  VRefPtr<VRecordingGraphicContext> gc = VRefPtr<VRecordingGraphicContext>::Adopt(new VRecordingGraphicContext());
  GCVI_Handler::DrawArrowTriangle(gc.Get(), VRect(0, 0, 20, 20), 5);
  std::vector<std::string> lines;
  for (const std::string& l : gc->GetLines())
    if (l.rfind("DrawLine", 0) == 0) lines.push_back(l);
  // Lengths 5, 3 and 1, each a pixel further right and down.
  EXPECT_EQ(lines, (std::vector<std::string>{"DrawLine 8 9.5 13 9.5", "DrawLine 9 10.5 12 10.5", "DrawLine 10 11.5 11 11.5"}));
  gc->ClearLog();
  GCVI_Handler::DrawArrowTriangle(gc.Get(), VRect(0, 0, 3, 3), 5, true);
  lines.clear();
  for (const std::string& l : gc->GetLines())
    if (l.rfind("DrawLine", 0) == 0) lines.push_back(l);
  EXPECT_EQ(lines, (std::vector<std::string>{"DrawLine 0 3 3 0", "DrawLine 1 3 3 1", "DrawLine 2 3 3 2"}));
  gc->ClearLog();
  GCVI_Handler::DrawArrowTriangle(gc.Get(), VRect(), 5);
  EXPECT_TRUE(gc->GetLines().empty());
}

TEST(BasePainterTest, DesignOnlyPopupsAndTheScrollBarPreview) {
  VIObj obj;
  obj.SetKind(kDrawPopupMenu, true);
  obj.objectType = 5;
  obj.format = VString("!");
  EXPECT_TRUE(GCVI_Handler::IsBangPopup(nullptr, obj));
  obj.format = VString("!x");
  EXPECT_FALSE(GCVI_Handler::IsBangPopup(nullptr, obj));
  obj.format = VString("!");
  obj.objectType = 21;
  EXPECT_FALSE(GCVI_Handler::IsBangPopup(nullptr, obj));
  // The base look's text area: inset by 2, then 17 narrower for the arrow.
  obj.SetBounds(VRect(0, 0, 100, 20));
  VRect text;
  GCVI_Handler().GetPopupTextRect(obj, text);
  EXPECT_EQ(text, VRect(2, 2, 79, 16));

  // The preview is a scroll bar of 0 to 100 drawn by the painter's own scroll bar operation.
  struct ScrollBarLog : GCVI_Handler {
    void DrawScrollBar(VGraphicContext*, VIObj& o) override {
      seen = o.title.ToUTF8() + (o.designMode ? " design" : "") + " " + std::to_string(sLONG(o.GetBounds().GetWidth()));
    }
    std::string seen;
  } painter;
  VRefPtr<VGraphicContext> gc = VRefPtr<VGraphicContext>::Adopt(VGraphicContext::CreateBitmapGraphicContext(100, 20));
  painter.DrawScrollBarPreview(gc.Get(), VRect(0, 0, 100, 16));
  EXPECT_EQ(painter.seen, "0;100;0;0;0 design 100");
}

TEST(BasePainterTest, BooleanFieldsMeasureAsTheirRadiosOrTheirCheckBox) {
  VRefPtr<VGraphicContext> gc = VRefPtr<VGraphicContext>::Adopt(VGraphicContext::CreateBitmapGraphicContext(300, 40));
  GCVI_Handler_Printer printer;
  printer.Init();
  VIObj radio;
  radio.SetKind(kDrawRadioButton, true);
  GReal yes, no, h, unused;
  radio.title = VString("Yes");
  printer.GetIdealSize(gc.Get(), radio, yes, h, 0);
  radio.title = VString("No");
  printer.GetIdealSize(gc.Get(), radio, no, unused, 0);
  VIObj field;
  field.SetKind(kDrawBooleanField, true);
  field.title = VString("Yes;No");
  GReal w, fh;
  ASSERT_TRUE(printer.GetIdealSize(gc.Get(), field, w, fh, 0));
  EXPECT_EQ(w, yes + no + 25);
  EXPECT_EQ(fh, h);
  field.drawKind = kDrawBooleanField;
  ASSERT_TRUE(printer.GetIdealSize(gc.Get(), field, w, fh, 20));
  EXPECT_EQ(w, 20);
  // One label: the check box's size.
  VIObj single;
  single.SetKind(kDrawBooleanField, true);
  single.title = VString("Yes");
  ASSERT_TRUE(printer.GetIdealSize(gc.Get(), single, w, fh, 0));
  EXPECT_EQ(w, yes);
  EXPECT_EQ(single.drawKind, kDrawCheckBox);
}

TEST(BasePainterTest, ThemedBorderStylesAroundAnObjectAndInsideAShape) {
  // Probes along the left and right edges, the middle row: -1 stands for a pixel left untouched.
  struct Case {
    sLONG kind, style;
    std::vector<std::pair<sLONG, const char*>> probes;  // x, then its colour
    VRect boundsAfter;
  } cases[] = {
      // Around an object at 20..60: within the outset the style keeps, a pixel clear of it.
      {kDrawFrame, 3, {{17, "255,255,255,255"}, {18, "221,221,221,255"}, {19, "0,0,0,0"}, {62, "96,96,96,255"},
                       {61, "136,136,136,255"}}, VRect(20, 20, 40, 20)},
      {kDrawFrame, 4, {{17, "136,136,136,255"}, {18, "96,96,96,255"}, {62, "255,255,255,255"},
                       {61, "221,221,221,255"}}, VRect(20, 20, 40, 20)},
      {kDrawFrame, 5, {{16, "136,136,136,255"}, {17, "0,0,0,0"}, {18, "136,136,136,255"}, {19, "0,0,0,0"},
                       {63, "136,136,136,255"}}, VRect(20, 20, 40, 20)},
      {kDrawFrame, 6, {{18, "136,136,136,255"}, {17, "0,0,0,0"}, {19, "0,0,0,0"}}, VRect(20, 20, 40, 20)},
      // Inside a rectangle, which keeps what is left for its body.
      {kDrawRectangle, 3, {{20, "255,255,255,255"}, {21, "221,221,221,255"}, {59, "96,96,96,255"}},
       VRect(22, 22, 36, 16)},
      {kDrawRectangle, 4, {{20, "136,136,136,255"}, {59, "255,255,255,255"}}, VRect(22, 22, 36, 16)},
      {kDrawRectangle, 5, {{20, "136,136,136,255"}, {21, "0,0,0,0"}, {22, "136,136,136,255"}},
       VRect(23, 23, 34, 14)},
      {kDrawRectangle, 6, {{20, "136,136,136,255"}, {21, "0,0,0,0"}}, VRect(21, 21, 38, 18)},
  };
  for (const Case& c : cases) {
    VRefPtr<VDrawSurface> surface = VRefPtr<VDrawSurface>::Adopt(VDrawSurface::Create(80, 60));
    VRefPtr<VGraphicContext> gc = VRefPtr<VGraphicContext>::Adopt(VGraphicContext::Create(surface.Get()));
    VIObj obj;
    obj.SetKind(c.kind, true);
    obj.SetBounds(VRect(20, 20, 40, 20));
    obj.borderStyle = c.style;
    obj.backColor = VQzColor(sWORD(-16));  // no body: the rings alone
    GCVI_Handler painter;
    painter.DrawControl(gc.Get(), obj);
    gc->Flush();
    for (const auto& [x, colour] : c.probes)
      EXPECT_EQ(Rgba(surface->GetPixelColor(x, 30)), colour) << "kind " << c.kind << " style " << c.style << " x " << x;
    EXPECT_EQ(obj.GetBounds(), c.boundsAfter) << "kind " << c.kind << " style " << c.style;
    EXPECT_EQ(obj.drawStatus, 0) << "kind " << c.kind << " style " << c.style;
  }
}

TEST(BasePainterTest, ThemedLinesAreRidgesGroovesOrDoubled) {
  struct Case {
    sLONG style;
    const char *first, *second, *third;  // rows 30, 31, 32 of a horizontal line at 30
  } cases[] = {
      {3, "255,255,255,255", "136,136,136,255", "0,0,0,0"},
      {4, "136,136,136,255", "255,255,255,255", "0,0,0,0"},
      {5, "136,136,136,255", "0,0,0,0", "136,136,136,255"},
      {6, "136,136,136,255", "0,0,0,0", "0,0,0,0"},
  };
  for (const Case& c : cases) {
    VRefPtr<VDrawSurface> surface = VRefPtr<VDrawSurface>::Adopt(VDrawSurface::Create(80, 60));
    VRefPtr<VGraphicContext> gc = VRefPtr<VGraphicContext>::Adopt(VGraphicContext::Create(surface.Get()));
    VIObj obj;
    obj.SetKind(kDrawLine, true);
    obj.SetBounds(VRect(10, 30, 50, 0));
    obj.borderStyle = c.style;
    GCVI_Handler painter;
    painter.DrawControl(gc.Get(), obj);
    gc->Flush();
    EXPECT_EQ(Rgba(surface->GetPixelColor(30, 30)), c.first) << "style " << c.style;
    EXPECT_EQ(Rgba(surface->GetPixelColor(30, 31)), c.second) << "style " << c.style;
    EXPECT_EQ(Rgba(surface->GetPixelColor(30, 32)), c.third) << "style " << c.style;
    EXPECT_EQ(obj.drawStatus, 0) << "style " << c.style;
  }
}

// A size given without a font name keeps the object's style: bold stays bold at 16 points, as it
// does at the standard size and with a named font.
TEST(ControlTextTest, AStyleHoldsWithASizeAndNoFontName) {
  const struct {
    const char* name;
    sWORD size;
    uLONG face;
  } cases[] = {{"", 16, KFS_BOLD}, {"", 0, KFS_BOLD}, {"", 16, KFS_ITALIC}, {"", 16, 0}, {"DejaVu Sans", 16, KFS_BOLD}};
  for (const auto& c : cases) {
    VIObj obj;
    obj.fontName = VString(c.name);
    obj.fontSize = c.size;
    VRefPtr<VFont> font = VRefPtr<VFont>::Adopt(GCVI_Handler::RetainObjectFont(obj, c.face));
    ASSERT_TRUE(font) << c.name << " " << c.size;
    EXPECT_EQ(font->IsBold(), (c.face & KFS_BOLD) != 0) << c.name << " " << c.size;
    EXPECT_EQ(font->IsItalic(), (c.face & KFS_ITALIC) != 0) << c.name << " " << c.size;
    if (c.size > 0) {
      EXPECT_EQ(font->GetSize(), GReal(c.size)) << c.name;
    }
  }
}
