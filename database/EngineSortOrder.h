#pragma once
#include "database/VSortLines.h"
#include "platform/storex/CDBQzQuery.h"

// The engine sort order of sort lines for the proxy's table: field lines of that table become
// engine sort fields, ascending when the direction is not 0. Formula lines and fields of other
// tables need the language's expressions and are refused: then, and without an engine table,
// null.
nexa::VRefPtr<nexa::CDBQzSortOrder> MakeEngineSortOrder(const VSortLines& lines, const VDBQzTableProxy* table);
