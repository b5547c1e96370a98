#include "maintenance/conversion/VDatabaseConverter2004.h"

#include <new>

#include "legacy/compat/MacCharset.h"

using namespace nexa;

namespace {

constexpr OsType kTypeMain = MakeOsType('P', 'R', 'Q', 'Z');
constexpr OsType kTypeNames = MakeOsType('W', 'N', 'Q', 'Z');
constexpr OsType kTypeTable = MakeOsType('F', 'I', 'Q', 'Z');
constexpr OsType kTypeLanguage = MakeOsType('T', 'R', 'I', '2');
constexpr OsType kTypeCompress = MakeOsType('c', 'm', 'p', 's');
constexpr OsType kTypeGroups = MakeOsType('#', 'G', 'R', 'P');
constexpr sLONG kNameEntrySize = 32;
// Far more fields than a table of the previous format could have: a count past it is damage.
constexpr sLONG kMaxLegacyFields = 32767;

// Words of the stored (big-endian) records; 0 past the end.
sWORD BigWord(const std::vector<uBYTE>& b, size_t at) {
  return at + 2 <= b.size() ? sWORD(uWORD(b[at] << 8 | b[at + 1])) : 0;
}
uBYTE Byte(const std::vector<uBYTE>& b, size_t at) { return at < b.size() ? b[at] : 0; }

// A length-prefixed name of a 32-byte slot: never more than the 31 bytes the slot holds.
std::string SlotName(const std::vector<uBYTE>& b, size_t at) {
  if (at >= b.size()) return std::string();
  const size_t length = std::min<size_t>({b[at], 31, b.size() - at - 1});
  return std::string(reinterpret_cast<const char*>(b.data() + at + 1), length);
}

VString MacName(const std::string& bytes) {
  VString out;
  if (!MacStringToVString(bytes.data(), sLONG(bytes.size()), out)) out.Clear();
  return out;
}

// A 'FIQZ' definition; null when the record is shorter than its field count says.
std::unique_ptr<VLegacyTableDefinition> ParseTableDefinition(const std::vector<uBYTE>& b, sWORD resourceID) {
  if (b.size() < size_t(kLegacyTableHeaderSize)) return nullptr;
  const sLONG count = BigWord(b, 0);
  if (count < 0 || count > kMaxLegacyFields ||
      size_t(kLegacyTableHeaderSize) + size_t(count) * kLegacyFieldRecordSize > b.size())
    return nullptr;
  auto table = std::make_unique<VLegacyTableDefinition>();
  table->resourceID = resourceID;
  table->triggerMethod = BigWord(b, 2);
  table->formList = BigWord(b, 4);
  table->top = BigWord(b, 14);
  table->left = BigWord(b, 16);
  table->bottom = BigWord(b, 18);
  table->right = BigWord(b, 20);
  for (size_t t = 0; t < 4; ++t) table->triggers[t] = Byte(b, 24 + t) != 0;
  table->color = BigWord(b, 28);
  table->fields.resize(size_t(count));
  for (sLONG j = 0; j < count; ++j) {
    const size_t at = size_t(kLegacyTableHeaderSize) + size_t(j) * kLegacyFieldRecordSize;
    VLegacyFieldDefinition& f = table->fields[size_t(j)];
    f.name = SlotName(b, at);
    f.type = Byte(b, at + 32);
    f.maxLength = uWORD(BigWord(b, at + 34));
    f.color = BigWord(b, at + 38);
    f.relatedTable = BigWord(b, at + 40);
    f.relatedField = BigWord(b, at + 42);
    f.choiceList = uWORD(BigWord(b, at + 46));
    f.attributes = uWORD(BigWord(b, at + 48));
    f.word50 = BigWord(b, at + 50);
    f.word52 = BigWord(b, at + 52);
    f.word60 = BigWord(b, at + 60);
    f.relationChoiceField = uWORD(BigWord(b, at + 62));
    f.relationColor = BigWord(b, at + 64);
  }
  return table;
}

}  // namespace

sLONG LegacyStructureLanguage(sWORD value) {
  switch (value) {
    case 18247: case 13383: return 1031;
    case 16690: return 1025;
    case 17515: return 1030;
    case 17993: return 1035;
    case 18258: return 1032;
    case 18771: return 1039;
    case 20087: return 1044;
    case 21328: return 3082;
    case 21367: return 1053;
    case 21611: return 1055;
    default: return 0;
  }
}

VDatabaseConverter2004::VDatabaseConverter2004() = default;
VDatabaseConverter2004::~VDatabaseConverter2004() { Reset(); }

void VDatabaseConverter2004::Reset() {
  fTableCount = 0;
  fMainRecord.clear();
  fTables.clear();
  fSubtables.clear();
  fSubtableMap.clear();
  fTableNames.clear();
  fTableNumbers.clear();
  fTrashed.clear();
  fCompress = false;
  fLanguage = 0;
}

bool VDatabaseConverter2004::ReadStructure(const VLegacyResourceReader& structure) {
  Reset();
  if (!structure || !structure(kTypeMain, 0, fMainRecord) || fMainRecord.size() < 2) return false;
  std::vector<uBYTE> bytes;
  if (structure(kTypeLanguage, -3, bytes) && bytes.size() == 2) fLanguage = LegacyStructureLanguage(BigWord(bytes, 0));
  if (structure(kTypeCompress, -1, bytes) && bytes.size() >= 4)
    fCompress = bytes[0] || bytes[1] || bytes[2] || bytes[3];
  if (structure(kTypeNames, 0, bytes))
    for (size_t at = 0; at + kNameEntrySize <= bytes.size(); at += kNameEntrySize) fTableNames.push_back(MacName(SlotName(bytes, at)));
  // The table entries must lie inside the main record: a count past it is cut to what it holds.
  sLONG count = BigWord(fMainRecord, 0);
  if (count < 0) count = 0;
  const sLONG held = (sLONG(fMainRecord.size()) - 64) / kLegacyTableEntrySize - 1;
  if (count > held) count = std::max<sLONG>(0, held);
  fTableCount = sWORD(count);
  try {
    fTables.resize(size_t(count));
    for (sLONG i = 1; i <= count; ++i) {
      const size_t entry = 64 + size_t(kLegacyTableEntrySize) * size_t(i);
      const sWORD id = BigWord(fMainRecord, entry);
      if (!structure(kTypeTable, id, bytes)) continue;
      std::unique_ptr<VLegacyTableDefinition> table = ParseTableDefinition(bytes, id);
      if (!table) continue;
      table->tableNumber = sWORD(i);
      table->invisible = Byte(fMainRecord, entry + 12) != 0;
      table->leaveTagOnDelete = Byte(fMainRecord, entry + 13) != 0;
      fTables[size_t(i - 1)] = std::move(table);
    }
    for (std::unique_ptr<VLegacyTableDefinition>& table : fTables) {
      if (!table) continue;
      for (size_t j = 0; j < table->fields.size(); ++j) {
        VLegacyFieldDefinition& field = table->fields[j];
        if (field.type != 7) continue;
        const sWORD id = sWORD(field.attributes);
        if (!structure(kTypeTable, id, bytes)) continue;
        std::unique_ptr<VLegacyTableDefinition> subtable = ParseTableDefinition(bytes, id);
        if (!subtable) continue;
        subtable->tableNumber = 0;
        subtable->invisible = (field.word50 & 0xFF) != 0;
        field.subtable = subtable.get();
        const sWORD ordinal = sWORD(fSubtables.size() + 1);
        fSubtableMap[subtable.get()] = SubtableEntry{table.get(), sWORD(j + 1), ordinal};
        fSubtables.push_back(std::move(subtable));
      }
    }
    for (const auto& table : fTables)
      if (table) fTableNumbers[table->resourceID] = table->tableNumber;
    for (const auto& subtable : fSubtables)
      fTableNumbers[subtable->resourceID] = sWORD(fTableCount + fSubtableMap[subtable.get()].ordinal);
  } catch (const std::bad_alloc&) {
    Reset();
    return false;
  }
  if (structure(kTypeGroups, 0, bytes) && bytes.size() > 2 && bytes.size() % 2 == 0) {
    const sWORD first = BigWord(bytes, 0);
    if (first >= 252 && first <= 254) {
      for (size_t at = 2; at + 2 <= bytes.size();) {
        const sWORD code = BigWord(bytes, at);
        if (code == -1) break;
        const size_t operands = code == 24 || code == 26 || code == 30 ? 2 : code == 25 || code == 27 ? 3 : 1;
        if (at + 2 + operands * 2 > bytes.size()) break;
        if (code == 1)
          if (const sWORD number = GetTableNumberOfResource(BigWord(bytes, at + 2))) fTrashed.push_back(number);
        at += 2 + operands * 2;
      }
    }
  }
  return true;
}

const VLegacyTableDefinition* VDatabaseConverter2004::GetTable(sLONG number) const {
  return number >= 1 && size_t(number) <= fTables.size() ? fTables[size_t(number - 1)].get() : nullptr;
}

std::vector<const VLegacyTableDefinition*> VDatabaseConverter2004::GetSubtables() const {
  std::vector<const VLegacyTableDefinition*> out;
  for (const auto& subtable : fSubtables) out.push_back(subtable.get());
  return out;
}

const VDatabaseConverter2004::SubtableEntry* VDatabaseConverter2004::FindSubtable(const VLegacyTableDefinition* table) const {
  const auto found = fSubtableMap.find(table);
  return found == fSubtableMap.end() ? nullptr : &found->second;
}

std::pair<sWORD, sWORD> VDatabaseConverter2004::GetTableKey(const VLegacyTableDefinition* table) const {
  if (!table) return {0, 0};
  if (const SubtableEntry* entry = FindSubtable(table)) return {entry->parent->tableNumber, entry->field};
  return {table->tableNumber, 0};
}

sWORD VDatabaseConverter2004::GetNewTableNumber(const VLegacyTableDefinition* table) const {
  if (!table) return 0;
  if (const SubtableEntry* entry = FindSubtable(table)) return sWORD(fTableCount + entry->ordinal);
  return table->tableNumber;
}

sWORD VDatabaseConverter2004::GetTableNumberOfResource(sLONG resourceID) const {
  const auto found = fTableNumbers.find(resourceID);
  return found == fTableNumbers.end() ? 0 : found->second;
}

void VDatabaseConverter2004::GetUuid(sWORD kind, const VLegacyTableDefinition* table, sWORD element, DBQzUUID& out) {
  const auto [number, second] = GetTableKey(table);
  const std::array<sWORD, 4> key{kind, number, second, element};
  auto found = fRegistry.find(key);
  if (found == fRegistry.end()) found = fRegistry.emplace(key, DBQzUUID::Generate()).first;
  out = found->second;
}

void VDatabaseConverter2004::SetUuid(sWORD kind, sWORD tableNumber, sWORD second, sWORD element, const DBQzUUID& uuid) {
  fRegistry[{kind, tableNumber, second, element}] = uuid;
}

bool VDatabaseConverter2004::GetTableName(const VLegacyTableDefinition* table, VString& out) const {
  if (table && table->tableNumber > 0 && size_t(table->tableNumber) <= fTableNames.size()) {
    out = fTableNames[size_t(table->tableNumber - 1)];
    return true;
  }
  if (table && table->tableNumber == 0) {
    if (const SubtableEntry* entry = FindSubtable(table)) {
      VString parent, field;
      const bool named = GetTableName(entry->parent, parent);
      GetFieldName(entry->parent, entry->field, field);
      out = parent;
      out.AppendCString("_").AppendString(field);
      std::u16string text(out.View());
      int replaced = 0;
      for (char16_t& c : text)
        if (c == u'-' && replaced < 99) c = u'_', ++replaced;
      out = VString(std::u16string_view(text));
      return named;
    }
  }
  out = VString("bad_table_no_");
  out.AppendLong(table ? table->tableNumber : 0);
  return false;
}

bool VDatabaseConverter2004::GetFieldName(const VLegacyTableDefinition* table, sLONG field, VString& out) const {
  if (table && field >= 1 && size_t(field) <= table->fields.size()) {
    out = MacName(table->fields[size_t(field - 1)].name);
    return true;
  }
  out = VString("bad_inFieldNo_name_");
  out.AppendLong(table ? table->tableNumber : 0).AppendCString("_").AppendLong(field);
  return false;
}

void VDatabaseConverter2004::GetAddedFieldName(const VLegacyTableDefinition* table, VString& inOut) const {
  if (table && FindSubtable(table)) inOut = VString("id_added_by_converter");
}

bool VDatabaseConverter2004::GetRelationName(const VLegacyTableDefinition* a, sLONG fieldA, const VLegacyTableDefinition* b,
                                             sLONG fieldB, sLONG counter, VString& out) const {
  VString first, second;
  GetFieldName(a, fieldA, first);
  GetFieldName(b, fieldB, second);
  out = first;
  out.AppendCString("_").AppendLong(counter).AppendCString("_");
  if (!second.EqualToString(first, false)) out.AppendString(second);
  return true;
}

bool VDatabaseConverter2004::GetSubtableRelationName(const VLegacyTableDefinition* parent, sLONG field,
                                                     const VLegacyTableDefinition* /*subtable*/, sLONG counter,
                                                     bool reverse, VString& out) const {
  VString fieldName, added("id_added_by_converter");
  GetFieldName(parent, field, fieldName);
  const VString& first = reverse ? added : fieldName;
  const VString& second = reverse ? fieldName : added;
  out = first;
  out.AppendCString("_subtable_").AppendLong(counter).AppendCString("_");
  if (!second.EqualToString(first, false)) out.AppendString(second);
  return true;
}

void VDatabaseConverter2004::ListSecondLevelSubtables(std::vector<VString>& out) const {
  out.clear();
  for (const auto& subtable : fSubtables) {
    const SubtableEntry* entry = FindSubtable(subtable.get());
    for (size_t j = 0; j < subtable->fields.size(); ++j) {
      if (subtable->fields[j].type != 7) continue;
      VString parent, field, inner, line("[");
      GetTableName(entry->parent, parent);
      GetFieldName(entry->parent, entry->field, field);
      GetFieldName(subtable.get(), sLONG(j + 1), inner);
      line.AppendString(parent).AppendCString("]").AppendString(field).AppendCString("'").AppendString(inner);
      out.push_back(line);
    }
  }
}
