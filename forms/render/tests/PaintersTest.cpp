// Colours, draw kinds, the painter manager, control text and the printer painter.
#include <gtest/gtest.h>

#include "forms/render/ControlText.h"
#include "forms/render/GCVI_Handler.h"
#include "forms/render/GCVI_Handler_Printer.h"
#include "forms/render/VIObj.h"
#include "forms/render/VI_Manager.h"
#include "forms/themes/VQzColor.h"
#include "platform/pictor/VColor.h"
#include "platform/pictor/VDrawSurface.h"
#include "platform/pictor/VGraphicContext.h"
#include "platform/pictor/VRecordingGraphicContext.h"
#include "platform/pictor/tests/PictorTestEnvironment.h"

using namespace nexa;

static auto* const gPictor = ::testing::AddGlobalTestEnvironment(new PictorTestEnvironment);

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
  EXPECT_EQ(centre, VPoint(10, 10));
  StTextRotate::RotatedRect(270, VRect(10, 10, 100, 20), rect, centre);
  EXPECT_EQ(rect, VRect(10, 30, 20, 100));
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
