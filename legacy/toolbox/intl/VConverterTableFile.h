#pragma once
// The table file of one script ('UCVT'), in which the host keeps its four conversion tables:
// big-endian, the magic 'UCVT', the script index, then the offset and the size of each table
// (Mac to UTF-16, UTF-16 to Mac, UTF-16 to ANSI, ANSI to UTF-16), then the tables.
#include <string>
#include <vector>

#include "legacy/toolbox/engine/IEngineDelegate.h"

namespace oldbox {

constexpr uLONG kConverterFileMagic = MakeFourCharCode('U', 'C', 'V', 'T');

struct VConverterTables {
  std::vector<uBYTE> fMacToUni, fUniToMac, fUniToAnsi, fAnsiToUni;
  // The descriptor of these tables, valid while they live.
  VConverterDescriptor GetDescriptor() const;
};

// Both sides of a script from ICU; false when the script has no code page ICU converts.
bool BuildScriptTables(sLONG script, VConverterTables& out, std::string* macReport = nullptr,
                       std::string* ansiReport = nullptr);

std::vector<uBYTE> WriteConverterTableFile(sLONG script, const VConverterTables& tables);
// False for bytes that are not a whole table file of that script: wrong magic or script, a
// table cut short or of the wrong size for its script's character width.
bool ReadConverterTableFile(const std::vector<uBYTE>& bytes, sLONG script, VConverterTables& out);

}  // namespace oldbox
