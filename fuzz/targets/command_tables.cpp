// The language's command tables file as a start reads it beside the program, with the syntax
// bytes it must have been made from. The input is a mode byte, the syntax's length (16 bits,
// little-endian), the syntax bytes, then the tables file. With the mode byte odd the target
// writes the syntax's length and digest and the file's own digest where the file keeps them, so
// that the damage reaches the reader of the tables instead of stopping at the digests.
// Tables that read write back to the same bytes and make a catalog of as many commands, each
// looked up by its name.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "fuzz/FuzzScratch.h"
#include "fuzz/FuzzTarget.h"
#include "language/interpreter/VCommandTables.h"
#include "language/interpreter/VLegacyLanguage.h"

namespace {

void Put64(uint8_t* at, uint64_t value) {
  for (int i = 0; i < 8; ++i) at[i] = uint8_t(value >> (8 * i));
}

void WriteFile(const std::filesystem::path& path, const uint8_t* data, size_t size) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data), std::streamsize(size));
}

}  // namespace

QZ_FUZZ_TARGET(command_tables) {
  using namespace nexa;
  if (size < 3 || size > 1 << 20) return 0;
  const bool rightDigests = data[0] & 1;
  const size_t syntaxSize = std::min<size_t>(size_t(data[1] | data[2] << 8), size - 3);
  const std::vector<uint8_t> syntax(data + 3, data + 3 + syntaxSize);
  std::vector<uint8_t> file(data + 3 + syntaxSize, data + size);
  if (rightDigests && file.size() >= 32) {
    Put64(file.data() + 8, syntaxSize);
    Put64(file.data() + 16, VCommandTables::Digest(syntax.data(), syntax.size()));
    Put64(file.data() + file.size() - 8, VCommandTables::Digest(file.data(), file.size() - 8));
  }
  VCommandTables tables;
  if (!tables.Read(file.data(), file.size(), syntax.data(), syntax.size())) return 0;
  if (tables.Write(syntax.data(), syntax.size()) != file) std::abort();

  const std::filesystem::path folder = QzFuzzScratchPath("command_tables");
  std::filesystem::create_directories(folder);
  WriteFile(folder / "gram.qzsyntax", syntax.data(), syntax.size());
  WriteFile(folder / "tables", file.data(), file.size());
  VLegacyLanguage catalog;
  if (!catalog.Load({VString("Strings"), VString("Math")}, (folder / "gram.qzsyntax").string(), nullptr,
                    folder / "tables"))
    std::abort();  // tables that read make a catalog
  if (catalog.CountCommands() != sLONG(tables.names.size())) std::abort();
  for (sLONG n = 1; n <= catalog.CountCommands(); ++n) {
    VString name;
    catalog.GetCommandName(n, name);
    catalog.FindCommand(name);
    catalog.GetCommandSyntax(n);
    catalog.GetCommandTheme(n);
  }
  std::vector<sLONG> byName;
  catalog.GetCommandsByName(byName);
  return 0;
}
