#pragma once
// Printing a chart document: its extent cut into pages of the print record's page size, each
// page drawn through a port and the pages written by the layer's print job (a PDF document at
// the printer destination `QZ_PRINT_TO_FILE`; without one there is no printer and the code is
// the print error -1).
#include <cstdint>
#include <string>
#include <vector>

#include "platform/vuzorere/quickdraw/QDPicture.h"
#include "plugins/chart/document/ChartModel.h"

namespace qzchart {

// The page size in points: the print record's page rectangle at its resolutions, else a
// 576 x 756 page.
std::pair<double, double> PrintPageSize(const ChartDocument& d);
// The pages of the document, top row first, left to right.
std::vector<vuzorere::QDPicture> PrintPages(const ChartDocument& d);
int16_t PrintDocument(const ChartDocument& d, int copies);
// Writes pages as one print job.
int16_t WritePrintJob(const ChartDocument& d, const std::vector<vuzorere::QDPicture>& pages);

}  // namespace qzchart
