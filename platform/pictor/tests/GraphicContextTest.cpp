#include <gtest/gtest.h>

#include <cstring>

#include "platform/pictor/StGraphicContextGuards.h"
#include "platform/pictor/VBackBuffer.h"
#include "platform/pictor/VDrawSurface.h"
#include "platform/pictor/VGraphicContext.h"
#include "platform/pictor/tests/PictorTestEnvironment.h"

using namespace nexa;

namespace {

const VColor kRed(255, 0, 0), kBlue(0, 0, 255), kWhite(255, 255, 255);

struct Canvas {
  VRefPtr<VDrawSurface> surface;
  VRefPtr<VGraphicContext> gc;
  explicit Canvas(sLONG w = 40, sLONG h = 40, GReal dpi = 72) {
    surface = VRefPtr<VDrawSurface>::Adopt(VDrawSurface::Create(w, h, dpi));
    surface->Clear(kWhite);
    gc = VRefPtr<VGraphicContext>::Adopt(VGraphicContext::Create(surface.Get()));
  }
  std::string At(sLONG x, sLONG y) {
    gc->Flush();
    return PixelText(*surface, x, y);
  }
};

constexpr const char* kRedText = "#FF0000FF";
constexpr const char* kBlueText = "#0000FFFF";
constexpr const char* kWhiteText = "#FFFFFFFF";

}  // namespace

TEST(GraphicContext, FillsCoverExactlyTheirPixels) {
  Canvas c;
  c.gc->SetFillColor(kRed);
  c.gc->FillRect(VRect(10, 10, 5, 3));
  EXPECT_EQ(c.At(10, 10), kRedText);
  EXPECT_EQ(c.At(14, 12), kRedText);
  EXPECT_EQ(c.At(15, 12), kWhiteText);
  EXPECT_EQ(c.At(14, 13), kWhiteText);
  EXPECT_EQ(c.At(9, 10), kWhiteText);
  c.gc->EraseRect(VRect(0, 0, 2, 2));
  EXPECT_EQ(c.At(1, 1), "#00000000");
}

TEST(GraphicContext, LegacyPenStaysInsideTheShapeAndCoversLineEnds) {
  Canvas c;
  c.gc->SetLineColor(kBlue);
  c.gc->SetLineWidth(2);
  c.gc->QDFrameRect(VRect(10, 10, 10, 8));
  EXPECT_EQ(c.At(10, 10), kBlueText);  // the outermost two pixels, all round
  EXPECT_EQ(c.At(11, 11), kBlueText);
  EXPECT_EQ(c.At(12, 12), kWhiteText);
  EXPECT_EQ(c.At(19, 17), kBlueText);
  EXPECT_EQ(c.At(20, 17), kWhiteText);
  EXPECT_EQ(c.At(19, 18), kWhiteText);

  // A horizontal line drags the pen: from x1 to x2 + width, y to y + width.
  Canvas l;
  l.gc->SetLineColor(kRed);
  l.gc->SetLineWidth(3);
  l.gc->SetAntiAliasing(false);
  l.gc->QDDrawLine(5, 20, 15, 20);
  EXPECT_EQ(l.At(5, 20), kRedText);
  EXPECT_EQ(l.At(17, 22), kRedText);
  EXPECT_EQ(l.At(18, 22), kWhiteText);
  EXPECT_EQ(l.At(10, 23), kWhiteText);
  EXPECT_EQ(l.At(4, 20), kWhiteText);

  // A pen wider than the shape fills it with the line colour.
  Canvas f;
  f.gc->SetLineColor(kBlue);
  f.gc->SetLineWidth(4);
  f.gc->QDFrameRect(VRect(2, 2, 6, 6));
  EXPECT_EQ(f.At(4, 4), kBlueText);
}

TEST(GraphicContext, SaveRestoreClipAndTransform) {
  Canvas c;
  c.gc->SetFillColor(kRed);
  {
    StSaveContext_NoRetain save(c.gc.Get());
    c.gc->ClipRect(VRect(0, 0, 10, 40));
    c.gc->SetFillColor(kBlue);
    c.gc->FillRect(VRect(0, 0, 40, 5));
    VAffineTransform t;
    t.Translate(20, 20);
    c.gc->ConcatTransform(t);
    c.gc->FillRect(VRect(0, 0, 5, 5));  // clipped away: the clip stays where it was set
  }
  EXPECT_EQ(c.At(5, 2), kBlueText);
  EXPECT_EQ(c.At(15, 2), kWhiteText);
  EXPECT_EQ(c.At(22, 22), kWhiteText);
  c.gc->FillRect(VRect(30, 0, 5, 5));  // the red fill colour came back with the restore
  EXPECT_EQ(c.At(32, 2), kRedText);

  // SaveClip/RestoreClip bring the clip back and leave the transform as it was set meanwhile.
  Canvas d;
  d.gc->SaveClip();
  d.gc->ClipRect(VRect(0, 0, 5, 5));
  VAffineTransform shift;
  shift.Translate(10, 0);
  d.gc->SetTransform(shift);
  d.gc->RestoreClip();
  VAffineTransform now;
  d.gc->GetTransform(now);
  EXPECT_EQ(now, shift);
  d.gc->SetFillColor(kRed);
  d.gc->FillRect(VRect(0, 10, 5, 5));
  EXPECT_EQ(d.At(12, 12), kRedText);
  VRect clip;
  d.gc->GetClipBoundingBox(clip);
  EXPECT_EQ(clip, VRect(-10, 0, 40, 40));
}

TEST(GraphicContext, PrintResolutionKeepsUnitsAt72Dpi) {
  // At 144 dpi a unit is two pixels; the transform the caller sees is still the identity.
  Canvas c(40, 40, 144);
  VAffineTransform t;
  c.gc->GetTransform(t);
  EXPECT_TRUE(t.IsIdentity());
  c.gc->SetFillColor(kRed);
  c.gc->FillRect(VRect(5, 5, 5, 5));
  EXPECT_EQ(c.At(10, 10), kRedText);
  EXPECT_EQ(c.At(19, 19), kRedText);
  EXPECT_EQ(c.At(20, 20), kWhiteText);
  VAffineTransform native;
  c.gc->GetNativeTransform(native);
  EXPECT_EQ(native.GetScaleX(), 2);
}

TEST(GraphicContext, TransparencyHairlinesAndRegions) {
  Canvas c;
  c.gc->SetTransparency(0.5);
  c.gc->SetFillColor(VColor(0, 0, 0));
  c.gc->FillRect(VRect(0, 0, 10, 10));
  const VColor half = c.surface->GetPixelColor(5, 5);
  EXPECT_NEAR(half.GetRed(), 128, 2);
  c.gc->SetTransparency(1);

  Canvas h;
  VAffineTransform zoom;
  zoom.Scale(4, 4);
  h.gc->SetTransform(zoom);
  h.gc->SetHairline(true);
  h.gc->SetLineColor(kRed);
  h.gc->SetAntiAliasing(false);
  h.gc->DrawLine(0, 2.125, 10, 2.125);  // one device pixel whatever the zoom
  sLONG red = 0;
  for (sLONG y = 0; y < 40; ++y) red += h.At(20, y) == kRedText;
  EXPECT_EQ(red, 1);

  Canvas r;
  VRegion region(2, 2, 10, 10);
  region.Subtract(VRect(4, 4, 6, 6));
  r.gc->SetLineColor(kBlue);
  r.gc->FrameRegion(region);
  EXPECT_EQ(r.At(2, 2), kBlueText);
  EXPECT_EQ(r.At(3, 3), kWhiteText);  // a one-pixel frame around the outer edge...
  EXPECT_EQ(r.At(4, 4), kWhiteText);  // ...and around the hole, outside it
  EXPECT_EQ(r.At(3, 5), kBlueText);
}

TEST(GraphicContext, PatternsGradientsAndDashes) {
  Canvas c;
  c.gc->SetFillColor(kRed);
  c.gc->SetFillStdPattern(PatternStyle(PAT_FILL_STD_FIRST + 24));  // 25: AA 55 checkerboard
  c.gc->FillRect(VRect(0, 0, 8, 8));
  EXPECT_EQ(c.At(0, 0), kRedText);
  EXPECT_EQ(c.At(1, 0), kWhiteText);
  EXPECT_EQ(c.At(0, 1), kWhiteText);
  EXPECT_EQ(c.At(1, 1), kRedText);

  Canvas g(100, 10);
  VRefPtr<VGradientPattern> gradient = VRefPtr<VGradientPattern>::Adopt(VGradientPattern::CreateAxial({0, 0}, {100, 0}));
  gradient->AddColorStop(0, VColor(0, 0, 0));
  gradient->AddColorStop(1, kWhite);
  g.gc->SetFillPattern(gradient.Get());
  g.gc->FillRect(VRect(0, 0, 100, 10));
  g.gc->Flush();
  EXPECT_LT(g.surface->GetPixelColor(5, 5).GetRed(), 20);
  EXPECT_NEAR(g.surface->GetPixelColor(50, 5).GetRed(), 128, 4);
  EXPECT_GT(g.surface->GetPixelColor(95, 5).GetRed(), 235);

  Canvas d(40, 4);
  d.gc->SetAntiAliasing(false);
  d.gc->SetLineColor(kBlue);
  d.gc->SetLineStdPattern(PAT_LINE_DOT_LARGE);  // 4 on, 4 off
  d.gc->DrawLine(0, 1.5, 40, 1.5);
  EXPECT_EQ(d.At(1, 1), kBlueText);
  EXPECT_EQ(d.At(5, 1), kWhiteText);
  EXPECT_EQ(d.At(9, 1), kBlueText);
  d.gc->ClearLineDashPattern();
  d.gc->DrawLine(0, 1.5, 40, 1.5);
  EXPECT_EQ(d.At(5, 1), kBlueText);
}

TEST(GraphicContext, CopyContentScrollsWithinItself) {
  Canvas c;
  c.gc->SetFillColor(kRed);
  c.gc->FillRect(VRect(0, 10, 40, 5));
  // The band below the first 10 lines moves up by 10, as a message window scrolls.
  const VRect src(0, 10, 40, 30), dest(0, 0, 40, 30);
  c.gc->CopyContentTo(c.gc.Get(), &src, &dest);
  EXPECT_EQ(c.At(20, 2), kRedText);
  EXPECT_EQ(c.At(20, 7), kWhiteText);
}

TEST(GraphicContext, BitmapAndComputingContexts) {
  VRefPtr<VGraphicContext> bitmap = VRefPtr<VGraphicContext>::Adopt(VGraphicContext::CreateBitmapGraphicContext(10.2, 3.5));
  ASSERT_TRUE(bitmap);
  EXPECT_TRUE(bitmap->IsBitmapContext());
  EXPECT_EQ(bitmap->GetDrawSurface()->GetPixelWidth(), 11);
  EXPECT_EQ(bitmap->GetDrawSurface()->GetPixelHeight(), 4);
  EXPECT_FALSE(VGraphicContext::CreateBitmapGraphicContext(0, 10));
  EXPECT_FALSE(VGraphicContext::CreateBitmapGraphicContext(100000, 100000));

  VRefPtr<VGraphicContext> computing = VRefPtr<VGraphicContext>::Adopt(VGraphicContext::CreateForComputingMetrics(3));
  EXPECT_TRUE(computing->IsComputingContext());
  EXPECT_FALSE(computing->IsPrintingContext());
  computing->FillRect(VRect(0, 0, 100, 100));  // goes nowhere
  EXPECT_EQ(computing->GetDrawSurface()->GetPixelColor(0, 0).GetAlpha(), 0);
  EXPECT_GT(computing->GetTextWidth(VString("abc")), 10);
  EXPECT_FALSE(VGraphicContext::IsD2DAvailable());
  EXPECT_FALSE(VGraphicContext::CreateShared(nullptr, VRect(), true));
}

TEST(GraphicContext, NativeDeviceAndDamage) {
  Canvas c;
  c.gc->SetFillColor(kRed);
  c.gc->FillRect(VRect(0, 0, 4, 4));
  VDrawSurface* device = c.gc->BeginUsingParentContext();
  ASSERT_EQ(device, c.surface.Get());
  EXPECT_EQ(PixelText(*device, 1, 1), kRedText);  // flushed before the device is handed out
  uBYTE* pixels = device->GetPixelsForWrite();
  const uLONG blue = 0xFF0000FF;
  std::memcpy(pixels + 4 * device->GetStride() + 4 * 4, &blue, 4);
  c.gc->EndUsingParentContext(device);
  EXPECT_EQ(c.At(4, 4), kBlueText);

  c.surface->AddDamage(VRect(0, 0, 4, 4));
  c.surface->AddDamage(VRect(30, 30, 50, 50));  // cut to the surface
  VRegion damage;
  c.surface->TakeDamage(damage);
  EXPECT_EQ(damage.GetBounds(), VRect(0, 0, 40, 40));
  EXPECT_TRUE(c.surface->GetDamage().IsEmpty());
}

TEST(GraphicContext, BackBufferDrawsOnlyWhatIsInvalid) {
  VRefPtr<VBackBuffer> buffer = VRefPtr<VBackBuffer>::Adopt(VBackBuffer::Create(40, 40));
  Canvas window;
  const VRegion all(0, 0, 40, 40);
  ASSERT_TRUE(buffer->BeginDraw(all));  // new: all invalid
  buffer->GetDrawingGC()->SetFillColor(kRed);
  buffer->GetDrawingGC()->FillRect(VRect(0, 0, 40, 40));
  buffer->EndDraw(window.gc.Get());
  EXPECT_EQ(window.At(20, 20), kRedText);
  EXPECT_FALSE(buffer->IsDirty());

  EXPECT_FALSE(buffer->BeginDraw(all));  // nothing to draw, the copy still happens
  buffer->EndDraw(window.gc.Get());

  buffer->InvalidateRect(VRect(0, 0, 10, 10));
  ASSERT_TRUE(buffer->BeginDraw(all));
  buffer->GetDrawingGC()->SetFillColor(kBlue);
  buffer->GetDrawingGC()->FillRect(VRect(0, 0, 40, 40));  // clipped to the invalid part
  buffer->EndDraw(window.gc.Get());
  EXPECT_EQ(window.At(5, 5), kBlueText);
  EXPECT_EQ(window.At(20, 20), kRedText);
}
