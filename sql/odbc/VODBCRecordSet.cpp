#include "sql/odbc/VODBCRecordSet.h"

#include <sql.h>
#include <sqlext.h>

#include <cstring>

#include "platform/fundus/VBlob.h"
#include "platform/fundus/VBoolean.h"
#include "platform/fundus/VByte.h"
#include "platform/fundus/VDuration.h"
#include "platform/fundus/VLong.h"
#include "platform/fundus/VLong8.h"
#include "platform/fundus/VReal.h"
#include "platform/fundus/VTime.h"
#include "platform/pictor/VPicture.h"
#include "platform/pictor/VPictureCodec.h"
#include "platform/pictor/VPictureCodecFactory.h"
#include "sql/odbc/ODBCDiagnostics.h"
#include "sql/odbc/ODBCErrors.h"
#include "sql/odbc/VODBCConnection.h"
#include "sql/odbc/VODBCDatablock.h"

using nexa::sLONG;
using nexa::sLONG8;
using nexa::sWORD;
using nexa::VString;

VODBCRecordSet::VODBCRecordSet(VODBCConnection* connection) : fConnection(connection) {}

VODBCRecordSet::~VODBCRecordSet() { Close(); }

short VODBCRecordSet::AllocateStatement() {
  if (fStatement || !fConnection || !fConnection->IsAllocated()) return SQL_SUCCESS;
  SQLHSTMT statement = nullptr;
  const SQLRETURN rc = SQLAllocHandle(SQL_HANDLE_STMT, fConnection->GetConnectionHandle(), &statement);
  if (!SQL_SUCCEEDED(rc)) {
    fConnection->ReportErrors();
    return rc;
  }
  fStatement = statement;
  if (fQueryTimeout >= 0) SQLSetStmtAttr(fStatement, SQL_ATTR_QUERY_TIMEOUT, reinterpret_cast<SQLPOINTER>(intptr_t(fQueryTimeout)), 0);
  if (fMaxRows >= 0) SQLSetStmtAttr(fStatement, SQL_ATTR_MAX_ROWS, reinterpret_cast<SQLPOINTER>(intptr_t(fMaxRows)), 0);
  if (fMaxLength >= 0) SQLSetStmtAttr(fStatement, SQL_ATTR_MAX_LENGTH, reinterpret_cast<SQLPOINTER>(intptr_t(fMaxLength)), 0);
  return rc;
}

sWORD VODBCRecordSet::ReportStatementErrors() {
  return fStatement && !fQuiet ? ReportODBCDiagnostics(fStatement, kODBCHandleStatement) : 0;
}

bool VODBCRecordSet::SetParameterSetSize(sWORD rows) {
  if (!SQL_SUCCEEDED(AllocateStatement()) || !fStatement || rows < 1) return false;
  if (rows == 1) {
    SQLFreeStmt(fStatement, SQL_RESET_PARAMS);
    ClearParameters();
    return SQLSetStmtAttr(fStatement, SQL_ATTR_PARAMSET_SIZE, reinterpret_cast<SQLPOINTER>(SQLULEN(1)), 0) == SQL_SUCCESS;
  }
  // Success with information means the driver chose another size: refused.
  return SQLSetStmtAttr(fStatement, SQL_ATTR_PARAM_BIND_TYPE, reinterpret_cast<SQLPOINTER>(SQL_PARAM_BIND_BY_COLUMN), 0) ==
             SQL_SUCCESS &&
         SQLSetStmtAttr(fStatement, SQL_ATTR_PARAMSET_SIZE, reinterpret_cast<SQLPOINTER>(SQLULEN(rows)), 0) == SQL_SUCCESS;
}

sWORD VODBCRecordSet::Prepare(const VString& text) {
  const short allocated = AllocateStatement();
  if (!SQL_SUCCEEDED(allocated)) return 1;
  if (!fStatement) {
    // No handles: nothing can be asked of a driver.
    if (fConnection) fConnection->ReportErrors();
    fPrepared = false;
    return 1;
  }
  fText.clear();
  fConnection->EncodeText(text, fText);
  if (fText.empty()) return 2;
  const bool wide = fConnection->IsWide();
  const SQLRETURN rc = ODBCCallWaiting([&]() -> short {
    if (wide) {
      auto* w = reinterpret_cast<SQLWCHAR*>(fText.data());
      return fDirectExecution ? SQLExecDirectW(fStatement, w, SQL_NTS) : SQLPrepareW(fStatement, w, SQL_NTS);
    }
    auto* n = reinterpret_cast<SQLCHAR*>(fText.data());
    return fDirectExecution ? SQLExecDirect(fStatement, n, SQL_NTS) : SQLPrepare(fStatement, n, SQL_NTS);
  });
  if (SQL_SUCCEEDED(rc) || rc == SQL_NO_DATA) {
    fPrepared = true;
    fEnd = false;
    if (fDirectExecution) fDirectResult = rc;
    return DidPrepare();
  }
  fConnection->ReportErrors();
  fPrepared = false;
  return 1;
}

sLONG VODBCRecordSet::CountResultColumns() {
  SQLSMALLINT count = 0;
  const SQLRETURN rc = fStatement ? ODBCCallWaiting([&] { return SQLNumResultCols(fStatement, &count); }) : SQL_ERROR;
  if (!SQL_SUCCEEDED(rc)) count = 0;
  fHasResultColumns = count > 0;
  return count;
}

void VODBCRecordSet::AfterExecution(short rc) {
  // The count of the statement that ran is read before looking for further results: once the
  // results are exhausted a driver has no count to give.
  fRowCountDelivered = false;
  fRowCount = 0;
  SQLLEN rows = 0;
  if (!fHasResultColumns && fStatement && SQL_SUCCEEDED(ODBCCallWaiting([&] { return SQLRowCount(fStatement, &rows); })))
    fRowCount = sLONG(rows);
  if (SQL_SUCCEEDED(rc) && !fHasResultColumns) {
    // A batch may begin with statements that only count rows: the first result with rows wins.
    for (;;) {
      const SQLRETURN more = ODBCCallWaiting([&] { return SQLMoreResults(fStatement); });
      if (!SQL_SUCCEEDED(more)) break;
      if (CountResultColumns() > 0) break;
      if (SQL_SUCCEEDED(ODBCCallWaiting([&] { return SQLRowCount(fStatement, &rows); }))) fRowCount = sLONG(rows);
    }
  }
  if (fHasResultColumns) fRowCountDelivered = true;
}

sWORD VODBCRecordSet::Execute() {
  if (!fPrepared || !fStatement) return 1;
  for (auto& [number, parameter] : fParameters) parameter->UpdateAtExecutionLength();
  SQLRETURN rc = fDirectExecution ? fDirectResult : ODBCCallWaiting([&] { return SQLExecute(fStatement); });
  if (rc == SQL_NEED_DATA) {
    SQLPOINTER token = nullptr;
    for (;;) {
      rc = ODBCCallWaiting([&] { return SQLParamData(fStatement, &token); });
      if (rc != SQL_NEED_DATA) break;
      VODBCParameter* parameter = GetParameter(sWORD(reinterpret_cast<intptr_t>(token)));
      if (!parameter || parameter->SendData(fStatement) != 0) {
        // Ends the exchange so that the handle can be used again.
        SQLCancel(fStatement);
        rc = SQL_ERROR;
        break;
      }
    }
    if (!SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA) {
      ReportStatementErrors();
      return 1;
    }
  }
  if (SQL_SUCCEEDED(rc) || rc == SQL_NO_DATA) {
    fExecuted = 1;
    CountResultColumns();
    AfterExecution(rc);
    return 0;
  }
  ReportStatementErrors();
  return 1;
}

sWORD VODBCRecordSet::Fetch() {
  SQLRETURN rc;
  if (fHasResultColumns) {
    SQLUINTEGER packet = 0;
    if (fConnection && fConnection->GetConnectionHandle() &&
        SQL_SUCCEEDED(SQLGetConnectAttr(fConnection->GetConnectionHandle(), SQL_ATTR_PACKET_SIZE, &packet, sizeof(packet), nullptr)))
      fPieceSize = packet < 4096 ? 520 : (packet > 1048576 ? 1048576 : sLONG(packet));
    else
      fPieceSize = 131072;
    rc = fStatement ? ODBCCallWaiting([&] { return SQLFetch(fStatement); }) : SQL_ERROR;
  } else if (!fRowCountDelivered) {
    fRowCountDelivered = true;
    rc = SQL_SUCCESS;
  } else {
    rc = SQL_NO_DATA;
  }
  if (SQL_SUCCEEDED(rc)) {
    fEnd = false;
    return 0;
  }
  sWORD result = 0;
  if (rc != SQL_NO_DATA) {
    ReportStatementErrors();
    result = 1;
  }
  Close();
  fEnd = true;
  return result;
}

sWORD VODBCRecordSet::NextResult() {
  if (!fStatement) return 0;
  const SQLRETURN rc = ODBCCallWaiting([&] { return SQLMoreResults(fStatement); });
  // The next result's columns may be of other types.
  fTypeCache.clear();
  fSQLTypeCache.clear();
  if (SQL_SUCCEEDED(rc)) {
    fEnd = false;
    return 0;
  }
  fEnd = true;
  if (rc == SQL_NO_DATA) return 0;
  ReportStatementErrors();
  return 1;
}

sWORD VODBCRecordSet::Close() {
  ClearBlocks();
  fText.clear();
  fEnd = true;
  fRowCountDelivered = true;
  fPrepared = false;
  fExecuted = 0;
  fHasResultColumns = false;
  fRowCount = 0;
  fDirectExecution = false;
  fQuiet = false;
  sWORD result = 0;
  if (fStatement) {
    if (!SQL_SUCCEEDED(SQLFreeHandle(SQL_HANDLE_STMT, fStatement))) result = 1;
    fStatement = nullptr;
  }
  fReadBuffer.clear();
  fReadBuffer.shrink_to_fit();
  return result;
}

void VODBCRecordSet::ClearColumns() {
  fColumns.clear();
  fTypeCache.clear();
  fSQLTypeCache.clear();
  fBoundColumns = 0;
}

void VODBCRecordSet::ClearParameters() {
  fParameters.clear();
  fBoundParameters = 0;
}

void VODBCRecordSet::RecountBound() {
  fBoundColumns = 0;
  for (auto& [n, column] : fColumns)
    if (column->IsBound()) ++fBoundColumns;
  fBoundParameters = 0;
  for (auto& [n, parameter] : fParameters)
    if (parameter->IsBound()) ++fBoundParameters;
}

VODBCColumn* VODBCRecordSet::GetColumn(sWORD number) const {
  auto it = number >= 1 ? fColumns.find(number) : fColumns.end();
  return it == fColumns.end() ? nullptr : it->second.get();
}

VODBCParameter* VODBCRecordSet::GetParameter(sWORD number) const {
  auto it = number >= 1 ? fParameters.find(number) : fParameters.end();
  return it == fParameters.end() ? nullptr : it->second.get();
}

void VODBCRecordSet::GetTableNameColumn(VString& out) const {
  out.Clear();
  if (VODBCColumn* column = GetColumn(3)) column->GetString(out, 1);
}

void VODBCRecordSet::GetColumnName(sWORD column, VString& out) {
  out.Clear();
  if (!fStatement) return;
  SQLWCHAR name[256] = {0};
  SQLSMALLINT length = 0, type = 0, digits = 0, nullable = 0;
  SQLULEN size = 0;
  const SQLRETURN rc = ODBCCallWaiting(
      [&] { return SQLDescribeColW(fStatement, column, name, 256, &length, &type, &size, &digits, &nullable); });
  if (SQL_SUCCEEDED(rc)) out = VString(reinterpret_cast<const nexa::UniChar*>(name), length < 0 ? 0 : (length > 255 ? 255 : length));
}

short VODBCRecordSet::BindColumn(sLONG number, sWORD cType, sLONG columnSize, bool deferred) {
  if (!SQL_SUCCEEDED(AllocateStatement()) || !fStatement) return SQL_ERROR;
  auto column = std::make_unique<VODBCColumn>(this, number, cType, columnSize, 1);
  if (column->GetBuffer()->Allocate() != 0) {
    ReportODBCCommandError(kODBCErrMemory, nullptr);
    return 1;
  }
  VODBCColumn* raw = column.get();
  fColumns[number] = std::move(column);
  const short rc = raw->Bind(fStatement, deferred);
  RecountBound();
  return rc;
}

sWORD VODBCRecordSet::BindParameter(sLONG number, sLONG ioType, sWORD cType, sWORD sqlType, sLONG columnSize,
                                    sWORD mode, sWORD rows) {
  if (!SQL_SUCCEEDED(AllocateStatement()) || !fStatement) return 1;
  auto parameter = std::make_unique<VODBCParameter>(this, number, ioType, cType, sqlType, columnSize, rows < 1 ? 1 : rows, 0);
  if (parameter->GetBuffer()->Allocate() != 0) {
    ReportODBCCommandError(kODBCErrMemory, nullptr);
    return 1;
  }
  VODBCParameter* raw = parameter.get();
  fParameters[number] = std::move(parameter);
  const sWORD rc = raw->BindParameter(fStatement, mode);
  RecountBound();
  return rc;
}

sWORD VODBCRecordSet::RebindParameterAsNull(sLONG number) {
  VODBCParameter* parameter = GetParameter(sWORD(number));
  if (!parameter || !fStatement) return 0;
  const sWORD rc = parameter->BindParameter(fStatement, kBindNullDate);
  RecountBound();
  return rc;
}

short VODBCRecordSet::SetAttribute(sLONG attribute, sLONG value) {
  if (!SQL_SUCCEEDED(AllocateStatement()) || !fStatement) return SQL_ERROR;
  return SQLSetStmtAttr(fStatement, attribute, reinterpret_cast<SQLPOINTER>(intptr_t(value)), 0);
}

short VODBCRecordSet::GetAttribute(sLONG attribute, sLONG* out) {
  if (!out) return SQL_ERROR;
  if (!SQL_SUCCEEDED(AllocateStatement()) || !fStatement) return SQL_ERROR;
  SQLULEN value = 0;  // drivers write a full SQLULEN for these attributes
  const SQLRETURN rc = SQLGetStmtAttr(fStatement, attribute, &value, SQL_IS_UINTEGER, nullptr);
  if (SQL_SUCCEEDED(rc)) *out = sLONG(value);
  return rc;
}

namespace {
sWORD Outcome(VODBCRecordSet& statement, short rc) {
  if (SQL_SUCCEEDED(rc)) return 0;
  statement.ReportStatementErrors();
  return 1;
}
}  // namespace

sWORD VODBCRecordSet::SetQueryTimeout(sLONG seconds) {
  const short rc = SetAttribute(SQL_ATTR_QUERY_TIMEOUT, seconds);
  fQueryTimeout = SQL_SUCCEEDED(rc) ? seconds : -1;
  return Outcome(*this, rc);
}
sWORD VODBCRecordSet::GetQueryTimeout(sLONG* out) { return Outcome(*this, GetAttribute(SQL_ATTR_QUERY_TIMEOUT, out)); }
sWORD VODBCRecordSet::SetMaxRows(sLONG rows) {
  const short rc = SetAttribute(SQL_ATTR_MAX_ROWS, rows);
  if (SQL_SUCCEEDED(rc)) fMaxRows = rows;
  return Outcome(*this, rc);
}
sWORD VODBCRecordSet::GetMaxRows(sLONG* out) { return Outcome(*this, GetAttribute(SQL_ATTR_MAX_ROWS, out)); }
sWORD VODBCRecordSet::SetMaxLength(sLONG length) {
  const short rc = SetAttribute(SQL_ATTR_MAX_LENGTH, length);
  if (SQL_SUCCEEDED(rc)) fMaxLength = length;
  return Outcome(*this, rc);
}
sWORD VODBCRecordSet::GetMaxLength(sLONG* out) { return Outcome(*this, GetAttribute(SQL_ATTR_MAX_LENGTH, out)); }
sWORD VODBCRecordSet::SetAsyncEnable(bool on) { return SQL_SUCCEEDED(SetAttribute(SQL_ATTR_ASYNC_ENABLE, on ? 1 : 0)) ? 0 : 1; }
sWORD VODBCRecordSet::GetAsyncEnable(bool* out) {
  sLONG value = 0;
  const sWORD result = Outcome(*this, GetAttribute(SQL_ATTR_ASYNC_ENABLE, &value));
  if (out) *out = value != 0;
  return result;
}

namespace {

bool IsTextSQLType(sWORD type) {
  return type == SQL_CHAR || type == SQL_VARCHAR || type == SQL_LONGVARCHAR || type == SQL_WCHAR ||
         type == SQL_WVARCHAR || type == SQL_WLONGVARCHAR || type == SQL_GUID;
}
bool IsBinarySQLType(sWORD type) { return type == SQL_BINARY || type == SQL_VARBINARY || type == SQL_LONGVARBINARY; }

template <typename T>
T Read(const std::vector<uint8_t>& buffer) {
  T value{};
  if (buffer.size() >= sizeof(T)) std::memcpy(&value, buffer.data(), sizeof(T));
  return value;
}

}  // namespace

bool VODBCRecordSet::GetColumnSQLType(sWORD column, sWORD& outType) {
  if (auto known = fSQLTypeCache.find(column); known != fSQLTypeCache.end()) {
    outType = known->second;
    return true;
  }
  SQLWCHAR name[2];
  SQLSMALLINT length = 0, digits = 0, nullable = 0, sqlType = 0;
  SQLULEN size = 0;
  const SQLRETURN rc = ODBCCallWaiting(
      [&] { return SQLDescribeColW(fStatement, column, name, 1, &length, &sqlType, &size, &digits, &nullable); });
  if (!SQL_SUCCEEDED(rc)) {
    ReportStatementErrors();
    return false;
  }
  fSQLTypeCache[column] = sqlType;
  outType = sqlType;
  return true;
}

nexa::VValue* VODBCRecordSet::GetColumnValue(sWORD column, bool picture, sWORD asCType) {
  if (!fHasResultColumns) return new nexa::VLong(fRowCount);
  if (!fStatement) return nullptr;
  if (fReadBuffer.size() < 520) fReadBuffer.assign(520, 0);
  std::fill(fReadBuffer.begin(), fReadBuffer.end(), 0);

  // The SQL type decides the C type asked for, once per column, unless the caller asks for one.
  sWORD sqlType = 0;
  if (!GetColumnSQLType(column, sqlType)) return nullptr;
  sWORD cType;
  auto cached = fTypeCache.find(column);
  if (asCType != 0) {
    cType = asCType;
  } else if (cached != fTypeCache.end()) {
    cType = cached->second;
  } else {
    const bool wide = fConnection && fConnection->IsWide();
    if (IsTextSQLType(sqlType))
      cType = wide ? SQL_C_WCHAR : SQL_C_CHAR;
    else if (sqlType == SQL_NUMERIC || sqlType == SQL_DECIMAL || sqlType == SQL_FLOAT || sqlType == SQL_REAL)
      cType = SQL_C_DOUBLE;
    else if (sqlType == SQL_BIGINT || sqlType == SQL_C_SBIGINT || sqlType == SQL_C_UBIGINT)
      cType = SQL_C_SBIGINT;  // the whole 64 bits: a 32-bit read would cut large values
    else if (IsBinarySQLType(sqlType))
      cType = SQL_C_BINARY;
    else
      cType = sqlType;
    fTypeCache[column] = cType;
  }
  const bool nullIsZero = !IsTextSQLType(sqlType) && !IsBinarySQLType(sqlType);

  const bool isChar = cType == SQL_C_CHAR || cType == SQL_C_WCHAR;
  SQLLEN total = 0;
  SQLRETURN rc = ODBCCallWaiting([&] {
    return SQLGetData(fStatement, column, cType, fReadBuffer.data(), isChar ? 0 : SQLLEN(fReadBuffer.size()), &total);
  });
  if (!SQL_SUCCEEDED(rc)) {
    if (rc != SQL_NO_DATA) ReportStatementErrors();
    return nullptr;
  }
  if (total == SQL_NULL_DATA) {
    if (!nullIsZero) return nullptr;
    std::fill(fReadBuffer.begin(), fReadBuffer.end(), 0);
    total = 0;
  }

  std::unique_ptr<nexa::VValue> value;
  if (cType == SQL_C_CHAR || cType == SQL_C_WCHAR) {
    const size_t unit = cType == SQL_C_WCHAR ? 2 : 1;
    size_t used = 0;
    if (total == 0 && rc == SQL_SUCCESS) {
      // An empty text: nothing more to read.
    } else if (total == SQL_NO_TOTAL) {
      // Read in parts, doubling the buffer while the driver cannot say how much remains.
      for (;;) {
        const size_t room = fReadBuffer.size() - used;
        SQLLEN got = 0;
        rc = ODBCCallWaiting([&] {
          return SQLGetData(fStatement, column, cType, fReadBuffer.data() + used, SQLLEN(room), &got);
        });
        if (rc == SQL_NO_DATA) break;
        if (!SQL_SUCCEEDED(rc)) {
          ReportStatementErrors();
          return nullptr;
        }
        if (rc == SQL_SUCCESS) {
          used += size_t(got);
          break;
        }
        // Truncated: the part filled the room less the terminating zero.
        used += room - unit;
        if (got == SQL_NO_TOTAL) fReadBuffer.resize(fReadBuffer.size() * 2, 0);
        else fReadBuffer.resize(used + size_t(got) + unit * 2, 0);
      }
    } else if (total > 0) {
      if (fReadBuffer.size() < size_t(total) + unit * 2) fReadBuffer.assign(size_t(total) + unit * 2, 0);
      SQLLEN got = 0;
      rc = ODBCCallWaiting([&] {
        return SQLGetData(fStatement, column, cType, fReadBuffer.data(), SQLLEN(fReadBuffer.size()), &got);
      });
      if (!SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA) {
        ReportStatementErrors();
        return nullptr;
      }
      used = size_t(total);
    }
    auto* text = new VString;
    value.reset(text);
    if (cType == SQL_C_WCHAR) {
      size_t units = used / 2;
      std::u16string chars(units, u'\0');
      if (units) std::memcpy(chars.data(), fReadBuffer.data(), units * 2);
      while (!chars.empty() && chars.back() == 0) chars.pop_back();
      *text = VString(chars.data(), sLONG(chars.size()));
    } else {
      while (used > 0 && fReadBuffer[used - 1] == 0) --used;
      if (fConnection) fConnection->DecodeText(fReadBuffer.data(), sLONG(used), *text);
    }
  } else if (cType == SQL_C_BINARY) {
    std::vector<uint8_t> bytes;
    if (total == SQL_NO_TOTAL) {
      bytes.assign(fReadBuffer.begin(), fReadBuffer.end());
      std::vector<uint8_t> piece(static_cast<size_t>(fPieceSize), 0);
      for (;;) {
        SQLLEN got = 0;
        rc = ODBCCallWaiting([&] { return SQLGetData(fStatement, column, cType, piece.data(), SQLLEN(piece.size()), &got); });
        if (rc == SQL_NO_DATA) break;
        if (!SQL_SUCCEEDED(rc)) {
          ReportStatementErrors();
          return nullptr;
        }
        const size_t n = got == SQL_NO_TOTAL || got > SQLLEN(piece.size()) ? piece.size() : size_t(got);
        bytes.insert(bytes.end(), piece.begin(), piece.begin() + long(n));
        if (rc == SQL_SUCCESS) break;
      }
    } else {
      const size_t first = size_t(total) < fReadBuffer.size() ? size_t(total) : fReadBuffer.size();
      bytes.assign(fReadBuffer.begin(), fReadBuffer.begin() + long(first));
      while (bytes.size() < size_t(total)) {
        const size_t want = std::min(size_t(total) - bytes.size(), size_t(fPieceSize));
        const size_t at = bytes.size();
        bytes.resize(at + want);
        SQLLEN got = 0;
        rc = ODBCCallWaiting([&] { return SQLGetData(fStatement, column, cType, bytes.data() + at, SQLLEN(want), &got); });
        if (rc == SQL_NO_DATA) {
          bytes.resize(at);
          break;
        }
        if (!SQL_SUCCEEDED(rc)) {
          ReportStatementErrors();
          return nullptr;
        }
      }
    }
    if (picture) {
      auto* pict = new nexa::VPicture;
      value.reset(pict);
      nexa::VRefPtr<nexa::VPictureCodecFactory> factory =
          nexa::VRefPtr<nexa::VPictureCodecFactory>::Adopt(nexa::VPictureCodecFactory::RetainFactory());
      nexa::VRefPtr<nexa::VPictureCodec> codec =
          factory && !bytes.empty()
              ? nexa::VRefPtr<nexa::VPictureCodec>::Adopt(factory->RetainDecoder(bytes.data(), nexa::VSize(bytes.size())))
              : nexa::VRefPtr<nexa::VPictureCodec>();
      if (codec) pict->FromData(bytes.data(), nexa::VSize(bytes.size()));
    } else {
      value.reset(new nexa::VBlobWithPtr(bytes.data(), nexa::VSize(bytes.size())));
    }
  } else {
    switch (cType) {
      case SQL_C_LONG: case SQL_C_SLONG: case SQL_C_ULONG:
        value.reset(new nexa::VLong(Read<sLONG>(fReadBuffer)));
        break;
      case SQL_C_SHORT: case SQL_C_SSHORT: case SQL_C_USHORT:
        value.reset(new nexa::VLong(Read<sWORD>(fReadBuffer)));
        break;
      case SQL_C_SBIGINT: {
        const sLONG8 v = Read<sLONG8>(fReadBuffer);
        if (v >= INT32_MIN && v <= INT32_MAX) value.reset(new nexa::VLong(sLONG(v)));
        else value.reset(new nexa::VLong8(v));
        break;
      }
      case SQL_C_FLOAT: value.reset(new nexa::VFloat(Read<float>(fReadBuffer))); break;
      case SQL_C_DOUBLE: value.reset(new nexa::VReal(Read<double>(fReadBuffer))); break;
      case SQL_C_BIT: value.reset(new nexa::VBoolean(fReadBuffer[0] != 0)); break;
      case SQL_C_TINYINT: case SQL_C_STINYINT: case SQL_C_UTINYINT:
        value.reset(new nexa::VByte(nexa::sBYTE(fReadBuffer[0])));
        break;
      case SQL_C_DATE: case SQL_C_TYPE_DATE: {
        auto d = Read<SQL_DATE_STRUCT>(fReadBuffer);
        auto* time = new nexa::VTime;
        if (d.year != 0 || d.month != 0 || d.day != 0) time->FromUTCTime(d.year, d.month, d.day);
        value.reset(time);
        break;
      }
      case SQL_C_TIMESTAMP: case SQL_C_TYPE_TIMESTAMP: {
        auto t = Read<SQL_TIMESTAMP_STRUCT>(fReadBuffer);
        auto* time = new nexa::VTime;
        if (t.year != 0 || t.month != 0 || t.day != 0)
          time->FromUTCTime(t.year, t.month, t.day, t.hour, t.minute, t.second, sLONG(t.fraction / 1000000));
        value.reset(time);
        break;
      }
      case SQL_C_TIME: case SQL_C_TYPE_TIME: {
        auto t = Read<SQL_TIME_STRUCT>(fReadBuffer);
        value.reset(new nexa::VDuration((sLONG8(t.hour) * 3600 + t.minute * 60 + t.second) * 1000));
        break;
      }
      default:
        if (cType >= SQL_C_INTERVAL_YEAR && cType <= SQL_C_INTERVAL_MINUTE_TO_SECOND) {
          auto i = Read<SQL_INTERVAL_STRUCT>(fReadBuffer);
          const auto& s = i.intval.day_second;
          value.reset(new nexa::VDuration(((sLONG8(s.day) * 24 + s.hour) * 3600 + sLONG8(s.minute) * 60 + s.second) * 1000 +
                                          s.fraction / 1000000));
        }
        break;
    }
  }
  if (fReadBuffer.size() > 1039) {
    fReadBuffer.clear();
    fReadBuffer.shrink_to_fit();
  }
  return value.release();
}
