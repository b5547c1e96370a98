#pragma once
// What the drawing of every chart type shares: label fonts and texts, series colours, the
// legend, the frame and plot rectangles of the record; and the layout and drawing of the polar
// and the three-dimensional types. Internal to the chart renderer.
#include <string>
#include <vector>

#include "platform/vuzorere/quickdraw/QDPort.h"
#include "plugins/chart/document/ChartModel.h"
#include "plugins/chart/render/ChartScale.h"

namespace qzchart {

std::string Utf8(const std::string& macRoman);
std::string FormatTick(double v, double step);
std::vector<std::string> LegendNames(const GraphRecord& g);
vuzorere::QDColor SeriesColor(const GraphRecord& g, size_t i);
void SetLabelFont(vuzorere::QDPort& port);
int16_t LegendWidth(vuzorere::QDPort& port, const GraphRecord& g);
// The legend at its rectangle, kept relative to the plot's top-left.
void DrawLegend(vuzorere::QDPort& port, const GraphRecord& g, const vuzorere::QDRect& plot);
vuzorere::QDRect FrameOf(const GraphRecord& g);
vuzorere::QDRect PlotRectOf(const GraphRecord& g);
void SetPlotRect(GraphRecord& g, const vuzorere::QDRect& r);

// The polar chart: distances and angles (degrees clockwise from 12 o'clock) in pairs of series.
void LayoutPolar(GraphRecord& g, vuzorere::QDRect plot);
void DrawPolar(vuzorere::QDPort& port, const GraphRecord& g, const vuzorere::QDRect& plot);

// The three-dimensional types: a box seen in parallel projection, turned by the rotation and
// elevation angles of the record.
void Layout3D(GraphRecord& g, vuzorere::QDRect plot);
void Draw3D(vuzorere::QDPort& port, const GraphRecord& g, const vuzorere::QDRect& plot);

}  // namespace qzchart
