#pragma once
// Pictures of chart objects: each object drawn by kind through a port, at 72 dpi, with the
// document's origin corner (the extent's top-left moved by the ruler origin) as the origin.
#include <memory>
#include <vector>

#include "platform/vuzorere/quickdraw/QDPicture.h"
#include "platform/vuzorere/quickdraw/QDPort.h"
#include "plugins/chart/document/ChartModel.h"
#include "plugins/chart/model/ChartFixed.h"

namespace qzchart {

// The document's origin corner in document units (left, top).
std::pair<int32_t, int32_t> DocumentOrigin(const ChartDocument& d);
// An object's bounds in pixels from the origin corner.
vuzorere::QDRect ObjectPixelRect(const ChartDocument& d, const ChartObject& o);
void DrawObject(vuzorere::QDPort& port, const ChartDocument& d, ChartObject& o);
// The objects recorded into a picture whose frame is their union; an empty picture (frame 0,0)
// when there is none.
std::unique_ptr<vuzorere::QDPicture> SelectionPicture(const ChartDocument& d, const std::vector<ChartObject*>& objects);
// The objects recorded into a picture of the frame given (pixels from the origin corner, at the
// scale given).
std::unique_ptr<vuzorere::QDPicture> FramePicture(const ChartDocument& d, const std::vector<ChartObject*>& objects,
                                                  const vuzorere::QDRect& frame, Fixed scale = kFixedOne);

}  // namespace qzchart
