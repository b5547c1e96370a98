#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "platform/vuzorere/quickdraw/QDCairo.h"
#include "plugins/chart/area/ObjectHits.h"
#include "plugins/chart/document/ChartTextStyle.h"

using namespace qzchart;
using vuzorere::QDOp;
using vuzorere::QDPicture;
using vuzorere::QDPoint;
using vuzorere::QDPort;
using vuzorere::QDRect;
using vuzorere::QDShape;
using vuzorere::QDVerb;

namespace {

constexpr int32_t kPt = 1024;

// Objects at (h, -v) points draw at pixel (h, v) from the view's origin.
DocRect Box(int32_t top, int32_t left, int32_t bottom, int32_t right) {
  return {-top * kPt, left * kPt, -bottom * kPt, right * kPt};
}

struct Recorder {
  QDPort port;
  DrawState state;
  explicit Recorder(Fixed scale = kFixedOne) {
    port.OpenPicture(QDRect{0, 0, 400, 400});
    state.port = &port;
    state.view.SetScale(scale);
  }
  std::unique_ptr<QDPicture> Close() { return port.ClosePicture(); }
};

std::vector<QDOp> Shapes(const QDPicture& p, QDShape shape) {
  std::vector<QDOp> out;
  for (const QDOp& op : p.ops)
    if (op.shape == shape) out.push_back(op);
  return out;
}

std::unique_ptr<ChartObject> PenRect(DocRect b, bool pen, bool fill) {
  auto o = NewChartObject(kRectangle);
  o->SetBounds(b);
  if (pen) {
    o->rec[field::kPen] = 1;
    SetI16(*o, field::kPen + 6, 10000);
    SetI16(*o, field::kPenWidth, 256);
  }
  if (fill) {
    o->rec[field::kFill] = 1;
    SetI16(*o, field::kFill + 6, 10000);
  }
  return o;
}

std::unique_ptr<ChartObject> SegmentArc(int16_t extent, int16_t rotation) {
  auto o = NewChartObject(kOval);
  SetI32(*o, field::kRadiusY, 40 * kPt);
  SetI32(*o, field::kRadiusX, 60 * kPt);
  SetI32(*o, field::kCenterY, -100 * kPt);
  SetI32(*o, field::kCenterX, 100 * kPt);
  SetI16(*o, field::kArcAngle, extent);
  SetRotation(*o, rotation);
  o->rec[field::kPen] = 1;
  SetI16(*o, field::kPen + 6, 10000);
  RecomputeBounds(*o);
  return o;
}

std::unique_ptr<ChartObject> ArrowLine(DocPoint a, DocPoint b, uint8_t style, uint8_t ends) {
  auto o = NewChartObject(kLine);
  SetPointAt(*o, field::kStartPoint, a);
  SetPointAt(*o, field::kEndPoint, b);
  o->rec[field::kPen] = 1;
  SetI16(*o, field::kPen + 6, 10000);
  SetI16(*o, field::kPenWidth, 1024);
  o->rec[field::kArrowStyle] = style;
  o->rec[field::kArrowEnds] = ends;
  RecomputeBounds(*o);
  return o;
}

std::unique_ptr<ChartObject> FixedText(const std::string& chars, DocRect b) {
  auto o = NewChartObject(kText);
  o->SetBounds(b);
  o->text.chars = Block::Of(Bytes(chars.begin(), chars.end()));
  TextStyle s;
  SetTextStyle(o->text, s);
  SetFlag(*o, kFlagFixedFrame, true);
  return o;
}

}  // namespace

TEST(ObjectDrawing, ANewRectangleDrawsOnlyInOutline) {
  Recorder r;
  auto o = PenRect(Box(10, 20, 50, 80), false, false);
  DrawObject(r.state, *o);
  DrawOutlined(r.state, *o);
  auto p = r.Close();
  const auto frames = Shapes(*p, QDShape::kRect);
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0].verb, QDVerb::kFrame);
  EXPECT_EQ(frames[0].penSize, (QDPoint{1, 1}));
  EXPECT_EQ(frames[0].rect, (QDRect{10, 20, 51, 81}));
}

TEST(ObjectDrawing, ArcsAreOvalsOrSegmentsByTheirExtent) {
  {
    Recorder r;
    DrawObject(r.state, *SegmentArc(360, 0));
    auto p = r.Close();
    EXPECT_EQ(Shapes(*p, QDShape::kOval).size(), 1u);
  }
  struct Case {
    int16_t extent;
    size_t segments;
  };
  for (const Case& c : {Case{7, 1}, Case{90, 12}, Case{-90, 12}}) {
    Recorder r;
    DrawObject(r.state, *SegmentArc(c.extent, 30));
    auto p = r.Close();
    EXPECT_EQ(Shapes(*p, QDShape::kLine).size(), c.segments) << c.extent;
  }
}

TEST(ObjectDrawing, ArrowheadsNeedTheirStyle) {
  {
    Recorder r;
    DrawObject(r.state, *ArrowLine({-100 * kPt, 10 * kPt}, {-100 * kPt, 200 * kPt}, 0, 3));
    auto p = r.Close();
    EXPECT_TRUE(Shapes(*p, QDShape::kPoly).empty());
    const auto lines = Shapes(*p, QDShape::kLine);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].points[0].h, 10);
    EXPECT_EQ(lines[0].points[1].h, 200);
  }
  Recorder r;
  DrawObject(r.state, *ArrowLine({-100 * kPt, 10 * kPt}, {-100 * kPt, 200 * kPt}, 1, 3));
  auto p = r.Close();
  EXPECT_EQ(Shapes(*p, QDShape::kPoly).size(), 2u);
  std::vector<QDOp> lines;  // the recording's invisible copy of the whole line has no pen
  for (const QDOp& op : Shapes(*p, QDShape::kLine))
    if (op.penSize.h > 0) lines.push_back(op);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_GT(lines[0].points[0].h, 10);  // the line stops at the heads' bases
  EXPECT_LT(lines[0].points[1].h, 200);
}

TEST(ObjectDrawing, ALineOfNoLengthStillPointsItsHeads) {
  const ArrowHeadPoints h = ArrowHead(1024, {5000, 5000}, {5000, 5000});
  EXPECT_NE(h.base, (DocPoint{5000, 5000}));
  EXPECT_NE(h.corner1, h.corner2);
  Recorder r;
  DrawObject(r.state, *ArrowLine({-100 * kPt, 10 * kPt}, {-100 * kPt, 10 * kPt}, 1, 3));
  auto p = r.Close();
  for (const QDOp& op : Shapes(*p, QDShape::kPoly))
    for (const QDPoint& pt : op.points) EXPECT_LT(std::abs(pt.h - 10), 40);
}

TEST(ObjectDrawing, TextAt150PercentBreaksItsLinesAsAt100) {
  auto o = FixedText("Quarterly sales of the northern region rose", Box(10, 10, 80, 110));
  auto lines = [&](Fixed scale) {
    Recorder r(scale);
    DrawObject(r.state, *o);
    auto p = r.Close();
    std::vector<std::string> texts;
    for (const QDOp& op : Shapes(*p, QDShape::kText)) texts.push_back(op.text);
    return texts;
  };
  const auto full = lines(kFixedOne), larger = lines(0x18000);
  EXPECT_GT(full.size(), 1u);
  EXPECT_EQ(full, larger);
}

TEST(ObjectDrawing, ExclusiveOrFeedbackDrawnTwiceRestoresThePixels) {
  auto o = PenRect(Box(5, 5, 30, 40), true, true);
  SetRotation(*o, 20);
  Recorder r;
  DrawObjectXor(r.state, false, *o);
  DrawObjectXor(r.state, false, *o);
  DrawObjectXor(r.state, true, *o);
  DrawObjectXor(r.state, true, *o);
  auto p = r.Close();
  p->frame = QDRect{0, 0, 50, 50};
  std::vector<uint32_t> pixels(50 * 50), before;
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint32_t(i * 2654435761u) & 0xFFFFFF;
  before = pixels;
  ASSERT_EQ(vuzorere::QDCairoDrawInto(*p, pixels.data(), 50, 50, 50), 0);
  EXPECT_EQ(pixels, before);
  EXPECT_FALSE(p->ops.empty());
}

TEST(ObjectDrawing, TurnedObjectsRecordHiddenUnturnedCopiesThatDrawNothing) {
  // A turned rectangle, arc, text and picture (its own picture filled with a pattern).
  ObjectList list;
  list.push_back(PenRect(Box(10, 10, 60, 90), true, true));
  list.push_back(SegmentArc(120, 0));
  list.push_back(FixedText("Turned", Box(100, 10, 130, 120)));
  auto picture = NewChartObject(kPicture);
  picture->SetBounds(Box(150, 150, 190, 230));
  QDPort inner;
  inner.OpenPicture(QDRect{0, 0, 40, 80});
  inner.FillRect(QDRect{0, 0, 40, 80}, vuzorere::kPatternGray);
  picture->picture = Block::Of(inner.ClosePicture()->Serialize());
  list.push_back(std::move(picture));
  for (auto& o : list) SetRotation(*o, 30);
  Recorder r;
  for (auto& o : list) DrawObject(r.state, *o);
  auto p = r.Close();
  // Each hidden copy stands between a rotation begin and end (the text after its centre comment)
  // and fills only as paints.
  int hidden = 0, begins = 0, ends = 0;
  bool inside = false;
  for (const QDOp& op : p->ops) {
    if (op.shape == QDShape::kComment) {
      if (op.a == kCommentRotationBegin) ++begins, inside = true;
      if (op.a == kCommentRotationEnd) ++ends, inside = false;
      if (op.a == kCommentTextCentre) inside = true;
      continue;
    }
    if (op.mode != vuzorere::kHidden) continue;
    ++hidden;
    EXPECT_TRUE(inside);
    EXPECT_NE(op.verb, QDVerb::kFill);
  }
  EXPECT_EQ(begins, 3);  // rectangle, arc, picture; the text has its text comments
  EXPECT_EQ(ends, 3);
  EXPECT_EQ(hidden, 5);  // the rectangle painted and framed, the arc framed, the text, the picture's fill
  // Played, the hidden copies leave the pixels as the recording without them does.
  QDPicture shown = *p;
  std::erase_if(shown.ops, [](const QDOp& op) { return op.mode == vuzorere::kHidden; });
  std::vector<uint32_t> with(400 * 400, 0xFFFFFF), without(400 * 400, 0xFFFFFF);
  ASSERT_EQ(vuzorere::QDCairoDrawInto(*p, with.data(), 400, 400, 400), 0);
  ASSERT_EQ(vuzorere::QDCairoDrawInto(shown, without.data(), 400, 400, 400), 0);
  EXPECT_EQ(with, without);
  // Unturned, nothing is hidden.
  Recorder flat;
  for (auto& o : list) {
    SetRotation(*o, 0);
    DrawObject(flat.state, *o);
  }
  auto q = flat.Close();
  EXPECT_TRUE(std::none_of(q->ops.begin(), q->ops.end(), [](const QDOp& op) { return op.mode == vuzorere::kHidden; }));
}

TEST(ObjectHits, TextBoxesHitOnTheirEdgesAndNotBeyond) {
  ObjectList list;
  list.push_back(FixedText("Hi", Box(10, 20, 40, 100)));
  DrawState s;
  EXPECT_EQ(ObjectAtPoint(s, QDPoint{10, 100}, list), list[0].get());  // the edge counts
  EXPECT_EQ(ObjectAtPoint(s, QDPoint{25, 101}, list), nullptr);        // a point beyond it
  EXPECT_EQ(ObjectAtPoint(s, QDPoint{9, 50}, list), nullptr);
}

TEST(ObjectHits, AnUnfilledRectangleIsHitOnItsOutlineOnly) {
  ObjectList list;
  list.push_back(PenRect(Box(10, 10, 60, 60), true, false));
  DrawState s;
  EXPECT_EQ(ObjectAtPoint(s, QDPoint{35, 35}, list), nullptr);
  EXPECT_EQ(ObjectAtPoint(s, QDPoint{35, 10}, list), list[0].get());
  EXPECT_EQ(ObjectAtPoint(s, QDPoint{60, 35}, list), list[0].get());
  list[0]->rec[field::kFill] = 1;
  EXPECT_EQ(ObjectAtPoint(s, QDPoint{35, 35}, list), list[0].get());
}

TEST(ObjectHits, AMemberHitsItsGroup) {
  ObjectList list;
  auto group = NewChartObject(kGroup);
  group->members.push_back(PenRect(Box(10, 10, 30, 30), false, true));
  group->members.push_back(PenRect(Box(10, 60, 30, 90), false, true));
  RecomputeBounds(*group);
  list.push_back(std::move(group));
  DrawState s;
  EXPECT_EQ(ObjectAtPoint(s, QDPoint{20, 20}, list), list[0].get());
  EXPECT_EQ(ObjectAtPoint(s, QDPoint{20, 45}, list), nullptr);  // between the members
}

TEST(ObjectHits, ALinesHandleIsHitWithinTwoPixels) {
  ObjectList list;
  list.push_back(ArrowLine({-50 * kPt, 50 * kPt}, {-80 * kPt, 150 * kPt}, 0, 0));
  DrawState s;
  HandleHit hit;
  EXPECT_TRUE(HitHandleAt(s, QDPoint{52, 52}, list, kHandlesBounds, hit));
  EXPECT_EQ(hit.hitCode, 3);
  EXPECT_EQ(hit.pointIndex, 1);
  EXPECT_FALSE(HitHandleAt(s, QDPoint{53, 50}, list, kHandlesBounds, hit));
  EXPECT_TRUE(HitHandleAt(s, QDPoint{80, 148}, list, kHandlesBounds, hit));
  EXPECT_EQ(hit.pointIndex, 2);
}

TEST(ObjectHits, BoundsHandlesNameTheEdgesTheyMove) {
  ObjectList list;
  list.push_back(PenRect(Box(10, 10, 60, 90), true, false));
  list[0]->rec[1] = 0;
  DrawState s;
  HandleHit hit;
  ASSERT_TRUE(HitHandleAt(s, QDPoint{60, 90}, list, kHandlesBounds, hit));
  EXPECT_EQ(hit.hitCode, kHandlesBounds);
  EXPECT_EQ(hit.edgesH, 8);
  EXPECT_EQ(hit.edgesV, 4);
  ASSERT_TRUE(HitHandleAt(s, QDPoint{35, 10}, list, kHandlesBounds, hit));
  EXPECT_EQ(hit.edgesH, 2);
  EXPECT_EQ(hit.edgesV, 0);
  SetFlag(*list[0], kFlagHidden, true);
  EXPECT_FALSE(HitHandleAt(s, QDPoint{60, 90}, list, kHandlesBounds, hit));
}
