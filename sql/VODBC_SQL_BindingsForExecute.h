#pragma once
// The bindings of one SQL statement: the references of its inputs and outputs resolved to the
// language's variables, arrays and fields, the result's counters, and, kept in the main
// language context, the state of the process's SQL login.
//
// A reference is only ever a name: "$x" (local), "<>x" (interprocess), "x" (process), "$1"
// (method parameter) or "[Table]Field". Nothing in it is evaluated; a pointer variable stands
// for the variable or field it points to.
#include <memory>
#include <vector>

#include "language/values/ValueCell.h"
#include "platform/fundus/VString.h"

struct CommandCall;
class VDataSource;
class VDBLanguageContext;
class VSQLCompiledStatementInfo;
namespace nexa {
class CSQLQzConnection;
class VSQLResult;
class VValue;
}

using SQLValueList = std::vector<std::unique_ptr<nexa::VValue>>;

// A reference resolved: its data source, the kind of its value and, for a field, its table. An
// input that is a plain local variable is read in place and has no data source, only `read`.
struct VSQLReference {
  nexa::VRefPtr<VDataSource> source;
  uint8_t type = VT_UNDEFINED;
  nexa::sLONG elementCount = -1;  // arrays
  nexa::sLONG table = -1;         // fields
  nexa::sLONG field = 0;
  // The value the resolution read, borrowed from its variable: good until the variable changes.
  ValueCell read{VT_UNDEFINED, 0, {}};
  bool hasRead = false;
  bool IsArray() const;
  bool IsField() const { return table > 0; }
};

// 0, or 'SQLS' 1413 (no such table or field, unreadable), 1430 (no such variable: the message
// says so), 1432 (a pointer to nothing). A target may be a variable that does not exist yet: the
// value stored makes it.
nexa::VError ResolveSQLReference(const CommandCall& call, const nexa::VString& name, nexa::VString* message,
                                 VSQLReference& out, bool target = false);
// Whether the value type is one of the array kinds.
bool IsSQLArrayType(uint8_t type);

class VODBC_SQL_BindingsForExecute : public nexa::VObject {
 public:
  explicit VODBC_SQL_BindingsForExecute(VDBLanguageContext* owner);
  ~VODBC_SQL_BindingsForExecute() override;

  // Back to "nothing bound, nothing read"; the login's session, source and flags stay. With
  // `keepValues`, the last row's numbers and small emptied texts stay as room for the next row.
  void Clear(bool keepValues = false);
  bool IsEndOfSelection() const { return fCurrentRow >= fRowCount - 1; }
  bool HasScalarOutputs() const { return !fOutputs.empty() && !fTargetsAreArrays; }
  bool HasArrayOutputs() const { return !fOutputs.empty() && fTargetsAreArrays; }
  bool HasInputTable() const { return fInputTable != -1; }
  bool HasArraysOrBoundArray() const { return fArraySize >= 0; }

  VDBLanguageContext* GetOwner() const { return fOwner; }
  // A side kept for reuse serves the contexts of the process one after another.
  void SetOwner(VDBLanguageContext* owner) { fOwner = owner; }
  nexa::sLONG8 GetSessionID() const { return fSessionID; }

  // The SQL login.
  nexa::sLONG8 fSessionID = -1;
  nexa::VString fSourceName;
  bool fRemote = false;
  bool fBlockDefault = false;
  bool fStar = false;
  nexa::VError fLastError = 0;
  std::unique_ptr<nexa::CSQLQzConnection> fRemoteConnection;  // a login to another SQL server
  nexa::VRefPtr<nexa::VSQLResult> fResult;                    // of the statement executed last

  // The statement.
  std::vector<nexa::VRefPtr<VDataSource>> fOutputs;  // variables that receive the columns
  std::vector<nexa::sLONG> fOutputFields;             // fields of the output table, by column
  nexa::sLONG fOutputTable = -1;
  bool fTargetsAreArrays = false;
  nexa::sLONG fArraySize = -1;
  nexa::sLONG8 fCurrentRow = -1;
  nexa::sLONG8 fRowCount = -1;
  nexa::sLONG8 fColumnCount = 0;
  nexa::sLONG fInputTable = -1;
  // The last row's input values; the next row fills those of the same kind in place.
  SQLValueList fInputValues;
  // The row's values as the server takes them, pointing into fInputValues.
  std::vector<const nexa::VValue*> fBoundValues;
  // The inputs as CheckReferences resolved them just before, for the first row's values;
  // taken by that row (later rows resolve their names again).
  std::vector<VSQLReference> fCheckedInputs;
  nexa::sLONG8 fFetchCounter = 0;

 private:
  VDBLanguageContext* fOwner;
};

// Checks the references of one side of a statement and sets the bindings' array size and table
// (in fInputTable, whichever side). Arrays, scalars and fields must not mix; input arrays must
// have one size. 0 or 'SQLS' 1413, 1414, 1430, 1432.
nexa::VError CheckReferences(const CommandCall& call, nexa::sLONG kind, const std::vector<nexa::VString>& names,
                             VODBC_SQL_BindingsForExecute& bindings, nexa::sLONG table, nexa::VString* message,
                             const VSQLCompiledStatementInfo* compiled, bool outputs);
// The input values of row `row` (an array gives its element row + 1), into `out`: values already
// there of the kind a row gives are filled in place. 0 or 'SQLS' 1413.
nexa::VError ComputeInputValues(const CommandCall& call, const std::vector<nexa::VString>& names,
                                VODBC_SQL_BindingsForExecute& bindings, SQLValueList& out, nexa::sLONG8 row,
                                const VSQLCompiledStatementInfo* compiled, bool outputs);
// Binds the output names: variables, or fields of the table when one is given. 0 or 'SQLS'
// 1101, 1102, 1429.
nexa::VError PrepareOutputBindings(VODBC_SQL_BindingsForExecute& bindings, const std::vector<nexa::VString>& names,
                                   nexa::sLONG table, const CommandCall& call, bool arrays);
nexa::VError BindOutputVariables(VODBC_SQL_BindingsForExecute& bindings, const std::vector<nexa::VString>& names,
                                 const CommandCall& call, bool arrays);
