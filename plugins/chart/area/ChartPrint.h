#pragma once
// Printing a chart document: its extent cut into pages of the printer's page size, each page a
// picture of the objects that meet it. Every page starts a point before its column and row, so
// neighbouring pages meet edge to edge; a drawing narrower or shorter than the page is centred on
// it and clipped to the document.
#include <cstdint>
#include <vector>

#include "platform/vuzorere/quickdraw/QDPicture.h"
#include "plugins/chart/document/ChartModel.h"

namespace qzchart {

// The page size in points of the document's own print record: its page rectangle at its
// resolutions, else a 576 x 756 page.
std::pair<double, double> PrintPageSize(const ChartDocument& d);

class PrintLayout {
 public:
  // Pages of width x height points; across first (then down) when acrossFirst.
  PrintLayout(const ChartDocument& d, double width, double height, bool acrossFirst);
  int Across() const { return fAcross; }
  int Down() const { return fDown; }
  int Count() const { return fAcross * fDown; }
  // Page p (from 1) framed on the drawing; false, and nothing drawn, when no object meets it.
  bool Page(int p, vuzorere::QDPicture& out) const;

 private:
  int fAcross = 1, fDown = 1;
  int32_t fWidth = 0, fHeight = 0;
  int32_t fExtentWidth = 0, fExtentHeight = 0;
  bool fAcrossFirst = false;
  vuzorere::QDPicture fWhole;  // the drawing from the extent's top-left corner
  std::vector<vuzorere::QDRect> fDrawn;  // each object's bounds there
};

// The pages to print, in order, of a document of `count` pages: first to last (down from first
// when last is before it), both clamped to the pages; first and last 0 print them all.
std::vector<int> PrintOrder(int count, int first, int last);

}  // namespace qzchart
