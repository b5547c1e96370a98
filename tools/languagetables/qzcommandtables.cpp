// Writes the language's command tables, compiled from the syntax file, into the tables file the
// program reads at each start instead of compiling the syntax file again (see VCommandTables):
//   qzcommandtables SYNTAX-FILE TABLES-FILE
// The file is written whole under another name first, so that a start never reads half of it.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "language/interpreter/VCommandTables.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: qzcommandtables SYNTAX-FILE TABLES-FILE\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  const std::vector<uint8_t> syntax((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (!in.good() && !in.eof()) {
    std::fprintf(stderr, "qzcommandtables: cannot read %s\n", argv[1]);
    return 1;
  }
  VCommandTables tables;
  if (!tables.Make(syntax.data(), syntax.size())) {
    std::fprintf(stderr, "qzcommandtables: %s is not a syntax file the language reads\n", argv[1]);
    return 1;
  }
  tables.SortNames();
  const std::vector<uint8_t> bytes = tables.Write(syntax.data(), syntax.size());
  const std::string temporary = std::string(argv[2]) + ".new";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    out.close();
    if (!out) {
      std::fprintf(stderr, "qzcommandtables: cannot write %s\n", temporary.c_str());
      std::filesystem::remove(temporary);
      return 1;
    }
  }
  std::error_code ec;
  std::filesystem::rename(temporary, argv[2], ec);
  if (ec) {
    std::fprintf(stderr, "qzcommandtables: cannot write %s: %s\n", argv[2], ec.message().c_str());
    std::filesystem::remove(temporary, ec);
    return 1;
  }
  return 0;
}
