#pragma once
// For test programs that draw (this folder's and those of the layers above): the repository's
// fonts for the whole run, the layer shut down at the end so that the leak checker sees nothing,
// and golden pictures compared within a tolerance.
//
// Including this header registers the environment, once per test program.
// Goldens live in the folder's tests/data; with QZ_UPDATE_GOLDENS=1 in the environment a test
// writes its golden instead of comparing. On a mismatch the actual picture and a picture of the
// differences are written beside the test binary ("NAME.actual.png", "NAME.diff.png").
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/fundus/VFilePath.h"
#include "platform/pictor/PictorSetup.h"
#include "platform/pictor/VDrawSurface.h"

namespace nexa {

class PictorTestEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    ASSERT_EQ(PictorSetup(VString(QZ_SOURCE_DIR "/platform/pictor/fonts/fonts.conf")), VE_OK);
  }
  void TearDown() override { PictorShutdown(); }
};

// An inline variable, so that however many files of a program include this, it is one.
inline ::testing::Environment* const gPictorTestEnvironment =
    ::testing::AddGlobalTestEnvironment(new PictorTestEnvironment);

// Fails the test when more than maxDifferent pixels differ by more than tolerance from the
// golden dataDir/name.
inline void ExpectMatchesGolden(const VDrawSurface& actual, const std::string& dataDir, const std::string& name,
                                sLONG tolerance, sLONG8 maxDifferent) {
  const VFilePath golden(VString((dataDir + "/" + name + ".png").c_str()));
  if (const char* update = std::getenv("QZ_UPDATE_GOLDENS"); update && std::string(update) == "1") {
    ASSERT_EQ(actual.WritePNG(golden), VE_OK) << "cannot write the golden " << name;
    return;
  }
  VError err = VE_OK;
  VRefPtr<VDrawSurface> expected = VRefPtr<VDrawSurface>::Adopt(VDrawSurface::ReadPNG(golden, &err));
  ASSERT_TRUE(expected) << "no golden " << name << " (run with QZ_UPDATE_GOLDENS=1 to make it)";
  VDrawSurface* diffSurface = nullptr;
  const sLONG8 different = VDrawSurface::CountDifferentPixels(actual, *expected, tolerance, &diffSurface);
  VRefPtr<VDrawSurface> diff = VRefPtr<VDrawSurface>::Adopt(diffSurface);
  if (different >= 0 && different <= maxDifferent) return;
  actual.WritePNG(VFilePath(VString((name + ".actual.png").c_str())));
  if (diff) diff->WritePNG(VFilePath(VString((name + ".diff.png").c_str())));
  ADD_FAILURE() << name << ": " << (different < 0 ? std::string("the size differs from the golden")
                                                   : std::to_string(different) + " pixels differ")
                << "; see " << name << ".actual.png and " << name << ".diff.png";
}

// A fresh folder under /tmp for files a test writes (never the working folder).
inline std::string PictorTempFolder() {
  char pattern[] = "/tmp/pictor-test-XXXXXX";
  const char* made = mkdtemp(pattern);
  return made ? made : "/tmp";
}

// One pixel of a surface, not premultiplied, as #RRGGBBAA text for readable failures.
inline std::string PixelText(const VDrawSurface& surface, sLONG x, sLONG y) {
  const VColor c = surface.GetPixelColor(x, y);
  char buf[16];
  std::snprintf(buf, sizeof buf, "#%02X%02X%02X%02X", c.GetRed(), c.GetGreen(), c.GetBlue(), c.GetAlpha());
  return buf;
}

// Whether a pixel of a surface (not premultiplied) is the colour, each channel within tolerance;
// the failure shows both as #RRGGBBAA. EXPECT_PIXEL reports the caller's line.
inline ::testing::AssertionResult PixelIs(const VDrawSurface& surface, sLONG x, sLONG y, const VColor& expected,
                                          sLONG tolerance = 0) {
  const VColor c = surface.GetPixelColor(x, y);
  const auto near = [tolerance](sLONG a, sLONG b) { return a - b <= tolerance && b - a <= tolerance; };
  if (near(c.GetRed(), expected.GetRed()) && near(c.GetGreen(), expected.GetGreen()) &&
      near(c.GetBlue(), expected.GetBlue()) && near(c.GetAlpha(), expected.GetAlpha()))
    return ::testing::AssertionSuccess();
  char want[16];
  std::snprintf(want, sizeof want, "#%02X%02X%02X%02X", expected.GetRed(), expected.GetGreen(), expected.GetBlue(),
                expected.GetAlpha());
  return ::testing::AssertionFailure() << "pixel " << x << "," << y << " is " << PixelText(surface, x, y) << ", not "
                                       << want << " (tolerance " << tolerance << ")";
}

}  // namespace nexa

#define EXPECT_PIXEL(surface, x, y, ...) EXPECT_TRUE(::nexa::PixelIs((surface), (x), (y), __VA_ARGS__))
