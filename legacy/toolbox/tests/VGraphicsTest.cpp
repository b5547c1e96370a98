// The graphics' process-wide values from start to stop, and the scoped port switch.
#include <gtest/gtest.h>

#include <cstdlib>

#include "legacy/toolbox/graphics/VGraphics.h"
#include "platform/pictor/VDrawSurface.h"

using namespace oldbox;

TEST(VGraphics, StartAndStopHoldTheDashesResolutionAndCopyEntries) {
  ShutdownGraphics();
  EXPECT_FALSE(IsGraphicsStarted());
  EXPECT_TRUE(GetStandardDashes().empty());
  EXPECT_EQ(GetTransparentBltEntry(), nullptr);
  InitGraphics();
  EXPECT_TRUE(IsGraphicsStarted());
  const auto& dashes = GetStandardDashes();
  ASSERT_EQ(dashes.size(), 8u);
  EXPECT_EQ(dashes[0], (std::vector<sWORD>{1, 7}));
  EXPECT_EQ(dashes[4], (std::vector<sWORD>{6, 2}));
  EXPECT_EQ(dashes[6].size(), 6u);
  EXPECT_EQ(dashes[7], (std::vector<sWORD>{1, 2}));
  EXPECT_EQ(GetScreenResolution(), 96);
  EXPECT_NE(GetTransparentBltEntry(), nullptr);
  EXPECT_NE(GetAlphaBlendEntry(), nullptr);
  // A system without the library of the optional copies.
  setenv("QZ_TEST_NO_MSIMG32", "1", 1);
  InitGraphics();
  EXPECT_EQ(GetTransparentBltEntry(), nullptr);
  EXPECT_EQ(GetAlphaBlendEntry(), nullptr);
  EXPECT_EQ(GetStandardDashes().size(), 8u);
  unsetenv("QZ_TEST_NO_MSIMG32");
  ShutdownGraphics();
  EXPECT_EQ(GetScreenResolution(), 0);
  EXPECT_EQ(GetAlphaBlendEntry(), nullptr);
}

TEST(VGraphics, PortSettersNestAndRestoreInReverseOrder) {
  auto a = nexa::VRefPtr<nexa::VDrawSurface>::Adopt(nexa::VDrawSurface::Create(10, 10));
  auto b = nexa::VRefPtr<nexa::VDrawSurface>::Adopt(nexa::VDrawSurface::Create(20, 10));
  vuzorere::GrafPtr outside = nullptr;
  vuzorere::GetPort(&outside);
  vuzorere::GrafPort first, second;
  ASSERT_EQ(vuzorere::OpenPortOnSurface(&first, a.Get()), vuzorere::noErr);
  ASSERT_EQ(vuzorere::OpenPortOnSurface(&second, b.Get()), vuzorere::noErr);
  vuzorere::SetPort(outside);
  {
    StPortSetter outer(&first);
    EXPECT_EQ(outer.GetPortDC(), vuzorere::GetPortDC(&first));
    EXPECT_EQ(outer.GetPreviousPort(), outside);
    {
      StPortSetter inner(&second);
      EXPECT_EQ(win32::GetDeviceCaps(inner.GetPortDC(), win32::HORZRES), 20);
      vuzorere::GrafPtr now = nullptr;
      vuzorere::GetPort(&now);
      EXPECT_EQ(now, &second);
    }
    vuzorere::GrafPtr now = nullptr;
    vuzorere::GetPort(&now);
    EXPECT_EQ(now, &first);
  }
  vuzorere::GrafPtr now = nullptr;
  vuzorere::GetPort(&now);
  EXPECT_EQ(now, outside);
  // A null port: the default port's device context is the one drawn on.
  {
    StPortSetter none(nullptr);
    EXPECT_EQ(none.GetPortDC(), vuzorere::GetPortDC(vuzorere::GetDefaultPort()));
  }
}
