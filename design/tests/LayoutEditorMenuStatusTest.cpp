// What the form editor's menus allow for the selection, and what the selection's texts share.
#include <gtest/gtest.h>

#include "design/DrawingObjects.h"
#include "design/TextObject.h"
#include "design/tests/FormEditorTestSupport.h"
#include "runtime/ColorCodes.h"

using namespace nexa;

namespace {

TextObject* AddText(EditedPage& page, const char* name, uWORD style, bool selected = true) {
  auto* o = new TextObject(page.d);
  o->name = VString(name);
  o->bounds = LegacyRect{100, 10, 120, 90};
  o->fontSpec.style = style;
  o->fontSpec.size = 12;
  o->selected = selected ? 1 : 0;
  page.d->AppendObject(o);
  return o;
}

// The first palette entry of that colour, -1 for none.
sWORD FirstEntryOf(sLONG rgb) {
  const PaletteTable* palette = GetPaletteTable();
  for (uWORD i = 0; i < palette->count && i < 256; ++i)
    if (ColorToRGB(palette->entries[i].red, palette->entries[i].green, palette->entries[i].blue) == rgb) return sWORD(i);
  return -1;
}

const LayoutEditorMenuStatus& Status(EditedPage& page) {
  page.editor->UpdateMenus();
  return page.editor->menuStatus;
}

}  // namespace

TEST(LayoutEditorMenuStatus, GroupingNeedsTwoObjectsOfTheCurrentLayerAndTheOrderFollowsTheChainsEnds) {
  EditedPage page;
  RectObject* a = page.Add("a", LegacyRect{10, 10, 40, 60}, true);
  RectObject* b = page.Add("b", LegacyRect{10, 70, 40, 120});
  EXPECT_FALSE(Status(page).canGroup);  // one object
  EXPECT_FALSE(Status(page).canSendToBack);  // already the first
  EXPECT_TRUE(Status(page).canBringToFront);
  EXPECT_FALSE(Status(page).canDistribute);
  b->selected = 1;
  EXPECT_TRUE(Status(page).canGroup);
  EXPECT_TRUE(Status(page).canAlign);
  EXPECT_FALSE(Status(page).canBringToFront);  // the last is selected too
  b->level = 3;
  EXPECT_FALSE(Status(page).canGroup);
  a->selected = b->selected = 0;
  const LayoutEditorMenuStatus& none = Status(page);
  EXPECT_FALSE(none.hasAnySelected || none.canDeleteSelection || none.canCut || none.canCopy || none.canClearOrMove);
  EXPECT_TRUE(none.pageHasObjects);
}

TEST(LayoutEditorMenuStatus, ALockedFormKeepsOnlyWhatIsLookedAtAgain) {
  EditedPage page;
  page.Add("a", LegacyRect{10, 10, 40, 60}, true);
  page.Add("b", LegacyRect{10, 70, 40, 120}, true);
  page.d->editable = false;
  const LayoutEditorMenuStatus& s = Status(page);
  EXPECT_TRUE(s.canCut);
  EXPECT_TRUE(s.canCopy);
  EXPECT_TRUE(s.pageHasObjects);
  for (bool flag : {s.canClearOrMove, s.canGroup, s.canBringToFront, s.canSendToBack, s.canAlign, s.hasAnySelected,
                    s.canDeleteSelection, s.canDistribute, s.canEditMethod, s.hasPropertyChoice})
    EXPECT_FALSE(flag);
}

TEST(LayoutEditorMenuStatus, AMatrixIsFilledByOneObjectInsideItsFirstCellOnly) {
  EditedPage page;
  auto* matrix = new MatrixObject(page.d);
  matrix->name = VString("m");
  matrix->bounds = LegacyRect{0, 0, 100, 200};  // cells of 100 x 50
  matrix->columnCount = 2;
  matrix->rowCount = 2;
  matrix->selected = 1;
  page.d->AppendObject(matrix);
  RectObject* inside = page.Add("in", LegacyRect{10, 10, 40, 90}, true);
  EXPECT_TRUE(Status(page).canFillMatrix);
  inside->bounds = LegacyRect{10, 10, 60, 90};  // lower than the first cell
  EXPECT_FALSE(Status(page).canFillMatrix);
  inside->bounds = LegacyRect{10, 10, 40, 90};
  page.Add("third", LegacyRect{5, 5, 8, 8}, true);
  EXPECT_FALSE(Status(page).canFillMatrix);
}

TEST(LayoutEditorMenuStatus, PlainIsOneWhereverTheStyleComesFrom) {
  EditedPage page;
  sWORD* summary = page.editor->selectionSummary;
  // Nothing selected: the defaults of new objects, plain.
  page.d->defaultFont.style = 0;
  Status(page);
  EXPECT_EQ(summary[kSummaryAnyStyle], 1);
  page.d->defaultFont.style = 1;
  Status(page);
  EXPECT_EQ(summary[kSummaryAnyStyle], 0);
  EXPECT_EQ(summary[kSummaryBold], 1);
  // Selected texts: plain, bold, then one bold and one italic.
  TextObject* first = AddText(page, "t1", 0);
  Status(page);
  EXPECT_EQ(summary[kSummaryAnyStyle], 1);
  EXPECT_EQ(summary[kSummaryBold], 0);
  first->fontSpec.style = 1;
  Status(page);
  EXPECT_EQ(summary[kSummaryAnyStyle], 0);
  TextObject* second = AddText(page, "t2", 2);
  second->fontSpec.size = 18;
  Status(page);
  EXPECT_EQ(summary[kSummaryBold], 2);
  EXPECT_EQ(summary[kSummaryItalic], 2);
  EXPECT_EQ(summary[kSummaryUnderline], 0);
  EXPECT_EQ(summary[kSummaryAnyStyle], 2);
  EXPECT_EQ(summary[kSummaryFontSize], 0);
  second->fontSpec.style = 1;
  second->fontSpec.size = 12;
  Status(page);
  EXPECT_EQ(summary[kSummaryBold], 1);
  EXPECT_EQ(summary[kSummaryAnyStyle], 0);
  EXPECT_EQ(summary[kSummaryFontSize], 12);
}

// The colour and line choices: automatic and transparent entries, a colour of the palette by its
// entry, mixed ones as -1; the line by its width (dotted first), another width or a mix as 6.
TEST(LayoutEditorMenuStatus, TheColourAndLineChoicesFollowTheSelection) {
  EditedPage page;
  RectObject* a = page.Add("a", LegacyRect{10, 10, 40, 60}, true);
  RectObject* b = page.Add("b", LegacyRect{10, 70, 40, 120});
  a->drawingSpec.lineColor = VQzColor(sWORD(-1));
  a->drawingSpec.fillColor = VQzColor(sWORD(-2));
  Status(page);
  EXPECT_EQ(page.editor->foreColorChoice, 1000);
  EXPECT_EQ(page.editor->backColorChoice, 1001);
  const PaletteEntry& fifth = GetPaletteTable()->entries[5];
  a->drawingSpec.lineColor.FromRGB(ColorToRGB(fifth.red, fifth.green, fifth.blue));
  a->drawingSpec.lineColor.SetPaletteIndex(0);
  a->drawingSpec.fillColor = VQzColor(1, 2, 3);
  Status(page);
  EXPECT_EQ(page.editor->foreColorChoice, FirstEntryOf(a->drawingSpec.lineColor.GetRGB()));
  EXPECT_LE(page.editor->foreColorChoice, 5);
  b->drawingSpec = a->drawingSpec;
  b->drawingSpec.lineColor = VQzColor(sWORD(-1));
  b->selected = 1;
  Status(page);
  EXPECT_EQ(page.editor->foreColorChoice, -1) << "mixed";
  EXPECT_EQ(page.editor->backColorChoice, FirstEntryOf(VQzColor(1, 2, 3).GetRGB())) << "the same colour";
  struct Case {
    sWORD width;
    bool dotted;
    sWORD choice;
  };
  b->selected = 0;
  // Width 0 (a hairline) not dotted leaves the choice as it was.
  for (const Case& c : {Case{3, false, 4}, Case{1, true, 1}, Case{1, false, 2}, Case{7, false, 6}, Case{0, false, 6},
                        Case{0, true, 1}, Case{0, false, 1}, Case{4, false, 5}}) {
    SCOPED_TRACE(c.width * 10 + c.dotted);
    a->drawingSpec.hairline = c.width == 0;
    a->drawingSpec.lineWidth = c.width == 0 ? 1 : c.width;
    a->drawingSpec.lineMode = c.dotted ? 3 : 1;
    Status(page);
    EXPECT_EQ(page.editor->lineChoice, c.choice);
  }
  b->selected = 1;
  b->drawingSpec.lineWidth = 2;
  Status(page);
  EXPECT_EQ(page.editor->lineChoice, 6) << "widths 4 and 2";
  // Nothing selected: what new objects get.
  a->selected = b->selected = 0;
  Status(page);
  ASSERT_EQ(GetDefaultDrawingSpec().lineColor.GetPaletteIndex(), -1);
  EXPECT_EQ(page.editor->foreColorChoice, 1000) << "new objects' automatic line colour";
  EXPECT_EQ(page.editor->lineChoice, 2) << "plain, 1 wide";
}
