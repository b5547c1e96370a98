// The titles of tables and fields in the application's virtual structures: structure 0 always,
// structure 1 too when the optional last parameter is given (then titles must be valid names,
// as they become language text). Every title and number is checked before anything changes.
#include <vector>

#include "commands/CommandHandlers.h"
#include "language/interpreter/CommandParameters.h"
#include "commands/DatabaseParameters.h"
#include "commands/StructureReferences.h"
#include "database/StructureProperties.h"
#include "database/TableProxyHelpers.h"
#include "design/LanguageNames.h"
#include "design/VVirtualStructure.h"
#include "language/values/ArrayCells.h"
#include "language/values/ValueConversions.h"
#include "platform/fundus/VJSONValue.h"
#include "runtime/VQzLegacyGlobals.h"

using nexa::sLONG;
using nexa::VString;

namespace {

// A copy of an array parameter that delivers texts or integers; the check raises the error of
// the expected kind (73 numbers, 52 others).
class ArrayInput {
 public:
  ArrayInput(const CommandCall& call, sLONG n, uint8_t elementType) {
    if (CopyParameterValue(call, n, &fCell) && IsArrayValueType(fCell.type) && fCell.type != VT_ARRAY_2D &&
        IsArrayCompatibleWithType(&fCell, elementType)) {
      fUsable = true;
      return;
    }
    RaiseCallError(IsNumericValueType(elementType) ? kCmdErrNotANumberArray : kCmdErrNotAnArray, call);
  }
  ~ArrayInput() { ClearValueCell(&fCell); }
  ArrayInput(const ArrayInput&) = delete;
  ArrayInput& operator=(const ArrayInput&) = delete;

  bool IsUsable() const { return fUsable; }
  sLONG Count() const { return GetArrayValueCount(&fCell); }
  VString TextAt(sLONG index) const {
    VString text;
    GetTextElement(&fCell, index, text);
    return text;
  }
  sLONG NumberAt(sLONG index) const {
    ValueCell element{VT_UNDEFINED, 0, {}};
    bool owned = false;
    sLONG number = 0;
    if (GetArrayElementCell(&fCell, index, -1, &element, &owned) == 0) number = ValueCellToLongOrZero(&element);
    if (owned) ClearValueCell(&element);
    return number;
  }

 private:
  ValueCell fCell{VT_UNDEFINED, 0, {}};
  bool fUsable = false;
};

struct TitledNumber {
  sLONG number;
  VString title;
};

// The titles at N and the numbers at N + 1 (same element count, else 74), each number accepted
// by `accept` (else 53) and, for language names, each title a valid name (else 36). False
// after an error.
template <class Accept>
bool ReadTitledNumbers(const CommandCall& call, sLONG n, bool languageNames, Accept accept,
                       std::vector<TitledNumber>& out) {
  ArrayInput titles(call, n, VT_STRING);
  if (!titles.IsUsable()) return false;
  ArrayInput numbers(call, n + 1, VT_INTEGER);
  if (!numbers.IsUsable()) return false;
  if (titles.Count() != numbers.Count()) {
    RaiseCallError(kCmdErrArrayCounts, call);
    return false;
  }
  for (sLONG i = 1; i <= titles.Count(); ++i) {
    TitledNumber entry{numbers.NumberAt(i), titles.TextAt(i)};
    if (!accept(entry.number)) {
      RaiseCallError(kCmdErrOutOfRange, call);
      return false;
    }
    if (languageNames && !IsValidNameToken(entry.title)) {
      RaiseCallError(kCmdErrBadName, call);
      return false;
    }
    out.push_back(entry);
  }
  return true;
}

bool HasParameter(const CommandCall& call, sLONG n) { return n >= 1 && n <= call.parameterCount; }

VVirtualStructure* CallVirtualStructure(const CommandCall& call, sLONG index) {
  return GetDatabaseVirtualStructure(GetCallDatabase(call), index);
}

// Fills the text array at N and the longint array at N + 1; OK tells whether both took them.
void WriteTitleLists(const CommandCall& call, sLONG n, const std::vector<VString>& titles,
                     const std::vector<sLONG>& numbers) {
  bool done = SetTextArrayParameter(call, n, titles);
  if (done) {
    auto* values = new nexa::VJSONArray();
    for (sLONG number : numbers) values->Push(nexa::VJSONValue(double(number)));
    done = SetArrayParameterFromJSON(call, n + 1, VT_ARRAY_LONGINT, values);
    values->Release();
  }
  SetOKVariable(call, done);
}

}  // namespace

void Command_601(CommandCall& call, sLONG) {
  const bool languageNames = HasParameter(call, 3);
  std::vector<TitledNumber> entries;
  auto isTable = [&call](sLONG table) { return GetCallTableProxy(call, table) != nullptr; };
  if (!ReadTitledNumbers(call, 1, languageNames, isTable, entries)) return;
  std::vector<VVirtualTableTitle> list;
  for (const TitledNumber& entry : entries) list.push_back({GetCallTableProxy(call, entry.number), entry.title});
  for (sLONG index = 0; index <= (languageNames ? 1 : 0); ++index)
    if (VVirtualStructure* structure = CallVirtualStructure(call, index)) structure->SetTableTitles(list);
}

void Command_602(CommandCall& call, sLONG) {
  VDBQzTableProxy* table = nullptr;
  const sLONG n = ReadTableProxyParameter(call, 1, &table, true);
  if (!table || GetPendingLanguageErrorCode()) return;
  const bool languageNames = HasParameter(call, n + 2);
  std::vector<TitledNumber> entries;
  auto isField = [table](sLONG field) {
    return field >= 1 && field <= table->CountSlots() && !table->IsFieldSlotEmpty(field);
  };
  if (!ReadTitledNumbers(call, n, languageNames, isField, entries)) return;
  auto fields = nexa::VRefPtr<VectorOfStVirtualField>::Adopt(new VectorOfStVirtualField());
  for (const TitledNumber& entry : entries) fields->Append(nexa::uWORD(entry.number), entry.title);
  for (sLONG index = 0; index <= (languageNames ? 1 : 0); ++index)
    if (VVirtualStructure* structure = CallVirtualStructure(call, index)) structure->SetFieldTitles(table, fields.Get());
}

void Command_803(CommandCall& call, sLONG) {
  const VVirtualStructure* structure = CallVirtualStructure(call, HasParameter(call, 3) ? 1 : 0);
  std::vector<VString> titles;
  std::vector<sLONG> numbers;
  VVirtualTableIterator tables(structure, GetCallDatabase(call));
  while (tables.Next()) {
    VDBQzTableProxy* table = tables.GetTable();
    if (!table->IsVisible() || table->IsTrashed()) continue;
    VString title;
    if (structure) structure->GetTableName(table, title);
    if (title.IsEmpty()) GetTableName(table, title);
    titles.push_back(title);
    numbers.push_back(GetTableNumber(table));
  }
  WriteTitleLists(call, 1, titles, numbers);
}

void Command_804(CommandCall& call, sLONG) {
  VDBQzTableProxy* table = nullptr;
  const sLONG n = ReadTableProxyParameter(call, 1, &table, true);
  if (!table || GetPendingLanguageErrorCode()) {
    SetOKVariable(call, false);
    return;
  }
  const VVirtualStructure* structure = CallVirtualStructure(call, HasParameter(call, n + 2) ? 1 : 0);
  std::vector<VString> titles;
  std::vector<sLONG> numbers;
  VVirtualFieldIterator fields(table, structure);
  while (fields.Next()) {
    const sLONG field = fields.GetField();
    if (!IsFieldVisible(table, field)) continue;
    VString title;
    if (structure) structure->GetFieldName(table, field, title);
    if (title.IsEmpty()) GetFieldName(table, field, title);
    titles.push_back(title);
    numbers.push_back(field);
  }
  WriteTitleLists(call, n, titles, numbers);
}
