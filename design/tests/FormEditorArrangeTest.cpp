// The form editor's geometric edits of the selection apart from any window: alignment and
// distribution, scaling the form, duplicating many, and the sheets a printed form takes.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "design/DrawingObjects.h"
#include "design/VLayoutDocument.h"
#include "design/formeditor/EditorDialogs.h"
#include "design/formeditor/LayoutEditorArrange.h"
#include "design/formeditor/LayoutEditorPrinting.h"
#include "design/tests/FormEditorTestSupport.h"
#include "platform/pictor/VDrawSurface.h"
#include "platform/pictor/VGraphicContext.h"
#include "platform/pictor/tests/PictorTestEnvironment.h"

using namespace nexa;

namespace {

AlignAxis Axis(sWORD mode, bool distribute = false, const char* reference = "") {
  AlignAxis axis;
  axis.mode = mode;
  axis.distribute = distribute;
  axis.reference = VString(reference);
  return axis;
}

// The duplicate-many parameters for one test, put back after it.
struct Copies {
  DuplicateManyParameters saved = GetDuplicateManyParameters();
  Copies(sWORD h, sWORD v, sWORD dh, sWORD dv, sWORD numbering) {
    GetDuplicateManyParameters() = DuplicateManyParameters{h, v, dh, dv, numbering};
  }
  ~Copies() { GetDuplicateManyParameters() = saved; }
};

}  // namespace

TEST(FormEditorAlign, DistributingKeysZeroTenFortyGivesZeroTwentyForty) {
  EditedPage page;
  RectObject* a = page.Add("a", {0, 0, 10, 5}, true);
  RectObject* b = page.Add("b", {0, 10, 10, 15}, true);
  RectObject* c = page.Add("c", {0, 40, 10, 45}, true);
  ASSERT_TRUE(AlignObjects(*page.editor, Axis(1, true), Axis(0)));
  EXPECT_EQ(a->bounds.left, 0);
  EXPECT_EQ(b->bounds.left, 20);
  EXPECT_EQ(c->bounds.left, 40);
  EXPECT_EQ(UndoId(page.d), 8);
  page.editor->UndoRedo(true);
  EXPECT_EQ(b->bounds.left, 10);
}

TEST(FormEditorAlign, TwoObjectsAreNotDistributedAndChangeNothing) {
  EditedPage page;
  RectObject* a = page.Add("a", {0, 0, 10, 5}, true);
  RectObject* b = page.Add("b", {0, 10, 10, 15}, true);
  EXPECT_FALSE(AlignObjects(*page.editor, Axis(1, true), Axis(0)));
  EXPECT_EQ(a->bounds.left, 0);
  EXPECT_EQ(b->bounds.left, 10);
  EXPECT_FALSE(page.d->CanUndo());
  EXPECT_EQ(page.d->changeCount, 0);
}

TEST(FormEditorAlign, AnAppliedTryThatMovesNothingIsNotTakenBackOnCancel) {
  EditedPage page;
  RectObject* a = page.Add("a", {0, 0, 10, 5}, true);
  RectObject* b = page.Add("b", {0, 30, 10, 45}, true);
  // The user's own edit before the dialog: the left edges aligned.
  ASSERT_TRUE(AlignObjects(*page.editor, Axis(1), Axis(0)));
  ASSERT_EQ(b->bounds.left, 0);
  const AlignChoices saved = GetAlignChoices();
  GetAlignChoices() = AlignChoices{1, 0, false, false};
  AlignDelegate tries(*page.editor);
  tries.ObjectClicked(nullptr, 0, VString("bApply"));  // the edges are aligned already
  EXPECT_FALSE(tries.WasApplied());
  GetAlignChoices() = AlignChoices{3, 0, false, false};  // right edges: a try that moves
  tries.ObjectClicked(nullptr, 0, VString("bApply"));
  EXPECT_TRUE(tries.WasApplied());
  GetAlignChoices() = saved;
  // Cancel takes back the try that moved, and only it.
  page.editor->UndoRedo(true);
  EXPECT_EQ(a->bounds.left, 0);
  EXPECT_EQ(b->bounds.left, 0);
  EXPECT_TRUE(page.d->CanUndo());
}

TEST(FormEditorAlign, EdgesCentresAndEqualSpacing) {
  struct Case {
    const char* what;
    AlignAxis horizontal, vertical;
    std::vector<LegacyRect> after;
  };
  // a, b, c as placed: lefts 0, 30, 100; widths 10, 20, 10; tops 5, 0, 50.
  const std::vector<LegacyRect> start = {{5, 0, 15, 10}, {0, 30, 20, 50}, {50, 100, 60, 110}};
  const Case cases[] = {
      {"lefts", Axis(1), Axis(0), {{5, 0, 15, 10}, {0, 0, 20, 20}, {50, 0, 60, 10}}},
      {"rights", Axis(3), Axis(0), {{5, 100, 15, 110}, {0, 90, 20, 110}, {50, 100, 60, 110}}},
      {"centres on the span", Axis(2), Axis(0), {{5, 50, 15, 60}, {0, 45, 20, 65}, {50, 50, 60, 60}}},
      {"tops onto b", Axis(0), Axis(1, true, "b"), {{0, 0, 10, 10}, {0, 30, 20, 50}, {0, 100, 10, 110}}},
      // 110 - 40 - 0 = 70 of room, 35 between each.
      {"equal spacing", Axis(4, true), Axis(0), {{5, 0, 15, 10}, {0, 45, 20, 65}, {50, 100, 60, 110}}},
      {"bottoms", Axis(0), Axis(3), {{50, 0, 60, 10}, {40, 30, 60, 50}, {50, 100, 60, 110}}},
  };
  for (const Case& c : cases) {
    EditedPage page;
    std::vector<RectObject*> objects = {page.Add("a", start[0], true), page.Add("b", start[1], true),
                                        page.Add("c", start[2], true)};
    AlignObjects(*page.editor, c.horizontal, c.vertical);
    for (size_t k = 0; k < objects.size(); ++k) EXPECT_EQ(objects[k]->bounds, c.after[k]) << c.what << " " << k;
  }
}

TEST(FormEditorScale, SeventyFivePercentMapsMarker101To75AndScalesEveryObject) {
  EditedPage page;
  RectObject* a = page.Add("a", {100, 40, 140, 200});
  page.d->GetProperties().markers[0] = 101;
  page.d->GetProperties().markers[3] = 400;
  ASSERT_TRUE(ScaleFormBy(*page.editor, 75));
  EXPECT_EQ(page.d->GetProperties().markers[0], 75);
  EXPECT_EQ(page.d->GetProperties().markers[3], 300);
  EXPECT_EQ(a->bounds, (LegacyRect{75, 30, 105, 150}));
  EXPECT_EQ(UndoId(page.d), 6);
  page.editor->UndoRedo(true);
  EXPECT_EQ(page.d->GetProperties().markers[0], 101);
  EXPECT_EQ(a->bounds, (LegacyRect{100, 40, 140, 200}));
}

// A scale that would take an object or a marker past the form's 16-bit coordinates would wrap
// them around: it is refused, and nothing changes or is recorded.
TEST(FormEditorScale, AScaleBeyondTheFormsCoordinatesChangesNothing) {
  const struct {
    LegacyRect bounds;
    uWORD marker;
    sLONG ratio;
    bool taken;
  } cases[] = {{{100, 40, 140, 20000}, 400, 150, true},  {{100, 40, 140, 20000}, 400, 200, false},
               {{-20000, 40, 140, 200}, 400, 200, false}, {{100, 40, 140, 200}, 30000, 110, false},
               {{100, 40, 140, 200}, 30000, 109, true}};
  for (const auto& c : cases) {
    EditedPage page;
    RectObject* a = page.Add("a", c.bounds);
    page.d->GetProperties().markers[3] = c.marker;
    const sWORD undo = UndoId(page.d);
    EXPECT_EQ(ScaleFormBy(*page.editor, c.ratio), c.taken) << c.ratio << " of " << c.bounds.right;
    if (c.taken) continue;
    EXPECT_EQ(a->bounds, c.bounds);
    EXPECT_EQ(page.d->GetProperties().markers[3], c.marker);
    EXPECT_EQ(UndoId(page.d), undo);
  }
}

// An object in a matrix's first cell copied into each of its cells, a cell's size apart, as one
// action of its own; the duplicate-many parameters stay what they were.
TEST(FormEditorDuplicateMany, FillingAMatrixCopiesTheObjectIntoEachCell) {
  Copies kept(4, 5, 7, 9, 0);
  EditedPage page;
  auto* matrix = new MatrixObject(page.d);
  matrix->name = VString("grid");
  matrix->bounds = {100, 10, 140, 100};  // 3 columns of 30, 2 lines of 20
  matrix->columnCount = 3;
  matrix->rowCount = 2;
  matrix->selected = 1;
  page.d->AppendObject(matrix);
  RectObject* mark = page.Add("mark", {102, 12, 110, 30}, true);
  page.editor->UpdateMenus();
  ASSERT_TRUE(page.editor->menuStatus.canFillMatrix);
  ASSERT_TRUE(FillMatrix(*page.editor, false, {}));
  EXPECT_EQ(UndoId(page.d), 18);
  std::vector<LegacyRect> places;
  for (LayoutObject* o = page.d->GetPageFirstObject(-1); o; o = o->GetNext())
    if (o != matrix) places.push_back(o->bounds);
  // (Each copy goes right after its source in the chain.)
  std::sort(places.begin(), places.end(),
            [](const LegacyRect& a, const LegacyRect& b) { return std::pair(a.top, a.left) < std::pair(b.top, b.left); });
  const std::vector<LegacyRect> expected = {{102, 12, 110, 30}, {102, 42, 110, 60}, {102, 72, 110, 90},
                                            {122, 12, 130, 30}, {122, 42, 130, 60}, {122, 72, 130, 90}};
  EXPECT_EQ(places, expected);
  const DuplicateManyParameters& p = GetDuplicateManyParameters();
  EXPECT_EQ(std::vector<sWORD>({p.hCopies, p.vCopies, p.hOffset, p.vOffset, p.numbering}),
            std::vector<sWORD>({4, 5, 7, 9, 0}));
  page.editor->UndoRedo(true);
  EXPECT_EQ(page.d->CountObjects(-1), 2);
  EXPECT_EQ(mark->bounds, (LegacyRect{102, 12, 110, 30}));
  // Without a matrix selected there is nothing to fill.
  matrix->selected = 0;
  EXPECT_FALSE(FillMatrix(*page.editor, false, {}));
}

TEST(FormEditorDuplicateMany, OneByOneDoesNothingAndAGridMakesItsCopiesAsOneAction) {
  EditedPage page;
  page.Add("r1", {10, 10, 20, 30}, true);
  {
    Copies one(1, 1, 0, 0, 0);
    EXPECT_FALSE(DuplicateMany(*page.editor, false, {}));
    EXPECT_EQ(page.d->CountObjects(-1), 1);
  }
  Copies grid(3, 2, 40, 15, 1);
  ASSERT_TRUE(DuplicateMany(*page.editor, false, {}));
  ASSERT_EQ(page.d->CountObjects(-1), 6);
  EXPECT_EQ(UndoId(page.d), 9);
  // Row by row: numbered across first; the source stays the first cell.
  std::vector<std::string> names;
  std::vector<LegacyRect> places;
  for (LayoutObject* o = page.d->GetPageFirstObject(-1); o; o = o->GetNext()) {
    names.push_back(o->name.ToUTF8());
    places.push_back(o->bounds);
  }
  // Each copy goes right after the source, so the chain holds the last made first.
  EXPECT_EQ(names, (std::vector<std::string>{"r1", "r6", "r5", "r4", "r3", "r2"}));
  EXPECT_EQ(places[1], (LegacyRect{25, 90, 35, 110}));  // row 2, column 3
  EXPECT_EQ(places[5], (LegacyRect{10, 50, 20, 70}));   // row 1, column 2
  page.editor->UndoRedo(true);
  EXPECT_EQ(page.d->CountObjects(-1), 1);
}

TEST(FormEditorDuplicateMany, ANumberedCopyNeverTakesTheNameOfAnotherObject) {
  EditedPage page;
  page.Add("r1", {10, 10, 20, 30}, true);
  page.Add("r2", {100, 100, 110, 120}, false);
  Copies grid(3, 1, 40, 0, 1);
  ASSERT_TRUE(DuplicateMany(*page.editor, false, {}));
  std::vector<std::string> names;
  for (LayoutObject* o = page.d->GetPageFirstObject(-1); o; o = o->GetNext()) names.push_back(o->name.ToUTF8());
  ASSERT_EQ(names.size(), 4u);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(std::adjacent_find(names.begin(), names.end()), names.end()) << names[0] << " " << names[1] << " " << names[2] << " " << names[3];
}

namespace {

// A rectangle whose copies fail after a few have been made (memory ran out).
class ScarceRect : public RectObject {
 public:
  using RectObject::RectObject;
  int* left = nullptr;
  LayoutObject* Clone() const override {
    if (*left <= 0) return nullptr;
    --*left;
    return RectObject::Clone();
  }
};

}  // namespace

// A copy that cannot be made stops the whole run and leaves the form as it was, with more than a
// hundred copies (a progress shown) as with fewer.
TEST(FormEditorDuplicateMany, AFailedCopyStopsTheRunAndTakesItBack) {
  for (sWORD side : {sWORD(5), sWORD(11)}) {
    EditedPage page;
    int left = 7;
    auto* scarce = new ScarceRect(page.d);
    scarce->name = VString("s1");
    scarce->bounds = {10, 10, 20, 30};
    scarce->selected = 1;
    scarce->left = &left;
    page.d->AppendObject(scarce);
    Copies grid(side, side, 30, 30, 0);
    DuplicateManyHooks go{[](const VString&) { return true; }, [](sLONG, sLONG) { return true; }};
    EXPECT_FALSE(DuplicateMany(*page.editor, false, go)) << side;
    EXPECT_EQ(page.d->CountObjects(-1), 1) << side;
    EXPECT_EQ(left, 0) << side;
  }
}

// Copies whose places would pass the form's 16-bit coordinates are refused whole instead of
// wrapping to negative places.
TEST(FormEditorDuplicateMany, CopiesBeyondTheFormsCoordinatesAreRefused) {
  EditedPage page;
  page.Add("r1", {10, 10, 20, 30}, true);
  {
    Copies far(2, 1, 32750, 0, 0);  // the copy's right edge at 32780
    EXPECT_FALSE(DuplicateMany(*page.editor, false, {}));
    EXPECT_EQ(page.d->CountObjects(-1), 1);
  }
  {
    Copies up(1, 3, 0, -20000, 0);  // the last copy's top at -39990
    EXPECT_FALSE(DuplicateMany(*page.editor, false, {}));
    EXPECT_EQ(page.d->CountObjects(-1), 1);
  }
  Copies fits(2, 1, 32730, 0, 0);
  EXPECT_TRUE(DuplicateMany(*page.editor, false, {}));
  ASSERT_EQ(page.d->CountObjects(-1), 2);
  for (LayoutObject* o = page.d->GetPageFirstObject(-1); o; o = o->GetNext()) EXPECT_GT(o->bounds.left, 0);
}

TEST(FormEditorDuplicateMany, MoreThanAHundredCopiesAskFirstAndARefusalOrAStopChangesNothing) {
  EditedPage page;
  page.Add("a", {10, 10, 20, 30}, true);
  page.Add("b", {40, 10, 50, 30}, true);
  page.Add("c", {70, 10, 80, 30}, true);
  Copies grid(6, 6, 30, 30, 0);
  EXPECT_EQ(CountDuplicateManyCells(*page.editor, false), 108);
  std::string asked;
  DuplicateManyHooks refuse{[&](const VString& q) {
                              asked = q.ToUTF8();
                              return false;
                            },
                            nullptr};
  EXPECT_FALSE(DuplicateMany(*page.editor, false, refuse));
  EXPECT_NE(asked.find("36"), std::string::npos) << asked;
  EXPECT_EQ(page.d->CountObjects(-1), 3);
  EXPECT_FALSE(page.d->CanUndo());
  // Stopped halfway through the progress: the copies made are taken back.
  sLONG steps = 0;
  DuplicateManyHooks stop{[](const VString&) { return true; }, [&](sLONG done, sLONG total) {
                            steps = done;
                            EXPECT_EQ(total, 108);
                            return done < 50;
                          }};
  EXPECT_FALSE(DuplicateMany(*page.editor, false, stop));
  EXPECT_EQ(steps, 50);
  EXPECT_EQ(page.d->CountObjects(-1), 3);
  // Two objects by 6 x 6 are 72: no question.
  page.d->GetPageFirstObject(-1)->selected = 0;
  bool askedAgain = false;
  DuplicateManyHooks watch{[&](const VString&) { return askedAgain = true; }, nullptr};
  EXPECT_TRUE(DuplicateMany(*page.editor, false, watch));
  EXPECT_FALSE(askedAgain);
  EXPECT_EQ(page.d->CountObjects(-1), 3 + 70);
}

// The strip a long duplication shows in the window: filled as far as the run has come.
TEST(FormEditorDuplicateMany, TheProgressStripIsFilledAsFarAsTheRunHasCome) {
  struct Case {
    sLONG done, total;
    bool quarterFilled, threeQuartersFilled;
  };
  const Case cases[] = {{150, 300, true, false}, {0, 300, false, false}, {300, 300, true, true}, {400, 300, true, true}};
  for (const Case& c : cases) {
    VRefPtr<VGraphicContext> gc = VRefPtr<VGraphicContext>::Adopt(VGraphicContext::CreateBitmapGraphicContext(200, 24));
    gc->BeginUsingContext();
    DrawProgressStrip(*gc, VRect(0, 0, 200, 24), VString("Duplicating objects"), c.done, c.total);
    gc->Flush();
    auto filled = [&](sLONG x) {
      const VColor p = gc->GetDrawSurface()->GetPixelColor(x, 3);
      return p.GetRed() == 90 && p.GetGreen() == 150 && p.GetBlue() == 230;
    };
    EXPECT_EQ(filled(50), c.quarterFilled) << c.done;
    EXPECT_EQ(filled(150), c.threeQuartersFilled) << c.done;
    gc->EndUsingContext();
  }
}

TEST(FormEditorPrinting, AFormTwiceTheBodysWidthPrintsTwoSheetsARow) {
  struct Case {
    sLONG width, height, bodyWidth, bodyHeight, across, down;
  };
  const Case cases[] = {
      {500, 700, 500, 700, 1, 1}, {1000, 700, 500, 700, 2, 1}, {1001, 1500, 500, 700, 3, 3}, {0, 0, 500, 700, 1, 1},
  };
  for (const Case& c : cases) {
    sLONG across = 0, down = 0;
    CountPrintSheets(c.width, c.height, c.bodyWidth, c.bodyHeight, across, down);
    EXPECT_EQ(across, c.across) << c.width;
    EXPECT_EQ(down, c.down) << c.height;
  }
}
