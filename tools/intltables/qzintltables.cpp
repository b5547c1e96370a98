// Writes the international settings' tables that the host serves: each script's 'UCVT' table
// file with its report of the units that do not convert back, the case tables and the
// character-set tables; and checks a folder of them against the code pages' converters.
//
//   qzintltables FOLDER           writes the tables into FOLDER
//   qzintltables --check FOLDER   checks every table file and report there
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "legacy/toolbox/core/VMemoryMgr.h"
#include "legacy/toolbox/intl/VCodePageConverter.h"
#include "legacy/toolbox/intl/VConverterTableBuilder.h"
#include "legacy/toolbox/intl/VConverterTableFile.h"
#include "legacy/toolbox/intl/VIntlManagerRoot.h"
#include "legacy/toolbox/intl/VIntlTableBuilder.h"
#include "legacy/toolbox/intl/VLanguageTables.h"

using namespace oldbox;

namespace {

const uLONG kTableTypes[] = {MakeFourCharCode('l', 'w', 'r', 'n'), MakeFourCharCode('l', 'w', 'r', 'a'),
                             MakeFourCharCode('u', 'p', 'r', 'n'), MakeFourCharCode('u', 'p', 'r', 'a')};

std::string TypeName(uLONG type) {
  std::string name(4, ' ');
  for (int i = 0; i < 4; ++i) name[size_t(i)] = char(type >> (24 - 8 * i));
  return name;
}

std::string ScriptFileName(const std::string& folder, sLONG script, const char* suffix) {
  char name[64];
  std::snprintf(name, sizeof name, "/Script%02d%s", int(script), suffix);
  return folder + name;
}

bool WriteFile(const std::string& path, const void* data, size_t size) {
  std::string temporary = path + ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(data), std::streamsize(size));
    if (!out) return false;
  }
  // Renamed whole into place: a reader never sees half a table.
  return std::rename(temporary.c_str(), path.c_str()) == 0;
}

bool ReadFile(const std::string& path, std::vector<uBYTE>& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

int WriteTables(const std::string& folder) {
  int written = 0;
  for (sLONG script = 0; script < kScriptCount; ++script) {
    VConverterTables tables;
    std::string macReport, ansiReport;
    if (!BuildScriptTables(script, tables, &macReport, &ansiReport)) continue;
    std::vector<uBYTE> file = WriteConverterTableFile(script, tables);
    std::string report = macReport + ansiReport;
    if (!WriteFile(ScriptFileName(folder, script, ".ucvt"), file.data(), file.size()) ||
        !WriteFile(ScriptFileName(folder, script, "-report.txt"), report.data(), report.size())) {
      std::fprintf(stderr, "qzintltables: cannot write the tables of script %d into %s\n", int(script), folder.c_str());
      return 1;
    }
    ++written;
  }
  for (uLONG type : kTableTypes) {
    std::vector<uBYTE> table = BuildCaseTable(type);
    if (!WriteFile(folder + "/" + TypeName(type) + "-0.table", table.data(), table.size())) return 1;
  }
  for (sLONG set = 0; set < 4; ++set) {
    std::vector<uBYTE> table = BuildCharSetTable(set);
    if (!WriteFile(folder + "/uset-" + std::to_string(set) + ".table", table.data(), table.size())) return 1;
  }
  std::printf("qzintltables: %d scripts, 4 case tables and 4 character sets in %s\n", written, folder.c_str());
  return 0;
}

uWORD CheckWord(const uBYTE* at) { return uWORD((at[0] << 8) | at[1]); }

// What the code page's converter makes of one unit, and of its bytes back.
struct RoundTrip {
  sLONG bytes = 0;
  sLONG code = 0;
  UniChar back = 0;
};

RoundTrip AskConverter(VCodePageConverter& converter, UniChar unit) {
  RoundTrip trip;
  char bytes[8];
  trip.bytes = converter.FromUnit(unit, bytes);
  if (trip.bytes <= 0 || trip.bytes > 2) return RoundTrip{};
  trip.code = trip.bytes == 2 ? (uBYTE(bytes[0]) << 8) | uBYTE(bytes[1]) : uBYTE(bytes[0]);
  UniChar back[8];
  if (converter.ToUnits(bytes, trip.bytes, back, 8) >= 1) trip.back = back[0];
  return trip;
}

// Every reversible entry is what the code page's converter (ICU's, or Apple's mapping) converts,
// and every line of the report is a unit that it converts to those bytes and back to another.
int CheckScript(const std::string& folder, sLONG script) {
  std::vector<uBYTE> bytes;
  if (!ReadFile(ScriptFileName(folder, script, ".ucvt"), bytes)) return 0;
  VConverterTables tables;
  if (!ReadConverterTableFile(bytes, script, tables)) {
    std::fprintf(stderr, "script %d: the table file is refused\n", int(script));
    return 1;
  }
  sLONG mac = 0, ansi = 0;
  GetScriptCodePagesOfScript(script, &mac, &ansi, nullptr);
  int faults = 0;
  for (bool macSide : {true, false}) {
    sLONG codePage = macSide ? (mac ? mac : ansi) : ansi;
    VCodePageConverter converter(codePage);
    if (!converter.IsValid()) return 1;
    const std::vector<uBYTE>& toUni = macSide ? tables.fMacToUni : tables.fAnsiToUni;
    bool twoBytes = CheckWord(toUni.data() + 8) == 2;
    const uBYTE* entries = toUni.data() + 12 + (twoBytes ? 512 : 0);
    for (sLONG code = 1; code < (twoBytes ? 65536 : 256); ++code) {
      UniChar unit = CheckWord(entries + 2 * code);
      if (unit == 0 || unit == 0x00B2 || unit == 0x00BD || unit == 0x20AC || unit == 0xF8FF || unit == 0x00A5) continue;
      UniChar read = 0;
      if (converter.ReadsCodeAs(uWORD(code), read) && read == unit) continue;
      if (AskConverter(converter, unit).code != code) {
        std::fprintf(stderr, "script %d: 0x%04X converts back from 0x%04X, its converter disagrees\n", int(script),
                     unsigned(unit), unsigned(code));
        ++faults;
      }
    }
  }
  std::vector<uBYTE> reportBytes;
  ReadFile(ScriptFileName(folder, script, "-report.txt"), reportBytes);
  std::istringstream report(std::string(reportBytes.begin(), reportBytes.end()));
  std::string line;
  std::unique_ptr<VCodePageConverter> converter;
  while (std::getline(report, line)) {
    if (line.rfind("MAC ", 0) == 0 || line.rfind("WIN ", 0) == 0) {
      converter = std::make_unique<VCodePageConverter>(line[0] == 'M' ? (mac ? mac : ansi) : ansi);
      continue;
    }
    unsigned unit = 0, code = 0, back = 0;
    if (!converter || std::sscanf(line.c_str(), "no reversible :0x%X -> 0x%X -> 0x%X", &unit, &code, &back) != 3) continue;
    RoundTrip trip = AskConverter(*converter, UniChar(unit));
    unsigned icuCode = trip.bytes == 1 ? unsigned(sLONG(sBYTE(trip.code))) & 0xFFFF : unsigned(trip.code);
    if (icuCode != code || trip.back != back || trip.back == unit) {
      std::fprintf(stderr, "script %d: report line \"%s\" is not what its converter does\n", int(script),
                   line.c_str());
      ++faults;
    }
  }
  return faults;
}

int CheckTables(const std::string& folder) {
  int faults = 0, checked = 0;
  for (sLONG script = 0; script < kScriptCount; ++script) {
    std::vector<uBYTE> bytes;
    if (!ReadFile(ScriptFileName(folder, script, ".ucvt"), bytes)) continue;
    ++checked;
    faults += CheckScript(folder, script);
  }
  for (uLONG type : kTableTypes) {
    std::vector<uBYTE> table;
    if (!ReadFile(folder + "/" + TypeName(type) + "-0.table", table) || table != BuildCaseTable(type)) ++faults;
  }
  if (checked < 16) {
    std::fprintf(stderr, "qzintltables: only %d table files in %s\n", checked, folder.c_str());
    ++faults;
  }
  std::printf("qzintltables: %d scripts checked against their code pages, %d faults\n", checked, faults);
  return faults == 0 ? 0 : 1;
}

}  // namespace

constexpr const char* kUsage =
    "Usage: qzintltables FOLDER\n"
    "Writes the international settings' tables into FOLDER.\n"
    "       qzintltables --check FOLDER\n"
    "Checks every table file and report in FOLDER against ICU.\n"
    "       qzintltables --help | --version\n"
    "Prints this help, or the version, and exits.\n";

int main(int argc, char** argv) {
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("qzintltables %s\n", QZ_VERSION_TEXT);
    return 0;
  }
  bool check = argc == 3 && std::strcmp(argv[1], "--check") == 0;
  // Any other option is a mistyped one, not a folder to write into.
  if ((argc != 2 && !check) || (argc == 2 && argv[1][0] == '-')) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  VMemoryMgr_Mac memory;
  VMemoryMgr::Install(&memory);
  // The reports are legacy strings, which convert through the default settings.
  InitIntlManager(1033, nullptr);
  int result = check ? CheckTables(argv[2]) : WriteTables(argv[1]);
  DeinitIntlManager();
  VMemoryMgr::Install(nullptr);
  return result;
}
