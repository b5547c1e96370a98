#include <gtest/gtest.h>

#include "plugins/chart/area/ObjectAttributes.h"
#include "plugins/chart/area/TextObjects.h"
#include "plugins/chart/document/ChartTextStyle.h"

using namespace qzchart;

namespace {

std::unique_ptr<ChartObject> Text(const std::string& chars, int16_t face, DocRect bounds = {102400, 0, 0, 204800}) {
  auto o = NewChartObject(kText);
  o->SetBounds(bounds);
  o->text.chars = Block::Of(Bytes(chars.begin(), chars.end()));
  TextStyle s;
  s.font = 1;
  s.size = 12;
  s.face = face;
  SetTextStyle(o->text, s);
  return o;
}

std::unique_ptr<ChartObject> Kind(uint8_t kind, int16_t rotation = 0) {
  auto o = NewChartObject(kind);
  o->SetBounds({10240, 0, 0, 10240});
  SetRotation(*o, rotation);
  return o;
}


Bytes Reference(int16_t start, int16_t length) {
  Bytes r(12, 0);
  SetAt<int16_t>(r.data(), 0, 1);
  SetAt<int16_t>(r.data(), 2, 2);
  SetAt<int16_t>(r.data(), 4, start);
  SetAt<int16_t>(r.data(), 6, length);
  return r;
}

}  // namespace

TEST(ObjectAttributes, TextFacesCombineByWhatTheyShare) {
  struct Case {
    int16_t a, b, face;
  };
  for (const Case& c : {Case{1, 3, 1}, Case{1, 2, kMixedFace}, Case{2, 2, 2}}) {
    ObjectList list;
    list.push_back(Text("one", c.a));
    list.push_back(Text("two", c.b));
    CommonStyle s;
    EXPECT_EQ(CommonTextStyle(list, s), kCommonSame);
    EXPECT_EQ(s.face, c.face) << c.a << " " << c.b;
    EXPECT_EQ(s.font, 1);
  }
}

TEST(ObjectAttributes, RotationsAreComparedWithinOneTurn) {
  ObjectList list;
  list.push_back(Kind(kRectangle, 350));
  list.push_back(Kind(kOval, -10));
  int16_t r = 0;
  EXPECT_EQ(GroupRotation(list, r), kCommonSame);
  EXPECT_EQ(r, 350);
  list.push_back(Kind(kLine, 20));
  EXPECT_EQ(GroupRotation(list, r), kCommonMixed);
}

TEST(ObjectAttributes, OnlyObjectsThatHaveTheAttributeCount) {
  ObjectList list;
  list.push_back(Kind(kRectangle));
  list.push_back(Kind(kLine));
  list[0]->rec[field::kFill] = 1;
  list[1]->rec[field::kPen] = 2;
  PaintStyle fill, pen;
  EXPECT_EQ(CommonFill(list, fill), kCommonSame);  // the line has no fill
  EXPECT_EQ(fill[0], 1);
  EXPECT_EQ(CommonPen(list, pen), kCommonMixed);
  EXPECT_EQ(pen[0], kMixedPaintKind);
  ObjectList graphs;
  graphs.push_back(Kind(kGraph));
  int16_t width = 0, code = 0;
  EXPECT_EQ(CommonPenWidth(graphs, width), kCommonNone);
  EXPECT_EQ(CommonFill(graphs, fill), kCommonNone);
  EXPECT_EQ(CommonTypeCode(graphs, code), kCommonSame);
  EXPECT_EQ(code, 5);
}

TEST(ObjectAttributes, SettersReachGroupMembersAndReportTheirBits) {
  ObjectList list;
  auto group = Kind(kGroup);
  group->members.push_back(Kind(kRectangle));
  group->members.push_back(Kind(kRectangle));
  list.push_back(std::move(group));
  EXPECT_EQ(ApplyArrowEnds(3, list), 0u);
  EXPECT_FALSE(HasFlag(*list[0], kFlagModified));
  EXPECT_EQ(ApplyCornerRadius(2048, list), kChangedCorner);
  EXPECT_TRUE(HasFlag(*list[0], kFlagModified));
  for (auto& m : list[0]->members) {
    EXPECT_TRUE(HasFlag(*m, kFlagModified));
    EXPECT_EQ(I32(*m, field::kCorner), 2048);
  }
  EXPECT_EQ(ApplyPenShade(1, list), kChangedPenShade | kChangedPenPattern);
}

TEST(ObjectAttributes, ATextStyleChangeCoversTheWholeText) {
  ObjectList list;
  list.push_back(Text("styled words", 0));
  vuzorere::QDTextStyle bold;
  bold.face = vuzorere::kFaceBold;
  EXPECT_EQ(ApplyTextStyleToList(vuzorere::kStyleFace, bold, list), kChangedTextFace);
  EXPECT_EQ(TextStyleOfObject(*list[0]).face, 1);
  EXPECT_EQ(ApplyTextStyleToList(0, bold, list), 0u);
}

TEST(TextObjects, TypingPastTheLimitBeeps) {
  auto o = Text(std::string(kTextLimit, 'a'), 0);
  EditedText t(*o);
  t.record.SetSelection(kTextLimit, kTextLimit);
  const int32_t beeps = BeepCount();
  EXPECT_FALSE(TypeKey(t, 'b'));
  EXPECT_EQ(BeepCount(), beeps + 1);
  EXPECT_EQ(t.record.Length(), kTextLimit);
  t.record.SetSelection(10, 13);  // three selected: three may be typed
  for (char32_t c : std::u32string(U"xyz")) EXPECT_TRUE(TypeKey(t, c));
  EXPECT_FALSE(TypeKey(t, 'w'));
}

TEST(TextObjects, BackspaceAfterAReferenceDeletesItWhole) {
  auto o = Text("ab[Name]cd[City]", 0);
  o->text.fieldRefs.push_back(Reference(2, 6));
  o->text.fieldRefs.push_back(Reference(10, 6));
  EditedText t(*o);
  t.record.SetSelection(8, 8);
  DeleteBackward(t);
  EXPECT_EQ(t.record.Utf8(), "abcd[City]");
  ASSERT_EQ(o->text.fieldRefs.size(), 1u);
  EXPECT_EQ(SpanOf(o->text.fieldRefs[0]).start, 4);
}

TEST(TextObjects, AClickInsideAReferenceSelectsAllOfIt) {
  auto o = Text("ab[Name]cd", 0);
  o->text.fieldRefs.push_back(Reference(2, 6));
  EditedText t(*o);
  t.record.SetSelection(4, 4);
  SnapSelection(t);
  EXPECT_EQ(t.record.selStart, 2);
  EXPECT_EQ(t.record.selEnd, 8);
}

TEST(TextObjects, TheFrameFollowsTheTextUnlessFixed) {
  auto o = Text("a long line of words that wraps in a narrow frame", 0, {102400, 0, 0, 40960});
  FitTextObject(*o);
  const int32_t lines = TextRecordOf(*o).LineCount();
  EXPECT_GT(lines, 2);
  EXPECT_EQ(o->Bounds()[0] - o->Bounds()[2], TextRecordOf(*o).TextHeight(1, lines) * 1024);
  auto fixed = Text("x", 0);
  SetFlag(*fixed, kFlagFixedFrame, true);
  FitTextObject(*fixed);
  EXPECT_EQ(fixed->Bounds()[2], 0);
}
