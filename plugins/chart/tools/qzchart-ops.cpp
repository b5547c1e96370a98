// Lists the drawing operations of a picture file that the chart plug-in exported (512-byte
// header, then the recorded picture), one line per operation. With --document, a chart document
// is drawn at a scale (percent) as its area shows it, its operations listed and its image
// written as PNG.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/vuzorere/quickdraw/QDCairo.h"
#include "platform/vuzorere/quickdraw/QDPicture.h"
#include "plugins/chart/area/ObjectDrawing.h"
#include "plugins/chart/document/ChartFile.h"

namespace {

int DrawDocument(const char* path, const char* percent, const char* png) {
  qzchart::ChartDocument document;
  if (qzchart::OpenChartFile(path, document) != 0) {
    std::fprintf(stderr, "%s: cannot read\n", path);
    return 1;
  }
  const long scale = std::strtol(percent, nullptr, 10);
  if (scale < 10 || scale > 800) {
    std::fprintf(stderr, "%s: a scale from 10 to 800 percent\n", percent);
    return 2;
  }
  const qzchart::Fixed fixedScale = qzchart::Fixed(scale * 65536 / 100);
  vuzorere::QDPort port;
  qzchart::DrawState s = qzchart::DocumentDrawState(port, document, fixedScale);
  vuzorere::QDRect frame;
  for (const auto& o : document.objects) frame = vuzorere::QDUnionRect(frame, qzchart::ObjectPixelRect(s, *o));
  frame = vuzorere::QDInsetRect(frame, -5, -5);
  port.OpenPicture(frame);
  for (auto& o : document.objects) qzchart::DrawObject(s, *o);
  const auto picture = port.ClosePicture();
  std::fputs(picture->Describe().c_str(), stdout);
  return vuzorere::QDCairoWritePNG(*picture, png) == 0 ? 0 : 1;
}

}  // namespace

namespace {
constexpr const char* kUsage =
    "Usage: qzchart-ops FILE\n"
    "Lists the drawing operations of a picture file the chart plug-in exported (a 512-byte header,\n"
    "then the recorded picture), one line an operation.\n"
    "       qzchart-ops --document FILE.QCT PERCENT OUT.png\n"
    "Draws the chart document FILE.QCT at PERCENT of its size as its area shows it, lists its\n"
    "operations and writes its image to OUT.png.\n"
    "       qzchart-ops --help | --version\n"
    "Prints this help, or the version, and exits.\n";
}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::fputs("qzchart-ops " QZ_VERSION_TEXT "\n", stdout);
    return 0;
  }
  if (argc == 5 && std::strcmp(argv[1], "--document") == 0) return DrawDocument(argv[2], argv[3], argv[4]);
  if (argc != 2) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  qzchart::Bytes bytes;
  if (qzchart::ReadPictFile(argv[1], bytes) != 0 || bytes.empty()) {
    std::fprintf(stderr, "%s: cannot read\n", argv[1]);
    return 1;
  }
  vuzorere::QDPicture picture;
  if (!picture.Parse(bytes.data(), bytes.size())) {
    std::fprintf(stderr, "%s: not a recorded picture\n", argv[1]);
    return 1;
  }
  std::fputs(picture.Describe().c_str(), stdout);
  return 0;
}
