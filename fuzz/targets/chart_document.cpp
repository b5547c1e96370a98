// The chart plug-in's document file and the chart block that pictures and host fields carry
// after their own data. A document read is written again, and what that writes must read back.
// Also the pages the plug-in hands to the host's print session: pictures in the drawing layer's
// stored form, which must read back the same once written again.
#include <cstdlib>
#include <memory>
#include <vector>

#include "fuzz/FuzzTarget.h"
#include "platform/vuzorere/quickdraw/QDPicture.h"
#include "plugins/chart/document/ChartFile.h"

QZ_FUZZ_TARGET(chart_document) {
  using namespace qzchart;
  if (size > 4 << 20) return 0;
  {
    ChartDocument document;
    if (ReadChartStream(data, size, document) == 0) {
      const Bytes written = WriteChartStream(document);
      ChartDocument again;
      if (ReadChartStream(written.data(), written.size(), again) != 0) std::abort();
    }
  }
  std::unique_ptr<ChartDocument> settings;
  std::vector<std::unique_ptr<ChartObject>> objects;
  ReadChartBlock(data, size, &settings, &objects);
  vuzorere::QDPicture page;
  if (page.Parse(data, size)) {
    const std::vector<uint8_t> written = page.Serialize();
    vuzorere::QDPicture again;
    if (!again.Parse(written.data(), written.size()) || !(again.ops == page.ops) || !(again.frame == page.frame)) std::abort();
  }
  return 0;
}
