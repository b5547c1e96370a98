#pragma once
// The character set in which each field's 8-bit texts were stored, from the optional file
// "multilang.txt" beside the legacy data file: lines "table;field;language" or
// "table;subtable field;field;language" (a Windows language code).
#include <map>

#include "platform/fundus/VFilePath.h"
#include "platform/fundus/VTextConverters.h"

class LegacyQzDataMultiLangConverter {
 public:
  // Reads "multilang.txt" of the folder (none, empty or unreadable: no entry).
  explicit LegacyQzDataMultiLangConverter(const nexa::VFilePath& folder);
  // Reads the table from the file's text.
  void ReadTable(const std::string& text);

  nexa::sLONG SelectTable(nexa::sLONG table);
  nexa::sLONG EnterSubtableField(nexa::sLONG field);
  // The field's character set: its entry's, else the legacy default.
  nexa::CharSet GetConverter(nexa::sLONG field) const;
  bool HasFieldEntry(nexa::sLONG field) const;
  nexa::sLONG CountEntries() const { return fCount; }

 private:
  void Select(nexa::sLONG key);

  std::map<nexa::sLONG, std::map<nexa::sLONG, nexa::CharSet>> fTable;
  nexa::sLONG fCount = 0;
  nexa::sLONG fKey = 0;
  const std::map<nexa::sLONG, nexa::CharSet>* fCurrent = nullptr;
};

// The legacy character set of a Windows language code; VTC_UNKNOWN when none.
nexa::CharSet LegacyCharSetOfLanguage(nexa::sLONG language);
// Legacy bytes as text in the given set.
nexa::VString LegacyBytesToString(const void* bytes, nexa::sLONG count, nexa::CharSet charSet);
