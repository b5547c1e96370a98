// A query file (".qdf") and a formula file (".qfr") as the query and formula editors open them: the
// lines, their paths, the value of each line as text, and the saved-query form of a legacy file. A
// query file that reads must write back to bytes that read to the same lines; a formula that reads
// must write back to the same text.
#include <cstdlib>
#include <string>
#include <vector>

#include "data/QueryFiles.h"
#include "fuzz/FuzzTarget.h"

QZ_FUZZ_TARGET(query_file) {
  if (size > 1 << 20) return 0;  // a query file holds at most 32767 lines of 282 bytes
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  // Fields 1 to 7 of the main table and of table 2 exist; the rest are gone.
  const QueryFieldCheck exists = [](nexa::sWORD table, nexa::sWORD field) {
    return (table == 0 || table == 2) && field >= 1 && field <= 7;
  };
  std::vector<QueryLine> lines;
  std::vector<QueryLinePath> paths;
  bool notLegacy = false;
  if (ReadQueryFile(bytes, 1, exists, lines, paths, &notLegacy)) {
    for (const QueryLine& line : lines) QueryLineValueText(line);
    const std::string written = WriteQueryFile(lines, paths, 1, exists);
    std::vector<QueryLine> again;
    std::vector<QueryLinePath> againPaths;
    if (!ReadQueryFile(written, 1, exists, again, againPaths, nullptr)) std::abort();
    if (WriteQueryFile(again, againPaths, 1, exists) != written) std::abort();
  }
  ConvertLegacyQueryFile(bytes, 1, exists, &notLegacy);
  nexa::VString formula;
  if (FormulaFromFileBytes(bytes, formula)) {
    std::string written;
    nexa::VString back;
    if (FormulaFileBytes(formula, written) && (!FormulaFromFileBytes(written, back) || !back.EqualToStringRaw(formula)))
      std::abort();
  }
  return 0;
}
