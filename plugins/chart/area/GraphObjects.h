#pragma once
// Graph objects kept in step with their charts (the frame given, the bounds the chart really
// takes) and the field binding of picture objects.
#include "plugins/chart/area/ObjectGeometry.h"

namespace qzchart {

// The bounds keep their top-left and take the size of the chart's frame.
void SyncGraphObjectBounds(ChartObject& o);
// The chart laid out again (graph objects only).
void RefreshGraphObject(ChartObject& o);
// The frame given (fit: by the window or page, else by hand: sizing mode 1).
void SetGraphObjectRect(bool fit, const DocRect& r, ChartObject& o);
// Graphs of the sizing mode fitted to the rectangle; whether any changed.
bool FitGraphs(uint8_t sizingMode, const DocRect& r, ObjectList& list);

bool IsPictureBound(const ChartObject& o);
void GetPictureBinding(const ChartObject& o, int16_t& table, int16_t& field);
void SetPictureBinding(ChartObject& o, int16_t table, int16_t field);

}  // namespace qzchart
