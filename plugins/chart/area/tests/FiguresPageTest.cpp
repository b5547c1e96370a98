#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "plugins/chart/area/ChartPicture.h"
#include "plugins/chart/area/ObjectGeometry.h"
#include "plugins/chart/document/ChartFile.h"
#include "plugins/chart/document/ChartTextStyle.h"

using namespace qzchart;

namespace {

// The charts sample's page of figures: turned, patterned and arrowed shapes and texts, in
// points from the page's top-left.
class FiguresPage {
 public:
  FiguresPage() : fDoc(ChartDocument::New()) {
    const auto [left, top] = DocumentOrigin(*fDoc);
    fLeft = left;
    fTop = top;
  }
  std::unique_ptr<ChartDocument> Take() { return std::move(fDoc); }
  int32_t H(int32_t points) const { return fLeft + points * 1024; }
  int32_t V(int32_t points) const { return fTop - points * 1024; }

  ChartObject& Add(std::unique_ptr<ChartObject> o) {
    o->SetId(fDoc->NextObjectId());
    fDoc->objects.push_back(std::move(o));
    return *fDoc->objects.back();
  }
  static void Pen(ChartObject& o, size_t at, uint32_t colour, int16_t width) {
    o.rec[at] = 1;
    SetAt<uint32_t>(o.rec.data(), at + 2, colour);
    SetAt<int16_t>(o.rec.data(), at + 6, 10000);
    SetAt<int16_t>(o.rec.data(), at + 14, width);
  }
  static void Fill(ChartObject& o, uint32_t colour) {
    o.rec[field::kFill] = 1;
    SetAt<uint32_t>(o.rec.data(), field::kFill + 2, colour);
    SetAt<int16_t>(o.rec.data(), field::kFill + 6, 10000);
  }
  ChartObject& Rect(int32_t l, int32_t t, int32_t r, int32_t b, int32_t corner, int16_t rotation) {
    auto o = NewChartObject(kRectangle);
    o->SetBounds({V(t), H(l), V(b), H(r)});
    SetI32(*o, field::kCorner, corner * 1024);
    SetRotation(*o, rotation);
    return Add(std::move(o));
  }
  ChartObject& Arc(int32_t cx, int32_t cy, int32_t rx, int32_t ry, int16_t start, int16_t extent, int16_t rotation) {
    auto o = NewChartObject(kOval);
    SetI32(*o, field::kRadiusY, ry * 1024);
    SetI32(*o, field::kRadiusX, rx * 1024);
    SetI32(*o, field::kCenterY, V(cy));
    SetI32(*o, field::kCenterX, H(cx));
    SetI16(*o, field::kStartAngle, start);
    SetI16(*o, field::kArcAngle, extent);
    SetRotation(*o, rotation);
    RecomputeBounds(*o);
    return Add(std::move(o));
  }
  ChartObject& Line(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint8_t ends) {
    auto o = NewChartObject(kLine);
    SetPointAt(*o, field::kStartPoint, {V(y1), H(x1)});
    SetPointAt(*o, field::kEndPoint, {V(y2), H(x2)});
    o->rec[field::kArrowStyle] = 1;
    o->rec[field::kArrowEnds] = ends;
    RecomputeBounds(*o);
    return Add(std::move(o));
  }
  ChartObject& Polygon(std::vector<std::pair<int32_t, int32_t>> points, int16_t rotation) {
    auto o = NewChartObject(kPolygon);
    for (auto [x, y] : points) o->points.push_back({V(y), H(x)});
    SetFlag(*o, kFlagClosed, true);
    SetRotation(*o, rotation);
    RecomputeBounds(*o);
    return Add(std::move(o));
  }
  ChartObject& Text(const std::string& chars, int32_t l, int32_t t, int32_t r, int32_t b, int16_t size, int16_t face,
                    int16_t rotation) {
    auto o = NewChartObject(kText);
    o->SetBounds({V(t), H(l), V(b), H(r)});
    o->text.chars = Block::Of(Bytes(chars.begin(), chars.end()));
    TextStyle s;
    s.font = 1;
    s.size = size;
    s.face = face;
    s.colour = 0x20208000;
    SetTextStyle(o->text, s);
    SetFlag(*o, kFlagFixedFrame, true);
    SetRotation(*o, rotation);
    return Add(std::move(o));
  }

 private:
  std::unique_ptr<ChartDocument> fDoc;
  int32_t fLeft = 0, fTop = 0;
};

std::unique_ptr<ChartDocument> MakeFiguresPage() {
  FiguresPage p;
  ChartObject& turned = p.Rect(20, 20, 120, 80, 0, 30);  // 1, grouped with 2 by the sample
  FiguresPage::Pen(turned, field::kPen, 0x00000000, 2048);
  FiguresPage::Fill(turned, 0xE0A02000);
  ChartObject& rounded = p.Rect(150, 20, 250, 80, 12, 0);  // 2, patterned by the sample
  FiguresPage::Pen(rounded, field::kPen, 0x20206000, 1024);
  FiguresPage::Fill(rounded, 0x3060C000);
  ChartObject& oval = p.Arc(320, 50, 50, 30, 0, 360, 0);  // 3
  FiguresPage::Fill(oval, 0x40A04000);
  FiguresPage::Pen(oval, field::kPen, 0x00000000, 1024);
  ChartObject& wedge = p.Arc(420, 60, 40, 40, 30, 120, 20);  // 4
  FiguresPage::Fill(wedge, 0xC0306000);
  FiguresPage::Pen(wedge, field::kPen, 0x00000000, 1024);
  FiguresPage::Pen(p.Line(20, 120, 200, 170, 3), field::kPen, 0x80000000, 2048);  // 5
  FiguresPage::Pen(p.Line(240, 110, 240, 200, 2), field::kPen, 0x00000000, 1024);  // 6
  ChartObject& triangle = p.Polygon({{280, 110}, {360, 110}, {320, 190}}, 15);  // 7
  FiguresPage::Fill(triangle, 0x60408000);
  FiguresPage::Pen(triangle, field::kPen, 0x00000000, 1024);
  p.Text("Turned, grouped, patterned and arrowed figures", 20, 215, 360, 235, 12, 1, 8);  // 8
  p.Text("A text frame whose words wrap as they do at full size", 380, 110, 470, 200, 12, 0, 0);  // 9
  return p.Take();
}

}  // namespace

// The sample opens this page from its document, committed beside it; the file is this page
// byte for byte (QZ_UPDATE_GOLDENS=1 writes it again).
TEST(FiguresPage, TheSamplesDocumentIsThisPage) {
  auto page = MakeFiguresPage();
  const std::string fixture = std::string(QZ_SOURCE_DIR) + "examples/charts/tests/figures.QCT";
  const std::string made = testing::TempDir() + "figures.QCT";
  ASSERT_EQ(SaveChartFile(*page, made), 0);
  if (const char* update = std::getenv("QZ_UPDATE_GOLDENS"); update && std::string(update) == "1")
    std::filesystem::copy_file(made, fixture, std::filesystem::copy_options::overwrite_existing);
  std::ifstream a(made, std::ios::binary), b(fixture, std::ios::binary);
  const std::string madeBytes((std::istreambuf_iterator<char>(a)), {}), fixtureBytes((std::istreambuf_iterator<char>(b)), {});
  EXPECT_FALSE(fixtureBytes.empty());
  EXPECT_EQ(madeBytes, fixtureBytes);
  ChartDocument reread;
  ASSERT_EQ(OpenChartFile(fixture, reread), 0);
  EXPECT_EQ(reread.objects.size(), 9u);
  EXPECT_EQ(RotationOf(*reread.objects[0]), 30);
  std::filesystem::remove(made);
}
