// The form editor's border and action keys, and the selection's menu items that set them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "design/FormRecord.h"
#include "design/LayoutObject.h"
#include "design/VObjectResizeKnob.h"
#include "design/VUndoLayout.h"
#include "design/VarObject.h"
#include "design/formeditor/EditorContextMenus.h"
#include "design/formeditor/EditorCursors.h"
#include "design/formeditor/EditorKeys.h"
#include "design/formeditor/LayoutEditorRulers.h"
#include "platform/pictor/VGraphicContext.h"
#include "platform/pictor/tests/PictorTestEnvironment.h"
#include "design/tests/FormEditorTestSupport.h"

using namespace nexa;

TEST(FormEditorKeys, EveryBorderKeyNamesItsCodeAndBack) {
  const char* const keys[] = {"layouteditorBorderNone",   "layouteditorBorderPlain",  "layouteditorBorderDotted",
                              "layouteditorBorderRaised", "layouteditorBorderSunken", "layouteditorBorderDouble",
                              "layouteditorBorderSystem"};
  for (sWORD code = 0; code < 7; ++code) {
    EXPECT_EQ(BorderStyleFromKey(VString(keys[code])), code) << keys[code];
    VString key;
    ASSERT_TRUE(BorderStyleKey(code, key));
    EXPECT_EQ(key.ToUTF8(), keys[code]);
  }
  VString kept("kept");
  EXPECT_FALSE(BorderStyleKey(7, kept));
  EXPECT_EQ(kept.ToUTF8(), "kept");
  // Written as the table has it: another case is no key.
  EXPECT_EQ(BorderStyleFromKey(VString("layouteditorbordersystem")), 0);
}

TEST(FormEditorKeys, ActionKeysAndCodesGoBothWaysAndCodesWithoutKeyLeaveTheTextAlone) {
  EXPECT_EQ(ActionFromKey(VString("layouteditorActionRedo")), 31);
  EXPECT_EQ(ActionFromKey(VString("layouteditorActionStopURL")), 40);
  EXPECT_EQ(ActionFromKey(VString()), 0);
  EXPECT_EQ(ActionFromKey(VString("layouteditorActionNothing")), 0);
  VString key;
  ActionKey(31, key);
  EXPECT_EQ(key.ToUTF8(), "layouteditorActionRedo");
  for (sWORD code : {28, 29, 30, 33, 34, 41, -1}) {
    VString untouched("untouched");
    ActionKey(code, untouched);
    EXPECT_EQ(untouched.ToUTF8(), "untouched") << code;
  }
}

TEST(FormEditorKeys, ThePopUpPlacesActionsInItsOwnOrder) {
  const struct {
    sWORD code;
    sLONG index;
  } cases[] = {{0, 0}, {14, 14}, {16, 15}, {17, 16}, {31, 17}, {18, 18}, {23, 23}, {32, 24},
               {24, 25}, {27, 28}, {34, 29}, {15, 0}, {28, 0}, {33, 0}, {35, 0}, {40, 0}};
  for (const auto& c : cases) EXPECT_EQ(ActionMenuIndex(c.code), c.index) << c.code;
}

TEST(FormEditorKeys, TheActionChoicesGrowWithNewerStructuresAndTheWebArea) {
  std::vector<sWORD> codes;
  std::vector<VString> names{VString("stale")};
  FillActionChoices(codes, names, false, false);
  ASSERT_EQ(codes.size(), 25u);
  ASSERT_EQ(names.size(), 25u);
  EXPECT_EQ(codes[15], 16);
  EXPECT_EQ(codes[17], 31);
  EXPECT_EQ(codes[24], 32);
  EXPECT_FALSE(names[0].IsEmpty());
  FillActionChoices(codes, names, true, false);
  ASSERT_EQ(codes.size(), 31u);
  EXPECT_EQ(codes[25], 24);
  EXPECT_EQ(codes[29], 35);
  EXPECT_EQ(codes[30], 36);
  FillActionChoices(codes, names, true, true);
  ASSERT_EQ(codes.size(), 35u);
  EXPECT_EQ(codes.back(), 40);
}

TEST(FormEditorKeys, TheMenusBorderAndActionItemsChangeTheSelectionAsOneUndoAction) {
  EditedPage page;
  RectObject* box = page.Add("box", LegacyRect{10, 10, 40, 60}, true);
  ASSERT_TRUE(RunSelectionMenuItem(*page.editor, VString("layouteditorBorderDotted")));
  EXPECT_EQ(box->styleVariant, 2);
  ASSERT_TRUE(page.d->CanUndo());
  page.editor->UndoRedo(true);
  EXPECT_EQ(box->styleVariant, 0);
  // A button takes a standard action; the menu's own parent item runs nothing.
  auto* button = new VarObject(page.d);
  button->displayType = 2;
  button->name = VString("bNext");
  button->bounds = LegacyRect{50, 10, 70, 90};
  page.d->AppendObject(button);
  box->selected = 0;
  button->selected = 1;
  // The property list's table says which objects take an action (what the undo keeps).
  const sLONG type = button->GetObjectType();
  const std::vector<sLONG>* listed = GetPropertyApplicability(type);
  const std::vector<sLONG> before = listed ? *listed : std::vector<sLONG>();
  SetPropertyApplicability(type, {243});
  EXPECT_FALSE(RunSelectionMenuItem(*page.editor, VString("layouteditorAction")));
  EXPECT_TRUE(RunSelectionMenuItem(*page.editor, VString("layouteditorActionNextRec")));
  EXPECT_EQ(button->actionCode, 3);
  page.editor->UndoRedo(true);
  EXPECT_EQ(button->actionCode, 0);
  SetPropertyApplicability(type, before);
  // Other items are not these.
  EXPECT_FALSE(RunSelectionMenuItem(*page.editor, VString("layouteditorCut")));
  // A form that cannot change takes nothing.
  page.d->editable = false;
  EXPECT_FALSE(RunSelectionMenuItem(*page.editor, VString("layouteditorBorderRaised")));
  EXPECT_EQ(box->styleVariant, 0);
}

TEST(FormEditorCursors, TheCursorFollowsTheToolAndWhatLiesUnderTheMouse) {
  // The program's own knob pictures give the knobs their size.
  SetFormEditorPicturesFolder(QZ_SOURCE_DIR "/app/Resources");
  ReleaseFormEditorKnobs();
  EditedPage page;
  LayoutEditor& e = *page.editor;
  e.areaRect = e.contentRect = VRect(0, 0, 800, 600);
  RectObject* box = page.Add("box", LegacyRect{100, 100, 200, 300}, true);
  page.Add("other", LegacyRect{300, 100, 350, 300});
  const struct {
    sWORD tool;
    GReal x, y;
    bool shift;
    sLONG id;
  } cases[] = {
      {10, 200, 150, false, 6},   // a selected object: it moves
      {10, 200, 150, true, 2},    // with Shift it is taken out of the selection
      {10, 200, 320, false, 2},   // an object not selected
      {10, 500, 500, false, 2},   // nothing
      {10, 100, 100, false, 10},  // the top-left knob
      {10, 300, 100, false, 11},  // the top-right knob
      {10, 100, 150, false, 8},   // the left knob
      {10, 200, 200, false, 9},   // the bottom knob
      {181, 500, 500, false, 27}, {181, 500, 500, true, 28}, {182, 200, 150, false, 18},
      {180, 500, 500, false, 31}, {170, 200, 150, false, 2},
  };
  for (const auto& c : cases) {
    e.currentTool = c.tool;
    EXPECT_EQ(EditorCursorAt(e, VPoint(c.x, c.y), c.shift), c.id) << c.tool << " at " << c.x << "," << c.y;
  }
  // Outside the view (over a ruler) the cursor stays as it is.
  e.contentRect = VRect(0, 0, 700, 500);
  EXPECT_EQ(EditorCursorAt(e, VPoint(750, 550), false), 0);
  box->selected = 0;
  e.currentTool = 10;
  EXPECT_EQ(EditorCursorAt(e, VPoint(200, 150), false), 2);
  EXPECT_EQ(EditorCursorShape(6), ECursor::Move);
  EXPECT_EQ(EditorCursorShape(1), ECursor::IBeam);
  EXPECT_EQ(EditorCursorShape(8), ECursor::ResizeLeftRight);
  EXPECT_EQ(EditorCursorShape(2), ECursor::Arrow);
}

TEST(FormEditorMarkers, TheMarkersAreLinesAcrossTheViewAndTheirLabelsFollowOneAnother) {
  EditedPage page;
  LayoutEditor& e = *page.editor;
  e.areaRect = e.contentRect = VRect(0, 0, 400, 300);
  FormRecord& record = page.d->GetProperties();
  record.markers[1] = 40;   // header
  record.markers[2] = 100;  // detail
  record.markers[3] = 150;  // break 0
  record.markers[0] = 200;  // footer
  record.breakCount = 1;
  record.headerCount = 0;
  e.showMarkers = e.showMarkerLabels = true;
  VRefPtr<VGraphicContext> gc = VRefPtr<VGraphicContext>::Adopt(VGraphicContext::CreateBitmapGraphicContext(400, 300));
  gc->BeginUsingContext();
  gc->SetFillColor(VColor(255, 255, 255));
  gc->FillRect(VRect(0, 0, 400, 300));
  DrawMarkerLines(*gc, e);
  gc->Flush();
  const LegacyRect* labels = e.markerLabelRects;
  EXPECT_EQ(labels[1].top, 40);
  EXPECT_EQ(labels[2].top, 100);
  EXPECT_EQ(labels[3].top, 150);
  EXPECT_EQ(labels[0].top, 200);
  EXPECT_EQ(labels[1].left, 5);
  // Each label starts five pixels past the one before (top to bottom of the form).
  EXPECT_EQ(labels[2].left, labels[1].right + 5);
  EXPECT_EQ(labels[3].left, labels[2].right + 5);
  EXPECT_EQ(labels[13].right, 0);  // no repeat marker
  EXPECT_PIXEL(*gc->GetDrawSurface(), labels[1].left + 1, labels[1].top + 2, VColor(252, 252, 160));
  EXPECT_PIXEL(*gc->GetDrawSurface(), 390, 100, VColor(0, 0, 0));
  EXPECT_PIXEL(*gc->GetDrawSurface(), 390, 120, VColor(255, 255, 255));
  // Over a label the arrow tool shows the marker cursor.
  e.currentTool = 10;
  EXPECT_EQ(EditorCursorAt(e, VPoint(labels[2].left + 2, labels[2].top + 2), false), 14);
}

TEST(FormEditorMarkers, AMarkerStaysBetweenItsNeighboursAndOnlyRepeatsAndExtraBreaksAreRemoved) {
  EditedPage page;
  FormRecord& record = page.d->GetProperties();
  record.markers[1] = 40;    // header
  record.markers[13] = 60;   // its repeat
  record.markers[2] = 100;   // detail
  record.markers[3] = 150;   // break 0
  record.markers[4] = 170;   // break 1
  record.markers[0] = 200;   // footer
  record.headerCount = 1;
  record.breakCount = 2;
  const struct {
    sLONG slot;
    sWORD low, high;
  } cases[] = {{1, 0, 60}, {13, 40, 100}, {2, 60, 150}, {3, 100, 170}, {4, 150, 200}, {0, 170, 32767}};
  for (const auto& c : cases) {
    sWORD low = -1, high = -1;
    ASSERT_TRUE(MarkerLimits(record, c.slot, low, high)) << c.slot;
    EXPECT_EQ(low, c.low) << c.slot;
    EXPECT_EQ(high, c.high) << c.slot;
  }
  sWORD low = 0, high = 0;
  EXPECT_FALSE(MarkerLimits(record, 14, low, high));  // a second repeat is not in use
  // The header, detail and footer stay; so does the last break.
  for (sLONG fixed : {0, 1, 2}) EXPECT_FALSE(DeleteMarker(*page.editor, fixed)) << fixed;
  ASSERT_TRUE(DeleteMarker(*page.editor, 3));
  EXPECT_EQ(record.breakCount, 1);
  EXPECT_EQ(record.markers[3], 170);
  EXPECT_FALSE(DeleteMarker(*page.editor, 3));
  ASSERT_TRUE(DeleteMarker(*page.editor, 13));
  EXPECT_EQ(record.headerCount, 0);
  EXPECT_EQ(UndoId(page.d), 10);
  // One undo action each: two steps give both back.
  page.editor->UndoRedo(true);
  page.editor->UndoRedo(true);
  EXPECT_EQ(record.headerCount, 1);
  EXPECT_EQ(record.breakCount, 2);
  EXPECT_EQ(record.markers[3], 150);
  EXPECT_EQ(record.markers[13], 60);
  // A stored form claiming more repeats than the ten it holds: the last one held goes, nothing
  // past the markers is written.
  const auto breakCount = record.breakCount;
  record.headerCount = 15;
  for (sLONG i = 13; i <= 22; ++i) record.markers[i] = uWORD(i);
  ASSERT_TRUE(DeleteMarker(*page.editor, 13));
  EXPECT_EQ(record.headerCount, 9);
  EXPECT_EQ(record.markers[21], 22);
  EXPECT_EQ(record.markers[22], 0);
  EXPECT_EQ(record.breakCount, breakCount);
}
