#pragma once
#include "database/VSortLines.h"
#include "platform/storex/CDBQzQuery.h"

class VDBLanguageContext;

// The engine sort order of sort lines for the proxy's table: field lines of that table become
// engine sort fields, ascending when the direction is not 0. Formula lines and fields of other
// tables become language expressions that the engine evaluates per record in the language
// context's process; without a language context they are refused. Refused lines, and no engine
// table, give null.
nexa::VRefPtr<nexa::CDBQzSortOrder> MakeEngineSortOrder(const VSortLines& lines, const VDBQzTableProxy* table,
                                                        VDBLanguageContext* context = nullptr);
