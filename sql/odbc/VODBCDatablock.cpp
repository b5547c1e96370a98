#include "sql/odbc/VODBCDatablock.h"

#include <sql.h>
#include <sqlext.h>

#include "platform/fundus/VTextConverters.h"
#include "sql/odbc/ODBCDiagnostics.h"
#include "sql/odbc/VODBCConnection.h"
#include "sql/odbc/VODBCRecordSet.h"

using nexa::sLONG;
using nexa::sWORD;

VODBCDatablock::VODBCDatablock(VODBCRecordSet* owner, sLONG number, sWORD cType, sWORD sqlType, sLONG columnSize,
                               sWORD count)
    : fOwner(owner), fNumber(number), fBuffer(new VODBCVariant(cType, columnSize, count)), fSQLType(sqlType),
      fCType(cType), fColumnSize(columnSize) {}

sWORD VODBCDatablock::SendData(void*) { return 1; }

short VODBCDatablock::Bind(void*, bool) { return 1; }

void VODBCDatablock::GetString(nexa::VString& out, sWORD row) const {
  out.Clear();
  if (!fBuffer) return;
  const VODBCConnection* connection = fOwner ? fOwner->GetConnection() : nullptr;
  const bool wide = !connection || connection->IsWide();
  nexa::sLONG charSet;
  if (fBuffer->GetCType() == kC_WCHAR || (wide && fBuffer->GetCType() != kC_CHAR))
    charSet = nexa::VTC_UTF_16_SMALLENDIAN;
  else
    charSet = wide ? nexa::VTC_UTF_8 : connection->GetNarrowCharSet();
  fBuffer->GetString(out, row, nexa::CharSet(charSet));
}

short VODBCColumn::Bind(void* statement, bool deferred) {
  if (deferred) {
    fBound = false;
    return 0;
  }
  const SQLRETURN rc = SQLBindCol(statement, SQLUSMALLINT(fNumber), fCType, fBuffer->GetValueArea(),
                                  fBuffer->GetElementSize(), reinterpret_cast<SQLLEN*>(fBuffer->GetIndicators()));
  fBound = SQL_SUCCEEDED(rc);
  if (!fBound) ReportODBCDiagnostics(statement, kODBCHandleStatement);
  return rc;
}

VODBCParameter::VODBCParameter(VODBCRecordSet* owner, sLONG number, sLONG ioType, sWORD cType, sWORD sqlType,
                               sLONG columnSize, sWORD count, sWORD decimalDigits)
    : VODBCDatablock(owner, number, cType, sqlType, columnSize, count), fDecimalDigits(decimalDigits), fIOType(ioType) {}

short VODBCParameter::BindBuffer(void* statement, sWORD sqlType, sLONG columnSize) {
  return SQLBindParameter(statement, SQLUSMALLINT(fNumber), SQLSMALLINT(fIOType), fCType, sqlType,
                          SQLULEN(columnSize < 0 ? 0 : columnSize), fDecimalDigits, fBuffer->GetValueArea(),
                          fBuffer->GetElementSize(), reinterpret_cast<SQLLEN*>(fBuffer->GetIndicators()));
}

sWORD VODBCParameter::BindParameter(void* statement, sWORD mode) {
  fBound = false;
  const bool wide = !fOwner || !fOwner->GetConnection() || fOwner->GetConnection()->IsWide();
  if (mode == kBindValue) {
    if ((fIOType == SQL_PARAM_INPUT || fIOType == SQL_PARAM_INPUT_OUTPUT) && fSQLType == kSQLTypeUnchosen) {
      fCType = fSQLType = wide ? SQL_WCHAR : SQL_CHAR;
      fBuffer.reset(new VODBCVariant(fCType, fColumnSize, fBuffer->GetCount()));
      fBuffer->Allocate();
    }
    sWORD sqlType = fSQLType;
    if (sqlType == SQL_DATE && fOwner && fOwner->DatesNeedWideText()) sqlType = SQL_WVARCHAR;
    SQLRETURN rc = BindBuffer(statement, sqlType, fColumnSize);
    // Some drivers take no date parameters; they take the date as text.
    if (!SQL_SUCCEEDED(rc) && sqlType == SQL_DATE) {
      rc = BindBuffer(statement, SQL_WVARCHAR, fColumnSize);
      if (SQL_SUCCEEDED(rc) && fOwner) fOwner->SetDatesNeedWideText();
    }
    if (!SQL_SUCCEEDED(rc)) {
      ReportODBCDiagnostics(statement, kODBCHandleStatement);
      return 1;
    }
    fBound = true;
    return 0;
  }
  if (mode == kBindAtExecution) {
    fAtExecLength = SQL_LEN_DATA_AT_EXEC(0);
    // The token SQLParamData gives back is the parameter's own number.
    SQLRETURN rc = SQLBindParameter(statement, SQLUSMALLINT(fNumber), SQLSMALLINT(fIOType), fCType, fSQLType,
                                    SQLULEN(fColumnSize < 0 ? 0 : fColumnSize), fDecimalDigits,
                                    reinterpret_cast<SQLPOINTER>(intptr_t(fNumber)), 0,
                                    reinterpret_cast<SQLLEN*>(&fAtExecLength));
    if (SQL_SUCCEEDED(rc)) return 0;
    if (fSQLType == SQL_CHAR) {
      rc = BindBuffer(statement, SQL_WLONGVARCHAR, fBuffer->GetElementSize());
      if (!SQL_SUCCEEDED(rc)) {
        ReportODBCDiagnostics(statement, kODBCHandleStatement);
        return 1;
      }
      fBound = true;
    }
    return 0;  // other types show their failure when the statement runs
  }
  if (mode == kBindNullDate) {
    if (fIOType != SQL_PARAM_INPUT) return 0;
    if (fBuffer->GetValueArea()) {
      if (fBuffer->GetCType() != SQL_C_DATE) return 0;
      const auto* bytes = static_cast<const uint8_t*>(fBuffer->GetValueArea());
      for (sLONG i = 0; i < fBuffer->GetElementSize(); ++i)
        if (bytes[i] != 0) return 0;
    }
    fBuffer->SetIndicator(1, SQL_NULL_DATA);
    const SQLRETURN rc = SQLBindParameter(statement, SQLUSMALLINT(fNumber), SQLSMALLINT(fIOType), fCType, fSQLType,
                                          SQLULEN(fColumnSize < 0 ? 0 : fColumnSize), fDecimalDigits, nullptr, -1,
                                          reinterpret_cast<SQLLEN*>(fBuffer->GetIndicators()));
    if (!SQL_SUCCEEDED(rc)) {
      ReportODBCDiagnostics(statement, kODBCHandleStatement);
      return 1;
    }
    fBound = true;
    return 0;
  }
  return 0;
}

void VODBCParameter::UpdateAtExecutionLength() {
  if (fBound || fAtExecLength > SQL_LEN_DATA_AT_EXEC_OFFSET) return;
  const nexa::sLONG8 total = fBuffer->GetIndicator(1) < 0 ? 0 : fBuffer->GetIndicator(1);
  fAtExecLength = SQL_LEN_DATA_AT_EXEC(total);
}

sWORD VODBCParameter::SendData(void* statement) {
  if (fBound) return 1;
  const nexa::sLONG8 total = fBuffer->GetIndicator(1) < 0 ? 0 : fBuffer->GetIndicator(1);
  auto* bytes = static_cast<uint8_t*>(fBuffer->GetValueArea());
  nexa::sLONG8 offset = 0;
  // The odd remainder first, then whole pieces: a value of one piece goes as an empty piece and
  // the piece.
  nexa::sLONG8 piece = total % kODBCPutPiece;
  for (nexa::sLONG8 pieces = total / kODBCPutPiece; pieces >= 0; --pieces) {
    const SQLRETURN rc = ODBCCallWaiting([&] { return SQLPutData(statement, bytes ? bytes + offset : nullptr, SQLLEN(piece)); });
    if (!SQL_SUCCEEDED(rc)) {
      ReportODBCDiagnostics(statement, kODBCHandleStatement);
      return 1;
    }
    offset += piece;
    piece = kODBCPutPiece;
  }
  return 0;
}
