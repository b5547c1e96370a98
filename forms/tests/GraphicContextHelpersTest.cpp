// The graphic contexts made for measuring, for windows and off screen: printing forms measure
// with the printer's type, bitmaps round their sides up, and a bitmap that cannot be made is none.
#include "forms/VGraphicContextHelpers.h"

#include <gtest/gtest.h>

#include "forms/VFormContext.h"
#include "platform/pictor/VDrawSurface.h"
#include "platform/pictor/VGraphicContext.h"
#include "platform/pictor/tests/PictorTestEnvironment.h"

using namespace nexa;

namespace {

class PrintingContext : public VFormContext {
 public:
  PrintingContext() : VFormContext(nullptr, nullptr, nullptr, 0) {}
  bool IsPrinting() const override { return true; }
};

}  // namespace

TEST(GraphicContextHelpers, MeasuringForAPrintingFormUsesThePrintersType) {
  EXPECT_FALSE(UseDirect2D());
  bool hardware = true;
  EXPECT_FALSE(UseDirect2D(&hardware));
  EXPECT_FALSE(hardware);
  const VFormContext screen(nullptr, nullptr, nullptr, 0);
  const PrintingContext printing;
  EXPECT_EQ(MetricsGraphicContextType(nullptr), 4);
  EXPECT_EQ(MetricsGraphicContextType(&screen), 4);
  EXPECT_EQ(MetricsGraphicContextType(&printing), 3);
  VRefPtr<VGraphicContext> metrics = VRefPtr<VGraphicContext>::Adopt(CreateMetricsGraphicContext(&printing));
  ASSERT_TRUE(metrics);
  EXPECT_TRUE(metrics->IsComputingContext());
}

TEST(GraphicContextHelpers, BitmapsRoundTheirSidesUpAndOneTooLargeIsNone) {
  VRefPtr<VGraphicContext> bitmap = VRefPtr<VGraphicContext>::Adopt(NewBitmapGraphicContext(VRect(0, 0, 10.2, 3.5)));
  ASSERT_TRUE(bitmap);
  ASSERT_TRUE(bitmap->GetDrawSurface());
  EXPECT_EQ(bitmap->GetDrawSurface()->GetPixelWidth(), 11);
  EXPECT_EQ(bitmap->GetDrawSurface()->GetPixelHeight(), 4);
  EXPECT_EQ(NewBitmapGraphicContext(VRect(0, 0, 1e9, 1e9)), nullptr);
  EXPECT_EQ(CeilToFloat(2.25f), 3.0f);
  EXPECT_EQ(CeilToFloat(-2.25f), -2.0f);
  EXPECT_EQ(CeilToFloat(4.0f), 4.0f);
}

TEST(GraphicContextHelpers, WithoutDirect2DBitmapsABitmapIsStillMade) {
  ASSERT_TRUE(AreDirect2DBitmapsAllowed());
  SetDirect2DBitmapsAllowed(false);
  VRefPtr<VGraphicContext> bitmap = VRefPtr<VGraphicContext>::Adopt(NewBitmapGraphicContext(VRect(0, 0, 10.2, 3.5)));
  VGraphicContext* none = NewBitmapGraphicContext(VRect(0, 0, 0, 3));
  SetDirect2DBitmapsAllowed(true);
  ASSERT_TRUE(bitmap);
  EXPECT_EQ(bitmap->GetDrawSurface()->GetPixelWidth(), 11);
  EXPECT_EQ(bitmap->GetDrawSurface()->GetPixelHeight(), 4);
  EXPECT_EQ(none, nullptr);
}

TEST(GraphicContextHelpers, AWindowContextDrawsOverTheWholeWindow) {
  EXPECT_EQ(CreateWindowGraphicContext(nullptr, VRect(0, 0, 4, 4), false), nullptr);
  VRefPtr<VDrawSurface> surface = VRefPtr<VDrawSurface>::Adopt(VDrawSurface::Create(20, 10));
  ASSERT_TRUE(surface);
  VRefPtr<VGraphicContext> window = VRefPtr<VGraphicContext>::Adopt(CreateWindowGraphicContext(surface.Get(), VRect(0, 0, 10, 10), false));
  ASSERT_TRUE(window);
  window->SetFillColor(VColor(255, 0, 0));
  window->FillRect(VRect(0, 0, 20, 10));
  window->Flush();
  // The rectangle places a shared Direct2D context; the window's own context is not clipped to it.
  EXPECT_TRUE(PixelIs(*surface, 5, 5, VColor(255, 0, 0)));
  EXPECT_TRUE(PixelIs(*surface, 15, 5, VColor(255, 0, 0)));
}

TEST(GraphicContextHelpers, TheComputingHelperUsesTheContextItIsGiven) {
  VRefPtr<VGraphicContext> given = VRefPtr<VGraphicContext>::Adopt(VGraphicContext::CreateForComputingMetrics());
  const sLONG before = given->GetRefCount();
  {
    StUseComputingGraphicContext use(nullptr, given.Get());
    EXPECT_EQ(use.GetContext(), given.Get());
    EXPECT_EQ(given->GetRefCount(), before + 1);
  }
  EXPECT_EQ(given->GetRefCount(), before);
  StUseComputingGraphicContext made(nullptr);
  ASSERT_NE(made.GetContext(), nullptr);
  EXPECT_TRUE(made.GetContext()->IsComputingContext());
}
