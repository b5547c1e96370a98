#include "database/VSortLines.h"

#include <new>

#include "database/VQzDatabase.h"

using namespace nexa;

namespace {
// A copy of a formula; none when it cannot be made.
std::unique_ptr<VTokenBlock> Duplicate(const std::unique_ptr<VTokenBlock>& formula) {
  if (!formula) return nullptr;
  try {
    return std::make_unique<VTokenBlock>(*formula);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

VString ReferenceName(VQzDatabase* database) {
  VString name;
  if (database) database->GetReferenceName(name);
  return name;
}

bool IsSortableType(QzValueType type) {
  return type != kQzType_Picture && type != kQzType_PictureCell && type != kQzType_Subtable && type != kQzType_Blob;
}
}  // namespace

VSortLines::Line::Line(const Line& o)
    : database(o.database), formula(Duplicate(o.formula)), table(o.table), field(o.field), direction(o.direction),
      compiled(o.compiled), spent(o.spent) {}

VSortLines::Line& VSortLines::Line::operator=(const Line& o) {
  if (this != &o) {
    database = o.database;
    formula = Duplicate(o.formula);
    table = o.table;
    field = o.field;
    direction = o.direction;
    compiled = o.compiled;
    spent = o.spent;
  }
  return *this;
}

VSortLines::VSortLines(const VSortLines& other) : VObject(), fLines(other.fLines) {}

VSortLines& VSortLines::operator=(const VSortLines& other) {
  if (this != &other) fLines = other.fLines;
  return *this;
}

void VSortLines::Insert(Line line, sLONG position) {
  if (position >= 1 && position <= CountLines())
    fLines.insert(fLines.begin() + (position - 1), std::move(line));
  else
    fLines.push_back(std::move(line));
}

const VSortLines::Line* VSortLines::At(sLONG line) const {
  return line >= 1 && line <= CountLines() ? &fLines[size_t(line - 1)] : nullptr;
}

bool VSortLines::AddField(VDBQzTableProxy* table, sWORD field, uBYTE direction, sLONG position) {
  if (!table || field == 0 || !IsSortableType(GetFieldValueType(table, field, nullptr, 0))) return false;
  Line line;
  line.table = table;
  line.field = field;
  line.direction = direction;
  Insert(std::move(line), position);
  return true;
}

bool VSortLines::AddFormula(VQzDatabase* database, std::unique_ptr<VTokenBlock> formula, uBYTE direction,
                            sLONG position) {
  if (!formula) return false;
  VFieldToken token;
  VDBQzTableProxy* table = nullptr;
  sLONG field = 0;
  if (ReadLoneFieldToken(*formula, token) && ResolveFieldReference(token, nullptr, &table, &field) && field != 0)
    return AddField(table, sWORD(field), direction, position);
  if (GetTokenCount(*formula) == 0) return false;
  Line line;
  line.database = ReferenceName(database);
  line.formula = std::move(formula);
  line.direction = direction;
  Insert(std::move(line), position);
  return true;
}

bool VSortLines::AddCompiledFormula(const void* block, size_t size, uBYTE direction) {
  if (!block || size == 0) return false;
  Line line;
  const auto* bytes = static_cast<const uint8_t*>(block);
  line.compiled.assign(bytes, bytes + size);
  line.direction = direction;
  Insert(std::move(line), 0);
  return true;
}

const std::vector<uint8_t>* VSortLines::GetCompiledFormula(sLONG number) const {
  const Line* line = At(number);
  return line && !line->compiled.empty() ? &line->compiled : nullptr;
}

void VSortLines::SpendCompiledFormulas() {
  for (Line& line : fLines)
    if (!line.compiled.empty()) {
      line.compiled.clear();
      line.compiled.shrink_to_fit();
      line.spent = true;
    }
}

bool VSortLines::HasSpentLine() const {
  for (const Line& line : fLines)
    if (line.spent) return true;
  return false;
}

bool VSortLines::IsSpentLine(sLONG number) const {
  const Line* line = At(number);
  return line && line->spent;
}

bool VSortLines::SetLineFormula(sLONG number, VQzDatabase* database, std::unique_ptr<VTokenBlock> formula) {
  if (!formula || !At(number) || GetTokenCount(*formula) == 0) return false;
  Line& line = fLines[size_t(number - 1)];
  line.compiled.clear();
  line.spent = false;
  VFieldToken token;
  VDBQzTableProxy* table = nullptr;
  sLONG field = 0;
  if (ReadLoneFieldToken(*formula, token) && ResolveFieldReference(token, nullptr, &table, &field) && field != 0) {
    line.formula = nullptr;
    line.database.Clear();
    line.table = table;
    line.field = sWORD(field);
    return true;
  }
  line.formula = std::move(formula);
  line.table = nullptr;
  line.field = 0;
  line.database = ReferenceName(database);
  return true;
}

bool VSortLines::GetLine(sLONG number, VDBQzTableProxy** outTable, sWORD* outField, const VTokenBlock** outFormula,
                         uBYTE* outDirection, VString* outDatabase) const {
  const Line* line = At(number);
  if (outTable) *outTable = line && !line->formula ? line->table : nullptr;
  if (outField) *outField = line && !line->formula ? line->field : 0;
  if (outFormula) *outFormula = line ? line->formula.get() : nullptr;
  if (outDirection) *outDirection = line ? line->direction : 0;
  if (outDatabase) *outDatabase = line && line->formula ? line->database : VString();
  return true;
}

bool VSortLines::GetLineFormula(sLONG number, VQzDatabase** outDatabase, std::unique_ptr<VTokenBlock>* outFormula) const {
  *outDatabase = nullptr;
  *outFormula = nullptr;
  const Line* line = At(number);
  if (!line || !line->compiled.empty() || line->spent) return false;
  if (line->formula) {
    *outFormula = Duplicate(line->formula);
    if (!*outFormula) return false;
    *outDatabase = GetDatabaseByName(line->database);
    return true;
  }
  *outFormula = std::make_unique<VTokenBlock>(MakeFieldTokenBlock(GetRootTableNumber(line->table), line->field));
  *outDatabase = VQzDatabase::GetCurrentDatabase();
  return true;
}

bool VSortLines::GetDirection(sLONG number, uBYTE* outDirection) const {
  const Line* line = At(number);
  if (!line) return false;
  *outDirection = line->direction;
  return true;
}

bool VSortLines::SetDirection(sLONG number, uBYTE direction) {
  if (!At(number)) return false;
  fLines[size_t(number - 1)].direction = direction;
  return true;
}

void VSortLines::SetLastDirection(uBYTE direction) {
  if (!fLines.empty()) fLines.back().direction = direction;
}

void VSortLines::RemoveLine(sLONG number) {
  if (At(number)) fLines.erase(fLines.begin() + (number - 1));
}

bool VSortLines::HasFormulaLine() const {
  for (const Line& line : fLines)
    if (line.formula || !line.compiled.empty() || line.spent) return true;
  return false;
}

bool VSortLines::AllLinesOnTable(const VDBQzTableProxy* table) const {
  for (const Line& line : fLines)
    if (line.formula || line.spent || line.table != table) return false;
  return true;
}
