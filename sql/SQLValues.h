#pragma once
// Results of the SQL engine into language variables: the empty value that stands for a column
// of a language type, a toolbox value stored into a variable with the language's date and time
// adjustments, and whole results into arrays, variables and new records.
#include "language/values/ValueCell.h"
#include "platform/fundus/VString.h"

struct CommandCall;
class VDataSource;
class VODBC_SQL_BindingsForExecute;
namespace nexa {
class VSQLResult;
class VValue;
}  // namespace nexa

// The toolbox value a column of that language type holds before any value is read (owned by the
// caller); null for the types that have none.
nexa::VValue* NewEmptyValueForType(uint8_t type);
// One value (null: the empty value of the target's type) into a variable. 0 or 'SQLS' 1418
// (not stored), 1432 (a pointer to nothing).
nexa::VError StoreValueIntoVariable(const CommandCall& call, VDataSource* target, const nexa::VValue* value);
// A text value for a date, time or Boolean target as a value of that kind (owned by the caller);
// null when the value is no text or the target's kind takes texts as they are.
nexa::VValue* NewTypedValueOfText(uint8_t type, const nexa::VValue* value);

// The next row of a result into the scalar output variables (the bindings' current row moves
// by one). A result without rows leaves the variables as they are.
nexa::VError FetchSessionRow(const CommandCall& call, VODBC_SQL_BindingsForExecute& bindings,
                             const nexa::VSQLResult& result);
// Every remaining row (at most `limit` when it is not negative) into the output arrays, each
// array sized to the rows; column i goes to array i. The process yields to the others every
// 5000 rows. The texts are taken from the result, which then reads them empty.
nexa::VError LoadResultIntoArrays(const CommandCall& call, VODBC_SQL_BindingsForExecute& bindings,
                                  nexa::VSQLResult& result, nexa::sLONG8 limit = -1);
// Every remaining row (or the first only; at most `limit` when it is not negative) as a new
// record of the output table, column i into output field i.
nexa::VError FetchRowsIntoRecords(const CommandCall& call, VODBC_SQL_BindingsForExecute& bindings,
                                  const nexa::VSQLResult& result, bool fetchAll, nexa::sLONG8 limit = -1);
