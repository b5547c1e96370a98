// A form inside a smaller frame: its scroll positions, their limits and the scrolling that
// brings a rectangle into view.
#include <gtest/gtest.h>

#include "forms/VFormContext.h"
#include "forms/VPrintingFormContext.h"
#include "legacy/compat/LegacyRect.h"

using namespace nexa;

namespace {

// A form of a given content size in a 100 by 100 frame; it counts the moves of its objects.
class ScrolledForm : public VFormContext {
 public:
  ScrolledForm(sLONG width, sLONG height) : VFormContext(nullptr, nullptr, nullptr, 0), fW(width), fH(height) {
    SetFrameSize(100, 100);
    UpdateContentSize(true);
  }
  void GetContentSize(sLONG* outWidth, sLONG* outHeight) override {
    *outWidth = fW;
    *outHeight = fH;
  }
  void ObjectsMoved(sLONG dx, sLONG dy, bool update) override {
    ++moves;
    VFormContext::ObjectsMoved(dx, dy, update);
  }
  int moves = 0;

 private:
  sLONG fW, fH;
};

LegacyRect Rect(sWORD top, sWORD left, sWORD bottom, sWORD right) { return LegacyRect{top, left, bottom, right}; }

}  // namespace

TEST(FormScroll, PositionsStayWithinTheContentLessTheFrame) {
  ScrolledForm form(1000, 400);
  EXPECT_EQ(form.GetMaxHorizontalScroll(), 900);
  EXPECT_EQ(form.GetMaxVerticalScroll(), 300);
  form.SetVerticalScroll(5000, true, false);
  EXPECT_EQ(form.GetVerticalScroll(), 300);
  form.SetVerticalScroll(-20, true, false);
  EXPECT_EQ(form.GetVerticalScroll(), 0);
  // The same position again moves nothing and redraws nothing.
  form.TakeInvalidRect();
  const int moves = form.moves;
  form.SetVerticalScroll(0, true, true);
  EXPECT_EQ(form.moves, moves);
  EXPECT_TRUE(form.GetInvalidRect().IsEmpty());
  // A move redraws the frame and places the objects further up.
  form.SetVerticalScroll(120, true, false);
  EXPECT_EQ(form.GetInvalidRect(), VRect(0, 0, 100, 100));
  VRect placed;
  form.ConvertRect(placed, Rect(150, 10, 170, 60));
  EXPECT_EQ(placed, VRect(10, 30, 50, 20));
  // A content smaller than its frame does not scroll.
  ScrolledForm small(80, 60);
  EXPECT_EQ(small.GetMaxVerticalScroll(), 0);
  small.SetVerticalScroll(10, true, false);
  EXPECT_EQ(small.GetVerticalScroll(), 0);
}

TEST(FormScroll, ARectangleIsBroughtIntoViewAcross) {
  // The frame from 0 to 100, the form scrolled 200 across: each rectangle in window coordinates.
  struct Case {
    sLONG left, right;
    bool scrolls;
    sLONG position;
  } cases[] = {
      {10, 50, false, 200},    // inside already
      {50, 200, false, 200},   // wider than the frame, its left edge shows
      {-30, 20, true, 160},    // partly to the left: 10 of margin beyond its edge
      {80, 120, true, 230},    // partly to the right: it ends 10 inside the frame
      {500, 550, true, 660},   // far to the right
      {150, 300, true, 350},   // wider than the frame, beyond it: its left edge comes to the frame's
  };
  for (const Case& c : cases) {
    ScrolledForm form(2000, 100);
    form.SetHorizontalScroll(200, true, false);
    EXPECT_EQ(form.ScrollHorizontallyToShow(c.left, c.right, 0, 100), c.scrolls) << c.left << ".." << c.right;
    EXPECT_EQ(form.GetHorizontalScroll(), c.position) << c.left << ".." << c.right;
  }
}

TEST(FormScroll, ARectangleIsBroughtIntoViewDown) {
  struct Case {
    sLONG top, bottom;
    bool scrolls;
    sLONG position;
  } cases[] = {
      {10, 50, false, 200},   // inside already
      {-10, 150, false, 200}, // taller than the frame and covering it
      {-30, 20, true, 160},   // partly above
      {80, 120, true, 230},   // partly below: it ends 10 inside the frame
      // Taller than the frame with its top showing: its bottom cannot show without hiding its
      // top, so nothing moves, and yet the answer is that it scrolled.
      {20, 200, true, 200},
      {150, 300, true, 350},  // taller and below: its top comes to the frame's
  };
  for (const Case& c : cases) {
    ScrolledForm form(100, 2000);
    form.SetVerticalScroll(200, true, false);
    EXPECT_EQ(form.ScrollVerticallyToShow(c.top, c.bottom, 0, 100), c.scrolls) << c.top << ".." << c.bottom;
    EXPECT_EQ(form.GetVerticalScroll(), c.position) << c.top << ".." << c.bottom;
  }
}

TEST(FormScroll, ScrollToShowWorksInFormCoordinates) {
  ScrolledForm form(1000, 1000);
  // An object at 400 down: it comes up to end 10 inside the frame's bottom.
  form.ScrollToShow(Rect(400, 10, 420, 60), true, true);
  EXPECT_EQ(form.GetVerticalScroll(), 330);
  EXPECT_EQ(form.GetHorizontalScroll(), 0);
  VRect placed;
  form.ConvertRect(placed, Rect(400, 10, 420, 60));
  EXPECT_EQ(placed.GetBottom(), 90);
}

TEST(FormScroll, APrintedFormIsPlacedByItsOffsetWhateverItsScroll) {
  VPrintingFormContext form(nullptr, nullptr, nullptr, 0);
  form.SetPrintOffset(100, 200);
  VRect placed;
  form.ConvertRect(placed, Rect(20, 10, 50, 40));
  EXPECT_EQ(placed, VRect(110, 220, 30, 30));
  EXPECT_TRUE(form.IsPrinting());
  EXPECT_FALSE(form.IsRecordDisplay());
  VDisplayRecordFormContext shown(nullptr, nullptr, nullptr, 0);
  EXPECT_TRUE(shown.IsRecordDisplay());
  EXPECT_FALSE(shown.IsPrinting());
}

TEST(PrintingMarkers, AreaCodesNameMarkersAndNeighboursFollowThePageOrder) {
  // Two break markers, three header levels.
  struct {
    sLONG code, index;
  } codes[] = {{0, 2},   {100, 0}, {200, 1}, {201, 13}, {203, 15}, {204, -1},
               {300, 4}, {301, 3}, {302, -1}, {5, -1},  {299, -1}};
  for (const auto& c : codes) EXPECT_EQ(VPrintingFormContext::AreaCodeToMarkerIndex(c.code, 2, 3), c.index) << c.code;
  // 300 is the last break marker: n + 2.
  for (sLONG n = 1; n <= 10; ++n) EXPECT_EQ(VPrintingFormContext::AreaCodeToMarkerIndex(300, n, 0), n + 2) << n;
  // Header, header levels 13 14 15, detail, breaks 3 4, footer.
  const sLONG order[] = {1, 13, 14, 15, 2, 3, 4, 0};
  for (size_t i = 0; i < std::size(order); ++i) {
    EXPECT_EQ(VPrintingFormContext::PreviousMarkerIndex(order[i], 2, 3), i == 0 ? -1 : order[i - 1]) << order[i];
    EXPECT_EQ(VPrintingFormContext::NextMarkerIndex(order[i], 2, 3), i + 1 == std::size(order) ? -1 : order[i + 1])
        << order[i];
  }
  EXPECT_EQ(VPrintingFormContext::NextMarkerIndex(5, 2, 3), -1);  // a break marker not in use
  EXPECT_EQ(VPrintingFormContext::NextMarkerIndex(1, 0, 0), 2);
}
