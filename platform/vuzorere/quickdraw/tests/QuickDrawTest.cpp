#include <cairo.h>
#include <gtest/gtest.h>

#include <random>

#include "platform/vuzorere/quickdraw/QDCairo.h"
#include "platform/vuzorere/quickdraw/QDPort.h"

using namespace vuzorere;

namespace {

// A white image the port draws on, with pixel probes.
class Canvas {
 public:
  Canvas(int w, int h) : fSurface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h)), fCr(cairo_create(fSurface)) {
    cairo_set_source_rgb(fCr, 1, 1, 1);
    cairo_paint(fCr);
  }
  ~Canvas() {
    cairo_destroy(fCr);
    cairo_surface_destroy(fSurface);
  }
  cairo_t* cr() { return fCr; }
  uint32_t Pixel(int x, int y) {
    cairo_surface_flush(fSurface);
    const auto* row = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(fSurface) +
                                                        y * cairo_image_surface_get_stride(fSurface));
    return row[x] & 0xFFFFFF;
  }
  // Bounds of the pixels that are not white: left, top, right, bottom (exclusive).
  std::array<int, 4> Ink() {
    std::array<int, 4> b{1 << 20, 1 << 20, -1, -1};
    for (int y = 0; y < cairo_image_surface_get_height(fSurface); ++y)
      for (int x = 0; x < cairo_image_surface_get_width(fSurface); ++x)
        if (Pixel(x, y) != 0xFFFFFF) {
          b[0] = std::min(b[0], x);
          b[1] = std::min(b[1], y);
          b[2] = std::max(b[2], x + 1);
          b[3] = std::max(b[3], y + 1);
        }
    return b;
  }

 private:
  cairo_surface_t* fSurface;
  cairo_t* fCr;
};

constexpr uint32_t kBlack = 0, kWhite = 0xFFFFFF;

}  // namespace

TEST(QuickDrawPort, PenSizeModesAndPatterns) {
  Canvas canvas(40, 40);
  QDPort port(canvas.cr());
  port.PenSize(3, 2);
  port.FrameRect(QDRect{5, 5, 25, 25});
  EXPECT_EQ(canvas.Pixel(5, 5), kBlack);
  EXPECT_EQ(canvas.Pixel(7, 6), kBlack);    // inside the 3 x 2 pen
  EXPECT_EQ(canvas.Pixel(8, 7), kWhite);    // the frame's inside stays
  EXPECT_EQ(canvas.Pixel(24, 24), kBlack);  // the pen stays inside the rectangle
  EXPECT_EQ(canvas.Pixel(25, 25), kWhite);
  port.PenNormal();
  port.FillRect(QDRect{30, 0, 38, 8}, kPatternGray);
  EXPECT_EQ(canvas.Pixel(0, 30), kBlack);  // 0xAA: the leftmost bit of row 0 is set
  EXPECT_EQ(canvas.Pixel(1, 30), kWhite);
  EXPECT_EQ(canvas.Pixel(1, 31), kBlack);  // 0x55 on the next row
  // Exclusive-or twice gives the page back.
  port.PenMode(kPatXor);
  port.PaintRect(QDRect{30, 20, 38, 28});
  EXPECT_EQ(canvas.Pixel(22, 32), kBlack);
  port.PaintRect(QDRect{30, 20, 38, 28});
  EXPECT_EQ(canvas.Pixel(22, 32), kWhite);
  // Or-mode with a pattern leaves the clear bits alone.
  port.PenMode(kPatOr);
  port.PenPat(kPatternGray);
  port.RGBForeColor(QDColor{0xFFFF, 0, 0});
  port.PaintRect(QDRect{0, 30, 2, 32});
  EXPECT_EQ(canvas.Pixel(30, 0), 0xFF0000u);
  EXPECT_EQ(canvas.Pixel(31, 0), kWhite);
}

TEST(QuickDrawPort, LinesArcsPolygonsAndClip) {
  Canvas canvas(60, 60);
  QDPort port(canvas.cr());
  port.MoveTo(2, 2);
  port.LineTo(12, 2);
  EXPECT_EQ(canvas.Pixel(2, 2), kBlack);
  EXPECT_EQ(canvas.Pixel(12, 2), kBlack);  // the pen hangs right of the end point
  EXPECT_EQ(canvas.Pixel(12, 3), kWhite);
  // A quarter pie from 12 o'clock clockwise lies in the top-right quarter.
  port.PaintArc(QDRect{20, 20, 60, 60}, 0, 90);
  EXPECT_EQ(canvas.Pixel(48, 30), kBlack);
  EXPECT_EQ(canvas.Pixel(30, 30), kWhite);
  EXPECT_EQ(canvas.Pixel(48, 50), kWhite);
  // Polygon: lines between OpenPoly and ClosePoly draw nothing and give the corners.
  port.OpenPoly();
  port.MoveTo(0, 20);
  port.LineTo(10, 20);
  port.LineTo(10, 30);
  port.LineTo(0, 20);
  const std::vector<QDPoint> poly = port.ClosePoly();
  ASSERT_EQ(poly.size(), 4u);
  EXPECT_EQ(canvas.Pixel(9, 21), kWhite);
  port.PaintPoly(poly);
  EXPECT_EQ(canvas.Pixel(8, 22), kBlack);
  EXPECT_EQ(canvas.Pixel(1, 28), kWhite);
  // Clipping keeps every operation inside.
  port.ClipRect(QDRect{40, 0, 45, 5});
  port.PaintRect(QDRect{35, 0, 60, 20});
  EXPECT_EQ(canvas.Pixel(2, 41), kBlack);
  EXPECT_EQ(canvas.Pixel(10, 50), kWhite);
}

TEST(QuickDrawPort, TextMovesThePenAndTurns) {
  Canvas canvas(120, 120);
  QDPort port(canvas.cr());
  port.TextFont(kFontApplication);
  port.TextSize(12);
  const int16_t width = port.TextWidth("Chart");
  EXPECT_GT(width, 20);
  EXPECT_LT(width, 45);
  EXPECT_GT(port.TextWidth("Chart Chart"), width);
  port.MoveTo(10, 20);
  port.DrawString("Chart");
  EXPECT_EQ(port.GetPen().h, 10 + width);
  const auto flat = canvas.Ink();
  EXPECT_GT(flat[2] - flat[0], flat[3] - flat[1]);  // wider than high
  Canvas turned(120, 120);
  QDPort port2(turned.cr());
  port2.TextTurns(1);
  port2.MoveTo(60, 100);
  port2.DrawString("Chart");
  EXPECT_EQ(port2.GetPen().v, 100 - width);  // a quarter turn reads upwards
  const auto up = turned.Ink();
  EXPECT_GT(up[3] - up[1], up[2] - up[0]);  // higher than wide
  EXPECT_LE(up[3], 101);
}

// A picture may ask for text of any size at any scale: glyphs the font engine can make draw,
// larger ones are left out (making them leaked memory in the font engine at every drawing).
TEST(QuickDrawPort, TextTooLargeForTheFontEngineIsLeftOut) {
  const struct {
    int16_t size;
    bool drawn;
  } cases[] = {{10, true}, {3300, true}, {20297, false}, {32767, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    Canvas canvas(100, 100);
    cairo_scale(canvas.cr(), 4.8, 4.8);
    QDPort port(canvas.cr());
    port.TextSize(c.size);
    // Underlined, so that drawn text inks the canvas under its baseline whatever its size.
    port.TextFace(kFaceUnderline);
    port.MoveTo(0, 10);
    port.DrawString("MW");
    const auto ink = canvas.Ink();
    EXPECT_EQ(ink[2] > ink[0], c.drawn);
  }
}

TEST(QuickDrawPicture, RecordsStoresAndPlaysBack) {
  QDPort recorder;
  recorder.OpenPicture(QDRect{0, 0, 30, 40});
  recorder.PenSize(2, 2);
  recorder.RGBForeColor(QDColor{0x1111, 0x2222, 0x3333});
  recorder.FrameOval(QDRect{1, 2, 20, 30});
  recorder.FillRect(QDRect{0, 0, 8, 8}, kPatternGray);
  recorder.PicComment(140);
  recorder.TextTurns(3);
  recorder.MoveTo(5, 25);
  recorder.DrawString("Grüße");
  recorder.PaintRgn({QDRect{0, 0, 2, 2}, QDRect{4, 4, 6, 6}});
  auto picture = recorder.ClosePicture();
  ASSERT_TRUE(picture);
  ASSERT_EQ(picture->ops.size(), 5u);
  EXPECT_FALSE(recorder.IsRecording());
  const std::vector<uint8_t> bytes = picture->Serialize();
  QDPicture back;
  ASSERT_TRUE(back.Parse(bytes.data(), bytes.size()));
  EXPECT_EQ(back.ops, picture->ops);
  EXPECT_EQ(back.frame, picture->frame);
  EXPECT_EQ(back.Serialize(), bytes);
  EXPECT_EQ(back.Describe(), picture->Describe());
  EXPECT_NE(back.Describe().find("font 1 size 12 face 0 turns 3 \"Grüße\""), std::string::npos);
  // Playing the picture draws what drawing directly draws.
  Canvas direct(40, 30), played(40, 30);
  for (const QDOp& op : picture->ops) QDCairoDrawOp(direct.cr(), op);
  QDPort player(played.cr());
  player.DrawPicture(back, 0, 0);
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x) ASSERT_EQ(direct.Pixel(x, y), played.Pixel(x, y)) << x << "," << y;
}

TEST(QuickDrawPicture, ParseRefusesDamagedBytes) {
  QDPort recorder;
  recorder.OpenPicture(QDRect{0, 0, 10, 10});
  recorder.MoveTo(0, 0);
  recorder.LineTo(5, 5);
  recorder.DrawString("text");
  const std::vector<uint8_t> bytes = recorder.ClosePicture()->Serialize();
  QDPicture p;
  for (size_t cut = 0; cut < bytes.size(); ++cut) EXPECT_FALSE(p.Parse(bytes.data(), cut)) << cut;
  // Counts that the bytes cannot hold are refused before anything is allocated.
  std::mt19937 random(7);
  for (int i = 0; i < 3000; ++i) {
    std::vector<uint8_t> damaged = bytes;
    for (int k = 0; k < 4; ++k) damaged[14 + random() % (damaged.size() - 14)] = uint8_t(random());
    p.Parse(damaged.data(), damaged.size());
  }
  EXPECT_EQ(MacRomanToUTF8(reinterpret_cast<const uint8_t*>("\x8A\x9F"), 2), "äü");
  EXPECT_EQ(UTF8ToMacRoman("äü€"), "\x8A\x9F\xDB");
}

TEST(QuickDrawPicture, DamagedPicturesThatParseStillDraw) {
  // Every kind of operation, then bytes changed at random: whatever parses is drawn, and the
  // drawing ends (pen sizes, counts and coordinates as a hostile file may give them).
  QDPort recorder;
  recorder.OpenPicture(QDRect{0, 0, 60, 80});
  recorder.PenSize(3, 2);
  recorder.PenPat(kPatternGray);
  recorder.FrameRect(QDRect{5, 5, 30, 40});
  recorder.FillOval(QDRect{10, 10, 50, 70}, kPatternGray);
  recorder.PaintArc(QDRect{0, 0, 60, 60}, 45, 90);
  recorder.PaintPoly({{1, 1}, {20, 5}, {40, 50}, {1, 1}});
  recorder.PaintRgn({QDRect{2, 2, 8, 8}, QDRect{20, 20, 30, 30}});
  recorder.TextTurns(1);
  recorder.MoveTo(30, 50);
  recorder.DrawString("turned");
  const std::vector<uint8_t> bytes = recorder.ClosePicture()->Serialize();
  std::mt19937 random(20261219);
  int drawn = 0;
  for (int i = 0; i < 1500; ++i) {
    std::vector<uint8_t> damaged = bytes;
    for (int k = 0; k < 3; ++k) damaged[random() % damaged.size()] = uint8_t(random());
    QDPicture p;
    if (!p.Parse(damaged.data(), damaged.size())) continue;
    if (int64_t(std::max(1, p.frame.Width())) * std::max(1, p.frame.Height()) > 4'000'000) continue;
    QDCairoEncodePNG(p);
    ++drawn;
  }
  EXPECT_GT(drawn, 100);
}

TEST(QuickDrawPicture, DrawsScaledIntoARectangle) {
  QDPort recorder;
  recorder.OpenPicture(QDRect{10, 20, 30, 60});  // 40 wide, 20 high
  recorder.PenSize(2, 2);
  recorder.FrameRect(QDRect{10, 20, 20, 40});
  recorder.MoveTo(20, 30);
  recorder.LineTo(60, 10);
  recorder.TextSize(10);
  recorder.MoveTo(20, 30);
  recorder.DrawString("x");
  auto picture = recorder.ClosePicture();
  ASSERT_TRUE(picture);
  // Twice as wide, half as high.
  QDPort target;
  target.OpenPicture(QDRect{0, 0, 100, 200});
  target.DrawPicture(*picture, QDRect{50, 100, 60, 180});
  auto drawn = target.ClosePicture();
  ASSERT_TRUE(drawn);
  ASSERT_EQ(drawn->ops.size(), 3u);
  EXPECT_EQ(drawn->ops[0].rect, (QDRect{50, 100, 55, 140}));
  EXPECT_EQ(drawn->ops[0].penSize, (QDPoint{1, 4}));
  EXPECT_EQ(drawn->ops[1].points, (std::vector<QDPoint>{{60, 100}, {50, 180}}));
  EXPECT_EQ(drawn->ops[2].points[0], (QDPoint{60, 100}));
  EXPECT_EQ(drawn->ops[2].size, 5);
  // Into its own frame it is unchanged; into nothing it keeps at least one-pixel pens.
  QDPicture same = *picture;
  same.MapInto(picture->frame);
  EXPECT_EQ(same.ops, picture->ops);
  QDPicture tiny = *picture;
  tiny.MapInto(QDRect{0, 0, 1, 1});
  EXPECT_EQ(tiny.ops[0].penSize, (QDPoint{1, 1}));
}
