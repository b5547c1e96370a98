#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <string>

#include "reports/labels/LabelDocumentFile.h"
#include "reports/labels/LabelEditing.h"

using namespace nexa;

namespace {

// Fonts measured as 4 points more than their size a line and 5 points a character; a field is
// named "Fn" and the fields of a list are joined as the editor joins them.
LabelEditorServices TestServices() {
  LabelEditorServices s;
  s.lineHeight = [](const LabelElement& e) { return sWORD(e.size + 4); };
  s.textWidth = [](const LabelElement&, const std::vector<uBYTE>& text) { return sWORD(5 * text.size()); };
  s.fieldListText = [](const LabelElement& e) {
    std::string text;
    for (size_t k = 0; k < e.fields.size(); ++k) {
      if (k > 0) text += e.fields[k].second < 0 ? "\r" : "+";
      text += "F" + std::to_string(std::abs(e.fields[k].second));
    }
    return std::vector<uBYTE>(text.begin(), text.end());
  };
  s.fieldType = [](sWORD, sWORD field) { return sWORD(field == 9 ? 3 : 0); };
  return s;
}

LabelElement Box(sWORD top, sWORD left, sWORD bottom, sWORD right, bool selected = true) {
  LabelElement e = LabelDocument::ScratchElement();
  e.kind = kLabelRectangle;
  e.bounds = {top, left, bottom, right};
  e.selected = selected ? 1 : 0;
  return e;
}

std::vector<uBYTE> Text(const char* text) { return std::vector<uBYTE>(text, text + std::char_traits<char>::length(text)); }

}  // namespace

TEST(LabelEditing, TheFirstLabelStaysOnTheSheetAndRowsAndColumnsStayWithinTwentyFive) {
  LabelDocument document;
  document.rows = 3;
  document.columns = 3;
  document.firstLabel = 9;
  ASSERT_TRUE(SetLabelLayoutValue(document, LabelLayoutValue::kRows, 2, false));
  EXPECT_EQ(document.rows, 2);
  EXPECT_EQ(document.firstLabel, 6);
  EXPECT_EQ(document.layoutChanged, 1);
  for (sLONG bad : {0, 26, -1}) {
    EXPECT_FALSE(SetLabelLayoutValue(document, LabelLayoutValue::kColumns, bad, false)) << bad;
    EXPECT_EQ(document.columns, 3);
  }
  EXPECT_TRUE(ChooseFirstLabel(document, 4));
  EXPECT_FALSE(ChooseFirstLabel(document, 4));
  EXPECT_FALSE(ChooseFirstLabel(document, 7));
  EXPECT_EQ(document.firstLabel, 4);
}

TEST(LabelEditing, TheLabelSizeFollowsThePaperMarginsGapsAndTheSheetsSide) {
  LabelDocument document;
  document.paper = {0, 0, 842, 595};
  document.topMargin = document.bottomMargin = 21;
  document.leftMargin = document.rightMargin = 10;
  document.horizontalGap = 5;
  document.verticalGap = 4;
  document.rows = 8;
  document.columns = 3;
  // Upright: (800 - 4 x 7) / 8 down, (575 - 5 x 2) / 3 across.
  ASSERT_TRUE(SetLabelLayoutValue(document, LabelLayoutValue::kTopMargin, 21, true));
  EXPECT_EQ(document.labelHeight, 96);
  EXPECT_EQ(document.labelWidth, 188);
  // Lying on its side, the width is shared among the rows.
  document.horizontalSheet = 1;
  RecomputeLabelSize(document);
  EXPECT_EQ(document.labelHeight, (575 - 28) / 8);
  EXPECT_EQ(document.labelWidth, (800 - 10) / 3);
  // Without the automatic size, size mode 0 takes the label size as entered.
  document.sizeMode = 0;
  ASSERT_TRUE(SetLabelLayoutValue(document, LabelLayoutValue::kBottomOrHeight, 50, false));
  EXPECT_EQ(document.labelHeight, 50);
  document.sizeMode = 1;
  ASSERT_TRUE(SetLabelLayoutValue(document, LabelLayoutValue::kBottomOrHeight, 30, false));
  EXPECT_EQ(document.bottomMargin, 30);
  EXPECT_EQ(document.labelHeight, 50);
}

TEST(LabelEditing, ALabelLargerThanTheAreaIsZoomedToFitAndClicksComeBackThroughTheZoom) {
  LabelDocument document;
  document.editingArea = {0, 0, 200, 200};
  document.labelWidth = 400;
  document.labelHeight = 100;
  FitLabelFrame(document);
  EXPECT_DOUBLE_EQ(document.zoom, 0.5);
  EXPECT_EQ(document.labelFrame, (QzLabelRect{75, 0, 125, 200}));
  const QzLabelRect element{85, 40, 95, 140};  // 10 high, 100 wide on the label
  const QzLabelRect zoomed = ZoomRect(document, element);
  EXPECT_EQ(zoomed, (QzLabelRect{80, 20, 85, 70}));
  EXPECT_EQ(UnzoomRect(document, zoomed), element);
  ASSERT_TRUE(document.AddElement(Box(85, 40, 95, 140, false)));
  EXPECT_EQ(HitLabelElement(document, 82, 30), 1);
  EXPECT_EQ(HitLabelElement(document, 90, 30), 0);
  // A label that fits is shown as it is, centred; its elements stay where they were on it.
  document.labelWidth = 100;
  FitLabelFrame(document);
  EXPECT_DOUBLE_EQ(document.zoom, 1.0);
  EXPECT_EQ(document.labelFrame, (QzLabelRect{50, 50, 150, 150}));
  EXPECT_EQ(document.Element(1).bounds, (QzLabelRect{60, 90, 70, 190}));
}

TEST(LabelEditing, ToolsAlignCentreAndDistributeOnlyTheSelection) {
  LabelDocument document;
  document.AddElement(Box(0, 0, 10, 20));
  document.AddElement(Box(15, 30, 25, 40));
  document.AddElement(Box(90, 5, 100, 25));
  document.AddElement(Box(50, 50, 60, 60, false));
  // Without a modifier the gaps become equal: 70 of room, 35 each.
  ASSERT_TRUE(ApplyLabelTool(document, 12, 0));
  EXPECT_EQ(document.Element(2).bounds[0], 45);
  EXPECT_EQ(document.Element(1).bounds[0], 0);
  EXPECT_EQ(document.Element(3).bounds[0], 90);
  // Shift spreads the tops: from 0 to 90 in two steps.
  document.Element(2).bounds = {15, 30, 25, 40};
  ASSERT_TRUE(ApplyLabelTool(document, 12, kLabelShift));
  EXPECT_EQ(document.Element(2).bounds[0], 45);
  ASSERT_TRUE(ApplyLabelTool(document, 6, 0));
  for (sWORD n = 1; n <= 3; ++n) EXPECT_EQ(document.Element(n).bounds[3], 40) << n;
  EXPECT_EQ(document.Element(4).bounds[3], 60);
  ASSERT_TRUE(ApplyLabelTool(document, 9, 0));
  for (sWORD n = 1; n <= 3; ++n) EXPECT_EQ(document.Element(n).bounds[0], 0) << n;
  // Two selected elements are not distributed.
  document.Element(3).selected = 0;
  EXPECT_FALSE(ApplyLabelTool(document, 13, 0));
  EXPECT_FALSE(ApplyLabelTool(document, 99, 0));
}

TEST(LabelEditing, TheSelectionGoesToTheFrontOrBackAndDuplicatesStopAtFiveHundred) {
  LabelDocument document;
  for (sWORD n = 1; n <= 4; ++n) document.AddElement(Box(n, n, sWORD(n + 10), sWORD(n + 10), n == 2));
  ASSERT_TRUE(ApplyLabelTool(document, 14, 0));
  EXPECT_EQ(document.Element(4).bounds[0], 2);
  ASSERT_TRUE(ApplyLabelTool(document, 15, kLabelShift));
  EXPECT_EQ(document.Element(3).bounds[0], 2);
  ASSERT_TRUE(ApplyLabelTool(document, 15, 0));
  EXPECT_EQ(document.Element(1).bounds[0], 2);
  EXPECT_EQ(document.elements[0].kind, kLabelText);  // the scratch entry never moves
  SelectAllLabelElements(document, true);
  EXPECT_FALSE(ApplyLabelTool(document, 14, 0));
  ASSERT_TRUE(ApplyLabelTool(document, 16, 0));
  EXPECT_EQ(document.GetElementCount(), 8);
  EXPECT_EQ(CountSelectedLabelElements(document), 4);
  EXPECT_EQ(document.Element(5).bounds, (QzLabelRect{12, 12, 22, 22}));
  while (document.GetElementCount() < 498) document.AddElement(Box(0, 0, 1, 1, false));
  EXPECT_FALSE(ApplyLabelTool(document, 16, 0));
  EXPECT_EQ(document.GetElementCount(), 498);
}

TEST(LabelEditing, FieldsJoinAListOrStartOneAndBackspaceTakesTheLastFieldOff) {
  const LabelEditorServices services = TestServices();
  LabelDocument document;
  LabelElement attributes = LabelDocument::ScratchElement();
  attributes.size = 10;
  ASSERT_TRUE(AddFieldToElement(document, 0, 20, 30, 1, 2, 0, attributes, 0, services));
  LabelElement& list = document.Element(1);
  EXPECT_EQ(list.kind, kLabelFieldList);
  EXPECT_EQ(list.text, Text("F2"));
  EXPECT_EQ(list.bounds, (QzLabelRect{20, 30, 34, 42}));  // one line high, 1.2 x 10 wide
  ASSERT_TRUE(AddFieldToElement(document, 1, 0, 0, 1, 3, 0, attributes, 0, services));
  ASSERT_TRUE(AddFieldToElement(document, 1, 0, 0, 1, 4, 0, attributes, kLabelShift, services));
  EXPECT_EQ(document.Element(1).text, Text("F2+F3\rF4"));
  EXPECT_EQ(document.Element(1).fields.back(), (std::pair<sWORD, sWORD>{1, -4}));
  EXPECT_EQ(document.Element(1).fieldCount, 3);
  EXPECT_TRUE(JoinsLabelFieldList(document.Element(1)));
  // A list whose first field is a picture takes no other field.
  ASSERT_TRUE(AddFieldToElement(document, 0, 50, 30, 1, 9, 3, attributes, 0, services));
  EXPECT_FALSE(JoinsLabelFieldList(document.Element(2)));
  EXPECT_FALSE(CanDropLabelField(7));
  EXPECT_TRUE(CanDropLabelField(4));

  SelectAllLabelElements(document, false);
  document.Element(1).selected = 1;
  DeleteSelectedLabelElements(document, true, services);
  ASSERT_EQ(document.GetElementCount(), 2);
  EXPECT_EQ(document.Element(1).fieldCount, 2);
  EXPECT_EQ(document.Element(1).text, Text("F2+F3"));
  DeleteSelectedLabelElements(document, false, services);
  EXPECT_EQ(document.GetElementCount(), 1);
  EXPECT_EQ(document.elements[0].size, 10);  // the next element takes what went
}

TEST(LabelEditing, ATextIsOneLineHighAndAsWideAsItsText) {
  const LabelEditorServices services = TestServices();
  LabelDocument document;
  document.labelFrame = {18, 70, 131, 325};
  document.labelHeight = 113;
  LabelElement attributes = LabelDocument::ScratchElement();
  ASSERT_TRUE(NewTextElement(document, Text("Hello"), attributes, -1, -1, services));
  EXPECT_EQ(document.Element(1).bounds, (QzLabelRect{108, 80, 121, 105}));
  EXPECT_EQ(document.Element(1).textLength, 5);
  while (document.GetElementCount() < kLabelMaxElements) document.AddElement(attributes);
  EXPECT_FALSE(NewTextElement(document, Text("x"), attributes, 0, 0, services));
  EXPECT_FALSE(AddFieldToElement(document, 0, 0, 0, 1, 1, 0, attributes, 0, services));
}

namespace {

void PutWord(std::vector<uBYTE>& b, size_t at, sWORD value) {
  b[at] = uBYTE(uWORD(value) >> 8);
  b[at + 1] = uBYTE(value);
}

}  // namespace

TEST(LabelEditing, OlderLabelRecordsAreReadWithinTheirBytesAndTheirSheetWithinTwentyFive) {
  const LabelEditorServices services = TestServices();
  std::vector<uBYTE> bytes(kLegacyLabelSize, 0);
  PutWord(bytes, 0, 2);   // lines
  PutWord(bytes, 2, 1);   // the print record goes along
  PutWord(bytes, 4, -1);
  PutWord(bytes, 134, 4);  // rows
  PutWord(bytes, 136, 2);  // columns
  PutWord(bytes, 96 + 42, 2);  // line 1: fields 3 and 5 of table 1
  PutWord(bytes, 96 + 42 + 2, 3);
  PutWord(bytes, 96 + 42 + 4, 5);
  PutWord(bytes, 96 + 42 + 22, 1);
  PutWord(bytes, 96 + 42 + 24, 1);
  PutWord(bytes, 96 + 84, 1);  // line 2: field 7
  PutWord(bytes, 96 + 84 + 2, 7);
  PutWord(bytes, 96 + 84 + 22, 1);
  PutWord(bytes, 978, 3);
  PutWord(bytes, 980, 12);
  bytes[982] = 2;
  PutWord(bytes, 984, 2);
  LegacyLabelRecord record;
  ASSERT_TRUE(ParseLegacyLabelRecord(bytes, record));
  ASSERT_EQ(record.fields.size(), 2u);
  EXPECT_EQ(record.fields[0], (std::vector<std::pair<sWORD, sWORD>>{{1, 3}, {1, 5}}));

  std::vector<uBYTE> printRecord(120, 0);
  const sWORD page[4] = {18, 18, 824, 577}, paper[4] = {0, 0, 842, 595};
  std::memcpy(printRecord.data() + 8, page, 8);
  std::memcpy(printRecord.data() + 16, paper, 8);
  LabelDocument document;
  document.AddElement(Box(0, 0, 1, 1));
  ImportLegacyLabelRecord(document, record, printRecord, services);
  EXPECT_EQ(document.rows, 4);
  EXPECT_EQ(document.columns, 2);
  EXPECT_EQ(document.topMargin, 18);
  EXPECT_EQ(document.labelHeight, 806 / 4);
  EXPECT_EQ(document.labelWidth, 559 / 2);
  EXPECT_EQ(document.labelsPerRecord, 2);
  EXPECT_EQ(document.reserved[0], 1);
  EXPECT_EQ(document.reserved[1], -1);
  ASSERT_EQ(document.GetElementCount(), 2);
  const LabelElement& first = document.Element(1);
  EXPECT_EQ(first.kind, kLabelFieldList);
  EXPECT_EQ(first.fieldCount, 2);
  EXPECT_EQ(first.font, 3);
  EXPECT_EQ(first.size, 12);
  EXPECT_EQ(first.style, 2);
  EXPECT_EQ(first.fillBackColor, 271);
  // Lines 16 high: (16 + (201 - 32) x 100 / 3 / 100) / 2 = 36 apart. The first line's list was
  // made 13 high in the default font and kept its bottom when its second field made it a line
  // of the record's font high.
  EXPECT_EQ(first.bounds[2], document.labelFrame[0] + 36 + 13);
  EXPECT_EQ(first.bounds[0], document.labelFrame[0] + 36 + 13 - 16);
  EXPECT_EQ(document.Element(2).bounds[0], document.labelFrame[0] + 72);
  EXPECT_EQ(first.bounds[1], document.labelFrame[1] + 10);

  // Counts past the record's room are cut to it; a short record has the implied font.
  std::vector<uBYTE> wild(kLegacyLabelShortSize, 0xFF);
  PutWord(wild, 0, 999);
  PutWord(wild, 134, 0);
  PutWord(wild, 136, 300);
  for (sWORD line = 1; line <= 20; ++line) PutWord(wild, 96 + 42 * size_t(line), 77);
  ASSERT_TRUE(ParseLegacyLabelRecord(wild, record));
  EXPECT_EQ(record.fields.size(), 20u);
  EXPECT_EQ(record.fields[19].size(), 10u);
  EXPECT_EQ(record.font, 1);
  EXPECT_EQ(record.size, 9);
  ImportLegacyLabelRecord(document, record, printRecord, services);
  EXPECT_EQ(document.rows, 1);
  EXPECT_EQ(document.columns, 25);
  EXPECT_EQ(document.GetElementCount(), 20);
  for (size_t size : {size_t(0), size_t(977), size_t(979), size_t(987)})
    EXPECT_FALSE(ParseLegacyLabelRecord(std::vector<uBYTE>(size, 0), record)) << size;
}

TEST(LabelEditing, AttributesGoToTheSelectionAndTextsTakeTheirNewHeight) {
  const LabelEditorServices services = TestServices();
  LabelDocument document;
  document.AddElement(Box(0, 0, 10, 10));
  LabelElement text = LabelDocument::ScratchElement();
  text.text = Text("a\rb");
  text.bounds = {20, 0, 30, 40};
  text.selected = 1;
  document.AddElement(text);
  LabelElement values;
  values.size = 20;
  ASSERT_TRUE(ApplyLabelAttribute(document, 6, values, false, 0, services));
  EXPECT_EQ(document.Element(2).bounds[2], 20 + 2 * 24);
  EXPECT_EQ(document.Element(1).size, 9);  // shapes have no text size
  values.frameColor = 300;
  ASSERT_TRUE(ApplyLabelAttribute(document, 2, values, false, kLabelShift, services));
  EXPECT_EQ(document.Element(1).frameColor, 300);
  EXPECT_EQ(document.Element(1).fillColor, 0);
  ASSERT_TRUE(ApplyLabelAttribute(document, 5, values, true, 0, services));
  EXPECT_LT(document.Element(1).fillColor, 0);  // the "none" fill is transparent
  ASSERT_TRUE(ApplyLabelAttribute(document, 5, values, false, 0, services));
  EXPECT_EQ(document.Element(1).fillColor, 0);
  SelectAllLabelElements(document, false);
  EXPECT_FALSE(ApplyLabelAttribute(document, 3, values, false, 0, services));
}

// Shapes drawn with the mouse: stored unzoomed, a line's direction from the drag, Shift squares
// a shape and levels a line, a drag too short draws nothing; the tool always returns to 1.
TEST(LabelEditing, DraggedShapesAreStoredUnzoomedWithTheirDirection) {
  LabelDocument document;
  document.editingArea = {0, 0, 200, 200};
  document.labelWidth = 400;
  document.labelHeight = 100;
  FitLabelFrame(document);  // zoom 0.5, the frame at (75, 0)
  const LabelElement attributes = LabelDocument::ScratchElement();
  struct Case {
    sWORD tool, v0, h0, v1, h1;
    uLONG modifiers;
    sWORD kind, direction;
    QzLabelRect bounds;
  } cases[] = {
      {2, 85, 20, 95, 70, 0, kLabelRectangle, 0, {95, 40, 115, 140}},
      {2, 95, 70, 85, 20, 0, kLabelRectangle, 0, {95, 40, 115, 140}},      // dragged up and left
      {3, 85, 20, 95, 70, 0, kLabelRoundRect, 6, {95, 40, 115, 140}},
      {4, 85, 20, 95, 30, kLabelShift, kLabelOval, 0, {95, 40, 115, 60}},  // square on the longer side
      {5, 85, 20, 95, 70, 0, kLabelLine, 0, {95, 40, 115, 140}},
      {5, 95, 20, 85, 70, 0, kLabelLine, 1, {95, 40, 115, 140}},
      {5, 85, 20, 110, 20, 0, kLabelLine, 2, {95, 40, 145, 43}},          // vertical: 3 points across
      {5, 85, 20, 86, 70, kLabelShift, kLabelLine, 3, {95, 40, 98, 140}},  // levelled
  };
  for (const Case& c : cases) {
    document.currentTool = c.tool;
    ASSERT_TRUE(NewShapeElement(document, c.tool, c.v0, c.h0, c.v1, c.h1, attributes, c.modifiers)) << c.tool;
    const LabelElement& e = document.Element(document.GetElementCount());
    EXPECT_EQ(e.kind, c.kind);
    EXPECT_EQ(e.justification, c.direction) << c.tool << " " << c.v1;
    EXPECT_EQ(e.bounds, c.bounds) << c.tool << " " << c.v1;
    EXPECT_EQ(CountSelectedLabelElements(document), 1);
    EXPECT_EQ(document.currentTool, 1);
  }
  const sWORD count = document.GetElementCount();
  document.currentTool = 2;
  EXPECT_FALSE(NewShapeElement(document, 2, 85, 20, 86, 21, attributes, 0));  // a click, not a drag
  EXPECT_FALSE(NewShapeElement(document, 6, 85, 20, 95, 70, attributes, 0));
  EXPECT_EQ(document.GetElementCount(), count);
  EXPECT_EQ(document.currentTool, 1);
  while (document.GetElementCount() < kLabelMaxElements) ASSERT_TRUE(document.AddElement(Box(0, 0, 1, 1, false)));
  EXPECT_FALSE(NewShapeElement(document, 2, 85, 20, 95, 70, attributes, 0));
}

// A handle of a selected element resizes it with the opposite corner fixed; a line keeps the
// end away from the handle and takes its direction from its ends again.
TEST(LabelEditing, HandlesResizeFromTheOppositeCornerAndLinesTurn) {
  LabelDocument document;
  document.editingArea = {0, 0, 200, 200};
  document.labelWidth = 100;
  document.labelHeight = 100;
  FitLabelFrame(document);  // zoom 1, the frame at (50, 50)
  ASSERT_TRUE(document.AddElement(Box(60, 60, 80, 100)));
  ASSERT_TRUE(document.AddElement(Box(90, 60, 95, 100, false)));
  sWORD corner = -1;
  EXPECT_EQ(HitLabelHandle(document, 81, 99, &corner), 1);
  EXPECT_EQ(corner, 3);
  EXPECT_EQ(HitLabelHandle(document, 60, 61, &corner), 1);
  EXPECT_EQ(corner, 0);
  EXPECT_EQ(HitLabelHandle(document, 70, 80, &corner), 0);  // inside, on no corner
  EXPECT_EQ(HitLabelHandle(document, 90, 60, &corner), 0);  // a corner of an element not selected
  ResizeLabelElement(document, 1, 3, 120, 140);
  EXPECT_EQ(document.Element(1).bounds, (QzLabelRect{60, 60, 120, 140}));
  ResizeLabelElement(document, 1, 0, 130, 150);  // past the fixed corner: the rectangle turns over
  EXPECT_EQ(document.Element(1).bounds, (QzLabelRect{120, 140, 130, 150}));
  // A line down to the right from (60, 60) to (80, 100): its right end moved above the left one.
  LabelElement line = Box(60, 60, 80, 100);
  line.kind = kLabelLine;
  ASSERT_TRUE(document.AddElement(line));
  ResizeLabelElement(document, 3, 3, 50, 120);
  EXPECT_EQ(document.Element(3).bounds, (QzLabelRect{50, 60, 60, 120}));
  EXPECT_EQ(document.Element(3).justification, 1);
  // Its left end (now the bottom left) moved straight under the right one: vertical.
  ResizeLabelElement(document, 3, 2, 90, 120);
  EXPECT_EQ(document.Element(3).justification, 2);
  EXPECT_EQ(document.Element(3).bounds, (QzLabelRect{50, 120, 90, 123}));
}

// A dragged rectangle selects what it touches, or with Option what lies wholly inside it.
TEST(LabelEditing, ADraggedRectangleSelectsWhatItTouchesOrEncloses) {
  LabelDocument document;
  ASSERT_TRUE(document.AddElement(Box(10, 10, 20, 20, false)));
  ASSERT_TRUE(document.AddElement(Box(15, 30, 40, 60, false)));
  ASSERT_TRUE(document.AddElement(Box(70, 70, 80, 80, true)));
  SelectLabelElementsIn(document, 35, 35, 5, 5, 0);
  EXPECT_EQ(document.Element(1).selected, 1);
  EXPECT_EQ(document.Element(2).selected, 1);
  EXPECT_EQ(document.Element(3).selected, 0);
  SelectLabelElementsIn(document, 5, 5, 35, 35, kLabelOption);
  EXPECT_EQ(document.Element(1).selected, 1);
  EXPECT_EQ(document.Element(2).selected, 0);
}

// A picture is placed at its natural size 10 points in from the area's bottom left corner.
TEST(LabelEditing, APictureTakesItsNaturalSizeAtTheBottomLeft) {
  LabelDocument document;
  document.editingArea = {0, 0, 200, 200};
  document.labelWidth = 100;
  document.labelHeight = 100;
  FitLabelFrame(document);
  ASSERT_TRUE(document.AddElement(Box(60, 60, 80, 100)));
  EXPECT_FALSE(NewPictureElement(document, {}, 30, 20));
  const std::vector<uBYTE> pict = {0x00, 0x0A, 0, 0, 0, 0, 0, 20, 0, 30};
  ASSERT_TRUE(NewPictureElement(document, pict, 30, 20));
  const LabelElement& e = document.Element(2);
  EXPECT_EQ(e.kind, kLabelPicture);
  EXPECT_EQ(e.picture, pict);
  EXPECT_EQ(e.bounds, (QzLabelRect{170, 10, 190, 40}));
  EXPECT_EQ(CountSelectedLabelElements(document), 1);
}

// Fitting by the bottom right handle: a text as high as its lines, a picture its frame's size.
TEST(LabelEditing, FittingMakesATextAsHighAsItsLinesAndAPictureItsNaturalSize) {
  const LabelEditorServices services = TestServices();
  LabelDocument document;
  LabelElement text = Box(10, 10, 90, 90);
  text.kind = kLabelText;
  text.text = Text("one\rtwo\rthree");
  text.size = 10;
  ASSERT_TRUE(document.AddElement(text));
  ASSERT_TRUE(FitLabelElement(document, 1, services));
  EXPECT_EQ(document.Element(1).bounds, (QzLabelRect{10, 10, 52, 90}));  // three lines of 14
  LabelElement picture = Box(10, 10, 20, 20);
  picture.kind = kLabelPicture;
  picture.picture = {0x00, 0x0A, 0, 5, 0, 5, 0, 25, 0, 45};  // a frame of 40 x 20
  ASSERT_TRUE(document.AddElement(picture));
  ASSERT_TRUE(FitLabelElement(document, 2, services));
  EXPECT_EQ(document.Element(2).bounds, (QzLabelRect{10, 10, 30, 50}));
  document.Element(2).picture.resize(6);  // no whole frame: left alone
  EXPECT_FALSE(FitLabelElement(document, 2, services));
  ASSERT_TRUE(document.AddElement(Box(0, 0, 5, 5)));
  EXPECT_FALSE(FitLabelElement(document, 3, services));
  EXPECT_FALSE(FitLabelElement(document, 9, services));
}

TEST(LabelEditing, ArrowsMoveOrGrowTheSelectionAndNeverBelowTwoPoints) {
  LabelDocument document;
  document.AddElement(Box(10, 10, 20, 30));
  document.AddElement(Box(50, 50, 60, 60, false));
  const LabelEditorServices services = TestServices();
  std::vector<uBYTE> undo;
  struct Case {
    uWORD key;
    uLONG modifiers;
    QzLabelRect bounds;
  };
  const Case cases[] = {{kLabelKeyRight, 0, {10, 11, 20, 31}},
                        {kLabelKeyDown, kLabelCommand, {20, 11, 30, 31}},
                        {kLabelKeyLeft, kLabelOption, {20, 11, 30, 30}}};
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(LabelAreaKey(document, cases[i].key, cases[i].modifiers, Box(0, 0, 1, 1), services, undo),
              LabelKeyResult::kChanged) << i;
    EXPECT_EQ(document.Element(1).bounds, cases[i].bounds) << i;
  }
  EXPECT_EQ(document.Element(2).bounds, (QzLabelRect{50, 50, 60, 60})) << "only the selection moves";
  // Ten points up would leave the element 0 points high: nothing changes, the editor beeps.
  EXPECT_EQ(LabelAreaKey(document, kLabelKeyUp, kLabelOption | kLabelCommand, Box(0, 0, 1, 1), services, undo),
            LabelKeyResult::kBeep);
  EXPECT_EQ(document.Element(1).bounds, (QzLabelRect{20, 11, 30, 30}));
  // The undo copy is the one taken before the last change that was made.
  ASSERT_EQ(UndoLabelEdit(document, undo), 0);
  EXPECT_EQ(document.Element(1).bounds, (QzLabelRect{20, 11, 30, 31}));
}

TEST(LabelEditing, DeleteAndBackspaceTakeTheSelectionAndOtherKeysGoToTheDialogOrAreRefused) {
  LabelDocument document;
  const LabelEditorServices services = TestServices();
  ASSERT_TRUE(AddFieldToElement(document, 0, 10, 10, 1, 1, 0, Box(0, 0, 1, 1), 0, services));
  for (sWORD field : {2, 3}) ASSERT_TRUE(AddFieldToElement(document, 1, 10, 10, 1, field, 0, Box(0, 0, 1, 1), 0, services));
  document.AddElement(Box(40, 40, 50, 50, false));
  std::vector<uBYTE> undo;
  document.Element(1).selected = 1;
  EXPECT_EQ(LabelAreaKey(document, kLabelKeyBackspace, 0, Box(0, 0, 1, 1), services, undo), LabelKeyResult::kChanged);
  ASSERT_EQ(document.GetElementCount(), 2);
  EXPECT_EQ(document.Element(1).fields.size(), 2u) << "Backspace takes a list's last field off";
  EXPECT_EQ(LabelAreaKey(document, kLabelKeyDelete, 0, Box(0, 0, 1, 1), services, undo), LabelKeyResult::kChanged);
  ASSERT_EQ(document.GetElementCount(), 1) << "Delete takes the whole list";
  EXPECT_EQ(document.Element(1).bounds, (QzLabelRect{40, 40, 50, 50}));
  EXPECT_EQ(LabelAreaKey(document, kLabelKeyDelete, 0, Box(0, 0, 1, 1), services, undo), LabelKeyResult::kUnchanged)
      << "nothing is selected";
  for (uWORD key : {kLabelKeyTab, kLabelKeyReturn})
    EXPECT_EQ(LabelAreaKey(document, key, 0, Box(0, 0, 1, 1), services, undo), LabelKeyResult::kToDialog) << key;
  EXPECT_EQ(LabelAreaKey(document, 27, 0, Box(0, 0, 1, 1), services, undo), LabelKeyResult::kRefused);
  EXPECT_EQ(LabelAreaKey(document, 'q', 0, Box(0, 0, 1, 1), services, undo), LabelKeyResult::kUnchanged);
  EXPECT_EQ(document.GetElementCount(), 1);
}

TEST(LabelEditing, CommandKeysSelectDuplicateAndFrameTheSelectionBehindIt) {
  LabelDocument document;
  const LabelEditorServices services = TestServices();
  document.AddElement(Box(5, 5, 8, 8, false));
  document.AddElement(Box(10, 10, 20, 30, false));
  document.AddElement(Box(15, 25, 40, 35, false));
  std::vector<uBYTE> undo;
  EXPECT_EQ(LabelAreaKey(document, 'a', kLabelCommand, Box(0, 0, 1, 1), services, undo), LabelKeyResult::kChanged);
  EXPECT_EQ(CountSelectedLabelElements(document), 3);
  document.Element(1).selected = 0;
  LabelElement attributes = Box(0, 0, 1, 1, false);
  attributes.lineWidth = 2;
  EXPECT_EQ(LabelAreaKey(document, '3', kLabelCommand, attributes, services, undo), LabelKeyResult::kChanged);
  ASSERT_EQ(document.GetElementCount(), 4);
  // The frame comes before the first selected element, around both, 3 points out.
  const LabelElement& frame = document.Element(2);
  EXPECT_EQ(frame.kind, kLabelRectangle);
  EXPECT_EQ(frame.bounds, (QzLabelRect{7, 7, 43, 38}));
  EXPECT_EQ(frame.lineWidth, 2);
  EXPECT_EQ(frame.selected, 0);
  EXPECT_EQ(document.Element(3).bounds, (QzLabelRect{10, 10, 20, 30}));
  EXPECT_EQ(LabelAreaKey(document, 'D', kLabelCommand, attributes, services, undo), LabelKeyResult::kChanged);
  ASSERT_EQ(document.GetElementCount(), 6);
  EXPECT_EQ(document.Element(5).bounds, (QzLabelRect{20, 20, 30, 40})) << "copies 10 points right and down";
  EXPECT_EQ(LabelAreaKey(document, 'v', kLabelCommand, attributes, services, undo), LabelKeyResult::kPaste);
  EXPECT_EQ(LabelAreaKey(document, 'x', kLabelCommand, attributes, services, undo), LabelKeyResult::kToDialog);
  // A full document takes no frame.
  while (document.GetElementCount() < kLabelMaxElements) document.AddElement(Box(1, 1, 2, 2, false));
  EXPECT_EQ(LabelAreaKey(document, '1', kLabelCommand, attributes, services, undo), LabelKeyResult::kBeep);
  EXPECT_EQ(document.GetElementCount(), kLabelMaxElements);
}
