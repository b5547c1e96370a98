// Lists the drawing operations of a picture file that the chart plug-in exported (512-byte
// header, then the recorded picture), one line per operation.
#include <cstdio>

#include "platform/vuzorere/quickdraw/QDPicture.h"
#include "plugins/chart/document/ChartFile.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: qzchart-ops FILE\n");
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
