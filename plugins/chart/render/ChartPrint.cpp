#include "plugins/chart/render/ChartPrint.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/vuzorere/quickdraw/QDCairo.h"
#include "plugins/chart/render/ChartPicture.h"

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

std::vector<QDPicture> PrintPages(const ChartDocument& d) {
  std::vector<QDPicture> pages;
  const auto [width, height] = PrintPageSize(d);
  if (width < 1 || height < 1) return pages;
  const auto e = d.Extent();
  const double extentWidth = (double(e[3]) - e[1]) / 1024, extentHeight = (double(e[0]) - e[2]) / 1024;
  // At most 100 pages each way: a damaged extent does not print forever.
  const int columns = int(std::clamp(std::ceil(extentWidth / width), 1.0, 100.0));
  const int rows = int(std::clamp(std::ceil(extentHeight / height), 1.0, 100.0));
  QDPort port;
  const auto [originLeft, originTop] = DocumentOrigin(d);
  // The whole drawing from the extent's corner, then one window onto it per page.
  const int16_t shiftH = QDClamp16((int64_t(originLeft) - e[1]) / 1024), shiftV = QDClamp16((int64_t(e[0]) - originTop) / 1024);
  port.OpenPicture(QDRect{0, 0, QDClamp16(int64_t(extentHeight)), QDClamp16(int64_t(extentWidth))});
  std::vector<ChartObject*> all;
  for (const auto& o : d.objects) all.push_back(o.get());
  auto drawing = SelectionPicture(d, all);
  if (drawing) port.DrawPicture(*drawing, QDClamp16(drawing->frame.left + shiftH), QDClamp16(drawing->frame.top + shiftV));
  std::unique_ptr<QDPicture> recorded = port.ClosePicture();
  if (!recorded) return pages;
  const QDPicture& whole = *recorded;
  // Pages that no object meets are left out (one page stays when the document is empty).
  std::vector<QDRect> drawn;
  for (const auto& o : d.objects) {
    QDRect r = ObjectPixelRect(d, *o);
    r = QDRect{QDClamp16(r.top + shiftV - 1), QDClamp16(r.left + shiftH - 1), QDClamp16(r.bottom + shiftV + 1),
               QDClamp16(r.right + shiftH + 1)};
    drawn.push_back(r);
  }
  for (int row = 0; row < rows; ++row) {
    for (int column = 0; column < columns; ++column) {
      QDPicture page = whole;
      page.frame = QDRect{QDClamp16(int64_t(row * height)), QDClamp16(int64_t(column * width)),
                          QDClamp16(int64_t((row + 1) * height)), QDClamp16(int64_t((column + 1) * width))};
      bool meets = false;
      for (const QDRect& r : drawn)
        meets = meets || (r.left < page.frame.right && page.frame.left < r.right && r.top < page.frame.bottom &&
                          page.frame.top < r.bottom);
      if (meets) pages.push_back(std::move(page));
    }
  }
  if (pages.empty()) {
    QDPicture page = whole;
    page.frame = QDRect{0, 0, QDClamp16(int64_t(height)), QDClamp16(int64_t(width))};
    pages.push_back(std::move(page));
  }
  return pages;
}

int16_t WritePrintJob(const ChartDocument& d, const std::vector<QDPicture>& pages) {
  const char* destination = std::getenv("QZ_PRINT_TO_FILE");
  if (!destination || !*destination || pages.empty()) return -1;
  const auto [width, height] = PrintPageSize(d);
  return QDCairoWritePDF(pages, width, height, destination) == 0 ? int16_t(0) : int16_t(-1);
}

int16_t PrintDocument(const ChartDocument& d, int copies) {
  if (!std::getenv("QZ_PRINT_TO_FILE")) return -1;
  std::vector<QDPicture> pages = PrintPages(d);
  std::vector<QDPicture> job;
  for (int c = 0; c < std::max(copies, 1); ++c) job.insert(job.end(), pages.begin(), pages.end());
  return WritePrintJob(d, job);
}

}  // namespace qzchart
