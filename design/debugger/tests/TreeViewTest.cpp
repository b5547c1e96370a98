// The debugger panes' tree: rows in a flat vector, their geometry, scrolling and type-ahead, and
// its drawing on a recording context.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "design/VObjectResizeKnob.h"
#include "design/debugger/watch/ATreeView_Mac.h"
#include "forms/objects/FormObjectEvents.h"
#include "platform/fenestra/VScrollBar.h"
#include "platform/pictor/VColor.h"
#include "platform/pictor/VDrawSurface.h"
#include "platform/pictor/VFont.h"
#include "platform/pictor/VFontMetrics.h"
#include "platform/pictor/VGraphicContext.h"
#include "platform/pictor/VRecordingGraphicContext.h"
#include "platform/pictor/tests/PictorTestEnvironment.h"

using nexa::GReal;
using nexa::sLONG;
using nexa::VRect;
using nexa::VString;

namespace {

struct TreeDeleter {
  void operator()(ATreeView_Mac* tree) const { DeleteTreeView(tree); }
};
using TreePtr = std::unique_ptr<ATreeView_Mac, TreeDeleter>;

TreePtr MakeTree(uint8_t options, VRect bounds = VRect(10, 5, 300, 200), nexa::GReal ratio = 0.5) {
  return TreePtr(NewTreeView(bounds, ratio, options, nullptr, nullptr));
}

sLONG Row(ATreeView_Mac* tree, const char* label, sLONG parent = -1, sLONG after = -1, uint8_t flags = 0) {
  VString text(label);
  WatchRowDescription row;
  row.label = &text;
  row.flags = flags;
  return AddItem(tree, parent, after, row);
}

std::string LabelOf(ATreeView_Mac* tree, sLONG item) {
  VString label;
  WatchRowDescription row;
  row.label = &label;
  return GetItemInfo(tree, item, row) ? label.ToUTF8() : std::string("-");
}

TEST(TreeView, RowHeightFollowsTheFont) {
  nexa::VFont* font = nexa::VFont::RetainStdFont(nexa::VFont::STDF_LIST);
  ASSERT_NE(font, nullptr);
  nexa::VFontMetrics metrics(font);
  const nexa::GReal line = metrics.GetLineHeight();
  font->Release();
  EXPECT_EQ(MakeTree(0)->GetRowHeight(), std::max<nexa::GReal>(line, 16));
  EXPECT_EQ(MakeTree(kTreeEditable)->GetRowHeight(), std::max<nexa::GReal>(line + 4, 16));
}

TEST(TreeView, ExpandersIndentWithDepth) {
  TreePtr tree = MakeTree(0);
  const sLONG top = Row(tree.get(), "top", -1, -1, 0x02);
  const sLONG child = Row(tree.get(), "child", top, -1, 0x02);
  const sLONG grandchild = Row(tree.get(), "grandchild", child);
  EXPECT_EQ(tree->GetExpanderBox(top).GetLeft(), 10 + 3);
  EXPECT_EQ(tree->GetExpanderBox(child).GetLeft(), 10 + 3 + 20);
  EXPECT_EQ(tree->GetExpanderBox(grandchild).GetLeft(), 10 + 3 + 40);
  EXPECT_EQ(tree->GetVisibleCount(), 3);
  EXPECT_EQ(tree->GetRowTop(grandchild), 5 + 2 * tree->GetRowHeight());
  // The label starts 4 right of the expander; without expanders at left + 3.
  EXPECT_EQ(tree->GetLabelBox(top).GetLeft(), 10 + 3 + 16 + 4);
  TreePtr flat = MakeTree(kTreeNoExpanders);
  EXPECT_EQ(flat->GetLabelBox(Row(flat.get(), "x")).GetLeft(), 10 + 3);
}

TEST(TreeView, SplitterKeepsItsDistanceFromTheLeft) {
  TreePtr tree = MakeTree(kTreeTwoColumns, VRect(10, 5, 300, 200), 0.01);
  EXPECT_EQ(tree->GetSplitterRect().GetLeft(), 10 + 20);
  SetTreeBounds(tree.get(), VRect(40, 0, 400, 100));
  EXPECT_EQ(tree->GetSplitterRect().GetLeft(), 40 + 20);
  SetSplitRatio(tree.get(), 0.5);
  EXPECT_EQ(tree->GetSplitterRect().GetLeft(), 40 + 200);
  EXPECT_EQ(tree->GetSplitterRect().GetWidth(), 3);
}

TEST(TreeView, ScrollBarOnlyPastAPageOfRows) {
  TreePtr tree = MakeTree(0);
  const sLONG perPage = sLONG(200 / tree->GetRowHeight());
  for (sLONG i = 0; i < perPage; ++i) Row(tree.get(), "row");
  EXPECT_FALSE(tree->IsScrollBarShown());
  EXPECT_EQ(tree->GetScrollOffset(), 0);
  const sLONG last = Row(tree.get(), "one more");
  EXPECT_TRUE(tree->IsScrollBarShown());
  EXPECT_EQ(tree->GetScrollMaximum(), 1);
  HandleKey(tree.get(), 35, 0, false, 0);  // End
  EXPECT_EQ(tree->GetScrollOffset(), tree->GetRowHeight());
  RemoveItem(tree.get(), last);
  EXPECT_FALSE(tree->IsScrollBarShown());
  EXPECT_EQ(tree->GetScrollOffset(), 0);
}

// Wheel steps move whole rows, kept between the first row and the last page; the scroll bar's
// value follows. Without a scroll bar the wheel is not the tree's.
TEST(TreeView, TheWheelScrollsByRowsWithinTheScrollBarsRange) {
  TreePtr tree = MakeTree(0);
  const sLONG perPage = sLONG(200 / tree->GetRowHeight());
  VFormWheelEvent wheel;
  wheel.deltaY = 1;
  Row(tree.get(), "alone");
  EXPECT_FALSE(tree->TreeWheel(wheel)) << "nothing to scroll";
  for (sLONG i = 0; i < perPage + 4; ++i) Row(tree.get(), "row");
  ASSERT_EQ(tree->GetScrollMaximum(), 5);
  const struct {
    double delta;
    sLONG top;
  } steps[] = {{2, 2}, {0.5, 3}, {10, 5}, {-1, 4}, {-0.25, 3}, {-20, 0}};
  for (const auto& step : steps) {
    wheel.deltaY = step.delta;
    EXPECT_TRUE(tree->TreeWheel(wheel)) << step.delta;
    EXPECT_EQ(tree->GetScrollOffset(), step.top * tree->GetRowHeight()) << step.delta;
    EXPECT_EQ(tree->GetScrollBar()->GetValue(), step.top) << step.delta;
  }
  wheel.deltaY = 0;
  EXPECT_FALSE(tree->TreeWheel(wheel));
}

// The scroll bar is the toolkit's: drawn at the right edge past a page of rows, a press in its
// track below the thumb pages down, its thumb dragged to the end shows the last rows.
TEST(TreeView, TheScrollBarIsDrawnAndPagesAndDragsTheRows) {
  TreePtr tree = MakeTree(0, VRect(0, 0, 200, 100));
  const GReal rowHeight = tree->GetRowHeight();
  const sLONG perPage = sLONG(100 / rowHeight);
  for (sLONG i = 0; i < 4 * perPage; ++i) Row(tree.get(), "row");
  ASSERT_TRUE(tree->IsScrollBarShown());
  nexa::VScrollBar* bar = tree->GetScrollBar();
  EXPECT_EQ(bar->GetBounds(), VRect(200 - nexa::VScrollBar::kThickness, 0, nexa::VScrollBar::kThickness, 100));
  EXPECT_EQ(bar->GetMax(), 3 * perPage);
  EXPECT_EQ(bar->GetPage(), perPage);
  auto surface = nexa::VRefPtr<nexa::VDrawSurface>::Adopt(nexa::VDrawSurface::Create(200, 100));
  auto pixels = nexa::VRefPtr<nexa::VGraphicContext>::Adopt(nexa::VGraphicContext::Create(surface.Get()));
  DrawTreeView(tree.get(), *pixels);
  const VRect thumb = bar->GetThumbRect();
  EXPECT_PIXEL(*surface, 192, sLONG(thumb.GetBottom()) + 10, nexa::VColor(232, 232, 232), 2) << "the track";
  EXPECT_PIXEL(*surface, 192, sLONG(thumb.GetTop()) + 5, nexa::VColor(160, 160, 160), 2) << "the thumb at the top";
  EXPECT_PIXEL(*surface, 100, 50, nexa::VColor(255, 255, 255), 0) << "the rows' background";
  // A press on the track below the thumb: one page down.
  EXPECT_FALSE(tree->MouseDown(nexa::VPoint(192, 95), false, 1, 0));
  tree->MouseUp(nexa::VPoint(192, 95));
  EXPECT_EQ(tree->GetScrollOffset(), perPage * rowHeight);
  // The thumb dragged far down: the last page.
  const VRect moved = bar->GetThumbRect();
  const GReal middle = moved.GetTop() + moved.GetHeight() / 2;
  tree->MouseDown(nexa::VPoint(192, middle), false, 1, 0);
  bool drag = true;
  tree->MouseMoved(nexa::VPoint(192, middle + 500), 1, &drag);
  EXPECT_FALSE(drag) << "the bar's drag is no row's";
  tree->MouseUp(nexa::VPoint(192, middle + 500));
  EXPECT_EQ(tree->GetScrollOffset(), 3 * perPage * rowHeight);
  EXPECT_EQ(bar->GetValue(), 3 * perPage);
  // Drawn again, the thumb is at the bottom.
  DrawTreeView(tree.get(), *pixels);
  EXPECT_PIXEL(*surface, 192, 97, nexa::VColor(160, 160, 160), 2) << "the thumb at the bottom";
  EXPECT_PIXEL(*surface, 192, 3, nexa::VColor(232, 232, 232), 2) << "the track above it";
  // Home shows the first row, and the bar says so at once.
  HandleKey(tree.get(), 36, 0, false, 0);
  EXPECT_EQ(tree->GetScrollOffset(), 0);
  EXPECT_EQ(bar->GetValue(), 0);
  // A press on the thumb whose release is lost ends at the next press: moves no longer drag it.
  tree->MouseDown(nexa::VPoint(192, 3), false, 1, 0);
  tree->MouseDown(nexa::VPoint(50, rowHeight / 2), false, 1, 0);
  tree->MouseMoved(nexa::VPoint(192, 95), 2, &drag);
  tree->MouseUp(nexa::VPoint(50, rowHeight / 2));
  EXPECT_EQ(bar->GetValue(), 0);
  EXPECT_EQ(tree->GetScrollOffset(), 0);
  // Likewise a press held while redrawing is suspended (the bar hidden).
  tree->MouseDown(nexa::VPoint(192, 3), false, 1, 0);
  tree->SuspendRedraw(false);
  tree->MouseMoved(nexa::VPoint(192, 95), 3, &drag);
  tree->SuspendRedraw(true);
  tree->MouseMoved(nexa::VPoint(192, 95), 4, &drag);
  EXPECT_EQ(bar->GetValue(), 0);
}

// Rows draw their icon's picture 20 left of the label; an icon number without a picture draws
// nothing, and a tree without the icons option none.
TEST(TreeView, RowsDrawTheirIconsPictures) {
  SetFormEditorPicturesFolder(QZ_SOURCE_DIR "/app/Resources");
  TreePtr tree = MakeTree(kTreeIcons, VRect(0, 0, 200, 100));
  VString label("info");
  WatchRowDescription row;
  row.label = &label;
  row.collapsedIcon = row.expandedIcon = 877;
  const sLONG item = AddItem(tree.get(), -1, -1, row);
  row.collapsedIcon = row.expandedIcon = 5;
  const sLONG unknown = AddItem(tree.get(), -1, -1, row);
  EXPECT_FALSE(tree->GetIconPicture(877).IsEmpty());
  EXPECT_TRUE(tree->GetIconPicture(5).IsEmpty());
  const VRect box = tree->GetIconBox(item);
  EXPECT_EQ(box.GetLeft(), tree->GetLabelBox(item).GetLeft() - 20);
  EXPECT_EQ(box.GetWidth(), 16);
  auto surface = nexa::VRefPtr<nexa::VDrawSurface>::Adopt(nexa::VDrawSurface::Create(200, 100));
  auto target = nexa::VRefPtr<nexa::VGraphicContext>::Adopt(nexa::VGraphicContext::Create(surface.Get()));
  auto recording = nexa::VRefPtr<nexa::VRecordingGraphicContext>::Adopt(new nexa::VRecordingGraphicContext(target.Get()));
  DrawTreeView(tree.get(), *recording);
  const std::string log = recording->GetLog();
  size_t pictures = 0;
  for (size_t at = log.find("DrawPictureData"); at != std::string::npos; at = log.find("DrawPictureData", at + 1))
    ++pictures;
  EXPECT_EQ(pictures, 1u) << "only the icon that has a picture: " << log;
  // The information icon: a blue disc with a white bar.
  const sLONG x = sLONG(box.GetLeft()), y = sLONG(box.GetTop());
  EXPECT_PIXEL(*surface, x + 4, y + 8, nexa::VColor(70, 120, 210), 8);
  EXPECT_PIXEL(*surface, x + 7, y + 9, nexa::VColor(255, 255, 255), 8);
  EXPECT_PIXEL(*surface, x, y, nexa::VColor(255, 255, 255), 0) << "the picture's clear corner";
  const VRect none = tree->GetIconBox(unknown);
  EXPECT_PIXEL(*surface, sLONG(none.GetLeft()) + 4, sLONG(none.GetTop()) + 8, nexa::VColor(255, 255, 255), 0);
  // The icons option off: no picture.
  TreePtr plain = MakeTree(0, VRect(0, 0, 200, 100));
  row.collapsedIcon = row.expandedIcon = 877;
  AddItem(plain.get(), -1, -1, row);
  auto again = nexa::VRefPtr<nexa::VRecordingGraphicContext>::Adopt(new nexa::VRecordingGraphicContext);
  DrawTreeView(plain.get(), *again);
  EXPECT_EQ(again->GetLog().find("DrawPictureData"), std::string::npos);
  SetFormEditorPicturesFolder("");
}

TEST(TreeView, ItemsLinkAndReuseFreeSlots) {
  TreePtr tree = MakeTree(0);
  const sLONG a = Row(tree.get(), "a", -1, -1, 0x02);
  const sLONG b = Row(tree.get(), "b", -1, a);
  const sLONG a1 = Row(tree.get(), "a1", a);
  // After a sibling of another parent: the first child.
  const sLONG b1 = Row(tree.get(), "b1", b, a1);
  const sLONG b0 = Row(tree.get(), "b0", b, a1);
  EXPECT_EQ(GetRelatedItem(tree.get(), b, 1), b0);
  EXPECT_EQ(GetRelatedItem(tree.get(), b0, 4), b1);
  EXPECT_EQ(GetRelatedItem(tree.get(), b, 10), b1) << "last child";
  EXPECT_EQ(GetRelatedItem(tree.get(), a1, 10), -1);
  EXPECT_EQ(GetRelatedItem(tree.get(), -1, 10), a);
  EXPECT_EQ(AddItem(tree.get(), 99, -1, WatchRowDescription()), -1);
  // b is collapsed: its children have no row until it expands.
  EXPECT_EQ(tree->GetVisibleCount(), 3);
  SetItemExpansion(tree.get(), b, 1);
  EXPECT_EQ(tree->GetVisibleCount(), 5);
  RemoveItem(tree.get(), a);
  EXPECT_EQ(GetRelatedItem(tree.get(), -1, 4), b) << "the next sibling becomes the first";
  EXPECT_EQ(tree->GetVisibleCount(), 3);
  const size_t slots = tree->CountSlots();
  const sLONG reused = Row(tree.get(), "c");
  EXPECT_TRUE(reused == a || reused == a1);
  EXPECT_EQ(tree->CountSlots(), slots);
  RemoveItem(tree.get(), -1);
  EXPECT_EQ(tree->CountSlots(), 0u);
  // Null trees answer nothing.
  EXPECT_EQ(AddItem(nullptr, -1, -1, WatchRowDescription()), -1);
  EXPECT_EQ(GetRelatedItem(nullptr, -1, 1), -1);
  EXPECT_FALSE(HandleKey(nullptr, 40, 0, false, 0));
}

TEST(TreeView, TypeAheadRestartsAfterAPause) {
  TreePtr tree = MakeTree(kTreeSelectable);
  sLONG after = -1;
  for (const char* label : {"alpha", "beta", "bravo", "charlie"}) after = Row(tree.get(), label, -1, after);
  auto selected = [&] { return LabelOf(tree.get(), GetRelatedItem(tree.get(), -1, 0)); };
  HandleKey(tree.get(), 0, 'b', false, 100);
  EXPECT_EQ(selected(), "beta");
  HandleKey(tree.get(), 0, 'r', false, 160);
  EXPECT_EQ(selected(), "bravo") << "within 60 ticks the letters add up";
  HandleKey(tree.get(), 0, 'c', false, 300);
  EXPECT_EQ(selected(), "charlie");
  HandleKey(tree.get(), 0, 'a', false, 361);
  EXPECT_EQ(selected(), "alpha") << "after 60 ticks only the new letter";
}

TEST(TreeView, DrawsRowsAndTheSplitter) {
  TreePtr tree = MakeTree(kTreeTwoColumns | kTreeSelectable, VRect(0, 0, 200, 100));
  VString value("42");
  VString label("name");
  WatchRowDescription row;
  row.label = &label;
  row.value = &value;
  const sLONG item = AddItem(tree.get(), -1, -1, row);
  EXPECT_TRUE(tree->SelectItem(item, false, false));
  auto context = nexa::VRefPtr<nexa::VRecordingGraphicContext>::Adopt(new nexa::VRecordingGraphicContext);
  DrawTreeView(tree.get(), *context);
  const std::string log = context->GetLog();
  EXPECT_NE(log.find("FillRect 0 0 200 100"), std::string::npos) << log;
  EXPECT_NE(log.find("\"name\""), std::string::npos) << log;
  EXPECT_NE(log.find("\"42\""), std::string::npos) << log;
  EXPECT_NE(log.find("DrawLine 101 100 101 0"), std::string::npos) << log;
  // Hits: the label, the value, the splitter.
  sLONG part = -1;
  EXPECT_EQ(HitTestItem(tree.get(), nexa::VPoint(tree->GetLabelBox(item).GetLeft() + 2, 8), &part), item);
  EXPECT_EQ(part, kTreeHitLabel);
  EXPECT_EQ(HitTestItem(tree.get(), nexa::VPoint(150, 8), &part), item);
  EXPECT_EQ(part, kTreeHitValue);
  EXPECT_EQ(HitTestItem(tree.get(), nexa::VPoint(101, 50), &part), -1);
  EXPECT_EQ(part, kTreeHitSplitter);
}

}  // namespace
