// The form editor's mouse and key editing apart from any window: the magnetic guides, moves
// and resizes by dragging, the arrow keys, the double-click rule, the palette's tools and the
// per-form settings record.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

#include "design/DrawingObjects.h"
#include "design/VarObject.h"
#include "design/VLayoutDocument.h"
#include "design/formeditor/CMagneticAnchors.h"
#include "design/formeditor/LayoutEditor.h"
#include "design/formeditor/LayoutEditorRulers.h"
#include "design/formeditor/LayoutEditorTracking.h"
#include "design/tests/FormEditorTestSupport.h"
#include "platform/fenestra/VApplication.h"
#include "platform/fundus/VFilePath.h"
#include "platform/pictor/VDrawSurface.h"
#include "resources/CPseudoResFile.h"

using namespace nexa;

namespace {

struct MagnetismOn {
  bool previous;
  explicit MagnetismOn(bool on) : previous(SetMagnetism(on)) {}
  ~MagnetismOn() { SetMagnetism(previous); }
};

// The snap a rectangle moved by (dx, dy) takes against one other object.
struct Snap {
  sWORD horizontalLine, verticalLine, dv, dh;
};
Snap SnapAgainst(const LegacyRect& other, const LegacyRect& moving, sWORD dx = 0, sWORD dy = 0) {
  EditedPage page;
  page.Add("other", other);
  CMagneticAnchors magnets(page.editor.get(), moving);
  magnets.CheckMove(moving, dx, dy, page.d->GetPageFirstObject(-1), nullptr);
  return {magnets.bestHorizontal, magnets.bestVertical, magnets.VerticalCorrection(), magnets.HorizontalCorrection()};
}

}  // namespace

// --- magnetism ---------------------------------------------------------------------------------------

TEST(FormEditorMagnetism, EdgesWithinFourUnitsSnapAndFartherOnesDoNot) {
  struct Case {
    const char* what;
    LegacyRect moving;
    sWORD line, correction;
  };
  const LegacyRect other{100, 300, 120, 400};
  const Case cases[] = {
      {"tops 3 apart", {103, 0, 143, 50}, 0, 3},
      {"tops 5 apart", {105, 0, 145, 50}, -1, 0},
      {"bottoms 4 apart", {60, 0, 116, 50}, 2, -4},
      {"middles 2 apart", {92, 0, 132, 50}, 1, 2},
  };
  for (const Case& c : cases) {
    const Snap s = SnapAgainst(other, c.moving);
    EXPECT_EQ(s.horizontalLine, c.line) << c.what;
    EXPECT_EQ(s.dv, c.correction) << c.what;
  }
}

TEST(FormEditorMagnetism, ASpacingOfTwentyNeedsTheObjectsToOverlapAcross) {
  // The moving top 21 below the other's bottom: pulled to 20 apart when they overlap across.
  const Snap overlapping = SnapAgainst({100, 0, 120, 100}, {141, 50, 160, 150});
  EXPECT_EQ(overlapping.horizontalLine, 0);
  EXPECT_EQ(overlapping.dv, 1);
  const LegacyRect moved{sWORD(141 - overlapping.dv), 50, sWORD(160 - overlapping.dv), 150};
  EXPECT_EQ(moved.top - 120, 20);
  // Side by side without overlap, no spacing pull.
  const Snap apart = SnapAgainst({100, 0, 120, 100}, {141, 200, 160, 300});
  EXPECT_EQ(apart.horizontalLine, -1);
}

TEST(FormEditorMagnetism, HorizontalCentresNeverSnapButVerticalMiddlesDo) {
  // Centres 2 apart, edges far: nothing on the vertical lines.
  const Snap centres = SnapAgainst({0, 100, 20, 200}, {300, 132, 320, 172});
  EXPECT_EQ(centres.verticalLine, -1);
  const Snap middles = SnapAgainst({100, 300, 140, 400}, {112, 0, 132, 50});
  EXPECT_EQ(middles.horizontalLine, 1);
}

TEST(FormEditorMagnetism, AlignedAlreadyMarksTheGuideWithoutACorrection) {
  EditedPage page;
  page.Add("other", {100, 300, 120, 400});
  CMagneticAnchors magnets(page.editor.get(), LegacyRect{100, 0, 130, 50});
  magnets.CheckMove(LegacyRect{100, 0, 130, 50}, 0, 0, page.d->GetPageFirstObject(-1), nullptr);
  EXPECT_EQ(magnets.bestHorizontal, -1);
  EXPECT_TRUE(magnets.anchors[0].snapped);
  EXPECT_EQ(magnets.anchors[0].extentStart, 0);
  EXPECT_EQ(magnets.anchors[0].extentEnd, 400);  // across both objects
}

TEST(FormEditorMagnetism, ControlInvertsTheSetting) {
  MagnetismOn on(true);
  EXPECT_TRUE(IsMagnetismActive(false));
  EXPECT_FALSE(IsMagnetismActive(true));
  SetMagnetism(false);
  EXPECT_TRUE(IsMagnetismActive(true));
  EXPECT_FALSE(IsMagnetismActive(false));
}

// --- dragging ----------------------------------------------------------------------------------------

TEST(FormEditorDrag, ATwoPixelJitterMovesNothingAndRecordsNoUndo) {
  MagnetismOn off(false);
  EditedPage page;
  RectObject* a = page.Add("a", {50, 50, 70, 90}, true);
  SelectionMoveTracker drag(*page.editor, VPoint(60, 60));
  EXPECT_FALSE(drag.Step(VPoint(62, 58), false, false));
  EXPECT_FALSE(drag.Step(VPoint(58, 62), false, false));
  EXPECT_FALSE(drag.Finish());
  EXPECT_EQ(a->bounds, (LegacyRect{50, 50, 70, 90}));
  EXPECT_FALSE(page.d->CanUndo());
  // Three pixels start the drag; it is one move action, undone at once.
  SelectionMoveTracker move(*page.editor, VPoint(60, 60));
  EXPECT_TRUE(move.Step(VPoint(63, 60), false, false));
  EXPECT_TRUE(move.Step(VPoint(100, 80), false, false));
  EXPECT_TRUE(move.Finish());
  EXPECT_EQ(a->bounds, (LegacyRect{70, 90, 90, 130}));
  EXPECT_EQ(UndoId(page.d), 8);
  page.editor->UndoRedo(true);
  EXPECT_EQ(a->bounds, (LegacyRect{50, 50, 70, 90}));
  EXPECT_FALSE(page.d->CanUndo());
  page.editor->UndoRedo(false);
  EXPECT_EQ(a->bounds, (LegacyRect{70, 90, 90, 130}));
}

TEST(FormEditorDrag, TheSelectionStopsAtZeroUntilTheMouseComesBack) {
  MagnetismOn off(false);
  EditedPage page;
  RectObject* a = page.Add("a", {30, 20, 50, 60}, true);
  SelectionMoveTracker drag(*page.editor, VPoint(40, 40));
  drag.Step(VPoint(0, 40), false, false);
  EXPECT_EQ(a->bounds.left, 0);
  drag.Step(VPoint(-30, 40), false, false);
  EXPECT_EQ(a->bounds.left, 0);
  // Back right, but not yet past where it stopped (x 20): still at 0.
  drag.Step(VPoint(15, 40), false, false);
  EXPECT_EQ(a->bounds.left, 0);
  drag.Step(VPoint(30, 40), false, false);
  EXPECT_EQ(a->bounds.left, 10);
  drag.Finish();
}

TEST(FormEditorDrag, ShiftKeepsTheLongerDirection) {
  MagnetismOn off(false);
  EditedPage page;
  RectObject* a = page.Add("a", {100, 100, 120, 140}, true);
  SelectionMoveTracker drag(*page.editor, VPoint(110, 110));
  drag.Step(VPoint(150, 120), true, false);  // 40 across, 10 down: across
  EXPECT_EQ(a->bounds, (LegacyRect{100, 140, 120, 180}));
  drag.Step(VPoint(120, 160), true, false);  // 10 across, 50 down: down
  EXPECT_EQ(a->bounds, (LegacyRect{150, 100, 170, 140}));
  drag.Finish();
}

TEST(FormEditorDrag, AMoveSnapsOntoAnotherObjectsEdgeAndControlLetsItGo) {
  MagnetismOn on(true);
  EditedPage page;
  page.Add("fixed", {200, 10, 220, 60});
  RectObject* a = page.Add("a", {100, 100, 120, 140}, true);
  SelectionMoveTracker drag(*page.editor, VPoint(110, 110));
  drag.Step(VPoint(110, 207), false, false);  // the top would be at 197
  EXPECT_EQ(a->bounds.top, 200);
  drag.Step(VPoint(110, 208), false, true);
  EXPECT_EQ(a->bounds.top, 198);
  drag.Finish();
}

TEST(FormEditorDrag, AKnobResizesItsObjectAsOneActionAndNeverTurnsItInsideOut) {
  MagnetismOn off(false);
  EditedPage page;
  RectObject* a = page.Add("a", {100, 100, 140, 200}, true);
  KnobResizeTracker resize(*page.editor, a, 4, VPoint(200, 140), true);
  resize.Step(VPoint(230, 160), false);
  EXPECT_EQ(a->bounds, (LegacyRect{100, 100, 160, 230}));
  resize.Step(VPoint(0, 0), false);
  EXPECT_EQ(a->bounds, (LegacyRect{100, 100, 100, 100}));
  resize.Step(VPoint(220, 150), false);
  EXPECT_TRUE(resize.Finish());
  EXPECT_EQ(UndoId(page.d), 7);
  page.editor->UndoRedo(true);
  EXPECT_EQ(a->bounds, (LegacyRect{100, 100, 140, 200}));
  // The left knob moves only the left edge.
  KnobResizeTracker left(*page.editor, a, 5, VPoint(100, 120), true);
  left.Step(VPoint(80, 150), false);
  EXPECT_EQ(a->bounds, (LegacyRect{100, 80, 140, 200}));
  left.Finish();
}

// --- keys --------------------------------------------------------------------------------------------

TEST(FormEditorKeys, ArrowsMoveAndTheCommandKeyGrowsEverySelectedObjectAsOneAction) {
  EditedPage page;
  RectObject* a = page.Add("a", {10, 10, 20, 30}, true);
  RectObject* b = page.Add("b", {40, 5, 60, 25}, true);
  RectObject* c = page.Add("c", {0, 100, 10, 110});
  ASSERT_TRUE(NudgeSelection(*page.editor, 1, 0, false));
  ASSERT_TRUE(NudgeSelection(*page.editor, 20, 0, false));
  EXPECT_EQ(a->bounds, (LegacyRect{10, 31, 20, 51}));
  EXPECT_EQ(UndoId(page.d), 8);
  ASSERT_TRUE(NudgeSelection(*page.editor, 0, 1, true));
  EXPECT_EQ(a->bounds, (LegacyRect{10, 31, 21, 51}));
  EXPECT_EQ(b->bounds, (LegacyRect{40, 26, 61, 46}));
  EXPECT_EQ(c->bounds, (LegacyRect{0, 100, 10, 110}));
  EXPECT_EQ(UndoId(page.d), 7);
  page.editor->UndoRedo(true);  // one action for both heights
  EXPECT_EQ(a->bounds.bottom, 20);
  EXPECT_EQ(b->bounds.bottom, 60);
  // An object may go partly past the form's left edge, not wholly; a move that would put every
  // selected object wholly past it changes nothing.
  ASSERT_TRUE(NudgeSelection(*page.editor, -40, 0, false));
  EXPECT_EQ(a->bounds, (LegacyRect{10, -9, 20, 11}));
  EXPECT_EQ(b->bounds, (LegacyRect{40, -14, 60, 6}));
  EXPECT_FALSE(NudgeSelection(*page.editor, -20, 0, false));
  EXPECT_EQ(a->bounds.left, -9);
  page.d->editable = false;
  EXPECT_FALSE(NudgeSelection(*page.editor, 0, 1, false));
}

TEST(FormEditorKeys, EachObjectKeepsItsPlaceOnlyWhenItWouldEndWhollyPastTheEdge) {
  // Per object, not by the selection's union: one object at the left edge does not hold the others.
  struct Case {
    LegacyRect first, second;
    sWORD dh, dv;
    bool moved;
    LegacyRect firstAfter, secondAfter;
  };
  const Case cases[] = {
      {{10, 0, 20, 10}, {10, 50, 20, 70}, -10, 0, true, {10, 0, 20, 10}, {10, 40, 20, 60}},
      {{10, 5, 20, 10}, {10, 50, 20, 70}, -8, 0, true, {10, -3, 20, 2}, {10, 42, 20, 62}},
      {{0, 30, 10, 40}, {5, 60, 15, 70}, 0, -10, true, {0, 30, 10, 40}, {-5, 60, 5, 70}},
      {{0, 30, 10, 40}, {0, 60, 10, 70}, 0, -10, false, {0, 30, 10, 40}, {0, 60, 10, 70}},
  };
  for (const Case& c : cases) {
    EditedPage page;
    RectObject* a = page.Add("a", c.first, true);
    RectObject* b = page.Add("b", c.second, true);
    EXPECT_EQ(NudgeSelection(*page.editor, c.dh, c.dv, false), c.moved);
    EXPECT_EQ(a->bounds, c.firstAfter);
    EXPECT_EQ(b->bounds, c.secondAfter);
    EXPECT_EQ(page.d->CanUndo(), c.moved);
    EXPECT_EQ(page.d->changeCount > 0, c.moved);
  }
}

TEST(FormEditorKeys, ShrinkingGoesThroughTheObjectsSizeConstraint) {
  EditedPage page;
  RectObject* a = page.Add("a", {10, 10, 20, 30}, true);
  ASSERT_TRUE(NudgeSelection(*page.editor, -30, -30, true));
  EXPECT_EQ(a->bounds, (LegacyRect{10, 10, 11, 11}));  // a rectangle is at least 1 by 1
  EXPECT_FALSE(NudgeSelection(*page.editor, -1, -1, true));
}

TEST(FormEditorDrag, ADragThatComesBackToItsStartLeavesTheFormAndTheRedoListAsTheyWere) {
  MagnetismOn off(false);
  EditedPage page;
  RectObject* a = page.Add("a", {50, 50, 70, 90}, true);
  ASSERT_TRUE(NudgeSelection(*page.editor, 5, 0, false));
  page.editor->UndoRedo(true);
  ASSERT_TRUE(page.d->CanRedo());
  page.d->changeCount = 0;
  SelectionMoveTracker drag(*page.editor, VPoint(60, 60));
  EXPECT_TRUE(drag.Step(VPoint(90, 70), false, false));
  EXPECT_EQ(a->bounds.left, 80);
  EXPECT_TRUE(drag.Step(VPoint(60, 60), false, false));
  EXPECT_FALSE(drag.Finish());
  EXPECT_EQ(a->bounds, (LegacyRect{50, 50, 70, 90}));
  EXPECT_EQ(page.d->changeCount, 0);
  EXPECT_FALSE(page.d->CanUndo());
  EXPECT_TRUE(page.d->CanRedo());
}

TEST(FormEditorClicks, TwoClicksMakeADoubleClickWithinTwoPixelsAndTheSystemInterval) {
  const VPoint first(100, 100);
  const uLONG interval = uLONG(VEventMgr::GetDoubleClickTime());
  ASSERT_GT(interval, 10u);
  EXPECT_TRUE(IsEditorDoubleClick(1000, first, 1005, VPoint(102, 98)));
  EXPECT_FALSE(IsEditorDoubleClick(1000, first, 1005, VPoint(103, 100)));
  EXPECT_FALSE(IsEditorDoubleClick(1000, first, 1005, VPoint(100, 97)));
  EXPECT_TRUE(IsEditorDoubleClick(1000, first, 1000 + interval - 1, first));
  EXPECT_FALSE(IsEditorDoubleClick(1000, first, 1000 + interval, first));
  // A press half a second after a click is a click of its own (it may start a drag), as in every
  // other window of the program.
  EXPECT_FALSE(IsEditorDoubleClick(1000, first, 1500, first));
  EXPECT_FALSE(IsEditorDoubleClick(0, first, 10, first));  // no first click
}

TEST(FormEditorTools, ThePaletteHoldsEachToolOnceAndItsObjectTypes) {
  EXPECT_EQ(PaletteTool(2, 0), 40);
  EXPECT_EQ(ToolObjectType(40), 12);  // a field
  EXPECT_EQ(PaletteTool(3, 2), 0);    // outside its group: nothing
  EXPECT_EQ(PaletteTool(16, 0), 0);
  sLONG button = 0, index = 0;
  ASSERT_TRUE(FindPaletteTool(10, button, index));
  EXPECT_EQ(button, 12);
  ASSERT_TRUE(FindPaletteTool(173, button, index));
  EXPECT_EQ(button, 9);
  EXPECT_EQ(index, 3);
  EXPECT_EQ(ToolObjectType(173), 3);
  EXPECT_EQ(ToolObjectType(135), 105);
  EXPECT_EQ(ToolObjectType(10), -1);
  EXPECT_FALSE(FindPaletteTool(999, button, index));
}

// --- the settings record -----------------------------------------------------------------------------

TEST(FormEditorSettings, TheRecordIsTwentyFourBytesOfItsSessionsType) {
  EditorSettingsRecord record;
  record.window = LegacyRect{60, 40, 460, 706};
  record.rulerUnit = 2;
  const uBYTE display[8] = {1, 0, 1, 0, 1, 1, 0, 1};
  for (int i = 0; i < 8; ++i) record.display[i] = display[i];
  const std::vector<uBYTE> expected = {0, 60, 0, 40, 1, 204, 2, 194, 2, 1, 0, 1, 0, 1, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(record.Encode(), expected);
  EditorSettingsRecord back;
  ASSERT_TRUE(back.Decode(expected));
  EXPECT_EQ(back.window, record.window);
  EXPECT_EQ(back.display[7], 1);
  EXPECT_FALSE(back.Decode(std::vector<uBYTE>(23, 0)));
  EXPECT_EQ(EditorSettingsType(5), 0x66000005u);
  EXPECT_EQ(EditorSettingsType(0), 0x66000001u);
  EXPECT_EQ(EditorSettingsType(0x12345678), 0x66345678u);
}

TEST(FormEditorSettings, AShortRecordIsRemovedAndTheNextSaveWritesAWholeOne) {
  char name[] = "/tmp/editor-settings-XXXXXX";
  const int fd = mkstemp(name);
  ASSERT_GE(fd, 0);
  close(fd);
  const std::string path = name;
  std::remove(path.c_str());
  CPseudoResFile::CreateFile(path, true);
  {
    auto store = VRefPtr<CPseudoResFile>::Adopt(new CPseudoResFile(path, false));
    store->Open(false, false);
    const OsType type = EditorSettingsType(1);
    const std::vector<uBYTE> shortRecord(23, 1);
    store->WriteResource(type, 7, shortRecord.data(), shortRecord.size());
    EditorSettingsRecord record;
    EXPECT_FALSE(ReadEditorSettings(store.Get(), 1, 7, record));
    EXPECT_FALSE(store->HasResource(type, 7));
    // Toggles go through the editor and back.
    EditedPage page;
    page.editor->showRulers = true;
    page.editor->showLimits = false;
    page.editor->spareToggle = true;
    StoreEditorToggles(*page.editor, record);
    record.window = LegacyRect{10, 20, 410, 686};
    ASSERT_TRUE(SaveEditorSettings(store.Get(), 1, 7, record));
    std::vector<uBYTE> stored;
    ASSERT_EQ(store->GetResource(type, 7, stored), 0);
    EXPECT_EQ(stored.size(), kEditorSettingsSize);
    EditorSettingsRecord read;
    ASSERT_TRUE(ReadEditorSettings(store.Get(), 1, 7, read));
    EditedPage other;
    LoadEditorToggles(read, *other.editor);
    EXPECT_TRUE(other.editor->showRulers);
    EXPECT_FALSE(other.editor->showLimits);
    EXPECT_EQ(other.editor->limitsMargin, 0);
    EXPECT_EQ(read.window, record.window);
    // Another designer's session keeps a record of its own.
    EXPECT_FALSE(ReadEditorSettings(store.Get(), 2, 7, read));
    store->Close(true);
  }
  std::remove(path.c_str());
}

// --- rulers ------------------------------------------------------------------------------------------

TEST(FormEditorRulers, TicksAndLabelsByUnitAndZoom) {
  struct Case {
    const char* what;
    uBYTE unit;
    double zoom;
    double pixelStep;
    sLONG labelEvery, secondLabel;
  };
  const Case cases[] = {
      {"points at 50 %", kRulerPoints, 0.5, 10, 5, 100},
      {"points at 100 %", kRulerPoints, 1, 10, 5, 50},
      {"points at 200 %", kRulerPoints, 2, 20, 5, 50},
      {"inches at 50 %", kRulerInches, 0.5, 18, 2, 1},
      {"inches at 100 %", kRulerInches, 1, 18, 4, 1},
      {"inches at 400 %", kRulerInches, 4, 36, 8, 1},
      {"centimetres at 50 %", kRulerCentimetres, 0.5, 72 / 2.54 / 4, 4, 2},
      {"centimetres at 100 %", kRulerCentimetres, 1, 72 / 2.54 / 5, 5, 1},
      {"centimetres at 400 %", kRulerCentimetres, 4, 72 / 2.54 / 10 * 4, 10, 1},
  };
  for (const Case& c : cases) {
    const RulerTicks t = ComputeRulerTicks(c.unit, c.zoom, 0);
    EXPECT_NEAR(t.PixelStep(c.zoom), c.pixelStep, 1e-9) << c.what;
    EXPECT_EQ(t.labelEvery, c.labelEvery) << c.what;
    EXPECT_EQ(t.Label(0), 0) << c.what;
    EXPECT_EQ(t.Label(t.labelEvery), c.secondLabel) << c.what;
  }
  // Points at 50 %: a tick every 20 units, so labels at 0, 100, 200.
  EXPECT_EQ(ComputeRulerTicks(kRulerPoints, 0.5, 0).Label(10), 200);
}

TEST(FormEditorRulers, TenCentimetresMeasureWhatTheyShouldAtAnyZoom) {
  // Whole pixels a centimetre (28) would put 10 cm at 280 pixels: 3.5 mm short.
  for (double zoom : {0.5, 1.0, 2.0, 4.0}) {
    const RulerTicks t = ComputeRulerTicks(kRulerCentimetres, zoom, 0);
    const sLONG ticks = 10 * t.labelEvery / t.factor;
    EXPECT_EQ(t.Label(ticks), 10) << zoom;
    const double pixels = ticks * t.PixelStep(zoom) / zoom;
    EXPECT_GE(pixels, 283) << zoom;
    EXPECT_LE(pixels, 284) << zoom;
  }
  // At another resolution the centimetre follows it.
  EXPECT_NEAR(ComputeRulerTicks(kRulerCentimetres, 1, 254).step * 5, 100, 1e-9);
}

// --- zoom and scrolling ------------------------------------------------------------------------------

TEST(FormEditorZoom, AThinMarqueeStepsTheZoomAndAWideOneFitsItsRectangle) {
  EditedPage page;
  LayoutEditor& e = *page.editor;
  e.contentRect = e.viewRect = VRect(0, 0, 600, 400);
  EXPECT_EQ(ZoomForMarquee(e, VRect(50, 50, 8, 200), false), 2.0);
  EXPECT_EQ(ZoomForMarquee(e, VRect(50, 50, 200, 10), true), 0.5);
  EXPECT_EQ(ZoomForMarquee(e, VRect(0, 0, 150, 100), false), 4.0);  // fits four times
  EXPECT_EQ(ZoomForMarquee(e, VRect(0, 0, 590, 390), false), 1.0);
  EXPECT_EQ(ZoomForMarquee(e, VRect(0, 0, 20, 20), false), 8.0);
  e.zoom = 2;  // the marquee's form rectangle counts, not its pixels
  EXPECT_EQ(ZoomForMarquee(e, VRect(0, 0, 300, 200), false), 4.0);
}

TEST(FormEditorZoom, ZoomingKeepsThePointAndScrollingStaysOnTheForm) {
  EditedPage page;
  page.Add("far", {0, 0, 900, 1200});
  LayoutEditor& e = *page.editor;
  e.contentRect = e.viewRect = VRect(0, 0, 600, 400);
  // The form point under (300, 200) stays there at 200 %.
  ZoomAroundPoint(e, 2.0, VPoint(300, 200), false);
  EXPECT_EQ(e.zoom, 2.0);
  EXPECT_EQ(e.scrollX, 150);
  EXPECT_EQ(e.scrollY, 100);
  EXPECT_EQ(e.ViewToFormAxis(300, true), 300);
  // Centred: the point comes to the middle; never before the origin.
  ZoomAroundPoint(e, 4.0, VPoint(10, 10), true);
  EXPECT_EQ(e.scrollX, 80);
  EXPECT_EQ(e.scrollY, 55);
  ZoomAroundPoint(e, 1.0, VPoint(0, 0), true);
  EXPECT_EQ(e.scrollX, 0);
  EXPECT_EQ(e.scrollY, 0);
  // A wheel notch is 8 pixels; the view stops where the form ends.
  EXPECT_TRUE(ScrollByPixels(e, 0, 8));
  EXPECT_EQ(e.scrollY, 8);
  EXPECT_FALSE(ScrollByPixels(e, 0, -100) && e.scrollY != 0);
  EXPECT_EQ(e.scrollY, 0);
  EXPECT_FALSE(ScrollByPixels(e, 0, -8));
  ScrollByPixels(e, 1e6, 1e6);
  EXPECT_EQ(e.scrollX, 1200 - 600);
  EXPECT_EQ(e.scrollY, 900 - 400);
}

// The scroll bars count 8 view pixels a unit at any zoom and stop where the form ends.
TEST(FormEditorZoom, AScrollBarUnitIsEightViewPixels) {
  EditedPage page;
  page.Add("far", {0, 0, 900, 1200});
  LayoutEditor& e = *page.editor;
  e.contentRect = e.viewRect = VRect(0, 0, 600, 400);
  EXPECT_EQ(ScrollBarMaximum(e, true), (1200 - 600) / 8);
  EXPECT_EQ(ScrollBarMaximum(e, false), (900 - 400) / 8 + 1) << "a part of a unit is a whole one";
  ASSERT_TRUE(ScrollToBarValue(e, false, 10));
  EXPECT_EQ(e.scrollY, 80);
  EXPECT_EQ(ScrollBarValue(e, false), 10);
  EXPECT_FALSE(ScrollToBarValue(e, false, 10)) << "already there";
  e.zoom = 2.0;
  EXPECT_EQ(ScrollBarValue(e, false), 20) << "80 form points are 160 view pixels";
  EXPECT_EQ(ScrollBarMaximum(e, true), (1200 - 300) * 2 / 8);
  ASSERT_TRUE(ScrollToBarValue(e, true, 5));
  EXPECT_EQ(e.scrollX, 20);
  ScrollToBarValue(e, true, 100000);
  EXPECT_EQ(e.scrollX, 1200 - 300) << "not past the form";
  ScrollToBarValue(e, true, -4);
  EXPECT_EQ(e.scrollX, 0);
}

// --- the entry order ---------------------------------------------------------------------------------

TEST(FormEditorEntryOrder, AnArrowDrawnFromOneObjectToAnotherPutsItNextAsOneAction) {
  EditedPage page;
  auto add = [&](const char* name, sWORD top) {
    auto* v = new VarObject(page.d);
    v->name = VString(name);
    v->bounds = LegacyRect{top, 10, sWORD(top + 20), 100};
    page.d->AppendObject(v);
    return v;
  };
  VarObject* a = add("a", 10);
  VarObject* b = add("b", 40);
  RectObject* line = page.Add("frame", {0, 0, 5, 5});  // takes no part in the entry order
  VarObject* c = add("c", 70);
  ASSERT_TRUE(VLayoutDocument::TakesPartInEntryOrder(a));
  ASSERT_FALSE(VLayoutDocument::TakesPartInEntryOrder(line));
  EXPECT_EQ(NextInEntryOrder(b), c);  // the frame is passed over
  ASSERT_TRUE(MoveInEntryOrder(*page.editor, a, c));
  EXPECT_EQ(NextInEntryOrder(a), c);
  EXPECT_EQ(NextInEntryOrder(c), b);
  EXPECT_EQ(UndoId(page.d), 11);
  // Already next, onto itself, or an object outside the order: nothing.
  EXPECT_FALSE(MoveInEntryOrder(*page.editor, a, c));
  EXPECT_FALSE(MoveInEntryOrder(*page.editor, a, a));
  EXPECT_FALSE(MoveInEntryOrder(*page.editor, line, b));
  page.editor->UndoRedo(true);
  EXPECT_EQ(NextInEntryOrder(a), b);
  EXPECT_EQ(NextInEntryOrder(b), c);
  page.d->editable = false;
  EXPECT_FALSE(MoveInEntryOrder(*page.editor, a, c));
}

// --- pasting a picture -------------------------------------------------------------------------------

TEST(FormEditorPaste, APictureIsPlacedAtTheScrollPositionInFormUnitsThenTowardTheMiddle) {
  // A 40 x 20 PNG, as the clipboard holds one.
  const std::string file = "/tmp/editor-paste-" + std::to_string(getpid()) + ".png";
  {
    auto surface = VRefPtr<VDrawSurface>::Adopt(VDrawSurface::Create(40, 20));
    ASSERT_TRUE(surface);
    ASSERT_EQ(surface->WritePNG(VFilePath(VString(file.c_str()))), VE_OK);
  }
  std::ifstream in(file, std::ios::binary);
  const std::vector<uBYTE> png((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::remove(file.c_str());
  ASSERT_FALSE(png.empty());
  EditedPage page;
  page.Add("a", {0, 0, 10, 10}, true);
  LayoutEditor& e = *page.editor;
  e.contentRect = e.viewRect = VRect(0, 0, 600, 400);
  e.zoom = 2;
  e.scrollX = 100;
  e.scrollY = 50;
  LayoutObject* pasted = PastePicture(e, png);
  ASSERT_NE(pasted, nullptr);
  // The view shows form units 100..400 across and 50..250 down: the corner at (100, 50), then
  // half of the room left to the right (260 / 2) and below (180 / 2).
  EXPECT_EQ(pasted->bounds, (LegacyRect{140, 230, 160, 270}));
  EXPECT_TRUE(pasted->selected);
  EXPECT_FALSE(page.d->FindObjectByName(VString("a"))->selected);
  EXPECT_EQ(UndoId(page.d), 4);
  e.UndoRedo(true);
  EXPECT_EQ(page.d->CountObjects(-1), 1);
  // No picture in the bytes, or a form that cannot change: nothing.
  EXPECT_EQ(PastePicture(e, std::vector<uBYTE>(16, 7)), nullptr);
  page.d->editable = false;
  EXPECT_EQ(PastePicture(e, png), nullptr);
}

TEST(FormEditorDrag, TheRightKnobMovesObjectsBeyondStretchesSpanningOnesAndKeepsInnerOnes) {
  MagnetismOn off(false);
  EditedPage page;
  RectObject* grabbed = page.Add("grabbed", {100, 100, 140, 200}, true);
  RectObject* beyond = page.Add("beyond", {100, 250, 140, 300}, true);
  RectObject* spanning = page.Add("spanning", {160, 50, 180, 150}, true);
  RectObject* inner = page.Add("inner", {150, 120, 170, 180}, true);
  RectObject* unselected = page.Add("unselected", {100, 400, 140, 450});
  KnobResizeTracker resize(*page.editor, grabbed, 6, VPoint(200, 120), true);
  resize.Step(VPoint(220, 120), false);
  resize.Step(VPoint(230, 150), false);  // the right knob moves only across
  EXPECT_TRUE(resize.Finish());
  EXPECT_EQ(grabbed->bounds, (LegacyRect{100, 100, 140, 230}));
  EXPECT_EQ(beyond->bounds, (LegacyRect{100, 280, 140, 330}));
  EXPECT_EQ(spanning->bounds, (LegacyRect{160, 50, 180, 180}));
  EXPECT_EQ(inner->bounds, (LegacyRect{150, 120, 170, 180}));
  EXPECT_EQ(unselected->bounds, (LegacyRect{100, 400, 140, 450}));
  // One action puts them all back.
  page.editor->UndoRedo(true);
  EXPECT_EQ(grabbed->bounds, (LegacyRect{100, 100, 140, 200}));
  EXPECT_EQ(beyond->bounds, (LegacyRect{100, 250, 140, 300}));
  EXPECT_EQ(spanning->bounds, (LegacyRect{160, 50, 180, 150}));
}

TEST(FormEditorDrag, ShiftMakesALineHorizontalUnderItsThreeQuarterSlopeElseDiagonal) {
  MagnetismOn off(false);
  struct Case {
    const char* what;
    GReal mouseV;
    LegacyRect expected;
  };
  // The line from (100, 100) to (200, 110), dragged by its end (knob 4) to across 100 and down Q.
  const Case cases[] = {
      {"about 30 degrees", 158, {100, 100, 100, 200}},
      {"about 40 degrees", 184, {100, 100, 184, 184}},
  };
  for (const Case& c : cases) {
    EditedPage page;
    auto* line = new LineObject(page.d);
    line->name = VString("line");
    line->bounds = LegacyRect{100, 100, 110, 200};
    line->selected = 1;
    page.d->AppendObject(line);
    KnobResizeTracker resize(*page.editor, line, 4, VPoint(200, 110), true);
    resize.Step(VPoint(200, c.mouseV), false, true);
    resize.Finish();
    EXPECT_EQ(line->bounds, c.expected) << c.what;
  }
  // Anything else becomes square on its smaller side.
  EXPECT_EQ(ConstrainMovingPoint({0, 0}, {30, 50}, false), (LegacyPoint{30, 30}));
  EXPECT_EQ(ConstrainMovingPoint({0, 0}, {60, 40}, false), (LegacyPoint{40, 40}));
}

TEST(FormEditorCommands, NumberingVariablesAppendsFromTheFirstNumberByTheStep) {
  EditedPage page;
  auto add = [&](const char* variable, bool selected) {
    auto* v = new VarObject(page.d);
    v->variableName = VString(variable);
    v->selected = selected ? 1 : 0;
    page.d->AppendObject(v);
    return v;
  };
  VarObject* a = add("price", true);
  page.Add("frame", {0, 0, 5, 5}, true);  // no variable: passed over
  VarObject* b = add("price", true);
  VarObject* other = add("other", false);
  VarObject* c = add("total", true);
  ASSERT_TRUE(IncrementVariableNames(*page.editor, 5, 10));
  EXPECT_EQ(a->variableName.ToUTF8(), "price5");
  EXPECT_EQ(b->variableName.ToUTF8(), "price15");
  EXPECT_EQ(c->variableName.ToUTF8(), "total25");
  EXPECT_EQ(other->variableName.ToUTF8(), "other");
  page.editor->UndoRedo(true);
  EXPECT_EQ(a->variableName.ToUTF8(), "price");
  EXPECT_EQ(c->variableName.ToUTF8(), "total");
  page.d->DeselectAll();
  EXPECT_FALSE(IncrementVariableNames(*page.editor, 1, 1));
}
