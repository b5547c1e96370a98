#include "plugins/chart/area/ChartPicture.h"

#include <algorithm>
#include <cmath>

#include "plugins/chart/area/ObjectDrawing.h"

namespace qzchart {

using namespace vuzorere;

std::pair<int32_t, int32_t> DocumentOrigin(const ChartDocument& d) {
  const auto e = d.Extent();
  const int64_t left = int64_t(e[1]) + GetAt<int32_t>(d.rec.data(), doc::kRulerOriginH);
  const int64_t top = int64_t(e[0]) - GetAt<int32_t>(d.rec.data(), doc::kRulerOriginV);
  return {int32_t(std::clamp<int64_t>(left, INT32_MIN, INT32_MAX)), int32_t(std::clamp<int64_t>(top, INT32_MIN, INT32_MAX))};
}

QDRect ObjectPixelRect(const ChartDocument& d, const ChartObject& o) {
  DrawState s;
  s.view = DocumentView(d);
  return ObjectPixelRect(s, o);
}

void DrawObject(QDPort& port, const ChartDocument& d, ChartObject& o) {
  DrawState s = DocumentDrawState(port, d);
  DrawObject(s, o);
}

std::unique_ptr<QDPicture> SelectionPicture(const ChartDocument& d, const std::vector<ChartObject*>& objects) {
  QDRect frame;
  for (ChartObject* o : objects) frame = QDUnionRect(frame, ObjectPixelRect(d, *o));
  return FramePicture(d, objects, frame);
}

std::unique_ptr<QDPicture> FramePicture(const ChartDocument& d, const std::vector<ChartObject*>& objects,
                                        const QDRect& frame, Fixed scale) {
  QDPort port;
  port.OpenPicture(frame);
  for (ChartObject* o : objects) {
    DrawState s = DocumentDrawState(port, d, scale);
    DrawObject(s, *o);
  }
  return port.ClosePicture();
}

}  // namespace qzchart
