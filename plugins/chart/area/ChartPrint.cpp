#include "plugins/chart/area/ChartPrint.h"

#include <algorithm>
#include <cmath>

#include "plugins/chart/area/ChartPicture.h"

namespace qzchart {

using namespace vuzorere;

std::pair<double, double> PrintPageSize(const ChartDocument& d) {
  if (!d.hasPrintRecord) return {576, 756};
  const uint8_t* p = d.print.data();
  const int16_t vRes = GetAt<int16_t>(p, 2), hRes = GetAt<int16_t>(p, 4);
  const int16_t top = GetAt<int16_t>(p, 8), left = GetAt<int16_t>(p, 10), bottom = GetAt<int16_t>(p, 12),
                right = GetAt<int16_t>(p, 14);
  if (vRes <= 0 || hRes <= 0 || bottom <= top || right <= left) return {576, 756};
  return {std::trunc((double(right) - left) / hRes * 72), std::trunc((double(bottom) - top) / vRes * 72)};
}

PrintLayout::PrintLayout(const ChartDocument& d, double width, double height, bool acrossFirst)
    : fAcrossFirst(acrossFirst) {
  const auto e = d.Extent();
  fExtentWidth = int32_t(std::clamp((double(e[3]) - e[1]) / 1024, 0.0, 32000.0));
  fExtentHeight = int32_t(std::clamp((double(e[0]) - e[2]) / 1024, 0.0, 32000.0));
  fWidth = int32_t(std::clamp(std::trunc(width), 1.0, 32000.0));
  fHeight = int32_t(std::clamp(std::trunc(height), 1.0, 32000.0));
  // At most 100 pages each way: a damaged extent does not print forever.
  fAcross = int(std::clamp(std::ceil(double(fExtentWidth) / fWidth), 1.0, 100.0));
  fDown = int(std::clamp(std::ceil(double(fExtentHeight) / fHeight), 1.0, 100.0));
  QDPort port;
  const auto [originLeft, originTop] = DocumentOrigin(d);
  const int16_t shiftH = QDClamp16((int64_t(originLeft) - e[1]) / 1024), shiftV = QDClamp16((int64_t(e[0]) - originTop) / 1024);
  port.OpenPicture(QDRect{0, 0, QDClamp16(fExtentHeight), QDClamp16(fExtentWidth)});
  std::vector<ChartObject*> all;
  for (const auto& o : d.objects) all.push_back(o.get());
  auto drawing = SelectionPicture(d, all);
  if (drawing) port.DrawPicture(*drawing, QDClamp16(drawing->frame.left + shiftH), QDClamp16(drawing->frame.top + shiftV));
  if (std::unique_ptr<QDPicture> recorded = port.ClosePicture()) fWhole = std::move(*recorded);
  for (const auto& o : d.objects) {
    const QDRect r = ObjectPixelRect(d, *o);
    fDrawn.push_back(QDRect{QDClamp16(r.top + shiftV - 1), QDClamp16(r.left + shiftH - 1), QDClamp16(r.bottom + shiftV + 1),
                            QDClamp16(r.right + shiftH + 1)});
  }
}

bool PrintLayout::Page(int p, QDPicture& out) const {
  if (p < 1 || p > Count()) return false;
  const int k = p - 1;
  const int column = fAcrossFirst ? k % fAcross : k / fDown, row = fAcrossFirst ? k / fAcross : k % fDown;
  // A page starts a point before its column and row (so neighbours meet, they do not overlap); a
  // drawing that fits is centred on the page.
  const bool centredH = fWidth >= fExtentWidth, centredV = fHeight >= fExtentHeight;
  const int32_t left = centredH ? -((fWidth - fExtentWidth) / 2) : fWidth * column - 1;
  const int32_t top = centredV ? -((fHeight - fExtentHeight) / 2) : fHeight * row - 1;
  const QDRect frame{QDClamp16(top), QDClamp16(left), QDClamp16(int64_t(top) + fHeight), QDClamp16(int64_t(left) + fWidth)};
  bool meets = false;
  for (const QDRect& r : fDrawn)
    meets = meets || (r.left < frame.right && frame.left < r.right && r.top < frame.bottom && frame.top < r.bottom);
  if (!meets) return false;
  out.frame = frame;
  out.ops.clear();
  const QDRect document{0, 0, QDClamp16(fExtentHeight), QDClamp16(fExtentWidth)};
  for (const QDOp& op : fWhole.ops) {
    if (!centredH && !centredV) {
      out.ops.push_back(op);
      continue;
    }
    // Centred, the page shows the document alone.
    QDOp clipped = op;
    const QDRect c = op.clip.IsEmpty() ? document : op.clip;
    clipped.clip = QDRect{std::max(c.top, document.top), std::max(c.left, document.left),
                          std::min(c.bottom, document.bottom), std::min(c.right, document.right)};
    if (!clipped.clip.IsEmpty()) out.ops.push_back(std::move(clipped));
  }
  return true;
}

std::vector<int> PrintOrder(int count, int first, int last) {
  std::vector<int> order;
  if (count < 1) return order;
  if (first == 0 && last == 0) first = 1, last = count;
  first = std::clamp(first, 1, count);
  last = std::clamp(last, 1, count);
  for (int p = first;; p += last >= first ? 1 : -1) {
    order.push_back(p);
    if (p == last) break;
  }
  return order;
}

}  // namespace qzchart
