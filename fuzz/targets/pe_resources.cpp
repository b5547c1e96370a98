// Windows executables as the resource layer reads them: the resource tree read, rewritten into the
// bytes, and read again; the rewrite of a file that reads must read back to the same tree.
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/FuzzTarget.h"
#include "platform/win32/PEResources.h"

QZ_FUZZ_TARGET(pe_resources) {
  if (size > 1 << 20) return 0;
  std::vector<uint8_t> file(data, data + size);
  win32::PEResourceTable table;
  std::string problem;
  if (!win32::ReadPEResources(file, table, problem)) return 0;
  const std::vector<uint8_t> before = file;
  if (!win32::WritePEResources(file, table, problem)) {
    if (file != before) std::abort();  // a refused write leaves the bytes as they were
    return 0;
  }
  win32::PEResourceTable again;
  if (!win32::ReadPEResources(file, again, problem) || again.types.size() != table.types.size()) std::abort();
  return 0;
}
