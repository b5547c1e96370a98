#pragma once
// One ODBC statement: its handle, its text in the driver's encoding, its bound columns and
// parameters, and the state of the current result (columns or a row count, end reached). The
// connection's shared statement is one; the catalog lists derive from it.
#include <map>
#include <memory>
#include <vector>

#include "platform/fundus/VObject.h"
#include "platform/fundus/VString.h"

class VODBCColumn;
class VODBCConnection;
class VODBCParameter;
namespace nexa {
class VValue;
}

class VODBCRecordSet : public nexa::VObject {
 public:
  explicit VODBCRecordSet(VODBCConnection* connection);
  ~VODBCRecordSet() override;

  virtual nexa::sWORD Execute();
  virtual nexa::sWORD DidPrepare() { return 0; }

  short AllocateStatement();
  // 0, 1 on failure, 2 when the text cannot be converted.
  nexa::sWORD Prepare(const nexa::VString& text);
  nexa::sLONG CountResultColumns();
  nexa::sWORD Fetch();
  nexa::sWORD NextResult();
  bool IsEndOfData() const { return fEnd; }
  nexa::sWORD Close();
  // Gives up the current statement without a driver call, so that its diagnostics stay
  // readable; the next statement starts clean.
  void Abandon() {
    fExecuted = 0;
    fPrepared = false;
    fEnd = true;
    fHasResultColumns = false;
  }
  void ClearColumns();
  void ClearParameters();
  void ClearBlocks() {
    ClearColumns();
    ClearParameters();
  }
  VODBCColumn* GetColumn(nexa::sWORD number) const;
  VODBCParameter* GetParameter(nexa::sWORD number) const;
  void GetTableNameColumn(nexa::VString& out) const;
  void GetColumnName(nexa::sWORD column, nexa::VString& out);
  short BindColumn(nexa::sLONG number, nexa::sWORD cType, nexa::sLONG columnSize, bool deferred);
  nexa::sWORD BindParameter(nexa::sLONG number, nexa::sLONG ioType, nexa::sWORD cType, nexa::sWORD sqlType,
                            nexa::sLONG columnSize, nexa::sWORD mode, nexa::sWORD rows = 1);
  // The number of parameter rows each execution sends (parameters bound by column, `rows`
  // values each). False when the driver does not take that number as it is; 1 restores
  // single rows and forgets the bound parameters.
  bool SetParameterSetSize(nexa::sWORD rows);
  // While quiet, failures leave their diagnostics on the handle without reporting them: the
  // caller retries in another way that reports its own.
  void SetQuiet(bool quiet) { fQuiet = quiet; }
  nexa::sWORD RebindParameterAsNull(nexa::sLONG number);
  // A new toolbox value of the column in the current row (owned by the caller); the row count
  // of a statement without result columns; null for SQL NULL texts and bytes, or on failure.
  // `asCType` (not 0) is the C type the driver is to convert the value to, whatever its SQL type.
  nexa::VValue* GetColumnValue(nexa::sWORD column, bool picture, nexa::sWORD asCType = 0);
  // The SQL type of a result column, asked of the driver once; false (reported) when it cannot tell.
  bool GetColumnSQLType(nexa::sWORD column, nexa::sWORD& outType);
  nexa::sWORD ReportStatementErrors();

  nexa::sWORD SetQueryTimeout(nexa::sLONG seconds);
  nexa::sWORD GetQueryTimeout(nexa::sLONG* out);
  nexa::sWORD SetMaxRows(nexa::sLONG rows);
  nexa::sWORD GetMaxRows(nexa::sLONG* out);
  nexa::sWORD SetMaxLength(nexa::sLONG length);
  nexa::sWORD GetMaxLength(nexa::sLONG* out);
  nexa::sWORD SetAsyncEnable(bool on);
  nexa::sWORD GetAsyncEnable(bool* out);

  VODBCConnection* GetConnection() const { return fConnection; }
  void* GetHandle() const { return fStatement; }
  void SetDirectExecution(bool on) { fDirectExecution = on; }
  bool IsDirectExecution() const { return fDirectExecution; }
  bool IsExecuted() const { return fExecuted != 0; }
  bool IsPrepared() const { return fPrepared; }
  bool HasResultColumns() const { return fHasResultColumns; }
  nexa::sLONG GetRowCount() const { return fRowCount; }
  nexa::sWORD GetBoundColumnCount() const { return fBoundColumns; }
  nexa::sWORD GetBoundParameterCount() const { return fBoundParameters; }
  bool DatesNeedWideText() const { return fDatesAsWideText; }
  void SetDatesNeedWideText() { fDatesAsWideText = true; }
  nexa::sLONG GetPieceSize() const { return fPieceSize; }
  const std::map<nexa::sLONG, std::unique_ptr<VODBCParameter>>& GetParameters() const { return fParameters; }

 protected:
  short SetAttribute(nexa::sLONG attribute, nexa::sLONG value);
  short GetAttribute(nexa::sLONG attribute, nexa::sLONG* out);
  void RecountBound();
  void MarkExecuted() { fExecuted = 1; }
  void SetEnd(bool end) { fEnd = end; }
  // After a successful execution: the row count of a result without columns.
  void AfterExecution(short result);

  VODBCConnection* fConnection;
  void* fStatement = nullptr;
  bool fDirectExecution = false;
  short fDirectResult = 0;  // what the direct execution answered, for Execute
  nexa::sWORD fBoundParameters = 0;
  nexa::sWORD fBoundColumns = 0;
  std::map<nexa::sLONG, std::unique_ptr<VODBCColumn>> fColumns;
  std::map<nexa::sLONG, std::unique_ptr<VODBCParameter>> fParameters;
  std::vector<char> fText;
  nexa::sWORD fExecuted = 0;
  bool fHasResultColumns = false;
  bool fRowCountDelivered = true;
  nexa::sLONG fRowCount = 0;
  bool fPrepared = false;
  bool fEnd = true;
  nexa::sLONG fQueryTimeout = -1;
  // Statement options outlive the handle: each new handle takes them again (-1 = not set).
  nexa::sLONG fMaxRows = -1;
  nexa::sLONG fMaxLength = -1;
  nexa::sLONG fPieceSize = 131072;
  bool fDatesAsWideText = false;
  bool fQuiet = false;
  std::vector<uint8_t> fReadBuffer;
  std::map<nexa::sLONG, nexa::sWORD> fTypeCache;
  // The columns' SQL types, asked of the driver once per result.
  std::map<nexa::sLONG, nexa::sWORD> fSQLTypeCache;
};
