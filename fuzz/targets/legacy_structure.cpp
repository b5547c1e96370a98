// A structure of the previous format as the conversion reads it: the input is its classic
// resource file, whose main record, table names, table and subtable definitions, language and
// groups are read into the converter's model, then every name and UUID key asked for.
#include <vector>

#include "fuzz/FuzzTarget.h"
#include "maintenance/conversion/VDatabaseConverter2004.h"
#include "resources/VLegacyResourceFile.h"

QZ_FUZZ_TARGET(legacy_structure) {
  if (size > 1 << 20) return 0;
  auto file = nexa::VRefPtr<VLegacyResourceFile>::Adopt(new VLegacyResourceFile);
  if (!file->Parse(std::vector<nexa::uBYTE>(data, data + size))) return 0;
  VDatabaseConverter2004 converter;
  const bool read = converter.ReadStructure([&file](nexa::OsType type, nexa::sLONG id, std::vector<nexa::uBYTE>& out) {
    return file->GetResource(type, id, out);
  });
  if (!read) return 0;
  nexa::VString name;
  nexa::DBQzUUID uuid;
  std::vector<const VLegacyTableDefinition*> tables = converter.GetSubtables();
  for (nexa::sLONG i = 1; i <= converter.CountTables(); ++i) tables.push_back(converter.GetTable(i));
  for (const VLegacyTableDefinition* table : tables) {
    converter.GetTableName(table, name);
    converter.GetNewTableNumber(table);
    converter.GetUuid(0, table, 0, uuid);
    if (!table) continue;
    for (size_t f = 0; f <= table->fields.size() && f < 600; ++f) {
      converter.GetFieldName(table, nexa::sLONG(f), name);
      converter.GetRelationName(table, nexa::sLONG(f), converter.GetTable(table->fields.empty() ? 0 : table->fields[0].relatedTable), 1, 1, name);
    }
  }
  std::vector<nexa::VString> inner;
  converter.ListSecondLevelSubtables(inner);
  return 0;
}
