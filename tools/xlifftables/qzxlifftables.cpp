// Writes the XLIFF tables the program takes its shipped texts' trees from at start instead of
// parsing their files (see VXLIFFTables):
//   qzxlifftables TABLES-FILE XLIFF-FILE...
// Every file must read: a shipped file that does not is a fault of the build, not a text to skip.
// The tables are written whole under another name first, so that a start never reads half of them.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/tagwork/VXLIFFTables.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: qzxlifftables TABLES-FILE XLIFF-FILE...\n");
    return 2;
  }
  // Trees of earlier tables would carry an earlier reader's reading into the new ones.
  nexa::UseXLIFFTables(std::string());
  std::vector<nexa::VXLIFFTableSource> files;
  for (int i = 2; i < argc; ++i) {
    std::ifstream in(argv[i], std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    if (!in) {
      std::fprintf(stderr, "qzxlifftables: cannot read %s\n", argv[i]);
      return 1;
    }
    nexa::VXLIFFTableSource file{std::move(bytes).str(), nullptr};
    file.tree = nexa::ReadXLIFFOnce(argv[i], file.bytes);
    if (!file.tree) {
      std::fprintf(stderr, "qzxlifftables: %s is not an XLIFF file the program reads\n", argv[i]);
      return 1;
    }
    files.push_back(std::move(file));
  }
  const std::string tables = nexa::WriteXLIFFTables(files);
  const std::string temporary = std::string(argv[1]) + ".new";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(tables.data(), std::streamsize(tables.size()));
    out.close();
    if (!out) {
      std::fprintf(stderr, "qzxlifftables: cannot write %s\n", temporary.c_str());
      std::filesystem::remove(temporary);
      return 1;
    }
  }
  std::error_code ec;
  std::filesystem::rename(temporary, argv[1], ec);
  if (ec) {
    std::fprintf(stderr, "qzxlifftables: cannot write %s: %s\n", argv[1], ec.message().c_str());
    std::filesystem::remove(temporary, ec);
    return 1;
  }
  return 0;
}
