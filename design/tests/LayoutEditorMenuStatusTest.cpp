// What the form editor's menus allow for the selection, and what the selection's texts share.
#include <gtest/gtest.h>

#include "design/DrawingObjects.h"
#include "design/TextObject.h"
#include "design/tests/FormEditorTestSupport.h"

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
