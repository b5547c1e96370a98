// One scene drawn three ways: into a bitmap (against a golden), into the recording context
// (against its call log), and onto a PDF page read back with pdftoppm.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/fundus/VFile.h"
#include "platform/pictor/PictorErrors.h"
#include "platform/pictor/StGraphicContextGuards.h"
#include "platform/pictor/VDrawSurface.h"
#include "platform/pictor/VFont.h"
#include "platform/pictor/VGraphicContext.h"
#include "platform/pictor/VPicture.h"
#include "platform/pictor/VPictureData.h"
#include "platform/pictor/VRecordingGraphicContext.h"
#include "platform/pictor/tests/PictorTestEnvironment.h"

using namespace nexa;

namespace {

constexpr GReal kWidth = 400, kHeight = 300;

// A 60 x 20 picture: a green field with a dark frame and a yellow square at its left.
VPicture MakeTile() {
  VRefPtr<VGraphicContext> gc = VRefPtr<VGraphicContext>::Adopt(VGraphicContext::CreateBitmapGraphicContext(60, 20));
  gc->SetFillColor(VColor(40, 160, 60));
  gc->FillRect(VRect(0, 0, 60, 20));
  gc->SetFillColor(VColor(250, 220, 0));
  gc->FillRect(VRect(4, 4, 12, 12));
  gc->SetLineColor(VColor(20, 40, 20));
  gc->QDFrameRect(VRect(0, 0, 60, 20));
  gc->Flush();
  VRefPtr<VPictureData> data = VRefPtr<VPictureData>::Adopt(VPictureData_Bitmap::CreateFromSurface(gc->GetDrawSurface()));
  return VPicture(data.Get());
}

void DrawScene(VGraphicContext& gc, const VPicture& tile) {
  StUseContext_NoRetain use(&gc);
  gc.SetFillColor(VColor(255, 255, 255));
  gc.FillRect(VRect(0, 0, kWidth, kHeight));

  // Shapes, filled and framed.
  gc.SetFillColor(VColor(220, 40, 40));
  gc.SetLineColor(VColor(0, 0, 0));
  gc.SetLineWidth(2);
  gc.DrawRect(VRect(10, 10, 60, 40));
  gc.SetFillColor(VColor(40, 90, 220));
  gc.DrawRoundRect(VRect(80, 10, 60, 40), 10, 10);
  gc.SetFillColor(VColor(250, 170, 30));
  gc.DrawOval(VRect(150, 10, 60, 40));
  gc.SetLineWidth(1);
  gc.QDFrameRect(VRect(220, 10, 40, 40));

  // Lines with patterns.
  const PatternStyle dashes[] = {PAT_LINE_PLAIN, PAT_LINE_DOT_MINI, PAT_LINE_DOT_LARGE, PAT_LINE_DASH_MEDIUM,
                                 PAT_LINE_DASH_DOT};
  for (int i = 0; i < 5; ++i) {
    StSaveContext_NoRetain save(&gc);
    gc.SetLineWidth(i + 1);
    gc.SetLineStdPattern(dashes[i]);
    gc.SetLineColor(VColor(uBYTE(50 * i), 0, uBYTE(200 - 40 * i)));
    gc.DrawLine(270, 12 + 9 * i, 390, 12 + 9 * i);
  }

  // A gradient.
  VRefPtr<VGradientPattern> gradient =
      VRefPtr<VGradientPattern>::Adopt(VGradientPattern::CreateAxial(VPoint(10, 0), VPoint(390, 0)));
  gradient->AddColorStop(0, VColor(0, 0, 0));
  gradient->AddColorStop(0.5, VColor(0, 200, 200));
  gradient->AddColorStop(1, VColor(255, 255, 255));
  {
    StSaveContext_NoRetain save(&gc);
    gc.SetFillPattern(gradient.Get());
    gc.FillRect(VRect(10, 60, 380, 20));
  }

  // Clipped text in three fonts: each box is narrower than its text.
  const char* fonts[] = {"DejaVu Sans", "Liberation Serif", "DejaVu Sans Mono"};
  const uLONG faces[] = {KFS_NORMAL, KFS_BOLD | KFS_ITALIC, KFS_UNDERLINE};
  for (int i = 0; i < 3; ++i) {
    VRefPtr<VFont> font = VRefPtr<VFont>::Adopt(VFont::RetainFont(VString(fonts[i]), faces[i], 14));
    gc.SetFont(font.Get());
    gc.SetTextColor(VColor(uBYTE(80 * i), 30, 30));
    gc.DrawTextBox(VString("The quick brown fox jumps"), AL_LEFT, AL_CENTER, VRect(10, 90 + 24 * i, 120, 22),
                   TLM_DONT_WRAP);
  }

  // A rotated text.
  {
    StSaveContext_NoRetain save(&gc);
    VAffineTransform rotate;
    rotate.RotateAt(-30, 200, 140);
    gc.ConcatTransform(rotate);
    VRefPtr<VFont> font = VRefPtr<VFont>::Adopt(VFont::RetainFont(VString("DejaVu Sans"), KFS_BOLD, 16));
    gc.SetFont(font.Get());
    gc.SetTextColor(VColor(120, 0, 160));
    gc.DrawText(VString("Rotated"), VPoint(170, 145));
  }

  // The picture in each scale mode, in a 40 x 30 cell each.
  for (sWORD mode = PM_TOPLEFT; mode <= PM_MATRIX; ++mode) {
    const VRect cell(10 + (mode - 1) * 42, 200, 40, 30);
    gc.SetLineColor(VColor(160, 160, 160));
    gc.SetLineWidth(1);
    gc.QDFrameRect(VRect(cell.GetX() - 1, cell.GetY() - 1, cell.GetWidth() + 2, cell.GetHeight() + 2));
    VPictureDrawSettings settings(&tile);
    settings.SetScaleMode(mode);
    gc.DrawPicture(tile, cell, &settings);
  }
  // And once flipped through its matrix, scaled to fit.
  VPicture flipped(tile);
  VAffineTransform flip;
  flip.Scale(-1, 1);
  flipped.MultiplyMatrix(flip);
  gc.DrawPicture(flipped, VRect(10, 250, 120, 40));
}

VRefPtr<VDrawSurface> DrawIntoBitmap(const VPicture& tile) {
  VRefPtr<VGraphicContext> gc = VRefPtr<VGraphicContext>::Adopt(VGraphicContext::CreateBitmapGraphicContext(kWidth, kHeight));
  DrawScene(*gc, tile);
  return VRefPtr<VDrawSurface>(gc->GetDrawSurface());
}

std::string ReadText(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

TEST(Scene, MatchesTheGoldenAndDrawsTheSameTwice) {
  const VPicture tile = MakeTile();
  VRefPtr<VDrawSurface> first = DrawIntoBitmap(tile);
  VRefPtr<VDrawSurface> second = DrawIntoBitmap(tile);
  EXPECT_EQ(VDrawSurface::CountDifferentPixels(*first, *second, 0), 0);
  ExpectMatchesGolden(*first, QZ_TEST_DATA_DIR, "scene", 8, 40);

  // A few probes, so that a golden made from a broken drawing cannot pass.
  EXPECT_EQ(PixelText(*first, 40, 30), "#DC2828FF");   // inside the rectangle
  EXPECT_EQ(PixelText(*first, 10, 10), "#000000FF");   // on its frame
  EXPECT_EQ(PixelText(*first, 180, 30), "#FAAA1EFF");  // the oval's centre
  EXPECT_EQ(PixelText(*first, 151, 11), "#FFFFFFFF");  // outside the oval, in its box
  EXPECT_EQ(PixelText(*first, 15, 205), "#FADC00FF");  // top-left mode: the yellow square
  EXPECT_EQ(PixelText(*first, 10 + 4 * 42 + 30, 215), "#28A03CFF");  // scaled to fit: the green field
  EXPECT_EQ(PixelText(*first, 110, 270), "#FADC00FF");  // flipped: the square moved right
}

TEST(Scene, RecordingLogsTheSameCallsEveryRun) {
  const VPicture tile = MakeTile();
  VRefPtr<VRecordingGraphicContext> a = VRefPtr<VRecordingGraphicContext>::Adopt(new VRecordingGraphicContext);
  VRefPtr<VRecordingGraphicContext> b = VRefPtr<VRecordingGraphicContext>::Adopt(new VRecordingGraphicContext);
  DrawScene(*a, tile);
  DrawScene(*b, tile);
  EXPECT_EQ(a->GetLog(), b->GetLog());
  const std::string golden = std::string(QZ_TEST_DATA_DIR) + "/scene.log";
  if (const char* update = std::getenv("QZ_UPDATE_GOLDENS"); update && std::string(update) == "1") {
    std::ofstream(golden) << a->GetLog();
  }
  EXPECT_EQ(a->GetLog(), ReadText(golden));

  // Recording in front of a real context changes nothing in what it draws.
  VRefPtr<VGraphicContext> bitmap = VRefPtr<VGraphicContext>::Adopt(VGraphicContext::CreateBitmapGraphicContext(kWidth, kHeight));
  VRefPtr<VRecordingGraphicContext> tee = VRefPtr<VRecordingGraphicContext>::Adopt(new VRecordingGraphicContext(bitmap.Get()));
  DrawScene(*tee, tile);
  EXPECT_EQ(tee->GetLog(), a->GetLog());
  VRefPtr<VDrawSurface> direct = DrawIntoBitmap(tile);
  EXPECT_EQ(VDrawSurface::CountDifferentPixels(*bitmap->GetDrawSurface(), *direct, 0), 0);
}

TEST(Scene, PdfPageShowsTheScene) {
#ifndef QZ_PDFTOPPM
  GTEST_SKIP() << "pdftoppm is not installed";
#else
  const VPicture tile = MakeTile();
  const std::string dir = PictorTempFolder();
  const std::string pdf = dir + "/scene.pdf", png = dir + "/scene-page";
  {
    VRefPtr<VDrawSurface> page = VRefPtr<VDrawSurface>::Adopt(VDrawSurface::CreatePDF(VFilePath(VString(pdf.c_str())), kWidth, kHeight));
    ASSERT_TRUE(page);
    VRefPtr<VGraphicContext> gc = VRefPtr<VGraphicContext>::Adopt(VGraphicContext::Create(page.Get()));
    EXPECT_TRUE(gc->IsPrintingContext());
    DrawScene(*gc, tile);
    gc = nullptr;
    ASSERT_EQ(page->Finish(), VE_OK);
    EXPECT_EQ(page->GetPageCount(), 1);
  }
  std::remove((png + ".png").c_str());
  const std::string command = std::string(QZ_PDFTOPPM) + " -png -r 72 -singlefile " + pdf + " " + png;
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  VError err = VE_OK;
  VRefPtr<VDrawSurface> shown = VRefPtr<VDrawSurface>::Adopt(VDrawSurface::ReadPNG(VFilePath(VString((png + ".png").c_str())), &err));
  ASSERT_TRUE(shown) << PictorGetLastErrorDetail().ToUTF8();
  ASSERT_EQ(shown->GetPixelWidth(), 400);
  ASSERT_EQ(shown->GetPixelHeight(), 300);
  VRefPtr<VDrawSurface> bitmap = DrawIntoBitmap(tile);
  // Another renderer: the same scene, edges and glyphs aside.
  for (auto [x, y] : {std::pair{40, 30}, {110, 30}, {180, 30}, {200, 70}, {25, 210}, {10 + 4 * 42 + 20, 215}}) {
    const VColor a = shown->GetPixelColor(x, y), b = bitmap->GetPixelColor(x, y);
    EXPECT_NEAR(a.GetRed(), b.GetRed(), 6) << x << "," << y;
    EXPECT_NEAR(a.GetGreen(), b.GetGreen(), 6) << x << "," << y;
    EXPECT_NEAR(a.GetBlue(), b.GetBlue(), 6) << x << "," << y;
  }
  EXPECT_LT(VDrawSurface::CountDifferentPixels(*shown, *bitmap, 96), 400 * 300 / 25);
  std::remove(pdf.c_str());
  std::remove((png + ".png").c_str());
  rmdir(dir.c_str());
#endif
}
