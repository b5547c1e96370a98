// A list box of a form being edited, shown on a grid view: row 1 names each column's source,
// clicks select parts (shift from the current column, the shortcut key toggling), and columns
// added or split from a hierarchy reach the stored columns and their parts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "design/VLayoutDocument.h"
#include "design/VLayoutFrame.h"
#include "forms/themes/VQzColor.h"
#include "listbox/VGridColumn.h"
#include "listbox/VGridDataArray.h"
#include "listbox/VGridView.h"
#include "listbox/VLayoutGridController.h"
#include "listbox/tests/GridPixels.h"
#include "platform/fenestra/tests/FenestraTestSupport.h"
#include "platform/fundus/VValueBag.h"
#include "design/VObjectResizeKnob.h"
#include "platform/pictor/VGraphicContext.h"
#include "platform/pictor/VRecordingGraphicContext.h"
#include "platform/pictor/tests/PictorTestEnvironment.h"

namespace nexa {
namespace {

class LayoutGridControllerTest : public HeadlessWindowsTest {
 protected:
  void SetUp() override {
    d = new VLayoutDocument(nullptr, 1, 1, nullptr, false);
    d->AddPage();
    d->AddPage();
    box = new VLayoutGrid(d);
    box->bounds = {0, 0, 200, 480};
    box->view = VRefPtr<VValueBag>::Adopt(new VValueBag);
    d->AppendObject(box);
  }
  void TearDown() override {
    controller.reset();
    d->Release();
  }
  // Stored columns named as given, each showing the array of the same name unless told otherwise.
  void Columns(std::initializer_list<std::pair<const char*, const char*>> columns) {
    for (const auto& [name, source] : columns) {
      VValueBag* column = box->view->AddElement(VString("column"));
      column->SetString(VString("name"), VString(name));
      if (source) column->SetString(VString("variable"), VString(source));
    }
    box->RebuildParts();
    controller = std::make_unique<VLayoutGridController>(*box);
  }
  // Headers 20 pixels high, footers 16 shown, the columns at the widths given.
  void Bands(std::initializer_list<sLONG> widths) {
    VValueBag* display = box->view->GetOrCreateElement(VString("display"));
    display->SetBool(VString("has_footers"), true);
    display->GetOrCreateElement(VString("headers_dynamic_height"))->SetLong(VString("dh_pixel"), 20);
    display->GetOrCreateElement(VString("footers_dynamic_height"))->SetLong(VString("dh_pixel"), 16);
    VRefPtr<VBagArray> stored = VRefPtr<VBagArray>::Adopt(box->view->RetainElements(VString("column")));
    sLONG c = 1;
    for (sLONG width : widths) {
      VValueBag* column = stored->GetNth(c++);
      column->AddElement(VString("sizing"));
      column->SetLong(VString("width"), width);
    }
    controller = std::make_unique<VLayoutGridController>(*box);
  }
  std::vector<bool> Selected(sLONG kind) const {
    std::vector<bool> out;
    for (sLONG c = 1; c <= controller->GetView()->GetColumnCount(); ++c) out.push_back(controller->IsSelected(kind, c));
    return out;
  }
  std::vector<std::string> StoredSources() const {
    std::vector<std::string> out;
    for (sLONG c = 1; c <= box->CountColumns(); ++c) out.push_back(box->GetPart(1, c)->variableName.ToUTF8());
    return out;
  }

  VLayoutDocument* d = nullptr;
  VLayoutGrid* box = nullptr;
  std::unique_ptr<VLayoutGridController> controller;
};

TEST_F(LayoutGridControllerTest, RowOneNamesTheSourceOrTheUndefinedOneAndTheRowsBelowStayEmpty) {
  Columns({{"cNames", "aNames"}, {"cNone", nullptr}});
  EXPECT_EQ(controller->GetCellText(1, 1).ToUTF8(), "aNames");
  EXPECT_EQ(controller->GetCellText(2, 1).ToUTF8(), "Undefined Data Source");
  EXPECT_TRUE(controller->GetCellText(2, 2).IsEmpty());
  EXPECT_TRUE(controller->GetCellText(1, 2).IsEmpty());
  EXPECT_TRUE(controller->GetCellText(3, 1).IsEmpty()) << "no column 3";
  // A source without a text of its own: the column's name in quotes.
  controller->GetView()->GetColumnAt(1)->SetData(VRefPtr<VGridData>::Adopt(new VGridDataArray()).Get());
  EXPECT_EQ(controller->GetCellText(1, 1).ToUTF8(), "\"cNames\"");
}

TEST_F(LayoutGridControllerTest, OnlyRowOneIsDrawnAndSelectedColumnsTakeTheSelectionColour) {
  Columns({{"cA", "aA"}, {"cB", nullptr}});
  box->GetPart(VLayoutGridController::kColumnPart, 1)->drawingSpec.lineColor = VQzColor(255, 0, 0);
  VWindow window = OpenWindow(VRect(0, 0, 480, 200));
  VGridView* view = controller->GetView();
  view->SetRowHeight(20, VGridDynamicHeight::kUnitPixels);
  view->SetColumnWidth(0, 200, false);
  window.GetContentView()->AddChild(view);
  PumpUntilIdle();
  const VDrawSurface& surface = *window.GetBackSurface();
  auto dark = [&](sLONG left, sLONG top, sLONG width, sLONG height) { return DarkPixels(window, left, top, width, height); };
  const sLONG top = sLONG(view->GetColHeaderHeight());
  EXPECT_GT(dark(210, top + 2, 180, 16), 0) << "the undefined source's text in row 1";
  EXPECT_EQ(dark(210, top + 22, 180, 16), 0) << "row 2 says nothing";
  sLONG red = 0;
  for (sLONG y = top + 2; y < top + 18; ++y)
    for (sLONG x = 10; x < 190; ++x) {
      const VColor c = surface.GetPixelColor(x, y);
      red += c.GetRed() > 150 && c.GetGreen() < 100 && c.GetBlue() < 100;
    }
  EXPECT_GT(red, 0) << "column 1's source in its part's font colour";
  controller->ClickPart(VLayoutGridController::kColumnPart, 2, false, false);
  PumpUntilIdle();
  const VColor selection = VGridView::GetSelectionColor();
  const VColor probe = surface.GetPixelColor(300, top + 50);
  EXPECT_EQ(probe.GetRed(), selection.GetRed());
  EXPECT_EQ(probe.GetBlue(), selection.GetBlue());
  const VColor other = surface.GetPixelColor(100, top + 50);
  EXPECT_EQ(other.GetRed(), 255) << "column 1 is not selected";
  window.GetContentView()->RemoveChild(view);
}

TEST_F(LayoutGridControllerTest, ShiftExtendsFromTheCurrentColumnAndTheShortcutKeyToggles) {
  Columns({{"c1", "a1"}, {"c2", "a2"}, {"c3", "a3"}, {"c4", "a4"}, {"c5", "a5"}, {"c6", "a6"}});
  using C = VLayoutGridController;
  controller->ClickPart(C::kColumnPart, 2, false, false);
  controller->ClickPart(C::kColumnPart, 5, true, false);
  EXPECT_EQ(Selected(C::kColumnPart), (std::vector<bool>{false, true, true, true, true, false}));
  EXPECT_EQ(controller->GetCurrentColumn(), 2);
  for (sLONG c = 1; c <= 6; ++c) EXPECT_EQ(box->GetPart(C::kColumnPart, c)->selected != 0, c >= 2 && c <= 5) << c;
  controller->ClickPart(C::kColumnPart, 3, false, true);
  EXPECT_EQ(Selected(C::kColumnPart), (std::vector<bool>{false, true, false, true, true, false}));
  EXPECT_EQ(controller->GetCurrentColumn(), 3);
  // A header click clears the columns and starts again from column 1.
  controller->ClickPart(C::kHeaderPart, 4, true, false);
  EXPECT_EQ(Selected(C::kColumnPart), std::vector<bool>(6, false));
  EXPECT_EQ(Selected(C::kHeaderPart), (std::vector<bool>{true, true, true, true, false, false}));
  EXPECT_EQ(controller->GetCurrentColumn(), 1);
  // Outside the columns: nothing.
  controller->ClickPart(C::kHeaderPart, 7, false, false);
  EXPECT_EQ(Selected(C::kHeaderPart), (std::vector<bool>{true, true, true, true, false, false}));
}

TEST_F(LayoutGridControllerTest, AColumnAddedAtTheEndIsStoredWithItsPartsAndSelectedAlone) {
  Columns({{"c1", "a1"}, {"c2", "a2"}, {"c3", "a3"}});
  using C = VLayoutGridController;
  controller->ClickPart(C::kHeaderPart, 2, false, false);
  ASSERT_TRUE(controller->AddColumn(C::AddAt::kEnd));
  EXPECT_EQ(controller->GetView()->GetColumnCount(), 4);
  EXPECT_EQ(box->CountColumns(), 4);
  for (sLONG kind = 1; kind <= 3; ++kind) {
    ASSERT_NE(box->GetPart(kind, 4), nullptr) << kind;
    EXPECT_EQ(box->GetPart(kind, 4)->GetColumnNumber(), 4);
  }
  EXPECT_EQ(Selected(C::kColumnPart), (std::vector<bool>{false, false, false, true}));
  EXPECT_EQ(Selected(C::kHeaderPart), std::vector<bool>(4, false));
  EXPECT_TRUE(box->GetPart(C::kColumnPart, 4)->selected);
  EXPECT_FALSE(box->GetPart(C::kHeaderPart, 2)->selected);
  EXPECT_EQ(controller->GetCellText(4, 1).ToUTF8(), box->GetPart(C::kColumnPart, 4)->variableName.ToUTF8());
  // A column the view loses or moves goes from the stored ones too, its selection with it.
  controller->GetView()->MoveColumn(4, 1);
  EXPECT_EQ(Selected(C::kColumnPart), (std::vector<bool>{true, false, false, false}));
  EXPECT_EQ(StoredSources()[1], "a1");
  controller->GetView()->DeleteColumns(2, 1);
  EXPECT_EQ(box->CountColumns(), 3);
  EXPECT_EQ(StoredSources(), (std::vector<std::string>{StoredSources()[0], "a2", "a3"}));
  EXPECT_EQ(Selected(C::kColumnPart), (std::vector<bool>{true, false, false}));
}

TEST_F(LayoutGridControllerTest, CancellingAThreeLevelHierarchy300WideGivesThreeColumnsOf100) {
  Columns({{"cTree", "aLevel1"}, {"cLast", "aLast"}});
  VGridView* view = controller->GetView();
  view->SetFirstColumnArrayName(2, VString("aLevel2"));
  view->SetFirstColumnArrayName(3, VString("aLevel3"));
  view->SetHierarchical(true, false);
  ASSERT_EQ(view->GetHierarchyLevels(), 3);
  {
    // Stored so too: the first column's arrays as its data source, the list box hierarchical.
    VRefPtr<VBagArray> stored = VRefPtr<VBagArray>::Adopt(box->view->RetainElements(VString("column")));
    VString kind;
    view->GetColumnAt(1)->SaveToBag(*stored->GetNth(1), kind);
    box->view->SetBool(VString("hierarchical"), true);
  }
  view->SetColumnWidth(1, 300, false);
  controller->ClickPart(VLayoutGridController::kColumnPart, 1, false, false);
  ASSERT_TRUE(controller->CancelHierarchy());
  EXPECT_FALSE(view->IsHierarchical());
  ASSERT_EQ(view->GetColumnCount(), 4);
  for (sLONG c = 1; c <= 3; ++c) EXPECT_EQ(view->GetColumnWidth(c), 100) << c;
  EXPECT_EQ(StoredSources(), (std::vector<std::string>{"aLevel1", "aLevel2", "aLevel3", "aLast"}));
  EXPECT_EQ(controller->GetCellText(2, 1).ToUTF8(), "aLevel2");
  EXPECT_EQ(Selected(VLayoutGridController::kColumnPart), (std::vector<bool>{true, true, true, false}));
  VRefPtr<VBagArray> stored = VRefPtr<VBagArray>::Adopt(box->view->RetainElements(VString("column")));
  sLONG width = 0;
  ASSERT_TRUE(stored->GetNth(3)->GetLong(VString("width"), width));
  EXPECT_EQ(width, 100);
  // A flat list box has nothing to split.
  EXPECT_FALSE(controller->CancelHierarchy());
  // Laid out again from what is stored: still flat, the first column its first array alone.
  controller = std::make_unique<VLayoutGridController>(*box);
  EXPECT_FALSE(controller->GetView()->IsHierarchical());
  EXPECT_EQ(controller->GetView()->GetHierarchyLevels(), 1) << "the other levels' arrays stay in their columns";
  EXPECT_EQ(controller->GetView()->GetColumnCount(), 4);
  EXPECT_EQ(controller->GetCellText(1, 1).ToUTF8(), "aLevel1");
}

using PartAreas = std::vector<std::tuple<sLONG, sLONG, sLONG, sLONG, sLONG, sLONG>>;

PartAreas AreasOf(const std::vector<LayoutListBoxPartArea>& areas) {
  PartAreas out;
  for (const LayoutListBoxPartArea& a : areas)
    out.emplace_back(a.kind, a.column, sLONG(a.area.GetX()), sLONG(a.area.GetY()), sLONG(a.area.GetWidth()),
                     sLONG(a.area.GetHeight()));
  return out;
}

TEST_F(LayoutGridControllerTest, EachColumnHasItsHeaderBodyAndFooterCutAtTheRightEdge) {
  Columns({{"c1", "a1"}, {"c2", "a2"}, {"c3", "a3"}});
  Bands({40, 50, 30});
  using C = VLayoutGridController;
  EXPECT_EQ(AreasOf(controller->LayOutParts(VRect(10, 5, 100, 100))),
            (PartAreas{{C::kHeaderPart, 1, 10, 5, 40, 20}, {C::kColumnPart, 1, 10, 25, 40, 64},
                       {C::kFooterPart, 1, 10, 89, 40, 16}, {C::kHeaderPart, 2, 50, 5, 50, 20},
                       {C::kColumnPart, 2, 50, 25, 50, 64}, {C::kFooterPart, 2, 50, 89, 50, 16},
                       {C::kHeaderPart, 3, 100, 5, 10, 20}, {C::kColumnPart, 3, 100, 25, 10, 64},
                       {C::kFooterPart, 3, 100, 89, 10, 16}}));
  // Lower than its header and footer: the footer takes what the header leaves, the body nothing.
  EXPECT_EQ(AreasOf(controller->LayOutParts(VRect(0, 0, 40, 30))),
            (PartAreas{{C::kHeaderPart, 1, 0, 0, 40, 20}, {C::kFooterPart, 1, 0, 20, 40, 10}}));
  struct Hit {
    sLONG h, v;
    bool found;
    sLONG kind, column;
  };
  for (const Hit& hit : {Hit{15, 10, true, C::kHeaderPart, 1}, Hit{60, 50, true, C::kColumnPart, 2},
                         Hit{105, 95, true, C::kFooterPart, 3}, Hit{49, 88, true, C::kColumnPart, 1},
                         Hit{50, 89, true, C::kFooterPart, 2}, Hit{111, 50, false, 0, 0}}) {
    sLONG kind = 0, column = 0;
    EXPECT_EQ(controller->PartAt(VRect(10, 5, 100, 100), VPoint(hit.h, hit.v), kind, column), hit.found)
        << hit.h << "," << hit.v;
    if (hit.found) {
      EXPECT_EQ(std::make_pair(kind, column), std::make_pair(hit.kind, hit.column)) << hit.h << "," << hit.v;
    }
  }
}

// The badges a closed list box's parts show, as (x, y) of each picture drawn.
std::vector<std::pair<sLONG, sLONG>> BadgesDrawn(VLayoutGrid& box, const LegacyRect& r, uLONG options) {
  VRefPtr<VGraphicContext> gc = VRefPtr<VGraphicContext>::Adopt(VGraphicContext::CreateBitmapGraphicContext(400, 300));
  VRefPtr<VRecordingGraphicContext> recording =
      VRefPtr<VRecordingGraphicContext>::Adopt(new VRecordingGraphicContext(gc.Get()));
  gc->BeginUsingContext();
  LayoutObject::BadgePosition position;
  box.DrawDesignDecorations(*recording, r, position, options);
  std::vector<std::pair<sLONG, sLONG>> out;
  for (const std::string& line : recording->GetLines()) {
    int w = 0, h = 0, x = 0, y = 0;
    if (std::sscanf(line.c_str(), "DrawPictureData .png %d %d %d %d", &w, &h, &x, &y) == 4) out.emplace_back(x, y);
  }
  return out;
}

TEST_F(LayoutGridControllerTest, AClosedListBoxShowsEachPartsFirstBadgeThatFitsInItsCell) {
  SetFormEditorPicturesFolder(QZ_SOURCE_DIR "/app/Resources");
  Columns({{"c1", "a1"}, {"c2", "a2"}, {"c3", "a3"}});
  Bands({60, 60, 8});
  box->bounds = {0, 0, 100, 128};  // top, left, bottom, right
  using C = VLayoutGridController;
  box->GetPart(C::kColumnPart, 1)->objectMethodId = 7;
  box->GetPart(C::kColumnPart, 3)->objectMethodId = 9;  // 8 wide: no room for its badge
  VTipRef tip;
  tip.text = VString("Help");
  box->GetPart(C::kHeaderPart, 2)->SetHelpTip(tip);
  box->GetPart(C::kHeaderPart, 1)->SetHelpTip(tip);
  VRefPtr<VBagArray> stored = VRefPtr<VBagArray>::Adopt(box->view->RetainElements(VString("column")));
  stored->GetNth(2)->GetOrCreateElement(VString("footer"))->SetLong(VString("footercontent"), 1);

  // Without the grid view's layout: the frame's own look, and the object's badges alone.
  EXPECT_TRUE(BadgesDrawn(*box, box->bounds, 0x1 | 0x2 | 0x20).empty());
  const StLayoutListBoxDrawer cells(DrawClosedListBox);
  // Only each part's first option counts: column 2 has no method, so its header's tip shows
  // nothing while 0x1 is asked for; the footer's calculation shows on footer 2 alone.
  EXPECT_EQ(BadgesDrawn(*box, box->bounds, 0x1 | 0x2 | 0x20),
            (std::vector<std::pair<sLONG, sLONG>>{{0, 20}, {60, 84}}));
  EXPECT_EQ(BadgesDrawn(*box, box->bounds, 0x2),
            (std::vector<std::pair<sLONG, sLONG>>{{0, 20}, {60, 20}}));
  // At 200 %: the areas scale with the view's rectangle, the badges keep their size.
  EXPECT_EQ(BadgesDrawn(*box, LegacyRect{10, 20, 210, 276}, 0x20),
            (std::vector<std::pair<sLONG, sLONG>>{{140, 178}}));
  // Open for building: the editor's own view marks the parts, nothing here.
  box->openForBuilding = 1;
  EXPECT_TRUE(BadgesDrawn(*box, box->bounds, 0x1 | 0x2 | 0x20).empty());
  // A copy of it (an undo's, a paste's) is closed and shows its badges again.
  std::unique_ptr<LayoutObject> copy(box->Clone());
  EXPECT_EQ(copy->openForBuilding, 0);
  EXPECT_EQ(BadgesDrawn(static_cast<VLayoutGrid&>(*copy), box->bounds, 0x20),
            (std::vector<std::pair<sLONG, sLONG>>{{60, 84}}));
  box->openForBuilding = 0;
}

// What a closed list box's content draws, as recorded calls.
std::vector<std::string> ContentDrawn(VLayoutGrid& box) {
  VRefPtr<VGraphicContext> gc = VRefPtr<VGraphicContext>::Adopt(VGraphicContext::CreateBitmapGraphicContext(400, 300));
  VRefPtr<VRecordingGraphicContext> recording =
      VRefPtr<VRecordingGraphicContext>::Adopt(new VRecordingGraphicContext(gc.Get()));
  gc->BeginUsingContext();
  box.DrawContent(*recording, 0, 0);
  gc->EndUsingContext();
  return recording->GetLines();
}

// Its cells are drawn only while an editor's drawing sets the drawer: before and after, any
// other picture of the form gets the stored look, whatever was drawn in between.
TEST_F(LayoutGridControllerTest, AClosedListBoxDrawsItsCellsOnlyWhileAnEditorDraws) {
  Columns({{"c1", "a1"}, {"c2", "a2"}});
  Bands({60, 60});
  box->bounds = {0, 0, 100, 120};
  const std::vector<std::string> stored = ContentDrawn(*box);
  std::vector<std::string> cells;
  {
    const StLayoutListBoxDrawer drawer(DrawClosedListBox);
    cells = ContentDrawn(*box);
    {
      const StLayoutListBoxDrawer none(nullptr);
      EXPECT_EQ(ContentDrawn(*box), stored) << "a nested scope without drawer";
    }
    EXPECT_EQ(ContentDrawn(*box), cells) << "the outer drawer put back";
  }
  auto draws = [](const std::vector<std::string>& lines, const std::string& what) {
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(what) != std::string::npos; });
  };
  // Row 1 of each column names its data source; the header band is filled.
  EXPECT_TRUE(draws(cells, "DrawTextBox \"a2\" 1 1 62 22"));
  EXPECT_TRUE(draws(cells, "FillRect 60 0 60 20"));
  EXPECT_FALSE(draws(stored, "DrawTextBox \"a2\""));
  EXPECT_EQ(ContentDrawn(*box), stored);
}

}  // namespace
}  // namespace nexa
