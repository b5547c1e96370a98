// Writes the bundle's manifest from the plug-in's own command table.
#include <cstdio>
#include <fstream>

#include "plugins/chart/commands/ChartCommands.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: qzchart-manifest OUT\n");
    return 2;
  }
  std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
  out << qzchart::ChartManifest();
  return out ? 0 : 1;
}
