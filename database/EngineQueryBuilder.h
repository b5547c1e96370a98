#pragma once
// Language input turned into engine objects for the table contexts' searches: a formula (one
// token line) into an engine query made of criteria where the engine can run them as SQL and
// of language expressions elsewhere; query-editor lines into an engine query; a destination
// into query options; relation modes between the language's numbering and the engine's.
#include "platform/storex/CDBQzQuery.h"
#include "runtime/LegacyHandles.h"

namespace nexa {
class CDBQzSet;
class CDBQzTable;
}  // namespace nexa

class VDBLanguageContext;
class VQueryLines;
class VQuerySettings;
struct ValueCell;

// Null, never a partial query, when a part of the formula cannot be added. The parameter cells
// (1..count after cell 0) stay the caller's.
nexa::VRefPtr<nexa::CDBQzQuery> BuildEngineQueryFromFormula(VDBLanguageContext* context, Handle tokenLine,
                                                            nexa::sLONG parameterCount, ValueCell* parameters,
                                                            nexa::CDBQzTable* table);
nexa::VRefPtr<nexa::CDBQzQuery> BuildEngineQueryFromQueryLines(VDBLanguageContext* context, const VQueryLines& lines,
                                                               nexa::CDBQzTable* table);

nexa::DBQzQueryOptions MakeQueryOptions(const VQuerySettings& destination, const nexa::CDBQzSet* filter,
                                        bool readOnly);
nexa::DBQzQueryOptions MakeDefaultQueryOptions(bool readOnly);

// Language modes: 1 as in the structure, 2 manual, 3 automatic.
nexa::DBQzRelationMode LanguageToEngineRelationMode(nexa::sLONG mode);
nexa::sLONG EngineToLanguageRelationMode(nexa::DBQzRelationMode mode);

// A value of the language in the engine's form for a field kind; false for cells without one.
bool ValueCellToEngineValue(const ValueCell* cell, nexa::DBQzFieldKind kind, nexa::DBQzValue& out);
// The reverse: a cell that owns nothing receives the value, typed as the field kind asks
// (undefined for values without a cell form).
void EngineValueToValueCell(const nexa::DBQzValue& value, nexa::DBQzFieldKind kind, ValueCell* out);
